#pragma once

#include <QObject>

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>

namespace quarn {

class WorkerThreads;

// One piece of work at a time on a thread of its own, for the Inspector's
// searches and counts: only the latest piece asked for is told. A piece
// still running when the next is asked for, or when the job is stopped or
// goes, sees its stop flag set; what it returns then is never told. The
// result reaches `done` in the owner's thread; an exception the work throws
// reaches `failed` with its message.
class BackgroundJob : public QObject {
    Q_OBJECT

public:
    // Runs on the thread: returns what to do with its outcome in the owner's
    // thread. Reads `stop` now and then and returns early once it is set.
    using Work = std::function<std::function<void()>(const std::atomic<bool> &stop)>;

    explicit BackgroundJob(QObject *parent = nullptr);
    ~BackgroundJob() override;

    // Replaces whatever was asked before.
    void run(Work work);
    // Stops what runs: nothing of it is told.
    void stop();
    bool isRunning() const { return m_running; }

signals:
    void failed(const QString &message);
    // A piece ended, told or stopped.
    void runningChanged(bool running);

private:
    std::function<void()> next();

    Work m_pending;           // under the thread's lock
    std::uint64_t m_asked = 0; // the latest ticket; the owner's thread's
    std::shared_ptr<std::atomic<bool>> m_stop;
    bool m_running = false;
    std::unique_ptr<WorkerThreads> m_thread; // last: it goes first
};

} // namespace quarn
