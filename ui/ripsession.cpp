#include "ui/ripsession.h"

#include "archive/directorytree.h"
#include "archive/archivestack.h"
#include "export/exportentry.h"
#include "preview/textureimage.h"
#include "platform/paths.h"
#include "ui/application.h"
#include "ui/entryripper.h"
#include "ui/ripdestination.h"
#include "ui/ripprogressdialog.h"
#include "ui/uitext.h"

#include <QDesktopServices>
#include <QEventLoop>
#include <QGuiApplication>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QUrl>

#include <algorithm>
#include <utility>

namespace quarn {

namespace {

// The deepest directory that holds both.
const DirectoryNode *commonDirectory(const DirectoryNode *a, const DirectoryNode *b)
{
    while (a->level() > b->level())
        a = a->parent();
    while (b->level() > a->level())
        b = b->parent();
    while (a != b) {
        a = a->parent();
        b = b->parent();
    }
    return a;
}

} // namespace

RipSession::RipSession(QWidget *window)
    : QObject(window)
    , m_window(window)
    , m_destination(new RipDestination(window))
    , m_openFolder(new QToolButton(window))
{
    m_openFolder->setObjectName(QStringLiteral("OpenFolderButton"));
    m_openFolder->setText(QStringLiteral("Open Folder"));
    m_openFolder->setToolTip(QStringLiteral("Open the folder of the last rip in the file manager"));
    m_openFolder->setAutoRaise(true);
    m_openFolder->hide();
    connect(m_openFolder, &QToolButton::clicked, this, [this] { openFolder(m_endedFolder); });
}

RipSession::~RipSession()
{
    // A run still going is stopped with its window; its end is not told.
    if (m_ripper)
        m_ripper->disconnect(this);
    if (m_entryRipper) {
        m_entryRipper->disconnect(this);
        QGuiApplication::restoreOverrideCursor();
    }
}

void RipSession::ripEntry(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                          const EntryRecord &entry)
{
    if (!archives || m_ripper)
        return;
    // Asked for again while one copies (Ctrl+R, Down, Ctrl+R): each in turn,
    // as when every copy held up the window.
    if (m_entryRipper || !m_entriesWaiting.empty()) {
        m_entriesWaiting.push_back({archives, &node, entry, m_destination->chosenFolder()});
        return;
    }
    const std::optional<std::string> base = m_destination->entryFolderFor(*archives);
    if (!base)
        return;
    startEntry(archives, node, entry, *base);
    emit runningChanged(true);
}

void RipSession::startEntry(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                            const EntryRecord &entry, const std::string &baseFolder)
{
    const ExportTarget target = planExport(node, entry, *archives, baseFolder);
    emit statusChanged(QStringLiteral("Exporting to ") + fromLocalPath(target.file));
    m_entryRipper = new EntryRipper(archives->sharedArchive(entry.archive), entry, target, this);
    connect(m_entryRipper, &EntryRipper::done, this, [this](const std::exception_ptr &failure) {
        QGuiApplication::restoreOverrideCursor();
        m_entryRipper->deleteLater();
        m_entryRipper = nullptr;
        if (failure)
            showErrorReport(failure);
        // The next one asked for meanwhile; one that cannot start is told.
        while (!m_entryRipper && !m_entriesWaiting.empty()) {
            const WaitingEntry next = std::move(m_entriesWaiting.front());
            m_entriesWaiting.pop_front();
            runCommand([&] { startEntry(next.archives, *next.node, next.entry, next.baseFolder); });
        }
        if (!m_entryRipper)
            emit runningChanged(false);
    });
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    m_entryRipper->start();
}

std::optional<std::string> RipSession::baseFolder(const ArchiveStack &archives, Target target)
{
    // An archive changed on disk is refused here, in the report of the
    // command that asked, rather than as the run's early stop.
    archives.checkUnchanged();
    return target == Target::Ask ? m_destination->askFolder(archives) : m_destination->folderFor(archives);
}

void RipSession::ripDirectory(const std::shared_ptr<const ArchiveStack> &archives, const DirectoryNode &node,
                              Target target)
{
    if (!archives || isRunning())
        return;
    const std::optional<std::string> base = baseFolder(*archives, target);
    if (!base || isRunning())
        return;
    m_skipped = -1;
    start(archives, [&node] { return BulkPlan(node); }, *base,
          fromLocalPath(joinPath(*base, BulkPlan::mirroredFolder(node))));
}

void RipSession::ripEntries(const std::shared_ptr<const ArchiveStack> &archives, const std::vector<EntryRef> &entries,
                            BulkPlan::Pictures pictures, Target target)
{
    if (!archives || entries.empty() || isRunning())
        return;
    const std::optional<std::string> base = baseFolder(*archives, target);
    if (!base || isRunning())
        return;
    // Told to be in the folder that holds them all.
    const DirectoryNode *common = entries.front().node;
    for (const EntryRef &entry : entries)
        if (entry.node != common)
            common = commonDirectory(common, entry.node);
    m_skipped = -1;
    if (pictures == BulkPlan::Pictures::Only)
        m_skipped = static_cast<int>(std::count_if(entries.begin(), entries.end(),
                                                   [](const EntryRef &entry) { return !isDtxTexture(entry.entry()); }));
    start(archives, [entries, pictures] { return BulkPlan(entries, pictures); }, *base,
          fromLocalPath(joinPath(*base, BulkPlan::mirroredFolder(*common))));
}

std::optional<QStringList> RipSession::ripAndWait(const std::shared_ptr<const ArchiveStack> &archives,
                                                  BulkRipper::Planner planner, const QString &baseFolder)
{
    if (!archives || isRunning())
        return std::nullopt;
    archives->checkUnchanged();
    m_skipped = -1;
    m_waited = true;
    QEventLoop loop;
    std::optional<QStringList> result;
    const QMetaObject::Connection done =
        connect(this, &RipSession::finished, &loop, [&](const QStringList &written, bool cancelled) {
            if (!cancelled)
                result = written;
            loop.quit();
        });
    start(archives, std::move(planner), QFile::encodeName(baseFolder).toStdString(), baseFolder);
    loop.exec();
    disconnect(done);
    return result;
}

void RipSession::start(const std::shared_ptr<const ArchiveStack> &archives, BulkRipper::Planner planner,
                       const std::string &baseFolder, const QString &folderText)
{
    // The plan walks directories on the rip's thread: archives in load
    // order merge whatever still waits here first.
    archives->mergeAll();
    m_baseFolder = fromLocalPath(baseFolder);
    m_folder = folderText;
    if (!m_waited) {
        m_openFolder->hide();
        emit statusChanged(QStringLiteral("Exporting to ") + m_folder);
    }
    m_ripper = new BulkRipper(archives, std::move(planner), baseFolder, this);
    // A drag's rip goes to a fresh folder of its own: nothing to ask.
    m_ripper->setAskExisting(!m_waited);
    connect(m_ripper, &BulkRipper::existingFound, this, &RipSession::askExisting);
    connect(m_ripper, &BulkRipper::ripFinished, this, &RipSession::finish);
    m_progress = new RipProgressDialog(m_ripper, m_folder, m_window);
    emit runningChanged(true);
    m_ripper->start();
}

void RipSession::askExisting(int count, const QStringList &firstPaths)
{
    // The question is about the rip: its progress shows beneath it rather
    // than over it once its half second is up.
    m_progress->show();
    QMessageBox question(QMessageBox::Question, ApplicationTitle,
                         count == 1 ? QStringLiteral("1 file already exists in %1.").arg(m_folder)
                                    : QStringLiteral("%1 already exist in %2.")
                                          .arg(counted(count, "file", "files"), m_folder),
                         QMessageBox::NoButton, m_window);
    question.setObjectName(QStringLiteral("ReplaceQuestion"));
    question.setTextFormat(Qt::PlainText);
    // The first line decides between plain and rich text: names from the
    // archive stay plain behind it.
    QString names = firstPaths.join(QLatin1Char('\n'));
    if (count > firstPaths.size())
        names += QStringLiteral("\n...");
    question.setInformativeText(QStringLiteral("Already there:\n") + names);
    QPushButton *replace = question.addButton(QStringLiteral("&Replace"), QMessageBox::DestructiveRole);
    QPushButton *skip = question.addButton(QStringLiteral("&Skip Existing"), QMessageBox::AcceptRole);
    QPushButton *cancel = question.addButton(QStringLiteral("&Cancel"), QMessageBox::RejectRole);
    question.setDefaultButton(skip);
    question.setEscapeButton(cancel);
    QPointer<BulkRipper> ripper = m_ripper;
    question.exec();
    // The run may have been stopped meanwhile, with the window.
    if (!ripper || ripper != m_ripper)
        return;
    if (question.clickedButton() == replace)
        m_ripper->answerExisting(BulkExport::Existing::Replace);
    else if (question.clickedButton() == skip)
        m_ripper->answerExisting(BulkExport::Existing::Skip);
    else
        m_ripper->answerExisting(std::nullopt);
}

void RipSession::finish(const BulkExport::Summary &summary)
{
    if (m_ripper->declined()) {
        m_ripper->deleteLater();
        m_ripper = nullptr;
        emit runningChanged(false);
        emit statusChanged(QStringLiteral("Rip cancelled: nothing was ripped into ") + m_folder);
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
        emit finished({}, true);
        return;
    }
    // Only a drag waits for the files written: for a large rip the list
    // would hold up the event loop for nothing.
    QStringList written;
    if (m_waited)
        for (const std::string &path : m_ripper->ripped())
            written << m_baseFolder + QLatin1Char('/') + fromLocalPath(path);
    m_ripper->deleteLater();
    m_ripper = nullptr;
    emit runningChanged(false);
    if (!m_waited) {
        if (m_skipped < 0)
            emit statusChanged(RipProgressDialog::rippedText(summary, m_folder));
        else
            emit statusChanged(QStringLiteral("Saved %1 into %2%3%4")
                                   .arg(counted(summary.ripped, "picture", "pictures"), m_folder,
                                        summary.skipped == 0
                                            ? QString()
                                            : QStringLiteral("; %1 already there left as %2")
                                                  .arg(counted(summary.skipped, "picture", "pictures"),
                                                       summary.skipped == 1 ? QStringLiteral("it was")
                                                                            : QStringLiteral("they were")),
                                        m_skipped == 0 ? QString()
                                                       : QStringLiteral("; %1 skipped: no DTX textures")
                                                             .arg(counted(m_skipped, "file", "files"))));
    }
    if (!m_waited) {
        m_endedFolder = m_folder;
        m_openFolder->show();
    }
    m_waited = false;
    const QString folder = m_folder;
    const bool openAsked = m_progress->showReport(summary);
    m_progress->deleteLater();
    m_progress = nullptr;
    if (openAsked)
        openFolder(folder);
    emit finished(written, summary.cancelled);
}

void RipSession::openFolder(const QString &folder)
{
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(folder)))
        emit statusChanged(QStringLiteral("No file manager could be started to show ") + folder);
}

bool RipSession::stopToClose()
{
    if (!isRunning())
        return true;
    // The question is about the rip: its progress shows at once, beneath
    // the question, rather than over it once its half second is up.
    if (m_progress)
        m_progress->show();
    QMessageBox question(QMessageBox::Question, ApplicationTitle,
                         QStringLiteral("A rip is running. Stop it and quit?"), QMessageBox::NoButton, m_window);
    question.setObjectName(QStringLiteral("StopRipQuestion"));
    question.setTextFormat(Qt::PlainText);
    QPushButton *stop = question.addButton(QStringLiteral("&Stop and Quit"), QMessageBox::DestructiveRole);
    QPushButton *goOn = question.addButton(QStringLiteral("&Go On"), QMessageBox::RejectRole);
    question.setDefaultButton(goOn);
    question.exec();
    if (question.clickedButton() != stop)
        return false;
    // The rip may have ended while the question was open.
    m_entriesWaiting.clear();
    if (m_entryRipper) {
        // Its file goes unnamed; the window goes, so its end is not told.
        m_entryRipper->disconnect(this);
        QGuiApplication::restoreOverrideCursor();
        delete std::exchange(m_entryRipper, nullptr);
        emit runningChanged(false);
    }
    if (m_ripper) {
        // The core's cancel removes the file in hand. The window goes, so
        // the run's end is not reported. Both go later: the dialog may be
        // in the middle of showing progress.
        m_ripper->disconnect(this);
        m_ripper->stop();
        m_ripper->deleteLater();
        m_ripper = nullptr;
        m_progress->hide();
        m_progress->deleteLater();
        m_progress = nullptr;
        emit runningChanged(false);
    }
    return true;
}

} // namespace quarn
