/*
 * Runs a bulk export on a worker thread. Each constructor ends in one planner callback, which
 * run() calls on the worker before it builds the export and steps it to its end. If asked to,
 * run() first puts a question about existing files and sleeps until answerExisting() or cancel()
 * wakes it. The summary and the ripped paths are written without a lock, so they are to be read
 * only after ripFinished().
 */
#include "ui/bulkripper.h"

#include "archive/archivestack.h"
#include "platform/ioerror.h"
#include "ui/application.h"

#include <QElapsedTimer>

#include <optional>

namespace quarn {

namespace {

// Progress is told at most this often, so that a rip of many small files
// does not flood the window's event loop.
constexpr qint64 ProgressIntervalMs = 100;

} // namespace

// The planner holds `node` by reference and runs on the worker, so the node has to live until the
// plan is made.
BulkRipper::BulkRipper(std::shared_ptr<const ArchiveStack> archives, const DirectoryNode &node, std::string baseFolder,
                       QObject *parent)
    : BulkRipper(std::move(archives), Planner([&node] { return BulkPlan(node); }), std::move(baseFolder), parent)
{
}

// The lambda gives its plan away by move, so it is good for one call; run() makes just one.
BulkRipper::BulkRipper(std::shared_ptr<const ArchiveStack> archives, BulkPlan plan, std::string baseFolder,
                       QObject *parent)
    : BulkRipper(std::move(archives), Planner([plan = std::move(plan)]() mutable { return std::move(plan); }),
                 std::move(baseFolder), parent)
{
}

BulkRipper::BulkRipper(std::shared_ptr<const ArchiveStack> archives, Planner planner, std::string baseFolder,
                       QObject *parent)
    : QThread(parent)
    , m_archives(std::move(archives))
    , m_planner(std::move(planner))
    , m_baseFolder(std::move(baseFolder))
{
    // Emitted by the worker as it ends, delivered here in the ripper's
    // thread; a ripper deleted first takes the delivery with it.
    connect(this, &QThread::finished, this, [this] { emit ripFinished(m_summary); });
}

BulkRipper::~BulkRipper()
{
    // The worker uses the members, so it has to end before they go.
    stop();
}

void BulkRipper::cancel()
{
    // Under the lock, the wake cannot fall between the worker's test of its condition and its
    // going to sleep, where it would be lost.
    QMutexLocker lock(&m_answerLock);
    requestInterruption();
    m_answered.wakeAll();
}

void BulkRipper::stop()
{
    cancel();
    wait();
}

void BulkRipper::answerExisting(std::optional<BulkExport::Existing> answer)
{
    QMutexLocker lock(&m_answerLock);
    // Two layers: a set outer optional means answered, an empty inner one means declined.
    m_answer = answer;
    m_answered.wakeAll();
}

void BulkRipper::run()
{
    std::optional<BulkExport> rip;
    auto takeRipped = [&] {
        for (std::string &path : rip->takeRipped())
            m_ripped.push_back(std::move(path));
    };
    try {
        BulkPlan plan = m_planner();
        m_planner = nullptr; // nothing the planner holds outlives its use
        BulkExport::Existing existing = BulkExport::Existing::Replace;
        if (m_askExisting) {
            // Looked for here: on a large archive the look takes long enough to be felt.
            const std::vector<std::size_t> there = BulkExport::existingTargets(plan, m_baseFolder);
            if (!there.empty()) {
                constexpr std::size_t Named = 5;
                const std::string start = plan.startFolder();
                QStringList names;
                for (std::size_t i = 0; i < there.size() && i < Named; ++i) {
                    std::string path = plan.internalPath(plan.items()[there[i]]);
                    if (path.starts_with(start))
                        path.erase(0, start.size());
                    names << QString::fromStdString(path);
                }
                // Held from before the question is sent, so an answer from another thread blocks
                // until wait() releases the mutex.
                QMutexLocker lock(&m_answerLock);
                emit existingFound(static_cast<int>(there.size()), names);
                // A loop, since a condition variable may wake without cause; cancel() ends it
                // without an answer.
                while (!m_answer && !isInterruptionRequested())
                    m_answered.wait(&m_answerLock);
                // No answer means cancelled, an empty one declined. Both count all the plan's
                // files as cancelled, and ripFinished() still follows.
                if (!m_answer || !*m_answer) {
                    m_declined = m_answer.has_value();
                    m_summary.cancelled = true;
                    m_summary.cancelledFiles = plan.fileCount();
                    return;
                }
                existing = **m_answer;
            }
        }
        rip.emplace(std::move(plan), m_archives, m_baseFolder);
        rip->setExisting(existing);
        rip->start();
        emit progressed(rip->progress(), {});
        QElapsedTimer sinceTold;
        sinceTold.start();
        while (!rip->atEnd()) {
            if (isInterruptionRequested()) {
                rip->cancel();
                break;
            }
            rip->step();
            takeRipped();
            // With steps of 30 ms, the fourth, at 120 ms, is the first told.
            if (sinceTold.elapsed() >= ProgressIntervalMs) {
                sinceTold.restart();
                emit progressed(rip->progress(), QString::fromStdString(rip->currentPath()));
            }
        }
        takeRipped();
        m_summary = rip->summary();
    } catch (...) {
        if (rip)
            takeRipped();
        // What was done before the failure, and the failure as what stopped the run.
        m_summary = rip ? rip->summary() : BulkExport::Summary();
        // A cause the export has recorded itself is kept over the exception caught here.
        if (m_summary.stoppedBy.empty()) {
            m_summary.stoppedBy = errorMessage(std::current_exception()).toStdString();
            try {
                // Rethrown only to learn its type: an IoError adds its system error, anything else
                // adds nothing.
                throw;
            } catch (const IoError &error) {
                m_summary.stoppedBySystemError = error.systemError();
            } catch (...) {
            }
        }
    }
}

} // namespace quarn
