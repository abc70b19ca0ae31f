/*
 * Runs one content search at a time on a single worker thread and reports through the owner's
 * event queue. search() leaves a request in m_pending and wakes the worker; next() takes it, and
 * run() goes through the files step by step, posting matches and progress. Each request has a
 * ticket, and a posted report is dropped unless its ticket is still the latest. The pending
 * request and the ticket counter are guarded by the worker's lock, while m_asked, m_ended and
 * m_progress belong to the owner's thread.
 */
#include "ui/contentfinder.h"

#include "archive/archivestack.h"
#include "find/fileindex.h"
#include "platform/workerthreads.h"
#include "search/contentsearch.h"

#include <chrono>

namespace quarn {

namespace {

// Progress alone is told at most this often: a status line redrawn for
// every step of a fast read only costs the window's thread.
constexpr std::chrono::milliseconds ProgressInterval{50};

} // namespace

ContentFinder::ContentFinder(QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<WorkerThreads>(1, [this] { return next(); }))
{
}

// The pending request goes before m_cancel is set. The other way round, next() could still take it
// and clear the flag, and the thread would begin a whole new search while being closed.
ContentFinder::~ContentFinder()
{
    {
        std::lock_guard lock(m_thread->lock());
        m_pending.reset();
    }
    m_cancel = true; // the search in hand ends after its step
    m_thread->close();
}

void ContentFinder::search(SearchPattern pattern, std::shared_ptr<const ArchiveStack> archives,
                           std::shared_ptr<const FileIndex> index, std::shared_ptr<const std::vector<std::uint32_t>> numbers)
{
    {
        std::lock_guard lock(m_thread->lock());
        m_pending = Request{std::move(pattern), std::move(archives), std::move(index), std::move(numbers)};
        m_asked = ++m_tickets;
        m_cancel = true; // whatever runs now is superseded
    }
    // Needs no lock: only the owner's thread uses it, and reports still queued from the old search
    // carry an older ticket, so they cannot overwrite it.
    m_progress = {};
    m_thread->wake();
}

// With search 4 running, all three numbers become 5: isSearching() turns false at once, and
// whatever is still posted under 4 is dropped.
void ContentFinder::stop()
{
    std::lock_guard lock(m_thread->lock());
    m_pending.reset();
    // What runs now ends under a number that is no longer the latest.
    m_asked = m_ended = ++m_tickets;
    m_cancel = true;
    m_progress = {};
}

std::function<void()> ContentFinder::next()
{
    if (!m_pending)
        return {};
    auto request = std::make_shared<Request>(std::move(*m_pending));
    m_pending.reset();
    // Cleared under the lock, so a search() or stop() that comes later sets it again and still
    // ends the run about to start.
    m_cancel = false;
    // search() sets the request and its number under one lock, so m_tickets is still this
    // request's own number here.
    return [this, request, ticket = m_tickets] { run(*request, ticket); };
}

// The ticket is compared when the call runs in the owner's thread, not when it is posted, so
// reports already queued are dropped too once a newer search is asked for.
template <typename Tell>
void ContentFinder::post(std::uint64_t ticket, Tell tell)
{
    QMetaObject::invokeMethod(
        this,
        [this, ticket, tell = std::move(tell)]() mutable {
            if (ticket == m_asked)
                tell();
        },
        Qt::QueuedConnection);
}

void ContentFinder::run(const Request &request, std::uint64_t ticket)
{
    // Filled in the order of `numbers`, so that a file's place here is the rank told in Match.
    std::vector<EntryRecord> entries;
    entries.reserve(request.numbers->size());
    for (const std::uint32_t number : *request.numbers)
        entries.push_back(request.index->entry(number));
    ContentSearch search(*request.pattern, request.archives, std::move(entries), ContentSearch::Detail::Counts);
    try {
        search.start();
        runSteps(search, ticket);
    } catch (const std::exception &error) {
        post(ticket, [this, ticket, message = QString::fromLocal8Bit(error.what())] {
            // Marked as ended before the signal goes out, so that a slot asking isSearching() gets
            // false.
            m_ended = ticket;
            m_progress.done = true;
            emit failed(message);
        });
    }
}

void ContentFinder::runSteps(ContentSearch &search, std::uint64_t ticket)
{
    Progress progress;
    progress.bytesToRead = search.bytesToRead();
    std::vector<Match> matches;
    // The files the last step settled: those that hold the pattern, and
    // those that could not be read.
    auto collect = [&] {
        for (const std::uint32_t f : search.settled()) {
            const ContentSearch::File &file = search.files()[f];
            if (file.status == ContentSearch::Status::Searched && file.count > 0)
                matches.push_back({f, file.count, file.first});
            else if (file.status == ContentSearch::Status::Outside || file.status == ContentSearch::Status::Failed)
                ++progress.unread;
        }
    };
    auto tell = [&] {
        post(ticket, [this, ticket, progress, found = std::move(matches)] {
            m_progress = progress;
            if (progress.done)
                m_ended = ticket;
            if (!found.empty())
                emit this->found(found);
            emit progressed();
        });
        // A moved-from vector has no promised content; this makes it empty for the next batch.
        matches.clear();
    };
    // Takes up what start() has settled already. If no step is left to do, the last tell() still
    // reports it.
    collect();
    auto told = std::chrono::steady_clock::now();
    while (!search.atEnd()) {
        // Leaves without a last report: whoever set the flag has moved the ticket on or is closing
        // the finder.
        if (m_cancel)
            return;
        search.step();
        collect();
        // A read covers the gaps between neighbours too.
        progress.bytesRead = std::min(search.bytesRead(), search.bytesToRead());
        const auto now = std::chrono::steady_clock::now();
        // Matches are told at once, progress alone only after the interval: 20 ms after the last
        // report, a step without a match stays silent and one with a match does not.
        if (!matches.empty() || now - told >= ProgressInterval) {
            tell();
            told = now;
        }
    }
    // Progress ends at the full amount even if the steps read less. This last report ignores the
    // interval, since m_ended catches up with m_asked only through it.
    progress.bytesRead = progress.bytesToRead;
    progress.done = true;
    tell();
}

} // namespace quarn
