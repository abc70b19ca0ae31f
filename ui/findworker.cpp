/*
 * Finds pass from the owner's thread to one worker thread through a single pending slot, and their
 * outcome comes back as a queued call. Superseding works twice over: m_cancel ends a find that is
 * still running, and tell() discards an outcome already on its way, by its ticket. The worker
 * keeps its last complete result so that a narrower query need not go through the whole index.
 */
#include "ui/findworker.h"

#include "find/pathpattern.h"
#include "find/shadowedfind.h"
#include "platform/workerthreads.h"

namespace quarn {

FindWorker::FindWorker(QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<WorkerThreads>(1, [this] { return next(); }))
{
}

FindWorker::~FindWorker()
{
    {
        // Emptied before m_cancel is set: a request taken after that would have next() set the
        // flag back to false and run in full.
        std::lock_guard lock(m_thread->lock());
        m_pending.reset();
    }
    m_cancel = true; // the find in hand ends at once
    m_thread->close();
}

void FindWorker::find(Request request)
{
    {
        std::lock_guard lock(m_thread->lock());
        m_pending = std::move(request);
        m_asked = ++m_tickets;
        m_cancel = true; // whatever runs now is superseded
    }
    m_thread->wake();
}

// If the latest find has ticket 5, all three counters become 6: isFinding() turns false at once,
// and an outcome queued under 5 no longer passes tell().
void FindWorker::drop()
{
    std::lock_guard lock(m_thread->lock());
    m_pending.reset();
    // What runs now ends under a number that is no longer the latest.
    m_asked = m_told = ++m_tickets;
    m_cancel = true;
}

bool FindWorker::tell(std::uint64_t ticket)
{
    if (ticket != m_asked)
        return false;
    m_told = ticket;
    return true;
}

std::function<void()> FindWorker::next()
{
    if (!m_pending)
        return {};
    auto request = std::make_shared<Request>(std::move(*m_pending));
    m_pending.reset();
    // Cleared under the lock that find() and drop() set it under, so a cancel that comes after
    // this request was taken is not lost.
    m_cancel = false;
    return [this, request, ticket = m_tickets] { run(*request, ticket); };
}

void FindWorker::run(const Request &request, std::uint64_t ticket)
{
    // The old list can only stand in for the index if nothing but the query changed. shadowedOf is
    // not compared, since m_lastFound holds no shadowed versions.
    const bool narrows = m_lastFound && m_last.index == request.index && m_last.scope == request.scope
                         && m_last.order.key == request.order.key && m_last.order.descending == request.order.descending
                         && PathPattern::queryNarrows(m_last.query, request.query);
    std::optional<std::vector<std::uint32_t>> numbers;
    std::optional<std::vector<std::uint32_t>> shadowed;
    try {
        const PathPattern pattern = PathPattern::fromQuery(request.query);
        numbers = request.index->find(pattern, request.scope, request.order, &m_cancel,
                                      narrows ? m_lastFound.get() : nullptr);
        if (numbers && request.shadowedOf)
            shadowed = findShadowed(*request.shadowedOf, pattern, request.scope, request.order, &m_cancel);
    } catch (const std::exception &error) {
        // This find ends; the next keystroke tries again.
        QMetaObject::invokeMethod(
            this,
            [this, ticket, message = QString::fromLocal8Bit(error.what())] {
                if (tell(ticket))
                    emit failed(message);
            },
            Qt::QueuedConnection);
        return;
    }
    if (!numbers || (request.shadowedOf && !shadowed))
        return;
    // Request and result are replaced together, and only by a complete find: a stopped or failed
    // one leaves the earlier pair to narrow from.
    m_last = request;
    m_lastFound = std::make_shared<const std::vector<std::uint32_t>>(std::move(*numbers));
    auto versions = shadowed ? std::make_shared<const std::vector<std::uint32_t>>(std::move(*shadowed)) : nullptr;
    QMetaObject::invokeMethod(
        this,
        [this, ticket, index = request.index, found = m_lastFound, versions = std::move(versions),
         scope = request.scope] {
            if (tell(ticket))
                emit this->found(index, found, versions, scope);
        },
        Qt::QueuedConnection);
}

} // namespace quarn
