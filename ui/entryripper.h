#pragma once

#include "archive/entryrecord.h"
#include "export/exportentry.h"

#include <QObject>

#include <atomic>
#include <exception>
#include <memory>

class QThread;

namespace quarn {

class OpenArchive;

// The rip of one entry to its planned target, copied on a thread of its
// own so that the window goes on answering while a large entry is copied.
// It ends with done(), failure or not; stop() ends it early, leaving no
// file of it.
class EntryRipper : public QObject {
    Q_OBJECT

public:
    EntryRipper(std::shared_ptr<const OpenArchive> archive, const EntryRecord &entry, ExportTarget target,
                QObject *parent);
    // Stops the copy and waits for its thread.
    ~EntryRipper() override;

    void start();
    // Asks the copy to end at its next piece, without its file.
    void stop() { m_stop.store(true, std::memory_order_relaxed); }

signals:
    // What the copy threw, or nothing once the file is there whole.
    void done(std::exception_ptr failure);

private:
    std::shared_ptr<const OpenArchive> m_archive;
    EntryRecord m_entry;
    ExportTarget m_target;
    std::atomic<bool> m_stop = false;
    std::exception_ptr m_failure;
    QThread *m_thread = nullptr;
};

} // namespace quarn
