/*
 * Lets a thread nest its holds by keeping, per thread, a tally of what it holds of each lock. A
 * thread's first read hold takes the shared lock and may wait, a nested one adds a hold to it, and
 * a read under the thread's own write touches only the tally. The tally is thread-local, so a hold
 * must end on the thread that took it.
 */
#include "WebReports/Context/SessionsLock.h"

#include <algorithm>
#include <vector>

namespace {

// What the calling thread holds of each lock it uses.
struct ThreadHolds {
    const SessionsLock* lock = nullptr;
    long reads = 0;
    bool writing = false;
};

thread_local std::vector<ThreadHolds> threadHolds;

ThreadHolds& HoldsOf(const SessionsLock* lock) {
    auto found = std::find_if(threadHolds.begin(), threadHolds.end(),
                              [lock](const ThreadHolds& holds) { return holds.lock == lock; });
    if (found != threadHolds.end()) return *found;
    threadHolds.push_back(ThreadHolds{lock, 0, false});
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
    if (holds.writing) {
        underWrite_ = true;
    } else if (holds.reads > 0) {
        lock_.lock_.AddSharedHold();
    } else {
        lock_.lock_.SharedLock();
    }
    ++HoldsOf(&lock_).reads;
}

SessionsLock::ReadHold::~ReadHold() {
    ThreadHolds& holds = HoldsOf(&lock_);
    --holds.reads;
    // A read taken under a write has no share to release, so it must end before the write hold
    // does.
    if (!underWrite_) lock_.lock_.SharedUnlock();
    ForgetIfFree(&lock_);
}

SessionsLock::WriteHold::WriteHold(SessionsLock& lock) : lock_(lock) {
    ThreadHolds& holds = HoldsOf(&lock_);
    // Waiting here would mean waiting for this thread's own hold to end, which it never could.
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
    // Copied out first, because HoldsOf may have added an entry just for this question and the
    // next line removes it again.
    const bool held = holds.reads > 0 || holds.writing;
    ForgetIfFree(this);
    return held;
}

bool SessionsLock::IsWrittenByThisThread() const {
    const bool writing = HoldsOf(this).writing;
    ForgetIfFree(this);
    return writing;
}
