#include "Windows/Registry/RegistryChangeWatch.h"

#include <algorithm>
#include <thread>
#include <vector>

RegistryChangeWatch::RegistryChangeWatch(HKEY root, std::string_view path, bool subtree)
    : root_(root), path_(path), subtree_(subtree) {
    keyExists_ = Arm();
}

RegistryChangeWatch::~RegistryChangeWatch() = default;

bool RegistryChangeWatch::Arm() {
    std::unique_ptr<SettingsKey> key;
    std::string path = path_;
    bool exact = true;
    // Walk up until a key opens; the hive root always does.
    while (root_->Open(path, SettingsAccess::Notify, key) != SettingsResult::Success) {
        exact = false;
        if (path.empty()) break;
        const std::size_t slash = path.rfind('\\');
        path = slash == std::string::npos ? std::string() : path.substr(0, slash);
    }
    auto watch = key ? std::make_unique<SettingsWatch>(*key, exact ? subtree_ : true) : nullptr;
    std::lock_guard lock(cancelMutex_);
    watchedKey_ = std::move(key);
    watch_ = std::move(watch);
    if (cancelled_ && watch_) watch_->Cancel();
    return exact && watchedKey_;
}

bool RegistryChangeWatch::Settle() {
    const bool existed = keyExists_;
    keyExists_ = Arm();
    // While the key is missing, changes elsewhere below its parent do not count.
    return existed || keyExists_;
}

bool RegistryChangeWatch::Changed() { return watch_ && watch_->Changed() && Settle(); }

bool RegistryChangeWatch::WaitForChange(std::chrono::milliseconds timeout) {
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + timeout;
    for (;;) {
        if (cancelled_) return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
        const auto slice = std::max(std::min(left, SettingsWatch::kPollInterval), std::chrono::milliseconds::zero());
        bool fired = false;
        if (watch_)
            fired = watch_->WaitForChange(slice);
        else
            std::this_thread::sleep_for(slice);
        if (fired && Settle()) return true;
        if (Clock::now() >= deadline) return false;
    }
}

void RegistryChangeWatch::Cancel() {
    cancelled_ = true;
    std::lock_guard lock(cancelMutex_);
    if (watch_) watch_->Cancel();
}
