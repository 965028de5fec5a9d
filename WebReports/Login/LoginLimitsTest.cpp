// The attempt limits of logins (with time points of the test's choosing) and
// the pool of password checks (with real threads).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "WebReports/Login/LoginAttemptLimitsInternal.h"
#include "WebReports/Login/PasswordCheckPool.h"

namespace {

using namespace std::chrono_literals;
using Clock = LoginAttemptLimits::Clock;

LoginAttemptLimits::Limits SmallLimits() {
    LoginAttemptLimits::Limits limits;
    limits.freeFailuresPerAddress = 4;
    limits.freeFailuresPerAddressAndName = 2;
    limits.freeFailuresPerName = 3;
    limits.firstBackoff = 1s;
    limits.longestBackoff = 8s;
    limits.memory = 60s;
    limits.keysOfEachKind = 3;
    return limits;
}

TEST(LoginAttemptLimitsTest, BackoffDoublesUpToItsLongestAndEndsWithASuccessOrTime) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    // Two free failures of the name from the address, then 1, 2, 4, 8, 8
    // seconds of backoff.
    limits.RecordFailure(1, "Ann", start);
    EXPECT_TRUE(limits.MayAttempt(1, "ann", start));
    limits.RecordFailure(1, "ann", start);
    EXPECT_FALSE(limits.MayAttempt(1, "ANN", start + 999ms));
    EXPECT_TRUE(limits.MayAttempt(1, "ANN", start + 1s));
    EXPECT_TRUE(limits.MayAttempt(1, "bob", start));  // another name
    Clock::time_point last = start + 1s;
    for (const auto backoff : {2s, 4s, 8s, 8s}) {
        limits.RecordFailure(1, "ann", last);
        EXPECT_FALSE(limits.MayAttempt(1, "ann", last + backoff - 1ms));
        EXPECT_TRUE(limits.MayAttempt(1, "ann", last + backoff));
        last += backoff;
    }
    limits.RecordSuccess(1, "ann");
    EXPECT_TRUE(limits.MayAttempt(1, "ann", last));
    limits.RecordFailure(1, "ann", last);
    limits.RecordFailure(1, "ann", last);
    EXPECT_FALSE(limits.MayAttempt(1, "ann", last + 1ms));
    EXPECT_TRUE(limits.MayAttempt(1, "ann", last + 60s));  // forgotten
}

// Wrong passwords from addresses that change with every try: past the
// name's free failures each address that failed for the name waits, but
// the user's right password from an address without a failure is checked,
// and its success does not set the guessers free.
TEST(LoginAttemptLimitsTest, GuessesFromOtherAddressesNeverKeepTheUserOut) {
    LoginAttemptLimits::Limits roomy = SmallLimits();
    roomy.keysOfEachKind = 100;
    LoginAttemptLimits limits(roomy);
    const Clock::time_point start = Clock::now();
    Clock::time_point now = start;
    for (std::uint32_t address = 10; address < 30; ++address) {
        EXPECT_TRUE(limits.MayAttempt(address, "ann", now)) << address;  // a fresh address, checked
        limits.RecordFailure(address, "ann", now);
        EXPECT_TRUE(limits.MayAttempt(99, "ann", now)) << "the user's own address after " << address;
        now += 200ms;
    }
    // The guessers' addresses wait the name's backoff (8 s by now) ...
    EXPECT_FALSE(limits.MayAttempt(10, "ann", now));
    EXPECT_FALSE(limits.MayAttempt(29, "ann", now + 7s));
    EXPECT_TRUE(limits.MayAttempt(29, "ann", now + 8s));
    // ... also for one free failure of their own; not for another name.
    EXPECT_TRUE(limits.MayAttempt(10, "bob", now));
    limits.RecordSuccess(99, "ann");
    EXPECT_FALSE(limits.MayAttempt(11, "ann", now));
    // Below the name's free failures an address has its own two.
    LoginAttemptLimits few(SmallLimits());
    few.RecordFailure(5, "zed", start);
    few.RecordFailure(6, "zed", start);
    EXPECT_TRUE(few.MayAttempt(5, "zed", start));
    EXPECT_TRUE(few.MayAttempt(6, "zed", start));
}

TEST(LoginAttemptLimitsTest, AnAddressTryingManyNamesIsThrottledAndKeysAreBounded) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    for (int name = 0; name < 4; ++name) limits.RecordFailure(7, "user" + std::to_string(name), start);
    EXPECT_FALSE(limits.MayAttempt(7, "someone", start));
    EXPECT_TRUE(limits.MayAttempt(8, "someone", start));
    // Only three keys of each kind are kept: the oldest goes first.
    limits.RecordFailure(8, "x", start);
    limits.RecordFailure(8, "x", start + 1ms);
    EXPECT_FALSE(limits.MayAttempt(8, "x", start + 2ms));
    for (int other = 0; other < 3; ++other)
        limits.RecordFailure(20 + other, "y" + std::to_string(other), start + 10ms + 1ms * other);
    EXPECT_TRUE(limits.MayAttempt(8, "x", start + 20ms));
    // Names are keyed by their first 128 bytes in lower case.
    EXPECT_EQ(LoginNameKey(std::string(200, 'A')), std::string(128, 'a'));
}

// An old password typed into a page of a login counts by the name alone.
TEST(LoginAttemptLimitsTest, APasswordTypedIntoAPageIsLimitedByName) {
    LoginAttemptLimits limits(SmallLimits());
    const Clock::time_point start = Clock::now();
    limits.RecordNameFailure("Ann", start);
    EXPECT_TRUE(limits.MayAttemptName("ann", start));
    limits.RecordNameFailure("ann", start);
    EXPECT_FALSE(limits.MayAttemptName("ANN", start + 999ms));
    EXPECT_TRUE(limits.MayAttempt(1, "ann", start)) << "logins are counted apart";
    limits.RecordNameSuccess("ann");
    EXPECT_TRUE(limits.MayAttemptName("ann", start + 1ms));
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
