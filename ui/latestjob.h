#pragma once

#include <QObject>

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace quarn {

class WorkerThreads;

// One long piece of work at a time on a thread of its own, of which only
// the latest asked for counts: a job still running when the next is asked
// for is told to stop, and what it hands back is dropped, whenever it ends.
// A job runs on the thread and returns what is to happen with its result
// in the owner's thread; that runs only if no later job was asked for.
class LatestJob : public QObject {
    Q_OBJECT

public:
    using Delivery = std::function<void()>;
    // Looks at `stop` now and then, and may return early once it is set.
    using Job = std::function<Delivery(const std::atomic<bool> &stop)>;

    explicit LatestJob(QObject *parent = nullptr);
    // Stops the job in hand and waits for it.
    ~LatestJob() override;

    void start(Job job);
    // Nothing of the latest job is delivered.
    void drop();
    // Whether the latest job has been neither delivered nor dropped.
    bool isBusy() const { return m_delivered != m_asked; }

private:
    std::function<void()> next();

    Job m_pending;
    std::uint64_t m_tickets = 0; // under the thread's lock
    std::atomic<bool> m_stop = false;
    // The owner's thread's alone.
    std::uint64_t m_asked = 0;
    std::uint64_t m_delivered = 0;
    std::unique_ptr<WorkerThreads> m_thread; // last: it goes first, with the thread that uses the rest
};

} // namespace quarn
