#include "ui/bulkripper.h"

#include "archive/directorytree.h"
#include "platform/ioerror.h"

#include <QThread>

namespace quarn {

BulkRipper::BulkRipper(std::shared_ptr<const DirectoryTree> tree, const DirectoryNode &node, std::string baseFolder,
                       QObject *parent)
    : QObject(parent)
    , m_tree(std::move(tree))
    , m_node(node)
    , m_baseFolder(std::move(baseFolder))
{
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
    m_run = std::make_unique<BulkExport>(BulkPlan(m_node), m_tree->archivePath(), m_baseFolder);
    std::string stoppedBy;
    try {
        m_run->start();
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
