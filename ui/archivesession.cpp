#include "ui/archivesession.h"

#include "archive/archivestack.h"
#include "archive/openarchive.h"
#include "archive/rezreader.h"
#include "platform/ioerror.h"
#include "platform/paths.h"
#include "platform/terminaltext.h"
#include "ui/application.h"
#include "ui/busycursor.h"
#include "ui/filechooser.h"
#include "ui/settings.h"
#include "ui/uitext.h"

#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QMessageBox>
#include <QMimeData>
#include <QScopeGuard>
#include <QUrl>

#include <algorithm>
#include <cstdio>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace quarn {

namespace {

// What reading archives in load order gave: nothing to show when one of
// them was no archive at all (named in `notAnArchive`).
struct Read {
    std::shared_ptr<const ArchiveStack> archives;
    std::exception_ptr damage; // the first archive's that was not read whole
    QString notAnArchive;
};

// An archive refused as a whole, with the path it was opened by.
class RefusedArchive : public ArchiveError {
public:
    RefusedArchive(const ArchiveError &error, std::string path)
        : ArchiveError(error)
        , m_path(std::move(path))
    {
    }
    const std::string &path() const { return m_path; }

private:
    std::string m_path;
};

// Opens the archive at `path`; a file that cannot be read is told by its
// path ("File not found: /games/quarn/nosuch.rez"), as IoError.
OpenResult openNamed(const std::string &path)
{
    try {
        return openArchive(path);
    } catch (const IoError &error) {
        throw IoError(error.code(), std::string(error.what()) + ": " + path, error.systemError());
    } catch (const ArchiveError &error) {
        throw RefusedArchive(error, path);
    }
}

// Reads the archives at `paths` in load order, the archives on top beside
// the first, one after another, up to the first that fails. Throws IoError
// naming the file where a file cannot be read.
Read readArchives(const QStringList &paths)
{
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
                    later.read.push_back(openNamed(name));
                    if (later.read.back().status == OpenResult::Status::NotAnArchive)
                        break;
                }
            } catch (...) {
                later.failure = std::current_exception();
            }
            return later;
        });
    OpenResult first = openNamed(QFile::encodeName(paths.front()).toStdString());
    Later later = reading.valid() ? reading.get() : Later{};
    Read result;
    std::vector<std::shared_ptr<const OpenArchive>> opened;
    for (qsizetype i = 0; i < paths.size(); ++i) {
        const auto at = static_cast<std::size_t>(i - 1);
        if (i > 0 && at == later.read.size())
            std::rethrow_exception(later.failure);
        OpenResult read = i == 0 ? std::move(first) : std::move(later.read[at]);
        if (read.status == OpenResult::Status::NotAnArchive) {
            result.notAnArchive = paths[i];
            return result;
        }
        // What was read stays on show even when the reading stopped
        // early; it is read from the archive it came from.
        if (read.status == OpenResult::Status::Damaged && !result.damage)
            result.damage = read.failure;
        opened.push_back(std::move(read.archive));
    }
    result.archives = opened.size() == 1 ? std::make_shared<const ArchiveStack>(std::move(opened.front()))
                                         : std::make_shared<const ArchiveStack>(std::move(opened));
    return result;
}

} // namespace

ArchiveSession::ArchiveSession(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

ArchiveSession::~ArchiveSession() = default;

QStringList ArchiveSession::absolutePaths() const
{
    QStringList paths;
    for (int i = 0; m_archives && i < m_archives->count(); ++i)
        paths << fromLocalPath(m_archives->archive(i).absolutePath());
    return paths;
}

QString ArchiveSession::ask(const QString &title)
{
    // A dialog of its own for each open: a kept one keeps its name box's
    // completion popup on screen after it closes.
    QFileDialog dialog(m_window, title);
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

ArchiveSession::Outcome ArchiveSession::open(const QStringList &paths)
{
    return show(paths, false);
}

ArchiveSession::Outcome ArchiveSession::show(const QStringList &paths, bool keepPlace)
{
    if (paths.isEmpty())
        return {};
    // A file stacked over itself would have every file of it replace itself.
    std::vector<FileIdentity> files;
    for (const QString &path : paths) {
        const std::optional<FileIdentity> file = identityOf(QFile::encodeName(path).toStdString());
        if (file && std::find(files.begin(), files.end(), *file) != files.end()) {
            const QString sentence = QStringLiteral("%1 is in the stack already: an archive is loaded once.").arg(path);
            tellOnStandardError(sentence);
            QMessageBox box(QMessageBox::Warning, ApplicationTitle, sentence, QMessageBox::Ok, m_window);
            box.setObjectName(QStringLiteral("SameArchiveMessage"));
            box.setTextFormat(Qt::PlainText);
            box.exec();
            return {};
        }
        if (file)
            files.push_back(*file);
    }
    Read read;
    try {
        BusyCursor busy;
        read = readArchives(paths);
    } catch (const RefusedArchive &error) {
        tellOnStandardError(QStringLiteral("%1: %2").arg(fromLocalPath(error.path()), QString::fromUtf8(error.what())));
        throw;
    } catch (const std::exception &error) {
        tellOnStandardError(errorReportText(QString::fromUtf8(error.what())));
        throw;
    }
    if (!read.notAnArchive.isEmpty()) {
        tellOnStandardError(QStringLiteral("%1: %2").arg(read.notAnArchive, QString::fromUtf8(NotRezFileMessage)));
        QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString::fromUtf8(NotRezFileMessage),
                        QMessageBox::Cancel, m_window);
        box.setObjectName(QStringLiteral("NotRezMessage"));
        box.setTextFormat(Qt::PlainText);
        if (paths.size() > 1)
            box.setInformativeText(read.notAnArchive);
        box.exec();
        return {};
    }
    m_archives = std::move(read.archives);
    m_paths = paths;
    emit changed(keepPlace);
    if (!read.damage) {
        Settings settings;
        settings.addRecentArchive(Settings::recentEntry(absolutePaths()));
        settings.save();
        m_openedWhole = true;
    }
    return {true, read.damage};
}

ArchiveSession::Outcome ArchiveSession::openFromCommandLine(const QStringList &paths)
{
    m_toStandardError = true;
    const auto told = qScopeGuard([this] { m_toStandardError = false; });
    return open(paths);
}

void ArchiveSession::tellOnStandardError(const QString &sentence) const
{
    if (m_toStandardError)
        std::fprintf(stderr, "quarnrip: %s\n", terminalText(sentence.toStdString(), false).c_str());
}

ArchiveSession::Outcome ArchiveSession::add(const QString &path)
{
    return m_archives ? open(absolutePaths() << path) : Outcome{};
}

ArchiveSession::Outcome ArchiveSession::remove(int index)
{
    QStringList paths = absolutePaths();
    if (paths.size() < 2 || index < 0 || index >= paths.size())
        return {};
    paths.removeAt(index);
    return show(paths, true);
}

ArchiveSession::Outcome ArchiveSession::reload()
{
    return m_archives ? show(absolutePaths(), true) : Outcome{};
}

ArchiveSession::Outcome ArchiveSession::openRecent(const QString &entry)
{
    const QStringList paths = Settings::pathsOf(entry);
    for (const QString &path : paths)
        if (!QFileInfo(path).isFile()) {
            Settings settings;
            settings.removeRecentArchive(entry);
            settings.save();
            emit told(QStringLiteral("%1 is no longer there").arg(path));
            return {};
        }
    return open(paths);
}

QStringList ArchiveSession::droppedArchives(const QMimeData *data)
{
    QStringList paths;
    for (const QUrl &url : data->urls()) {
        if (!url.isLocalFile())
            return {};
        paths << url.toLocalFile();
    }
    std::sort(paths.begin(), paths.end(), [](const QString &a, const QString &b) {
        return QFileInfo(a).fileName() < QFileInfo(b).fileName();
    });
    return paths;
}

} // namespace quarn
