/*
 * Follows the count of small semaphores through tokens, copies, timeouts and direct calls. Limits
 * of 0 or 1 ms keep the single-threaded cases from blocking; one case uses a second thread and
 * waits without limit.
 */
#include <gtest/gtest.h>

#include <memory>

#include "Sharewell/Threads/Semaphore.h"
#include "Sharewell/Threads/ThreadStarter.h"

TEST(ThreadsSemaphore, TokenHoldsOneCountUntilItsLastCopyGoes) {
    Semaphore gate(1, 1);
    auto token = std::make_unique<SemaphoreTokenPL>(gate, 0);
    EXPECT_EQ(gate.GetCount(), 0);
    auto copy = std::make_unique<SemaphoreTokenPL>(*token);
    token.reset();
    EXPECT_EQ(gate.GetCount(), 0);
    copy.reset();
    EXPECT_EQ(gate.GetCount(), 1);
}

TEST(ThreadsSemaphore, AssignedTokenGivesBackItsOldCount) {
    Semaphore first(1, 1), second(1, 1);
    SemaphoreTokenPL held = first.Acquire(0);
    {
        SemaphoreTokenPL other = second.Acquire(0);
        // The token gives up its count of the first semaphore and shares the one the other token
        // holds on the second.
        held = other;
        EXPECT_EQ(first.GetCount(), 1);
    }
    // The inner token is gone, but the assigned one still holds the shared count.
    EXPECT_EQ(second.GetCount(), 0);
}

TEST(ThreadsSemaphore, TimeoutRaisesSemaphoreTimeoutWithItsText) {
    Semaphore gate(1, 1);
    SemaphoreTokenPL held(gate, 0);
    try {
        SemaphoreTokenPL second(gate, 1);
        FAIL() << "a second count was handed out";
    } catch (const SemaphoreTimeout& timeout) {
        EXPECT_STREQ(timeout.what(), "Timed out while waiting to aquire semaphore.");
    }
    EXPECT_EQ(gate.GetCount(), 0);  // the failed wait took nothing
}

TEST(ThreadsSemaphore, WaiterIsReleasedByAnotherThread) {
    Semaphore gate(0, 2);
    JoinableThread waiter([&] { SemaphoreTokenPL token(gate, kWaitWithoutLimit); });
    // Works whether the waiter is already blocked or arrives later, because the count stays
    // available: 0 goes to 1, the waiter takes it to 0, and its token's end brings it back to 1.
    EXPECT_TRUE(gate.Release());
    waiter.Join();  // the waiter's token gave its count back
    EXPECT_EQ(gate.GetCount(), 1);
}

TEST(ThreadsSemaphore, CountsStayWithinTheMaximum) {
    Semaphore gate(1, 2);
    EXPECT_TRUE(gate.Release());
    EXPECT_FALSE(gate.Release());
    EXPECT_EQ(gate.GetCount(), 2);
    EXPECT_TRUE(gate.WaitMilliseconds(0));
    // With 1 of 2 counts present, adding 2 would make 3; the refusal adds nothing, not even the
    // one that would fit.
    EXPECT_FALSE(gate.Release(2));
    EXPECT_FALSE(gate.Release(0));
    EXPECT_EQ(gate.GetCount(), 1);
}

TEST(ThreadsSemaphore, CountsThatMakeNoSenseAreRefused) {
    struct Case {
        long initial, maximum;
    };
    // In turn: maximum of zero, negative initial count, initial count above the maximum, negative
    // maximum.
    for (Case bad : {Case{0, 0}, Case{-1, 1}, Case{2, 1}, Case{0, -3}}) {
        EXPECT_THROW(Semaphore(bad.initial, bad.maximum), FailedToCreateSemaphore) << bad.initial << "/" << bad.maximum;
    }
    EXPECT_NO_THROW(Semaphore(0, 1));
}
