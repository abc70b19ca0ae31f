#include "ui/bulkripper.h"

#include "platform/ioerror.h"

#include <QThread>

namespace quarn {

BulkRipper::BulkRipper(std::unique_ptr<BulkExport> run, QObject *parent)
    : QObject(parent)
    , m_run(std::move(run))
{
    m_snapshot.progress = m_run->progress();
}

BulkRipper::~BulkRipper()
{
    if (m_thread) {
        m_cancelRequested = true;
        m_thread->wait();
    }
}

void BulkRipper::start()
{
    m_thread = QThread::create([this] { run(); });
    m_thread->setParent(this);
    // Emitted by the worker as it ends, delivered in the window's thread.
    connect(m_thread, &QThread::finished, this, &BulkRipper::finished);
    m_thread->start();
}

void BulkRipper::run()
{
    std::string stoppedBy;
    try {
        while (!m_run->atEnd()) {
            if (m_cancelRequested) {
                m_run->cancel();
                break;
            }
            m_run->step();
            std::lock_guard lock(m_lock);
            m_snapshot.progress = m_run->progress();
            m_snapshot.currentPath = m_run->currentPath();
        }
    } catch (const std::exception &error) {
        stoppedBy = error.what();
    }
    m_summary = m_run->summary();
    if (m_summary.stoppedBy.empty())
        m_summary.stoppedBy = stoppedBy;
    std::lock_guard lock(m_lock);
    m_snapshot.progress = m_run->progress();
}

BulkRipper::Snapshot BulkRipper::snapshot() const
{
    std::lock_guard lock(m_lock);
    return m_snapshot;
}

} // namespace quarn
