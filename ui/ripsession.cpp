#include "ui/ripsession.h"

#include "archive/directorytree.h"
#include "archive/openarchive.h"
#include "preview/textureimage.h"
#include "platform/paths.h"
#include "ui/application.h"
#include "ui/ripprogressdialog.h"
#include "ui/uitext.h"

#include <QEventLoop>
#include <QFile>
#include <QMessageBox>
#include <QPushButton>

#include <algorithm>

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

// The folder that holds the archive. An archive changed on disk is refused
// here, in the report of the command that asked, rather than as the run's
// early stop.
std::string besideArchive(const OpenArchive &archive)
{
    archive.checkUnchanged();
    return splitExistingFile(archive.path()).folder;
}

} // namespace

RipSession::RipSession(QWidget *window)
    : QObject(window)
    , m_window(window)
{
}

RipSession::~RipSession()
{
    // A run still going is stopped with its window; its end is not told.
    if (m_ripper)
        m_ripper->disconnect(this);
}

void RipSession::ripDirectory(const std::shared_ptr<const OpenArchive> &archive, const DirectoryNode &node)
{
    if (!archive || isRunning())
        return;
    m_skipped = -1;
    const std::string base = besideArchive(*archive);
    start(archive, [&node] { return BulkPlan(node); }, base,
          fromLocalPath(joinPath(base, BulkPlan::mirroredFolder(node))));
}

void RipSession::ripEntries(const std::shared_ptr<const OpenArchive> &archive, const std::vector<EntryRef> &entries,
                            BulkPlan::Pictures pictures)
{
    if (!archive || entries.empty() || isRunning())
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
    const std::string base = besideArchive(*archive);
    start(archive, [entries, pictures] { return BulkPlan(entries, pictures); }, base,
          fromLocalPath(joinPath(base, BulkPlan::mirroredFolder(*common))));
}

std::optional<QStringList> RipSession::ripAndWait(const std::shared_ptr<const OpenArchive> &archive,
                                                  BulkRipper::Planner planner, const QString &baseFolder)
{
    if (!archive || isRunning())
        return std::nullopt;
    archive->checkUnchanged();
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
    start(archive, std::move(planner), QFile::encodeName(baseFolder).toStdString(), baseFolder);
    loop.exec();
    disconnect(done);
    return result;
}

void RipSession::start(const std::shared_ptr<const OpenArchive> &archive, BulkRipper::Planner planner,
                       const std::string &baseFolder, const QString &folderText)
{
    m_baseFolder = fromLocalPath(baseFolder);
    m_folder = folderText;
    if (!m_waited)
        emit statusChanged(QStringLiteral("Exporting to ") + m_folder);
    m_ripper = new BulkRipper(archive, std::move(planner), baseFolder, this);
    connect(m_ripper, &BulkRipper::ripFinished, this, &RipSession::finish);
    m_progress = new RipProgressDialog(m_ripper, m_folder, m_window);
    emit runningChanged(true);
    m_ripper->start();
}

void RipSession::finish(const BulkExport::Summary &summary)
{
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
            emit statusChanged(QStringLiteral("Saved %1 pictures into %2%3")
                                   .arg(summary.ripped)
                                   .arg(m_folder, m_skipped == 0
                                                      ? QString()
                                                      : QStringLiteral("; %1 files skipped: no DTX textures").arg(m_skipped)));
    }
    m_waited = false;
    m_progress->showReport(summary);
    m_progress->deleteLater();
    m_progress = nullptr;
    emit finished(written, summary.cancelled);
}

bool RipSession::stopToClose()
{
    if (!isRunning())
        return true;
    // The question is about the rip: its progress shows at once, beneath
    // the question, rather than over it once its half second is up.
    m_progress->show();
    QMessageBox question(QMessageBox::Question, ApplicationTitle,
                         QStringLiteral("A rip is running. Stop it and quit?"), QMessageBox::NoButton, m_window);
    question.setObjectName(QStringLiteral("StopRipQuestion"));
    question.setTextFormat(Qt::PlainText);
    QPushButton *stop = question.addButton(QStringLiteral("Stop and Quit"), QMessageBox::DestructiveRole);
    QPushButton *goOn = question.addButton(QStringLiteral("Go On"), QMessageBox::RejectRole);
    question.setDefaultButton(goOn);
    question.exec();
    if (question.clickedButton() != stop)
        return false;
    // The rip may have ended while the question was open.
    if (isRunning()) {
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
