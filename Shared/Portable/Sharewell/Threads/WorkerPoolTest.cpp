#include "Sharewell/Threads/WorkerPool.h"

#include <gtest/gtest.h>
#include <sched.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <thread>

namespace {

// More work than threads: never more threads than the limit, all the work
// done once, and work that fails ends only itself.
TEST(WorkerPool, RunsAllWorkOnAtMostItsThreads) {
    std::atomic<int> done{0};
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    {
        WorkerPool pool(3);
        EXPECT_EQ(pool.GetThreadLimit(), 3u);
        for (int i = 0; i < 200; ++i) {
            pool.Submit([&, i] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                --running;
                if (i % 50 == 0) throw std::runtime_error("failing work");
                ++done;
            });
        }
        EXPECT_LE(pool.GetThreadCount(), 3u);
    }  // destruction lets the queue run out
    EXPECT_EQ(done, 196);
    EXPECT_LE(most, 3);
    EXPECT_GE(WorkerPool().GetThreadLimit(), 4u);
}

// By default twice the processors the process may run on, at least 4: a
// process pinned to a few processors gets no more threads than help there.
TEST(WorkerPool, DefaultLimitFollowsTheProcessorsItMayRunOn) {
    cpu_set_t all;
    CPU_ZERO(&all);
    ASSERT_EQ(::sched_getaffinity(0, sizeof all, &all), 0);
    const std::size_t usable = static_cast<std::size_t>(CPU_COUNT(&all));
    EXPECT_EQ(WorkerPool().GetThreadLimit(), std::max<std::size_t>(4, 2 * usable));
    // Pinned to three (or fewer) of them, here on this thread.
    cpu_set_t few;
    CPU_ZERO(&few);
    std::size_t kept = 0;
    for (int cpu = 0; cpu < CPU_SETSIZE && kept < 3; ++cpu)
        if (CPU_ISSET(cpu, &all)) {
            CPU_SET(cpu, &few);
            ++kept;
        }
    ASSERT_EQ(::sched_setaffinity(0, sizeof few, &few), 0);
    const std::size_t limit = WorkerPool().GetThreadLimit();
    ASSERT_EQ(::sched_setaffinity(0, sizeof all, &all), 0);
    EXPECT_EQ(limit, std::max<std::size_t>(4, 2 * kept));
}

// Work waiting behind a busy thread runs once it is free, in order.
TEST(WorkerPool, QueuedWorkRunsInOrder) {
    std::mutex mutex;
    std::condition_variable changed;
    bool started = false;
    bool release = false;
    std::vector<int> order;
    {
        WorkerPool pool(1);
        pool.Submit([&] {
            std::unique_lock<std::mutex> lock(mutex);
            started = true;
            changed.notify_all();
            changed.wait(lock, [&] { return release; });
        });
        {
            std::unique_lock<std::mutex> lock(mutex);
            changed.wait(lock, [&] { return started; });
        }
        for (int i = 0; i < 5; ++i)
            pool.Submit([&, i] {
                std::lock_guard<std::mutex> lock(mutex);
                order.push_back(i);
            });
        EXPECT_EQ(pool.GetQueuedCount(), 5u);
        EXPECT_EQ(pool.GetThreadCount(), 1u);
        {
            std::lock_guard<std::mutex> lock(mutex);
            release = true;
        }
        changed.notify_all();
    }  // the pool's end waits for the queue
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
}

// Work submitted while the one idle thread has not yet woken for earlier
// work gets a thread of its own below the limit: work that waits for later
// work (a request waiting for another request of the same server) is not
// stuck behind it.
TEST(WorkerPool, WorkBelowTheLimitNeverWaitsBehindBusyThreads) {
    for (int round = 0; round < 20; ++round) {
        WorkerPool pool(4);
        pool.Submit([] {});
        while (pool.GetIdleCount() != 1) std::this_thread::yield();  // one thread, waiting for work
        std::mutex mutex;
        std::condition_variable changed;
        bool laterRan = false;
        bool earlierSawIt = false;
        bool earlierDone = false;
        pool.Submit([&] {
            std::unique_lock<std::mutex> lock(mutex);
            // The bound only ends the test of a pool that would hang here.
            earlierSawIt = changed.wait_for(lock, std::chrono::seconds(30), [&] { return laterRan; });
            earlierDone = true;
            changed.notify_all();
        });
        pool.Submit([&] {
            std::lock_guard<std::mutex> lock(mutex);
            laterRan = true;
            changed.notify_all();
        });
        std::unique_lock<std::mutex> lock(mutex);
        changed.wait(lock, [&] { return earlierDone; });
        ASSERT_TRUE(earlierSawIt) << "round " << round;
        EXPECT_EQ(pool.GetThreadCount(), 2u);
    }
}

}  // namespace
