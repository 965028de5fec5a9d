#pragma once
// An exclusive lock over one hive, shared by every process and thread of the
// installation, for a read-decide-write sequence that must not interleave
// with another one (a dated write that compares the stored date before it
// writes). Each lock opens the hive's lock file afresh, so two holders in one
// process exclude each other as two processes do. Single operations of the
// store need no lock: each is a transaction of its own.

#include <optional>

#include "Sharewell/Base/DescriptorLock.h"
#include "Sharewell/SettingsStore/SettingsTypes.h"

class SettingsHiveLock {
public:
    // Waits for the lock at most this long; then goes on without it.
    static constexpr int kWaitMilliseconds = 10000;

    explicit SettingsHiveLock(SettingsHive hive);
    SettingsHiveLock(const SettingsHiveLock&) = delete;
    SettingsHiveLock& operator=(const SettingsHiveLock&) = delete;
    ~SettingsHiveLock();

    // False when the lock file could not be made or the wait ran out.
    bool IsHeld() const { return lock_ && lock_->IsHeld(); }

private:
    std::optional<DescriptorLock> lock_;
};
