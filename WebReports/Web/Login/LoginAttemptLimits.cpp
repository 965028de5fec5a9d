#include "WebReports/Web/Login/LoginAttemptLimits.h"

#include <algorithm>
#include <limits>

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

template <typename Key>
const LoginAttemptLimits::Failures* LoginAttemptLimits::Find(const Table<Key>& table, const Key& key) {
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

template <typename Key>
void LoginAttemptLimits::Count(Table<Key>& table, const Key& key, Clock::time_point now, unsigned keptFrom) {
    auto found = table.find(key);
    if (found == table.end()) {
        if (table.size() >= limits_.keysOfEachKind) {
            std::erase_if(table, [&](const auto& entry) { return now - entry.second.last >= limits_.memory; });
            if (table.size() >= limits_.keysOfEachKind) {
                table.erase(std::min_element(table.begin(), table.end(), [keptFrom](const auto& a, const auto& b) {
                    return std::make_pair(a.second.count >= keptFrom, a.second.last) <
                           std::make_pair(b.second.count >= keptFrom, b.second.last);
                }));
            }
        }
        found = table.emplace(key, Failures{}).first;
    }
    Failures& failures = found->second;
    if (now - failures.last >= limits_.memory) failures.count = 0;
    ++failures.count;
    failures.last = now;
}

void LoginAttemptLimits::GiveBackNameCheck(const std::string& nameKey) {
    const auto found = names_.find(nameKey);
    if (found != names_.end() && found->second.count > 0) --found->second.count;
}

LoginAttemptLimits::Admission LoginAttemptLimits::Admit(const Place& place, std::string_view name,
                                                        Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    Admission admission;
    const bool knownBrowser = !place.browser.empty();
    const Failures* byAddress = Find(addresses_, place.address);
    if (!knownBrowser && byAddress != nullptr && InBackoff(*byAddress, limits_.freeFailuresPerAddress, now))
        return admission;
    const Failures* byPlace = knownBrowser ? Find(browserNames_, BrowserAndName(place.browser, nameKey))
                                           : Find(addressNames_, AddressAndName(place.address, nameKey));
    if (byPlace != nullptr && InBackoff(*byPlace, limits_.freeFailuresPerPlaceAndName, now)) return admission;
    const bool knownPlace = place.known;
    if (!knownPlace) {
        const Failures* byName = Find(names_, nameKey);
        if (byName != nullptr && InBackoff(*byName, limits_.freeChecksPerName, now)) return admission;
        // A name in its backoff goes last, so that new names cannot push it out.
        Count(names_, nameKey, now, limits_.freeChecksPerName);
        admission.countedForName = true;
    }
    admission.admitted = true;
    const bool addressFailing = byAddress != nullptr && byAddress->count > 0 && now - byAddress->last < limits_.memory;
    admission.standing = knownPlace       ? Standing::KnownPlace
                         : addressFailing ? Standing::FailingAddress
                                          : Standing::AddressWithoutFailures;
    return admission;
}

void LoginAttemptLimits::RecordFailure(const Place& place, std::string_view name, const Admission&,
                                       Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    if (!place.browser.empty()) {
        Count(browserNames_, BrowserAndName(place.browser, nameKey), now);
        return;
    }
    Count(addresses_, place.address, now);
    Count(addressNames_, AddressAndName(place.address, nameKey), now);
}

void LoginAttemptLimits::RecordSharedFailure(const Place& place, std::string_view name, const Admission& admission,
                                             Clock::time_point now) {
    RecordFailure(place, name, admission, now);
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    if (admission.countedForName) GiveBackNameCheck(nameKey);
}

void LoginAttemptLimits::RecordSuccess(const Place& place, std::string_view name, const Admission& admission) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    addresses_.erase(place.address);
    addressNames_.erase(AddressAndName(place.address, nameKey));
    if (!place.browser.empty()) browserNames_.erase(BrowserAndName(place.browser, nameKey));
    if (admission.countedForName) GiveBackNameCheck(nameKey);
}

void LoginAttemptLimits::RecordBusy(std::string_view name, const Admission& admission) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    if (admission.countedForName) GiveBackNameCheck(nameKey);
}

bool LoginAttemptLimits::MayAttemptName(std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const Failures* typed = Find(typedNames_, nameKey);
    return typed == nullptr || !InBackoff(*typed, limits_.freeFailuresPerPlaceAndName, now);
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
