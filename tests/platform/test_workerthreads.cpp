/*
 * Runs a worker pool against a shared deque of numbered pieces and judges by their sum, and by how
 * many were started, what the pool did. The test thread adds pieces under the pool's own lock and
 * then wakes a worker; the pool asks the callback for a closure and runs it. One test lets the
 * pieces run freely, the other holds the first behind a gate to close the pool at a known moment.
 */
#include "platform/workerthreads.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

using namespace quarn;

namespace {

// A queue of numbered pieces of work, each adding its number to `sum`; a
// piece may hold its thread until `release` is set.
struct Queue {
    std::deque<int> pieces;
    std::atomic<int> sum = 0;
    std::atomic<int> started = 0;
    std::mutex gate;
    std::condition_variable opened;
    bool release = true;

    // Takes no lock of its own, so it must be called with workers.lock() held, as the tests do
    // when they touch `pieces`.
    WorkerThreads::Work next()
    {
        if (pieces.empty())
            return {};
        const int piece = pieces.front();
        pieces.pop_front();
        return [this, piece] {
            ++started;
            std::unique_lock lock(gate);
            opened.wait(lock, [this] { return release; });
            sum += piece;
        };
    }
    void open()
    {
        {
            std::lock_guard lock(gate);
            release = true;
        }
        opened.notify_all();
    }
};

} // namespace

TEST(WorkerThreadsTest, EveryPieceIsDoneOnceWhicheverThreadTakesIt)
{
    for (const int threads : {1, 4}) {
        Queue queue;
        {
            WorkerThreads workers(threads, [&] { return queue.next(); });
            for (int i = 1; i <= 100; ++i) {
                {
                    std::lock_guard lock(workers.lock());
                    queue.pieces.push_back(i);
                }
                workers.wake();
            }
            while (true) {
                {
                    std::lock_guard lock(workers.lock());
                    if (queue.pieces.empty())
                        break;
                }
                std::this_thread::yield();
            }
            // Closing lets the pieces in hand finish.
        }
        // 1 + 2 + ... + 100 = 100 * 101 / 2 = 5050; a lost or repeated piece would change the sum.
        EXPECT_EQ(queue.sum, 5050) << threads;
    }
}

TEST(WorkerThreadsTest, ClosingFinishesThePieceInHandAndStartsNoOther)
{
    Queue queue;
    queue.release = false;
    WorkerThreads workers(1, [&] { return queue.next(); });
    {
        std::lock_guard lock(workers.lock());
        queue.pieces = {1, 2, 3};
    }
    workers.wake();
    // Closing before piece 1 has started could leave the sum at 0.
    while (queue.started == 0)
        std::this_thread::yield();
    std::thread closer([&] { workers.close(); });
    // Opening the gate before the pool is closing would let the worker go on to piece 2.
    while (!workers.isClosing())
        std::this_thread::yield();
    queue.open();
    closer.join();
    EXPECT_EQ(queue.sum, 1);
    EXPECT_EQ(queue.started, 1);
    workers.close(); // once is enough, twice does no harm
}
