/*
 * Decides from stored failures whether a login may be checked now. A caller asks MayAttempt first
 * and then reports the outcome with RecordFailure or RecordSuccess; asking changes no count. The
 * three methods for a name alone follow the same pattern on a table of their own, so the two
 * groups do not affect each other. One mutex guards the tables, and the caller passes in the time.
 */
#include "WebReports/Login/LoginAttemptLimitsInternal.h"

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
    // Initialised once, at the first call, even when several threads arrive together; it uses the
    // default Limits.
    static LoginAttemptLimits limits;
    return limits;
}

// Reads only the entry, so the caller must hold the mutex. With 5 free failures and the default
// times, a count of 5 waits 1 s, 6 waits 2 s, and 11 would wait 64 s but is cut to 60 s. The first
// test also keeps the unsigned subtraction from wrapping.
bool LoginAttemptLimits::InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const {
    if (failures.count < freeFailures) return false;
    if (now - failures.last >= limits_.memory) return false;
    // 1, 2, 4 ... times the first backoff; the shift is bounded so it cannot overflow.
    const unsigned doublings = std::min(failures.count - freeFailures, 20u);
    const std::chrono::milliseconds backoff = std::min<std::chrono::milliseconds>(
        limits_.firstBackoff * (std::int64_t{1} << doublings), limits_.longestBackoff);
    return now - failures.last < backoff;
}

template <typename Key>
const LoginAttemptLimits::Failures* LoginAttemptLimits::Find(const Table<Key>& table, const Key& key) {
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

bool LoginAttemptLimits::MayAttempt(std::uint32_t address, std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const Failures* byAddress = Find(addresses_, address);
    if (byAddress != nullptr && InBackoff(*byAddress, limits_.freeFailuresPerAddress, now)) return false;
    // A stale pair counts as no pair, so the name's own backoff is reached only by an address that
    // failed for the name within the memory time.
    const Failures* byPair = Find(addressNames_, AddressAndName(address, nameKey));
    // An address that never failed for the name is checked whatever others did.
    if (byPair == nullptr || now - byPair->last >= limits_.memory) return true;
    if (InBackoff(*byPair, limits_.freeFailuresPerAddressAndName, now)) return false;
    const Failures* byName = Find(names_, nameKey);
    return byName == nullptr || !InBackoff(*byName, limits_.freeFailuresPerName, now);
}

template <typename Key>
void LoginAttemptLimits::Count(Table<Key>& table, const Key& key, Clock::time_point now) {
    auto found = table.find(key);
    if (found == table.end()) {
        // Only a new key can evict others; a known key is updated in place even when the table is
        // full.
        if (table.size() >= limits_.keysOfEachKind) {
            std::erase_if(table, [&](const auto& entry) { return now - entry.second.last >= limits_.memory; });
            if (table.size() >= limits_.keysOfEachKind) {
                table.erase(std::min_element(table.begin(), table.end(), [](const auto& a, const auto& b) {
                    return a.second.last < b.second.last;
                }));
            }
        }
        found = table.emplace(key, Failures{}).first;
    }
    Failures& failures = found->second;
    // Without this reset a forgotten key would resume its old count: after 7 failures and a pause
    // of the memory time, the next failure counts as 1, not 8.
    if (now - failures.last >= limits_.memory) failures.count = 0;
    ++failures.count;
    failures.last = now;
}

void LoginAttemptLimits::RecordFailure(std::uint32_t address, std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    Count(addresses_, address, now);
    Count(addressNames_, AddressAndName(address, nameKey), now);
    Count(names_, nameKey, now);
}

// The count in names_ stays, so one user's success does not release other addresses from the
// name's backoff.
void LoginAttemptLimits::RecordSuccess(std::uint32_t address, std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    addresses_.erase(address);
    const auto byPair = addressNames_.find(AddressAndName(address, nameKey));
    if (byPair != addressNames_.end()) addressNames_.erase(byPair);
}

bool LoginAttemptLimits::MayAttemptName(std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const Failures* typed = Find(typedNames_, nameKey);
    return typed == nullptr || !InBackoff(*typed, limits_.freeFailuresPerAddressAndName, now);
}

void LoginAttemptLimits::RecordNameFailure(std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    Count(typedNames_, nameKey, now);
}

void LoginAttemptLimits::RecordNameSuccess(std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const auto typed = typedNames_.find(nameKey);
    if (typed != typedNames_.end()) typedNames_.erase(typed);
}
