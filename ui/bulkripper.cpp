#include "ui/bulkripper.h"

#include "archive/openarchive.h"
#include "ui/application.h"

#include <QElapsedTimer>

#include <optional>

namespace quarn {

namespace {

// Progress is told at most this often, so that a rip of many small files
// does not flood the window's event loop.
constexpr qint64 ProgressIntervalMs = 100;

} // namespace

BulkRipper::BulkRipper(std::shared_ptr<const OpenArchive> archive, const DirectoryNode &node, std::string baseFolder,
                       QObject *parent)
    : BulkRipper(std::move(archive), Planner([&node] { return BulkPlan(node); }), std::move(baseFolder), parent)
{
}

BulkRipper::BulkRipper(std::shared_ptr<const OpenArchive> archive, BulkPlan plan, std::string baseFolder,
                       QObject *parent)
    : BulkRipper(std::move(archive), Planner([plan = std::move(plan)]() mutable { return std::move(plan); }),
                 std::move(baseFolder), parent)
{
}

BulkRipper::BulkRipper(std::shared_ptr<const OpenArchive> archive, Planner planner, std::string baseFolder,
                       QObject *parent)
    : QThread(parent)
    , m_archive(std::move(archive))
    , m_planner(std::move(planner))
    , m_baseFolder(std::move(baseFolder))
{
    // Emitted by the worker as it ends, delivered here in the ripper's
    // thread; a ripper deleted first takes the delivery with it.
    connect(this, &QThread::finished, this, [this] { emit ripFinished(m_summary); });
}

BulkRipper::~BulkRipper()
{
    stop();
}

void BulkRipper::stop()
{
    requestInterruption();
    wait();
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
        rip.emplace(std::move(plan), m_archive, m_baseFolder);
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
        if (m_summary.stoppedBy.empty())
            m_summary.stoppedBy = errorMessage(std::current_exception()).toStdString();
    }
}

} // namespace quarn
