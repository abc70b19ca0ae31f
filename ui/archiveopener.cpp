#include "ui/archiveopener.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "ui/busycursor.h"
#include "ui/filechooser.h"
#include "ui/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

#include <future>
#include <vector>

namespace quarn {

QString ArchiveOpener::ask(QWidget *parent, const QString &title)
{
    // A dialog of its own for each open: a kept one keeps its name box's
    // completion popup on screen after it closes.
    QFileDialog dialog(parent, title);
    dialog.setObjectName(QStringLiteral("OpenDialog1"));
    dialog.setOption(QFileDialog::DontUseNativeDialog); // for the read-only box
    dialog.setFileMode(QFileDialog::ExistingFile);
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setNameFilters({QStringLiteral("Quarn REZ (*.rez)"), QStringLiteral("All Files (*)")});
    dialog.setDefaultSuffix(QStringLiteral("rez"));
    auto *readOnly = new QCheckBox(QStringLiteral("Open as &read-only"), &dialog);
    readOnly->setObjectName(QStringLiteral("ReadOnlyBox"));
    readOnly->setChecked(true); // archives are only ever read
    if (auto *grid = qobject_cast<QGridLayout *>(dialog.layout()))
        grid->addWidget(readOnly, grid->rowCount(), 0, 1, grid->columnCount());
    // The archive opened last, or where the game's archive would be.
    const QStringList recent = Settings().recentArchives();
    dialog.selectFile(recent.isEmpty() ? QDir::home().filePath(QStringLiteral("quarn.rez"))
                                       : Settings::pathsOf(recent.constFirst()).constLast());
    return FileChooser::choose(dialog);
}

ArchiveOpener::Opened ArchiveOpener::open(const QStringList &paths, QWidget *parent)
{
    std::vector<std::shared_ptr<const OpenArchive>> opened;
    Opened result;
    QString notAnArchive;
    {
        BusyCursor busy;
        // The archives on top of a stack are read beside the first, one
        // after another, up to the first that fails.
        struct Later {
            std::vector<OpenResult> read;
            std::exception_ptr failure;
        };
        std::vector<std::string> names;
        for (qsizetype i = 1; i < paths.size(); ++i)
            names.push_back(QFile::encodeName(paths[i]).toStdString());
        std::future<Later> reading;
        if (!names.empty())
            reading = std::async(std::launch::async, [&names] {
                Later later;
                try {
                    for (const std::string &name : names) {
                        later.read.push_back(openArchive(name));
                        if (later.read.back().status == OpenResult::Status::NotAnArchive)
                            break;
                    }
                } catch (...) {
                    later.failure = std::current_exception();
                }
                return later;
            });
        OpenResult first = openArchive(QFile::encodeName(paths.front()).toStdString());
        Later later = reading.valid() ? reading.get() : Later{};
        for (qsizetype i = 0; i < paths.size(); ++i) {
            const QString &path = paths[i];
            const auto at = static_cast<std::size_t>(i - 1);
            if (i > 0 && at == later.read.size())
                std::rethrow_exception(later.failure);
            OpenResult read = i == 0 ? std::move(first) : std::move(later.read[at]);
            if (read.status == OpenResult::Status::NotAnArchive) {
                notAnArchive = path;
                break;
            }
            // What was read stays on show even when the reading stopped
            // early; it is read from the archive it came from.
            if (read.status == OpenResult::Status::Damaged && !result.damage)
                result.damage = read.failure;
            opened.push_back(std::move(read.archive));
        }
        if (notAnArchive.isEmpty())
            result.archives = opened.size() == 1 ? std::make_shared<const ArchiveStack>(std::move(opened.front()))
                                                 : std::make_shared<const ArchiveStack>(std::move(opened));
    }
    if (!notAnArchive.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromUtf8(NotRezFileMessage),
                        QMessageBox::Cancel, parent);
        box.setObjectName(QStringLiteral("NotRezMessage"));
        box.setTextFormat(Qt::PlainText);
        if (paths.size() > 1)
            box.setInformativeText(notAnArchive);
        box.exec();
        return {};
    }
    return result;
}
} // namespace quarn
