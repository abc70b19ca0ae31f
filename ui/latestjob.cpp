/*
 * Runs the latest job on one worker thread and brings its result back to the owner's thread by a
 * queued call. m_pending holds a single job, so start() replaces one not yet begun.
 */
#include "ui/latestjob.h"

#include "platform/workerthreads.h"

namespace quarn {

LatestJob::LatestJob(QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<WorkerThreads>(1, [this] { return next(); }))
{
}

LatestJob::~LatestJob()
{
    {
        // Emptied before the stop is set: a job taken after that would have next() clear m_stop
        // again, and close() would wait for it.
        std::lock_guard lock(m_thread->lock());
        m_pending = {};
    }
    m_stop = true;
    m_thread->close();
}

void LatestJob::start(Job job)
{
    {
        std::lock_guard lock(m_thread->lock());
        m_pending = std::move(job);
        m_asked = ++m_tickets;
        m_stop = true; // whatever runs now is superseded
    }
    m_thread->wake();
}

void LatestJob::drop()
{
    std::lock_guard lock(m_thread->lock());
    m_pending = {};
    m_asked = m_delivered = ++m_tickets;
    m_stop = true;
}

// Must be called with the thread's lock held, as it takes m_pending and reads m_tickets.
std::function<void()> LatestJob::next()
{
    if (!m_pending)
        return {};
    Job job = std::move(m_pending);
    m_pending = {};
    m_stop = false;
    return [this, job = std::move(job), ticket = m_tickets] {
        Delivery delivery = job(m_stop);
        if (!delivery)
            return;
        QMetaObject::invokeMethod(
            this,
            [this, ticket, delivery = std::move(delivery)] {
                // Setting m_stop is only a request, so a superseded job may still deliver: ticket
                // 1 arriving when m_asked is 2 is dropped here.
                if (ticket != m_asked)
                    return;
                m_delivered = ticket;
                delivery();
            },
            Qt::QueuedConnection);
    };
}

} // namespace quarn
