/*
 * Checks the ownership rules of the locks and the reset rules of the events. The locks are
 * recursive, so a try on the owning thread would succeed and prove nothing; a helper therefore
 * tries from a second thread and gives back what it got. Zero-length waits read an event's state
 * without blocking, and consume it if the event is automatic.
 */
#include <gtest/gtest.h>

#include <atomic>

#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Threads/Event.h"
#include "Sharewell/Threads/Mutex.h"
#include "Sharewell/Threads/StaticMutexMap.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

// Whether another thread could take the lock right now (it gives it back).
template <class Lock>
bool FreeForOtherThread(Lock& lock) {
    // Written by the probe thread and read after Join, so it needs no atomic.
    bool taken = false;
    JoinableThread probe([&] {
        taken = lock.try_lock();
        if (taken) lock.unlock();
    });
    probe.Join();
    return taken;
}

}  // namespace

TEST(ThreadsCriticalSection, OwnerMayEnterAgainAndHoldsUntilLastLeave) {
    CriticalSection section;
    section.Enter();
    ASSERT_TRUE(section.TryEnter());  // re-entrant on the owning thread
    // Two entries less one leave: the section is still held once.
    section.Leave();
    EXPECT_FALSE(FreeForOtherThread(section));
    section.Leave();
    EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(ThreadsCriticalSection, SharedLockIsLeftWhenTheLastCopyGoes) {
    CriticalSection section;
    auto first = std::make_unique<SharedCriticalSectionLock>(section);
    auto second = std::make_unique<SharedCriticalSectionLock>(*first);
    first.reset();
    EXPECT_FALSE(FreeForOtherThread(section));
    second.reset();
    EXPECT_TRUE(FreeForOtherThread(section));
}

TEST(ThreadsCriticalSection, AssigningASharedLockDropsTheOldHold) {
    CriticalSection a, b;
    SharedCriticalSectionLock onA(a);
    {
        SharedCriticalSectionLock onB(b);
        onA = onB;  // a is left now, b has two holders
        EXPECT_TRUE(FreeForOtherThread(a));
    }
    EXPECT_FALSE(FreeForOtherThread(b));
    // Self-assignment must neither leave b nor lose the hold; onA is its last holder, since onB
    // went with the block.
    onA = onA;
    EXPECT_FALSE(FreeForOtherThread(b));
}

TEST(ThreadsMutex, RecursiveLockAndExplicitUnlock) {
    Mutex mutex;
    MutexLock outer = mutex.Lock();
    {
        MutexLock inner(mutex);
        EXPECT_TRUE(inner.IsHeld());
    }
    // The inner token's end undid one of two locks, so outer still holds the mutex.
    EXPECT_FALSE(FreeForOtherThread(mutex));
    mutex.Unlock(outer);
    EXPECT_FALSE(outer.IsHeld());
    EXPECT_TRUE(FreeForOtherThread(mutex));
    // The token let go of its mutex pointer on the first release, so this does not unlock a mutex
    // the thread no longer owns.
    mutex.Unlock(outer);  // a released token stays released
    EXPECT_TRUE(FreeForOtherThread(mutex));
}

TEST(ThreadsMutex, StaticMutexMapIsOneProcessWideMap) {
    StaticMutexMap& map = StaticMutexMap::Instance();
    EXPECT_EQ(&map, &StaticMutexMap::Instance());
    int connection = 0;
    {
        MutexLock hold(map.GetMutex());
        map.GetEntries()[&connection] = true;
    }
    MutexLock hold(map.GetMutex());
    EXPECT_TRUE(map.GetEntries().at(&connection));
    // The map outlives the test, while the key is the address of a local that later code may
    // reuse.
    map.GetEntries().erase(&connection);
}

TEST(ThreadsEvent, ManualResetStaysSetAutoResetReleasesOneWait) {
    ManualResetEvent manual(true);
    EXPECT_TRUE(manual.WaitMilliseconds(0));
    // Succeeds again because the first wait did not consume the signal.
    EXPECT_TRUE(manual.WaitMilliseconds(0));
    manual.Reset();
    EXPECT_FALSE(manual.WaitMilliseconds(0));

    AutoResetEvent automatic(false);
    EXPECT_FALSE(automatic.WaitMilliseconds(0));
    automatic.Set();
    // Looking at the flag leaves it set; the wait that follows clears it.
    EXPECT_TRUE(automatic.IsSet());
    EXPECT_TRUE(automatic.WaitMilliseconds(0));
    EXPECT_FALSE(automatic.IsSet());
    EXPECT_FALSE(automatic.WaitMilliseconds(1));
}

TEST(ThreadsEvent, SetReleasesEveryWaiterOfAManualEvent) {
    ManualResetEvent gate;
    std::atomic<int> through{0};
    {
        JoinableThread first([&] {
            gate.Wait();
            ++through;
        });
        JoinableThread second([&] {
            gate.WaitMilliseconds(kWaitWithoutLimit);
            ++through;
        });
        // May run before either thread waits: the event stays set, so a late waiter passes too.
        gate.Set();
        first.Join();
        second.Join();
    }
    EXPECT_EQ(through.load(), 2);
}
