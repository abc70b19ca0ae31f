#pragma once

#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace quarn {

// Threads that do their owner's work until they are closed: the lock, the
// wake-up and the closing flag that every queue of work needs, written
// once. The owner keeps its queue (in whatever order it likes) under
// lock(), says wake() after adding to it, and hands each thread its next
// piece through `next`, which runs under the lock and returns nothing when
// there is none (the thread then sleeps until woken). Closing, which the
// destructor does, lets each thread finish the piece in hand, wakes the
// sleeping ones and joins them all; what is still queued is not started.
class WorkerThreads {
public:
    using Work = std::function<void()>;
    // Whether the threads take the signals the process gets: a program
    // that ends on a signal wants it on its own thread.
    enum class Signals { Taken, Blocked };

    // With a `count` of 0, none start until start() is called.
    WorkerThreads(int count, std::function<Work()> next, Signals handling = Signals::Taken);
    ~WorkerThreads();
    WorkerThreads(const WorkerThreads &) = delete;
    WorkerThreads &operator=(const WorkerThreads &) = delete;

    // The lock of the owner's queue, which `next` runs under.
    std::mutex &lock() { return m_lock; }
    // One thread (or every thread) looks for work again; after the owner
    // added some, without holding the lock.
    void wake() { m_wake.notify_one(); }
    void wakeAll() { m_wake.notify_all(); }
    // Starts `count` threads more: for an owner that wants them only once
    // there is work, or only after the process forked (threads are not
    // forked). Throws std::system_error when one cannot be made; those made
    // before it run on.
    void start(int count);
    int count() const { return static_cast<int>(m_threads.size()); }
    // The processors this process may run on (taskset and cgroups narrow
    // them, which std::thread::hardware_concurrency() does not see); at least 1.
    static int processors();
    // Stops taking work and joins the threads; once is enough.
    void close();
    // Whether close() has begun: a piece of work that is long may end early.
    bool isClosing();

private:
    void run();

    std::function<Work()> m_next;
    Signals m_handling;
    std::mutex m_lock;
    std::condition_variable m_wake;
    bool m_closing = false;
    std::vector<std::thread> m_threads;
};

} // namespace quarn
