#include "ui/archiveopener.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "ui/busycursor.h"
#include "ui/settings.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QGridLayout>
#include <QMessageBox>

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
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return {};
    return dialog.selectedFiles().constFirst();
}

ArchiveOpener::Opened ArchiveOpener::open(const QStringList &paths, QWidget *parent)
{
    std::vector<std::shared_ptr<const OpenArchive>> opened;
    Opened result;
    QString notAnArchive;
    {
        BusyCursor busy;
        for (const QString &path : paths) {
            OpenResult read = openArchive(QFile::encodeName(path).toStdString());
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
