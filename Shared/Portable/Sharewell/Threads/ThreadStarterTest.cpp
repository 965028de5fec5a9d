/*
 * Runs detached and joinable threads, the per-thread slot and the process stop flag. Detached
 * threads report through events, since they cannot be joined; for the others a join orders the
 * thread's writes before the checks, which is why plain variables suffice.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "Sharewell/Base/CaughtException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Threads/Event.h"
#include "Sharewell/Threads/ProcessStopFlag.h"
#include "Sharewell/Threads/ThreadLocalSlot.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

// Thrown out of a thread body; its destruction shows that the thread's
// handler has finished with it.
struct Signaller {
    Event* done;
    ~Signaller() { done->Set(); }
};

// The exception object is built in place, so its destructor sets the event once, when the
// catch-all in the thread's wrapper is done with it.
void ThrowSignaller(void* argument) { throw Signaller{static_cast<Event*>(argument)}; }

class Counter : public Callable {
public:
    void Call() override { ++calls; }
    int calls = 0;
};

class Failing : public Callable {
public:
    void Call() override { throw ExceptionPL("worker failed"); }
};

}  // namespace

TEST(ThreadsStarter, DetachedThreadSwallowsWhatItsFunctionThrows) {
    ManualResetEvent handled;
    // Uses the overload with function pointer and argument; the second half of the test covers the
    // one that takes a std::function.
    StartDetachedThread(&ThrowSignaller, &handled);
    EXPECT_TRUE(handled.WaitMilliseconds(60000));

    ManualResetEvent alsoHandled;
    StartDetachedThread([&alsoHandled] { throw Signaller{&alsoHandled}; });
    EXPECT_TRUE(alsoHandled.WaitMilliseconds(60000));
}

TEST(ThreadsStarter, DetachedThreadRunsItsFunctionWithItsArgument) {
    struct Call {
        int value = 0;
        ManualResetEvent done;
    } call;
    StartDetachedThread(
        [](void* argument) {
            auto* record = static_cast<Call*>(argument);
            record->value = 42;
            record->done.Set();
        },
        &call);
    // The value is a plain int, so it may be read only after the event that the thread sets behind
    // its write.
    ASSERT_TRUE(call.done.WaitMilliseconds(60000));
    EXPECT_EQ(call.value, 42);
}

TEST(ThreadsStarter, JoinRunsTheCallableOnce) {
    Counter counter;
    JoinableThread thread(counter);
    thread.Join();
    thread.Join();
    EXPECT_TRUE(thread.IsJoined());
    EXPECT_EQ(counter.calls, 1);
}

TEST(ThreadsStarter, ExceptionEscapingTheCallableReachesTheJoiner) {
    Failing failing;
    JoinableThread thread(failing);
    try {
        thread.Join();
        FAIL() << "the exception was lost";
    } catch (const ExceptionPL& caught) {
        EXPECT_STREQ(caught.what(), "worker failed");
    }
    // The first Join marked the thread as joined before raising, so this one returns at once.
    EXPECT_NO_THROW(thread.Join());  // raised once

    JoinableThread standard([] { throw std::runtime_error("standard failure"); });
    try {
        standard.Join();
        FAIL() << "the exception was lost";
    } catch (const CopiedStdException& caught) {
        EXPECT_STREQ(caught.what(), "standard failure");
    }
}

TEST(ThreadsStarter, UnjoinedThreadIsJoinedAtDestruction) {
    int ran = 0;
    {
        JoinableThread thread([&ran] {
            ++ran;
            throw std::runtime_error("nobody joins");
        });
    }
    // The destructor has waited for the thread, so the count is final, and the stored exception
    // went away with the record without being raised.
    EXPECT_EQ(ran, 1);
}

TEST(ThreadsLocalSlot, EachThreadSeesItsOwnValue) {
    ThreadLocalSlot slot;
    int mine = 1, theirs = 2;
    slot.Set(&mine);
    // Starts as a non-null pointer, so a null afterwards proves that the thread really read its
    // own empty slot.
    void* seenThere = &mine;
    JoinableThread other([&] {
        seenThere = slot.Get();
        slot.Set(&theirs);
    });
    other.Join();
    EXPECT_EQ(seenThere, nullptr);
    EXPECT_EQ(slot.Get(), &mine);
}

TEST(ThreadsStopFlag, IsSeenByOtherThreads) {
    ProcessStopFlag::Clear();
    ProcessStopFlag::Set();
    bool seen = false;
    JoinableThread reader([&] { seen = ProcessStopFlag::IsSet(); });
    reader.Join();
    // The flag is shared by the whole process, so it is cleared again before the checks and not
    // left set for other tests.
    ProcessStopFlag::Clear();
    EXPECT_TRUE(seen);
    EXPECT_FALSE(ProcessStopFlag::IsSet());
}
