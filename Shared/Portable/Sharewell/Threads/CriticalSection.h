#pragma once
// Critical sections: re-entrant locks, so a thread that holds one may enter it
// again (it must leave it as often as it entered).

#include <mutex>

#include "Sharewell/Base/ReferenceCounterPL.h"

class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mutex_.lock(); }
    bool TryEnter() { return mutex_.try_lock(); }
    void Leave() { mutex_.unlock(); }

    // For std::lock_guard and std::unique_lock.
    void lock() { Enter(); }
    bool try_lock() { return TryEnter(); }
    void unlock() { Leave(); }

private:
    std::recursive_mutex mutex_;
};

// Enters a critical section when built. Copies share one hold: the section is
// left once, when the last copy goes. Copies stay on the entering thread.
class SharedCriticalSectionLock {
public:
    explicit SharedCriticalSectionLock(CriticalSection& section);
    SharedCriticalSectionLock(const SharedCriticalSectionLock& other) = default;
    SharedCriticalSectionLock& operator=(const SharedCriticalSectionLock& other);
    ~SharedCriticalSectionLock();

private:
    CriticalSection* section_;
    ReferenceCounterPL holders_;
};
