#include "ui/backgroundjob.h"

#include "platform/workerthreads.h"

#include <QMetaObject>

#include <exception>

namespace quarn {

BackgroundJob::BackgroundJob(QObject *parent)
    : QObject(parent)
    , m_thread(std::make_unique<WorkerThreads>(1, [this] { return next(); }))
{
}

BackgroundJob::~BackgroundJob()
{
    if (m_stop)
        m_stop->store(true);
    m_thread.reset();
}

void BackgroundJob::run(Work work)
{
    if (m_stop)
        m_stop->store(true);
    auto stop = std::make_shared<std::atomic<bool>>(false);
    const std::uint64_t ticket = ++m_asked;
    // The piece carries its own flag and ticket: once another is asked
    // for, its outcome is dropped in the owner's thread.
    // The thread is joined before this goes, and an event posted to it goes
    // with it: `this` outlives every piece and every outcome told.
    Work piece = [this, work = std::move(work), stop, ticket](const std::atomic<bool> &) -> std::function<void()> {
        std::function<void()> tell;
        QString failure;
        try {
            tell = work(*stop);
        } catch (const std::exception &error) {
            failure = QString::fromStdString(error.what());
        }
        QMetaObject::invokeMethod(
            this,
            [this, ticket, stop, tell = std::move(tell), failure] {
                if (ticket != m_asked || stop->load())
                    return;
                m_running = false;
                if (!failure.isEmpty())
                    emit failed(failure);
                else if (tell)
                    tell();
                emit runningChanged(false);
            },
            Qt::QueuedConnection);
        return {};
    };
    {
        std::lock_guard locked(m_thread->lock());
        m_pending = std::move(piece);
    }
    m_stop = stop;
    m_thread->wake();
    if (!m_running) {
        m_running = true;
        emit runningChanged(true);
    }
}

void BackgroundJob::stop()
{
    if (m_stop)
        m_stop->store(true);
    {
        std::lock_guard locked(m_thread->lock());
        m_pending = nullptr;
    }
    ++m_asked;
    if (m_running) {
        m_running = false;
        emit runningChanged(false);
    }
}

std::function<void()> BackgroundJob::next()
{
    if (!m_pending)
        return {};
    Work piece = std::move(m_pending);
    m_pending = nullptr;
    return [piece = std::move(piece)] {
        static const std::atomic<bool> unused = false;
        piece(unused);
    };
}

} // namespace quarn
