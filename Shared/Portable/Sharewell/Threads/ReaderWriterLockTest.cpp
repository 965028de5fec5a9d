/*
 * Checks the reader/writer lock through its tokens, mostly with real threads. In the blocking
 * tests the main thread takes a read token first, polls the lock until a writer thread is queued,
 * and only then drops the token or starts another reader. That polling fixes the order of events
 * without sleeps. Results are read after the threads are joined, or after an event or atomic has
 * ordered the access.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <string>

#include "Sharewell/Threads/Event.h"
#include "Sharewell/Threads/ReaderWriterLock.h"
#include "Sharewell/Threads/TestWaiting.h"
#include "Sharewell/Threads/TestWaitingInternal.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace {

// Records the order in which threads got into the lock.
class Journal {
public:
    void Add(char who) {
        std::lock_guard guard(mutex_);
        entries_ += who;
    }
    // Returns a copy made under the mutex, so the caller compares a string that no thread is still
    // appending to.
    std::string Get() {
        std::lock_guard guard(mutex_);
        return entries_;
    }

private:
    std::mutex mutex_;
    std::string entries_;
};

}  // namespace

TEST(ThreadsReaderWriterLock, ReadersShareAndCopiesAreFurtherHolds) {
    ReadWriteLock lock;
    {
        ReadToken first(lock);
        ReadToken second(lock);
        {
            ReadToken copy(first);
            // Two separate tokens and one copy make 3: a copy counts as a hold of its own, and its
            // end gives back just that one.
            EXPECT_EQ(lock.GetReaderCount(), 3);
        }
        EXPECT_EQ(lock.GetMode(), ReaderWriterLock::kRead);
    }
    EXPECT_EQ(lock.GetReaderCount(), 0);
    EXPECT_EQ(lock.GetMode(), ReaderWriterLock::kFree);
}

TEST(ThreadsReaderWriterLock, WriterWaitsForTheReaders) {
    ReaderWriterLock lock;
    std::atomic<bool> written{false};
    auto reader = std::make_unique<ReadToken>(lock);
    JoinableThread writer([&] {
        WriteToken hold(lock);
        written = true;
    });
    // Without this wait the next check could pass merely because the writer thread had not started
    // yet.
    ASSERT_TRUE(EventuallyTrue([&] { return lock.IsWriterWaiting(); }));
    EXPECT_FALSE(written.load());
    EXPECT_EQ(lock.GetMode(), ReaderWriterLock::kRead);
    // Drops the only read hold, which lets the writer in; it must come before the join, which
    // would otherwise wait for a blocked thread.
    reader.reset();
    writer.Join();
    EXPECT_TRUE(written.load());
    EXPECT_FALSE(lock.IsWriterWaiting());
    EXPECT_EQ(lock.GetMode(), ReaderWriterLock::kFree);
}

TEST(ThreadsReaderWriterLock, WaitingWriterKeepsNewReadersOut) {
    ReaderWriterLock lock;
    Journal journal;
    auto firstReader = std::make_unique<ReadToken>(lock);
    JoinableThread writer([&] {
        WriteToken hold(lock);
        journal.Add('W');
    });
    // The writer has to be queued before the late reader starts, or the reader could share the
    // lock with the first one and write its R first.
    ASSERT_TRUE(EventuallyTrue([&] { return lock.IsWriterWaiting(); }));
    JoinableThread lateReader([&] {
        ReadToken hold(lock);
        journal.Add('R');
    });
    // From here the writer goes first whether the late reader is already waiting or has yet to
    // reach the lock, so the journal reads WR either way.
    firstReader.reset();
    writer.Join();
    lateReader.Join();
    EXPECT_EQ(journal.Get(), "WR");  // the late reader came after the writer
}

TEST(ThreadsReaderWriterLock, WriterWithTheFlagLetsNewReadersIn) {
    ReaderWriterLock lock;
    Journal journal;
    auto firstReader = std::make_unique<ReadToken>(lock);
    JoinableThread writer([&] {
        WriteToken hold(lock, true);
        journal.Add('W');
    });
    // A writer with the flag shows up in the count but not in IsWriterWaiting, so the count is
    // what has to be polled.
    ASSERT_TRUE(EventuallyTrue([&] { return lock.GetWaitingWriterCount() == 1; }));
    EXPECT_FALSE(lock.IsWriterWaiting());
    ManualResetEvent entered;
    JoinableThread lateReader([&] {
        ReadToken hold(lock);
        journal.Add('R');
        entered.Set();
    });
    // The first reader's token is reset only further down, so the writer cannot have had the lock
    // when this event arrives.
    ASSERT_TRUE(entered.WaitMilliseconds(60000));  // in while the writer still waits
    lateReader.Join();
    EXPECT_EQ(journal.Get(), "R");
    firstReader.reset();
    writer.Join();
    EXPECT_EQ(journal.Get(), "RW");
}

TEST(ThreadsReaderWriterLock, WritersTakeTurns) {
    ReaderWriterLock lock;
    // A plain int on purpose of the test: the tokens alone keep the threads apart. Two writers of
    // 2000 rounds give 4000, and an increment lost to overlapping writers would leave less.
    int counter = 0;
    {
        JoinableThread a([&] {
            for (int i = 0; i < 2000; ++i) {
                WriteToken hold(lock);
                ++counter;
            }
        });
        JoinableThread b([&] {
            for (int i = 0; i < 2000; ++i) {
                // This writer passes the flag and the other does not; both kinds must still
                // exclude each other.
                WriteToken hold(lock, true);
                ++counter;
            }
        });
        JoinableThread c([&] {
            for (int i = 0; i < 2000; ++i) {
                ReadToken hold(lock);
                int seen = counter;
                EXPECT_GE(seen, 0);
            }
        });
        a.Join();
        b.Join();
        c.Join();
    }
    // Needs no token, since the joins put this read after all the threads' work.
    EXPECT_EQ(counter, 4000);
    EXPECT_EQ(lock.GetMode(), ReaderWriterLock::kFree);
}
