/*
 * Runs a small worker subclass on its real thread and checks pausing, waiting, stopping,
 * interruption and failure against the clock. Steps record their time and count from the worker
 * thread. The tests poll atomic values under a time limit, and look at the plain vector of times
 * only after the loop has ended.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "RootServer/Background/BackgroundWorker.h"

namespace {

using Clock = std::chrono::steady_clock;

// Records when each step ran; steps return a fixed wait, may sleep, may throw.
class RecordingWorker : public BackgroundWorker {
public:
    explicit RecordingWorker(bool startPaused, std::uint32_t wait = 0, std::uint32_t stepMilliseconds = 0)
        : BackgroundWorker(startPaused), wait_(wait), stepMilliseconds_(stepMilliseconds) {}
    // The thread calls this class's DoWork and uses its members, so it has to be gone before they
    // are destroyed. Waiting in the base destructor alone would come too late for that.
    ~RecordingWorker() override {
        Stop(30);
        WaitForThreadEnd();
    }

    std::atomic<int> calls{0};
    std::atomic<bool> interrupt{false};
    std::atomic<bool> fail{false};
    std::vector<Clock::time_point> times;  // written by the worker only; read after it stopped

protected:
    std::uint32_t DoWork() override {
        times.push_back(Clock::now());
        ++calls;
        if (stepMilliseconds_ != 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(stepMilliseconds_));
        }
        // An int is no std::exception, so only a catch-all in the loop can stop it from ending the
        // process.
        if (fail) {
            throw 42;
        }
        if (interrupt) {
            throw InterruptWorkException();
        }
        return wait_;
    }

private:
    std::uint32_t wait_;
    std::uint32_t stepMilliseconds_;
};

// Waits, bounded, for a condition.
template <typename Condition>
bool WaitFor(Condition condition, int milliseconds = 5000) {
    const auto until = Clock::now() + std::chrono::milliseconds(milliseconds);
    while (!condition()) {
        if (Clock::now() > until) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST(RootServerBackgroundWorkerTest, StartPausedRunsNothingUntilResumed) {
    RecordingWorker worker(true, 1000);
    worker.Start();
    // Spans about three ticks of 100 ms, in which an unpaused loop would have run its first step.
    std::this_thread::sleep_for(std::chrono::milliseconds(350));
    EXPECT_EQ(worker.calls, 0);
    worker.RequestResume();
    ASSERT_TRUE(WaitFor([&] { return worker.calls > 0; }));
    EXPECT_TRUE(worker.IsResumeAcknowledged());
    worker.RequestPause();
    ASSERT_TRUE(WaitFor([&] { return worker.IsPauseAcknowledged(); }));
    EXPECT_TRUE(worker.IsPaused());
    EXPECT_TRUE(worker.Stop(5));
    EXPECT_TRUE(worker.HasExited());
}

TEST(RootServerBackgroundWorkerTest, WaitOf250RunsAgainAfterThreeTicks) {
    RecordingWorker worker(false, 250);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.calls >= 3; }));
    ASSERT_TRUE(worker.Stop(5));
    // 250, 150, 50, then 0: the next step waits three ticks, never fewer.
    const auto gap = std::chrono::duration_cast<std::chrono::milliseconds>(worker.times[2] - worker.times[1]);
    // Three sleeps of 100 ms lie between two steps; the bound leaves 10 ms of slack for the clock
    // readings.
    EXPECT_GE(gap.count(), 290);
}

TEST(RootServerBackgroundWorkerTest, StopWaitsForTheRunningStep) {
    // The loop looks at the stop flag between steps only, so Stop has to outlast a step of 1.5
    // seconds.
    RecordingWorker worker(false, 0, 1500);
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.calls > 0; }));
    EXPECT_TRUE(worker.Stop(30));
    EXPECT_TRUE(worker.HasExited());
    EXPECT_FALSE(worker.IsStopRequested());
}

TEST(RootServerBackgroundWorkerTest, InterruptedStepIsRepeatedAtTheNextTick) {
    // A step that returned normally would put the next one 100 seconds off, far beyond the 5
    // seconds of WaitFor. Three calls therefore show that the interruption reset the wait to 0.
    RecordingWorker worker(false, 100000);
    worker.interrupt = true;
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.calls >= 3; }));
    EXPECT_TRUE(worker.Stop(5));
}

TEST(RootServerBackgroundWorkerTest, FailedStepEndsTheThreadWithoutExited) {
    RecordingWorker worker(false, 0);
    worker.fail = true;
    worker.Start();
    ASSERT_TRUE(WaitFor([&] { return worker.HasThreadEnded(); }));
    // Returns false without using up its second: the ended thread breaks the polling, and exited
    // was never set.
    EXPECT_FALSE(worker.Stop(1));
    EXPECT_EQ(worker.calls, 1);
}

}  // namespace
