#pragma once
// A change watch on one key of the settings store: it tells when the key's
// values or subkeys change (or, with subtree, anything below it), or when the
// key is deleted. Changes made in this process wake a waiting watch at once;
// changes made by other processes are found by polling the key's change
// counter every kPollInterval.

#include <atomic>
#include <chrono>
#include <cstdint>

#include "Sharewell/SettingsStore/SettingsStore.h"

class SettingsWatch {
public:
    static constexpr std::chrono::milliseconds kPollInterval{50};

    // Starts watching an open key; the key needs the Notify right (Result()
    // tells whether the watch could start).
    SettingsWatch(const SettingsKey& key, bool subtree);
    SettingsWatch(const SettingsWatch&) = delete;
    SettingsWatch& operator=(const SettingsWatch&) = delete;

    std::uint32_t Result() const { return result_; }

    // True when a change happened since the watch started or last reported
    // one; reporting it re-arms the watch.
    bool Changed();
    // Waits up to timeout for a change; true when one came. Cancel ends the wait early.
    bool WaitForChange(std::chrono::milliseconds timeout);
    // Makes the current and every later wait return false at once.
    void Cancel();

private:
    SettingsKey key_;
    bool subtree_;
    std::uint32_t result_ = SettingsResult::Success;
    std::uint64_t stamp_ = 0;
    bool deleted_ = false;
    std::atomic<bool> cancelled_{false};
};
