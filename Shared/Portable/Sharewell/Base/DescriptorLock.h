#pragma once
// An exclusive lock (flock) on an open file or directory, held by its
// DescriptorHandle: every process and every open of the same file excludes
// the others, and the lock goes with the descriptor however the process
// ends. The destructor unlocks before it closes, so a forked child still
// holding a copy of the descriptor does not keep the lock.

#include <chrono>

#include "Sharewell/Base/DescriptorHandle.h"

class DescriptorLock {
public:
    // Holds the descriptor, unlocked.
    explicit DescriptorLock(DescriptorHandle descriptor) : descriptor_(std::move(descriptor)) {}
    DescriptorLock(const DescriptorLock&) = delete;
    DescriptorLock& operator=(const DescriptorLock&) = delete;
    ~DescriptorLock();

    // One try without waiting (made again after an interrupting signal): 0
    // when the lock is held, else the errno of the failure (EWOULDBLOCK:
    // another holder has it; EBADF: no descriptor).
    int TryLock();
    // Tries until the lock is held or the wait runs out, pausing between
    // tries (50 µs, doubling up to 5 ms); false then, or at once on a failure
    // other than another holder.
    bool LockWithin(std::chrono::milliseconds wait);

    bool IsHeld() const { return held_; }
    int GetDescriptor() const { return descriptor_.Get(); }

private:
    DescriptorHandle descriptor_;
    bool held_ = false;
};
