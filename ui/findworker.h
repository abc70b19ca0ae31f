#pragma once

#include "find/fileindex.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarn {

class ArchiveStack;
class WorkerThreads;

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
    // The latest find asked for, to run; under the thread's lock.
    std::function<void()> next();
    void run(const Request &request, std::uint64_t ticket);
    // In the owner's thread: whether `ticket` is the latest, which is then told.
    bool tell(std::uint64_t ticket);

    std::optional<Request> m_pending;
    std::uint64_t m_tickets = 0; // the number of the latest find asked for, or dropped
    std::atomic<bool> m_cancel = false;
    // The thread's alone: the last find told, for the next to look among.
    Request m_last;
    std::shared_ptr<const std::vector<std::uint32_t>> m_lastFound;
    // The owner's thread's alone: the latest ticket handed out, and the last told.
    std::uint64_t m_asked = 0;
    std::uint64_t m_told = 0;
    std::unique_ptr<WorkerThreads> m_thread; // last: it goes first, with the thread that uses the rest
};

} // namespace quarn
