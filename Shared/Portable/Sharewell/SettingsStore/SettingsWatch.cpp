/*
 * Keeps the last seen change stamp of a key and reports a change when a fresh reading differs.
 * Waiting repeats that comparison between sleeps until a change, a cancel or the deadline.
 */
#include "Sharewell/SettingsStore/SettingsWatch.h"

#include <algorithm>

#include "Sharewell/SettingsStore/SettingsChangeSignal.h"

SettingsWatch::SettingsWatch(const SettingsKey& key, bool subtree) : key_(key), subtree_(subtree) {
    result_ = key_.ChangeStamp(subtree_, stamp_);
}

bool SettingsWatch::Changed() {
    // A watch that failed to start reports nothing, so waiting on it lasts the whole timeout
    // unless cancelled.
    if (result_ != SettingsResult::Success || deleted_) return false;
    std::uint64_t stamp = 0;
    const std::uint32_t result = key_.ChangeStamp(subtree_, stamp);
    if (result == SettingsResult::KeyDeleted) {
        // A deleted key changes once, for good.
        deleted_ = true;
        return true;
    }
    if (result != SettingsResult::Success || stamp == stamp_) return false;
    stamp_ = stamp;
    return true;
}

bool SettingsWatch::WaitForChange(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    // Taken before the first look, so a change landing between look and sleep leaves this number
    // outdated.
    std::uint64_t generation = SettingsChangeGeneration();
    for (;;) {
        if (cancelled_) return false;
        if (Changed()) return true;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        if (left <= std::chrono::milliseconds::zero()) return false;
        generation = WaitForSettingsChange(generation, std::min(left, kPollInterval));
    }
}

void SettingsWatch::Cancel() {
    // Set before the wake, so a woken waiter finds it.
    cancelled_ = true;
    WakeSettingsWatchers();
}
