#pragma once
// Watches one registry key by path for a reader that re-reads its settings
// when they change (the registry-controlled log writer): it fires when a value
// of the key changes, when the key is created or deleted, and, with subtree,
// when anything below it changes. A key that does not exist yet is waited for
// through its nearest existing parent.

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Sharewell/SettingsStore/SettingsWatch.h"
#include "Windows/Registry/RegistryTypes.h"

class RegistryChangeWatch {
public:
    RegistryChangeWatch(HKEY root, std::string_view path, bool subtree);
    RegistryChangeWatch(const RegistryChangeWatch&) = delete;
    RegistryChangeWatch& operator=(const RegistryChangeWatch&) = delete;
    ~RegistryChangeWatch();

    // True when a change happened since the watch started or last reported one.
    bool Changed();
    // Waits up to timeout for a change; true when one came. Cancel (from any
    // thread) ends the wait with false.
    bool WaitForChange(std::chrono::milliseconds timeout);
    void Cancel();

private:
    // Watches the key when it exists, else its nearest existing parent;
    // answers whether the key itself exists.
    bool Arm();
    // After the watched key fired: re-arms and answers whether it counts.
    bool Settle();

    HKEY root_;
    std::string path_;
    bool subtree_;
    bool keyExists_ = false;
    std::unique_ptr<SettingsKey> watchedKey_;
    std::unique_ptr<SettingsWatch> watch_;
    std::mutex cancelMutex_;  // guards watch_ against Cancel from another thread
    std::atomic<bool> cancelled_{false};
};
