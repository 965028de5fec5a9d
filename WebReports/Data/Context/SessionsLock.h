#pragma once
// The lock that guards the database sessions of the global state: pages and
// lookups hold it for reading, the background thread for writing while it
// connects, loads, refreshes and drops sessions.
//
// Holds nest on one thread: a thread that already holds the lock (for
// reading or writing) takes a further read hold at once, never waiting behind
// a waiting writer, so a page that keeps iterator handles alive can still
// look names up; such a hold costs no more than a thread-local count, which
// matters to pages that look names up row by row. A waiting writer keeps new readers out otherwise, so a busy
// server cannot starve the background thread. A thread that holds a read
// hold must not ask for a write hold (it would wait for itself): that is
// refused with an exception.

#include <memory>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Threads/ReaderWriterLock.h"

VNT_DECLARE_EXCEPTION(SessionsLockUpgradeRefused, DebuggableException);

class SessionsLock {
public:
    SessionsLock() = default;
    SessionsLock(const SessionsLock&) = delete;
    SessionsLock& operator=(const SessionsLock&) = delete;

    // A read hold from construction to destruction.
    class ReadHold {
    public:
        explicit ReadHold(SessionsLock& lock);
        ReadHold(const ReadHold&) = delete;
        ReadHold& operator=(const ReadHold&) = delete;
        ~ReadHold();

    private:
        SessionsLock& lock_;
        bool underWrite_ = false;
    };

    // A write hold from construction to destruction; not re-entrant.
    class WriteHold {
    public:
        explicit WriteHold(SessionsLock& lock);
        WriteHold(const WriteHold&) = delete;
        WriteHold& operator=(const WriteHold&) = delete;
        ~WriteHold();

    private:
        SessionsLock& lock_;
    };

    // Whether the calling thread holds the lock for reading or writing.
    bool IsHeldByThisThread() const;
    bool IsWrittenByThisThread() const;
    // For tests: readers counted by the underlying lock (one per thread).
    long GetReaderCount() const { return lock_.GetReaderCount(); }
    bool IsWriterWaiting() const { return lock_.GetWaitingWriterCount() > 0; }

private:
    ReaderWriterLock lock_;
};

// A read hold that several owners share (the snapshots and iterator handles
// of one request); the hold ends with the last owner.
using SharedReadHold = std::shared_ptr<SessionsLock::ReadHold>;
inline SharedReadHold MakeSharedReadHold(SessionsLock& lock) { return std::make_shared<SessionsLock::ReadHold>(lock); }
