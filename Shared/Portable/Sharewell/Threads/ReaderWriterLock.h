#pragma once
// A reader-writer lock built from a critical section, a reader count and two
// manual-reset events. Readers share it; a writer holds it alone. A writer that
// waits normally keeps new readers out; a writer that passes the flag lets new
// readers keep entering and proceeds only when the lock is entirely free.
// Not re-entrant: a thread holding a read hold that asks for another while a
// writer waits (flag false) deadlocks; copy a ReadToken instead.

#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Threads/Event.h"

class ReaderWriterLock {
public:
    enum Mode { kFree = 0, kRead = 1, kWrite = 2 };

    ReaderWriterLock();
    ReaderWriterLock(const ReaderWriterLock&) = delete;
    ReaderWriterLock& operator=(const ReaderWriterLock&) = delete;
    virtual ~ReaderWriterLock();

    // Shared acquire and release.
    void SharedLock();
    void SharedUnlock();
    // Exclusive acquire; with letReadersIn false the waiting writer holds back
    // new readers.
    void ExclusiveLock(bool letReadersIn = false);
    void ExclusiveUnlock();

    // A further read hold by a thread that already holds one: counted at once,
    // never waits (so it cannot deadlock behind a waiting writer).
    void AddSharedHold();

    // Observers for diagnostics and tests.
    Mode GetMode() const;
    long GetReaderCount() const;
    bool IsWriterWaiting() const;
    // Writers that found the lock busy and have not entered yet.
    long GetWaitingWriterCount() const;

private:
    mutable CriticalSection section_;
    long readers_ = 0;
    Mode mode_ = kFree;
    bool writerWaiting_ = false;
    long waitingWriters_ = 0;
    ManualResetEvent noReaders_{true};
    ManualResetEvent noWriter_{true};
};

using ReadWriteLock = ReaderWriterLock;

// A read hold from construction until destruction. Copying takes a further
// read hold on the same lock, which the copy releases when it goes.
class ReadToken {
public:
    explicit ReadToken(ReaderWriterLock& lock);
    ReadToken(const ReadToken& other);
    ReadToken& operator=(const ReadToken&) = delete;
    ~ReadToken();

private:
    ReaderWriterLock& lock_;
};

// A write hold from construction until destruction.
class WriteToken {
public:
    explicit WriteToken(ReaderWriterLock& lock, bool letReadersIn = false);
    WriteToken(const WriteToken&) = delete;
    WriteToken& operator=(const WriteToken&) = delete;
    ~WriteToken();

private:
    ReaderWriterLock& lock_;
};
