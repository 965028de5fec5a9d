#include "WebReports/Data/Context/SessionsLock.h"

#include <algorithm>
#include <vector>

namespace {

// What the calling thread holds of each lock it uses.
struct ThreadHolds {
    const SessionsLock* lock = nullptr;
    long reads = 0;
    // Read holds taken outside a write hold: together they keep one hold of
    // the underlying lock, so a nested hold never touches its shared state.
    long shared = 0;
    bool writing = false;
};

thread_local std::vector<ThreadHolds> threadHolds;

ThreadHolds& HoldsOf(const SessionsLock* lock) {
    auto found = std::find_if(threadHolds.begin(), threadHolds.end(),
                              [lock](const ThreadHolds& holds) { return holds.lock == lock; });
    if (found != threadHolds.end()) return *found;
    threadHolds.push_back(ThreadHolds{lock});
    return threadHolds.back();
}

void ForgetIfFree(const SessionsLock* lock) {
    std::erase_if(threadHolds, [lock](const ThreadHolds& holds) {
        return holds.lock == lock && holds.reads == 0 && !holds.writing;
    });
}

}  // namespace

SessionsLock::ReadHold::ReadHold(SessionsLock& lock) : lock_(lock) {
    ThreadHolds& holds = HoldsOf(&lock_);
    if (holds.writing)
        underWrite_ = true;
    else if (holds.shared++ == 0)
        lock_.lock_.SharedLock();
    ++holds.reads;
}

// Holds may end in any order (shared holds end with their last owner): the
// underlying hold ends with the thread's last read hold.
SessionsLock::ReadHold::~ReadHold() {
    ThreadHolds& holds = HoldsOf(&lock_);
    --holds.reads;
    if (!underWrite_ && --holds.shared == 0) lock_.lock_.SharedUnlock();
    ForgetIfFree(&lock_);
}

SessionsLock::WriteHold::WriteHold(SessionsLock& lock) : lock_(lock) {
    ThreadHolds& holds = HoldsOf(&lock_);
    if (holds.reads > 0 || holds.writing) {
        ForgetIfFree(&lock_);
        throw SessionsLockUpgradeRefused();
    }
    lock_.lock_.ExclusiveLock(false);
    HoldsOf(&lock_).writing = true;
}

SessionsLock::WriteHold::~WriteHold() {
    HoldsOf(&lock_).writing = false;
    lock_.lock_.ExclusiveUnlock();
    ForgetIfFree(&lock_);
}

bool SessionsLock::IsHeldByThisThread() const {
    const ThreadHolds& holds = HoldsOf(this);
    const bool held = holds.reads > 0 || holds.writing;
    ForgetIfFree(this);
    return held;
}

bool SessionsLock::IsWrittenByThisThread() const {
    const bool writing = HoldsOf(this).writing;
    ForgetIfFree(this);
    return writing;
}
