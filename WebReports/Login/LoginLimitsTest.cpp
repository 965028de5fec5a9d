// The attempt limits of logins (with time points of the test's choosing) and
// the pool of password checks (with real threads).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WebReports/Login/LoginAttemptLimits.h"
#include "WebReports/Login/PasswordCheckPool.h"

namespace {

using namespace std::chrono_literals;
using Clock = LoginAttemptLimits::Clock;

LoginAttemptLimits::Limits SmallLimits() {
    LoginAttemptLimits::Limits limits;
    limits.freeFailuresPerAddress = 4;
    limits.freeFailuresPerName = 2;
    limits.firstBackoff = 1s;
    limits.longestBackoff = 8s;
    limits.memory = 60s;
    limits.keysOfEachKind = 3;
    return limits;
}

TEST(LoginAttemptLimitsTest, BackoffDoublesUpToItsLongestAndEndsWithASuccessOrTime) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    // Two free failures of the name, then 1, 2, 4, 8, 8 seconds of backoff.
    limits.RecordFailure(1, "Ann", start);
    EXPECT_TRUE(limits.MayAttempt(2, "ann", start));
    limits.RecordFailure(2, "ann", start);
    EXPECT_FALSE(limits.MayAttempt(3, "ANN", start + 999ms));
    EXPECT_TRUE(limits.MayAttempt(3, "ANN", start + 1s));
    EXPECT_TRUE(limits.MayAttempt(3, "bob", start));  // another name
    Clock::time_point last = start + 1s;
    for (const auto backoff : {2s, 4s, 8s, 8s}) {
        limits.RecordFailure(3, "ann", last);
        EXPECT_FALSE(limits.MayAttempt(4, "ann", last + backoff - 1ms));
        EXPECT_TRUE(limits.MayAttempt(4, "ann", last + backoff));
        last += backoff;
    }
    limits.RecordSuccess(4, "ann");
    EXPECT_TRUE(limits.MayAttempt(5, "ann", last));
    limits.RecordFailure(5, "ann", last);
    limits.RecordFailure(5, "ann", last);
    EXPECT_FALSE(limits.MayAttempt(6, "ann", last + 1ms));
    EXPECT_TRUE(limits.MayAttempt(6, "ann", last + 60s));  // forgotten
}

TEST(LoginAttemptLimitsTest, AnAddressTryingManyNamesIsThrottledAndKeysAreBounded) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    for (int name = 0; name < 4; ++name) limits.RecordFailure(7, "user" + std::to_string(name), start);
    EXPECT_FALSE(limits.MayAttempt(7, "someone", start));
    EXPECT_TRUE(limits.MayAttempt(8, "someone", start));
    // Only three names are kept: the oldest went first.
    EXPECT_TRUE(limits.MayAttempt(8, "user0", start));
    limits.RecordFailure(8, "user3", start);
    EXPECT_FALSE(limits.MayAttempt(9, "user3", start));
    // Names are keyed by their first 128 bytes in lower case.
    EXPECT_EQ(LoginNameKey(std::string(200, 'A')), std::string(128, 'a'));
}

TEST(PasswordCheckPoolTest, AtMostItsSlotsRunAndTheRestWaitOrAreRefused) {
    PasswordCheckPool::Limits small;
    small.slots = 2;
    small.waiting = 2;
    small.wait = 20s;
    PasswordCheckPool pool(small);
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::atomic<bool> release{false};
    std::atomic<int> refused{0};
    std::atomic<int> done{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < 4; ++i) {
        threads.emplace_back([&] {
            pool.Run([&] {
                const int now = ++running;
                int seen = most.load();
                while (now > seen && !most.compare_exchange_weak(seen, now)) {}
                while (!release) std::this_thread::sleep_for(1ms);
                --running;
                return 0;
            });
            ++done;
        });
    }
    // Two run and two wait: a fifth finds no place to wait.
    const auto deadline = Clock::now() + 30s;
    while ((pool.GetBusySlots() < 2 || pool.GetWaiting() < 2) && Clock::now() < deadline)
        std::this_thread::sleep_for(1ms);
    try {
        pool.Run([] { return 0; });
    } catch (const PasswordChecksBusy&) {
        ++refused;
    }
    release = true;
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(most.load(), 2);
    EXPECT_EQ(done.load(), 4);
    EXPECT_EQ(refused.load(), 1);

    // A wait that ends without a slot is refused.
    small.waiting = 4;
    small.wait = 10ms;
    PasswordCheckPool shortWait(small);
    PasswordCheckPool::Slot first(shortWait);
    PasswordCheckPool::Slot second(shortWait);
    EXPECT_THROW(shortWait.Run([] { return 0; }), PasswordChecksBusy);
}

}  // namespace
