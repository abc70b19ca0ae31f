#include "ui/findworker.h"

#include "find/pathpattern.h"
#include "find/shadowedfind.h"

namespace quarn {

FindWorker::FindWorker(QObject *parent)
    : QObject(parent)
    , m_thread([this] { work(); })
{
}

FindWorker::~FindWorker()
{
    {
        std::lock_guard lock(m_lock);
        m_closing = true;
        m_pending.reset();
    }
    m_cancel = true;
    m_wake.notify_all();
    m_thread.join();
}

void FindWorker::find(Request request)
{
    {
        std::lock_guard lock(m_lock);
        m_pending = std::move(request);
        m_asked = ++m_tickets;
        m_cancel = true; // whatever runs now is superseded
    }
    m_wake.notify_one();
}

void FindWorker::drop()
{
    std::lock_guard lock(m_lock);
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

void FindWorker::work()
{
    // The last find told, for the next to look among.
    Request last;
    std::shared_ptr<const std::vector<std::uint32_t>> lastFound;
    for (;;) {
        Request request;
        std::uint64_t ticket = 0;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_closing || m_pending; });
            if (m_closing)
                return;
            request = std::move(*m_pending);
            m_pending.reset();
            ticket = m_tickets;
            m_cancel = false;
        }
        const bool narrows = lastFound && last.index == request.index && last.scope == request.scope
                             && last.order.key == request.order.key && last.order.descending == request.order.descending
                             && PathPattern::queryNarrows(last.query, request.query);
        std::optional<std::vector<std::uint32_t>> numbers;
        std::optional<std::vector<std::uint32_t>> shadowed;
        try {
            const PathPattern pattern = PathPattern::fromQuery(request.query);
            numbers = request.index->find(pattern, request.scope, request.order, &m_cancel,
                                          narrows ? lastFound.get() : nullptr);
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
            continue;
        }
        if (!numbers || (request.shadowedOf && !shadowed))
            continue;
        last = request;
        lastFound = std::make_shared<const std::vector<std::uint32_t>>(std::move(*numbers));
        auto versions = shadowed ? std::make_shared<const std::vector<std::uint32_t>>(std::move(*shadowed)) : nullptr;
        QMetaObject::invokeMethod(
            this,
            [this, ticket, index = request.index, found = lastFound, versions = std::move(versions),
             scope = request.scope] {
                if (tell(ticket))
                    emit this->found(index, found, versions, scope);
            },
            Qt::QueuedConnection);
    }
}

} // namespace quarn
