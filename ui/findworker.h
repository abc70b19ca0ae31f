#pragma once

#include "find/fileindex.h"

#include <QObject>

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quarn {

class ArchiveStack;

// Runs the Find window's finds on a thread of its own. Only the latest find
// asked for counts: one still running when the next is asked for is
// stopped, and nothing of it is told, whenever it would have ended. A find
// for text typed onto the last one's looks only among what that one found.
class FindWorker : public QObject {
    Q_OBJECT

public:
    struct Request {
        std::shared_ptr<const FileIndex> index;
        std::string query; // as typed, in UTF-8
        const DirectoryNode *scope = nullptr;
        FileIndex::Order order;
        // Whose shadowed versions are found too; null: none.
        std::shared_ptr<const ArchiveStack> shadowedOf;
    };

    explicit FindWorker(QObject *parent = nullptr);
    ~FindWorker() override;

    // Asks for a find in place of any asked before; found() or failed()
    // tells how it ended.
    void find(Request request);
    // Stops whatever find was asked for: nothing of it is told.
    void drop();
    // The latest find asked for has been neither told nor dropped yet.
    bool isFinding() const { return m_told != m_asked; }

signals:
    // In the worker's owner's thread: the files found, by their numbers in
    // `index`, in the order asked for; `shadowed` numbers versions of the
    // request's shadowedOf (see findShadowed()), null when none was asked.
    void found(std::shared_ptr<const quarn::FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers,
               std::shared_ptr<const std::vector<std::uint32_t>> shadowed, const quarn::DirectoryNode *scope);
    // The latest find failed with `message`.
    void failed(const QString &message);

private:
    void work();
    // In the owner's thread: whether `ticket` is the latest, which is then told.
    bool tell(std::uint64_t ticket);

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    std::uint64_t m_tickets = 0; // the number of the latest find asked for, or dropped
    std::atomic<bool> m_cancel = false;
    bool m_closing = false;
    std::thread m_thread;
    // The owner's thread's alone: the latest ticket handed out, and the last told.
    std::uint64_t m_asked = 0;
    std::uint64_t m_told = 0;
};

} // namespace quarn
