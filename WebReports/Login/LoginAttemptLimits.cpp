#include "WebReports/Login/LoginAttemptLimits.h"

#include <algorithm>

#include "Sharewell/Base/TextCompare.h"

namespace {

constexpr std::size_t kLongestNameKey = 128;

}  // namespace

std::string LoginNameKey(std::string_view name) {
    std::string key(name.substr(0, kLongestNameKey));
    for (char& c : key) c = AsciiLower(c);
    return key;
}

LoginAttemptLimits& LoginAttemptLimits::Instance() {
    static LoginAttemptLimits limits;
    return limits;
}

bool LoginAttemptLimits::InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const {
    if (failures.count < freeFailures) return false;
    if (now - failures.last >= limits_.memory) return false;
    // 1, 2, 4 ... times the first backoff; the shift is bounded so it cannot overflow.
    const unsigned doublings = std::min(failures.count - freeFailures, 20u);
    const std::chrono::milliseconds backoff = std::min<std::chrono::milliseconds>(
        limits_.firstBackoff * (std::int64_t{1} << doublings), limits_.longestBackoff);
    return now - failures.last < backoff;
}

bool LoginAttemptLimits::MayAttempt(std::uint32_t address, std::string_view name, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto byAddress = addresses_.find(address);
    if (byAddress != addresses_.end() && InBackoff(byAddress->second, limits_.freeFailuresPerAddress, now))
        return false;
    const auto byName = names_.find(LoginNameKey(name));
    return byName == names_.end() || !InBackoff(byName->second, limits_.freeFailuresPerName, now);
}

template <typename Key, typename Lookup>
void LoginAttemptLimits::Count(Table<Key>& table, const Lookup& key, Clock::time_point now) {
    auto found = table.find(key);
    if (found == table.end()) {
        if (table.size() >= limits_.keysOfEachKind) {
            std::erase_if(table, [&](const auto& entry) { return now - entry.second.last >= limits_.memory; });
            if (table.size() >= limits_.keysOfEachKind) {
                table.erase(std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
                    return a.second.last < b.second.last;
                }));
            }
        }
        found = table.emplace(Key(key), Failures{}).first;
    }
    Failures& failures = found->second;
    if (now - failures.last >= limits_.memory) failures.count = 0;
    ++failures.count;
    failures.last = now;
}

void LoginAttemptLimits::RecordFailure(std::uint32_t address, std::string_view name, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Count(addresses_, address, now);
    Count(names_, LoginNameKey(name), now);
}

void LoginAttemptLimits::RecordSuccess(std::uint32_t address, std::string_view name) {
    std::lock_guard lock(mutex_);
    addresses_.erase(address);
    const auto byName = names_.find(LoginNameKey(name));
    if (byName != names_.end()) names_.erase(byName);
}

bool LoginAttemptLimits::MayAttemptName(std::string_view name, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    const auto byName = names_.find(LoginNameKey(name));
    return byName == names_.end() || !InBackoff(byName->second, limits_.freeFailuresPerName, now);
}

void LoginAttemptLimits::RecordNameFailure(std::string_view name, Clock::time_point now) {
    std::lock_guard lock(mutex_);
    Count(names_, LoginNameKey(name), now);
}

void LoginAttemptLimits::RecordNameSuccess(std::string_view name) {
    std::lock_guard lock(mutex_);
    const auto byName = names_.find(LoginNameKey(name));
    if (byName != names_.end()) names_.erase(byName);
}
