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
// stopped and nothing of it is told. A find for text typed onto the last
// one's looks only among what that one found.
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

    // Asks for a find; found() tells its result under the number returned.
    std::uint64_t find(Request request);

signals:
    // In the worker's owner's thread. `shadowed` numbers versions of the
    // request's shadowedOf (see findShadowed()); null when none was asked.
    void found(std::uint64_t ticket, std::shared_ptr<const quarn::FileIndex> index,
               std::shared_ptr<const std::vector<std::uint32_t>> numbers,
               std::shared_ptr<const std::vector<std::uint32_t>> shadowed);
    // The find of `ticket` failed with `message`.
    void failed(std::uint64_t ticket, const QString &message);

private:
    void work();

    std::mutex m_lock;
    std::condition_variable m_wake;
    std::optional<Request> m_pending;
    std::uint64_t m_tickets = 0;
    std::atomic<bool> m_cancel = false;
    bool m_closing = false;
    std::thread m_thread;
};

} // namespace quarn
