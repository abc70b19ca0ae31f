#pragma once

#include "search/searchpattern.h"

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace quarn {

class ArchiveStack;
class ContentSearch;
class FileIndex;
class WorkerThreads;

// Searches the bytes of the files a path find gave (ContentSearch, a step
// at a time) on a thread of its own, and tells what it finds as it goes.
// Only the latest search asked for counts: one still running when the next
// is asked for, or when it is stopped, ends after the step in hand, and
// nothing more of it is told.
class ContentFinder : public QObject {
    Q_OBJECT

public:
    // A file that holds the pattern: its place among the files asked for,
    // how often it holds it and where first.
    struct Match {
        std::uint32_t rank;
        std::int64_t count;
        std::int64_t first;
    };
    struct Progress {
        std::int64_t bytesRead = 0;
        std::int64_t bytesToRead = 0;
        int unread = 0; // files whose bytes lie outside their archive or failed to read
        bool done = false;
    };

    explicit ContentFinder(QObject *parent = nullptr);
    ~ContentFinder() override;

    // Searches the files `numbers` of `index` (whose entries name their
    // archives in `archives`) in place of any search asked for before.
    void search(SearchPattern pattern, std::shared_ptr<const ArchiveStack> archives,
                std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers);
    // Ends whatever search was asked for: nothing more of it is told.
    void stop();
    // The latest search asked for has neither ended nor been stopped.
    bool isSearching() const { return m_asked != m_ended; }
    const Progress &progress() const { return m_progress; }

signals:
    // In the owner's thread, a step's worth at a time: the files found, in
    // the order the archives hold them.
    void found(const std::vector<quarn::ContentFinder::Match> &matches);
    // progress() changed; with done, the search has ended.
    void progressed();
    // The search could not start (an archive changed on disk, too many open files).
    void failed(const QString &message);

private:
    struct Request {
        std::optional<SearchPattern> pattern;
        std::shared_ptr<const ArchiveStack> archives;
        std::shared_ptr<const FileIndex> index;
        std::shared_ptr<const std::vector<std::uint32_t>> numbers;
    };

    // The latest search asked for, to run; under the thread's lock.
    std::function<void()> next();
    void run(const Request &request, std::uint64_t ticket);
    // Steps through `search`, started, telling what each step settles.
    void runSteps(ContentSearch &search, std::uint64_t ticket);
    // Posts `tell` to the owner's thread, where it runs if `ticket` is still the latest.
    template <typename Tell>
    void post(std::uint64_t ticket, Tell tell);

    std::optional<Request> m_pending;
    std::uint64_t m_tickets = 0; // the latest search asked for, or stopped; under the lock
    std::atomic<bool> m_cancel = false;
    // The owner's thread's alone.
    std::uint64_t m_asked = 0;
    std::uint64_t m_ended = 0;
    Progress m_progress;
    std::unique_ptr<WorkerThreads> m_thread; // last: it goes first, with the thread that uses the rest
};

} // namespace quarn
