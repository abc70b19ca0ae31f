/*
 * Runs a pool of threads that sleep on one condition variable until the owner's callback yields
 * work or closing begins. The callback and the closing flag share one lock, which is released
 * while a piece of work runs. Closing sets the flag, wakes the sleepers and joins.
 */
#include "platform/workerthreads.h"

#include <csignal>
#include <pthread.h>
#include <sched.h>
#include <thread>
#include <algorithm>
#include <utility>

namespace quarn {

WorkerThreads::WorkerThreads(int count, std::function<Work()> next, Signals handling)
    : m_next(std::move(next))
    , m_handling(handling)
{
    try {
        start(count);
    } catch (...) {
        // No destructor runs after a throwing constructor, and destroying a joinable std::thread
        // ends the program, so the threads already made are joined here.
        close();
        throw;
    }
}

void WorkerThreads::start(int count)
{
    // A new thread keeps the mask of the one that made it.
    sigset_t all, previous;
    sigfillset(&all);
    if (m_handling == Signals::Blocked)
        pthread_sigmask(SIG_BLOCK, &all, &previous);
    try {
        for (int i = 0; i < count; ++i)
            m_threads.emplace_back([this] { run(); });
    } catch (...) {
        if (m_handling == Signals::Blocked)
            pthread_sigmask(SIG_SETMASK, &previous, nullptr);
        throw;
    }
    if (m_handling == Signals::Blocked)
        pthread_sigmask(SIG_SETMASK, &previous, nullptr);
}

WorkerThreads::~WorkerThreads()
{
    close();
}

void WorkerThreads::close()
{
    {
        // A thread holds this lock from testing the flag until it sleeps, so it cannot miss the
        // wake-up below.
        std::lock_guard locked(m_lock);
        m_closing = true;
    }
    m_wake.notify_all();
    for (std::thread &thread : m_threads)
        if (thread.joinable())
            thread.join();
}

int WorkerThreads::processors()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        return std::max(1, CPU_COUNT(&allowed));
    return std::max(1u, std::thread::hardware_concurrency());
}

bool WorkerThreads::isClosing()
{
    std::lock_guard locked(m_lock);
    return m_closing;
}

void WorkerThreads::run()
{
    for (;;) {
        Work work;
        {
            std::unique_lock locked(m_lock);
            m_wake.wait(locked, [&] { return m_closing || (work = m_next()) != nullptr; });
            if (m_closing)
                return;
        }
        work();
    }
}

} // namespace quarn
