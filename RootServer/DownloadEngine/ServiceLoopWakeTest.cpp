#include "RootServer/DownloadEngine/ServiceLoopWake.h"

#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <thread>
#include <vector>

namespace {

// Long enough never to end a wait in a passing run; a lost wake shows as a
// wait that runs out instead of a wake seen at once.
constexpr std::uint32_t kNeverMilliseconds = 60000;

}  // namespace

// The gather service's loop and the download mirror's loop wait at once: one
// wake (a filed request, a finished job) must reach both, and each sees it
// only once.
TEST(ServiceLoopWake, EveryWaitingLoopSeesEachWakeOnce) {
    constexpr int kLoops = 2;
    std::latch drained(kLoops);
    std::atomic<int> woken{0};
    std::atomic<int> seenTwice{0};
    std::vector<std::thread> loops;
    for (int i = 0; i < kLoops; ++i) {
        loops.emplace_back([&] {
            WaitForServiceLoopWake(0);  // whatever wakes came before this test
            drained.count_down();
            if (WaitForServiceLoopWake(kNeverMilliseconds)) ++woken;
            if (WaitForServiceLoopWake(0)) ++seenTwice;
        });
    }
    drained.wait();
    WakeServiceLoop();
    for (std::thread& loop : loops) loop.join();
    EXPECT_EQ(woken.load(), kLoops);
    EXPECT_EQ(seenTwice.load(), 0);
}

// A wake made while a loop is busy with the rest of its turn is seen at its
// next wait.
TEST(ServiceLoopWake, WakeDuringATurnEndsTheNextWait) {
    WaitForServiceLoopWake(0);
    WakeServiceLoop();
    EXPECT_TRUE(WaitForServiceLoopWake(kNeverMilliseconds));
    EXPECT_FALSE(WaitForServiceLoopWake(0));
}
