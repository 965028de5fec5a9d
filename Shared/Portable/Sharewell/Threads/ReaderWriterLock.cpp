/*
 * Grants holds by mode, reader count and a writer-waiting flag, which change under one critical
 * section, while blocked threads sleep on two events outside it. A thread that cannot enter waits
 * and then tests the state afresh, since another may have got in between the signal and the test.
 * The last reader or the leaving writer frees the lock and sets its event; whoever enters a free
 * lock resets the matching one.
 */
#include "Sharewell/Threads/ReaderWriterLock.h"

#include <mutex>
#include <thread>

ReaderWriterLock::ReaderWriterLock() = default;

ReaderWriterLock::~ReaderWriterLock() = default;

void ReaderWriterLock::SharedLock() {
    for (;;) {
        {
            std::lock_guard guard(section_);
            if (!writerWaiting_ && (mode_ == kRead || mode_ == kFree)) {
                if (mode_ == kFree) {
                    noReaders_.Reset();
                    mode_ = kRead;
                }
                ++readers_;
                return;
            }
        }
        // The no-writer event is still set while a writer only waits for the
        // readers to leave; yield so this retry does not starve them.
        noWriter_.Wait();
        std::this_thread::yield();
    }
}

void ReaderWriterLock::AddSharedHold() {
    std::lock_guard guard(section_);
    // The caller's own hold keeps the mode at read and the count above zero, so neither needs a
    // test here.
    ++readers_;
}

void ReaderWriterLock::SharedUnlock() {
    std::lock_guard guard(section_);
    // With two readers the first to leave takes the count from 2 to 1 and frees nothing.
    if (--readers_ == 0) {
        mode_ = kFree;
        noReaders_.Set();
    }
}

void ReaderWriterLock::ExclusiveLock(bool letReadersIn) {
    // Counts this writer once, however many rounds it waits; one that enters at the first try is
    // not counted.
    bool counted = false;
    for (;;) {
        {
            std::lock_guard guard(section_);
            if (mode_ == kFree) {
                if (!letReadersIn) writerWaiting_ = false;
                if (counted) --waitingWriters_;
                noWriter_.Reset();
                mode_ = kWrite;
                return;
            }
            if (!letReadersIn) writerWaiting_ = true;
            if (!counted) ++waitingWriters_;
            counted = true;
        }
        // Waited for outside the section, which leaving readers and writers need in order to set
        // these events.
        noReaders_.Wait();
        noWriter_.Wait();
    }
}

void ReaderWriterLock::ExclusiveUnlock() {
    std::lock_guard guard(section_);
    noWriter_.Set();
    mode_ = kFree;
}

ReaderWriterLock::Mode ReaderWriterLock::GetMode() const {
    std::lock_guard guard(section_);
    return mode_;
}

long ReaderWriterLock::GetReaderCount() const {
    std::lock_guard guard(section_);
    return readers_;
}

bool ReaderWriterLock::IsWriterWaiting() const {
    std::lock_guard guard(section_);
    return writerWaiting_;
}

long ReaderWriterLock::GetWaitingWriterCount() const {
    std::lock_guard guard(section_);
    return waitingWriters_;
}

ReadToken::ReadToken(ReaderWriterLock& lock) : lock_(lock) { lock_.SharedLock(); }

ReadToken::ReadToken(const ReadToken& other) : lock_(other.lock_) { lock_.AddSharedHold(); }

ReadToken::~ReadToken() { lock_.SharedUnlock(); }

WriteToken::WriteToken(ReaderWriterLock& lock, bool letReadersIn) : lock_(lock) { lock_.ExclusiveLock(letReadersIn); }

WriteToken::~WriteToken() { lock_.ExclusiveUnlock(); }
