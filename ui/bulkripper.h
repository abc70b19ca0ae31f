#pragma once

#include "export/bulkexport.h"

#include <QObject>
#include <QString>

#include <atomic>
#include <memory>
#include <mutex>

class QThread;

namespace quarn {

class DirectoryNode;
class DirectoryTree;

// Drives a BulkExport step by step on a worker thread, so that the window
// goes on painting; the window reads the progress whenever it likes and
// hears when the run is over. The core is never called back.
class BulkRipper : public QObject {
    Q_OBJECT

public:
    // Rips `node` of `tree` and everything below it into `baseFolder`. The
    // planning, too, is done on the worker: a whole archive's plan takes
    // long enough to be felt.
    BulkRipper(std::shared_ptr<const DirectoryTree> tree, const DirectoryNode &node, std::string baseFolder,
               QObject *parent = nullptr);
    ~BulkRipper() override;

    void start();
    // Asks the run to stop after the step in hand; the file being written
    // is then removed.
    void cancel() { m_cancelRequested = true; }

    struct Snapshot {
        BulkExport::Progress progress;
        std::string currentPath;
    };
    Snapshot snapshot() const;

    // Once finished: what the run did.
    const BulkExport::Summary &summary() const { return m_summary; }

signals:
    void finished();

private:
    void run();

    std::shared_ptr<const DirectoryTree> m_tree; // kept alive while the worker reads it
    const DirectoryNode &m_node;
    std::string m_baseFolder;
    std::unique_ptr<BulkExport> m_run;
    QThread *m_thread = nullptr;
    std::atomic<bool> m_cancelRequested = false;
    mutable std::mutex m_lock;
    Snapshot m_snapshot;
    BulkExport::Summary m_summary;
};

} // namespace quarn
