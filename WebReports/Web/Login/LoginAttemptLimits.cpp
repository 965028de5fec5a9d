/*
 * Keeps failure counts in maps behind one mutex and decides from them whether a password may be
 * checked now. MayAttempt only asks; Admit asks again and reserves the check in each count that
 * limits its place; one of the outcome calls then settles it, with the same place, name and
 * admission. ForEachKind turns a place and name into table keys for reserving and settling alike,
 * so both reach the same entries. The functions for typed names use a table of their own and
 * reserve nothing.
 */
#include "WebReports/Web/Login/LoginAttemptLimits.h"

#include <algorithm>
#include <limits>
#include <tuple>

#include "Sharewell/Base/TextCompare.h"

namespace {

// Bounds the memory one key can take, however long the name sent; names alike in their first 128
// bytes share their counts.
constexpr std::size_t kLongestNameKey = 128;

}  // namespace

std::string LoginNameKey(std::string_view name) {
    std::string key(name.substr(0, kLongestNameKey));
    for (char& c : key) c = AsciiLower(c);
    return key;
}

LoginAttemptLimits& LoginAttemptLimits::Instance() {
    // Made at the first call, which C++ guards against two threads at once. The counts live in the
    // process, so a restart begins with none.
    static LoginAttemptLimits limits;
    return limits;
}

namespace {

// The kinds of count, as the bits of an admission's reservations.
constexpr unsigned kAddressCount = 1;
constexpr unsigned kAddressNameCount = 2;
constexpr unsigned kBrowserNameCount = 4;
constexpr unsigned kNameCount = 8;

}  // namespace

// An old count reads as 0 without being written, so the next failure starts again at 1. With the
// default memory, 7 failures still read as 7 just before 15 minutes and as 0 from then on.
unsigned LoginAttemptLimits::Settled(const Failures& failures, Clock::time_point now) const {
    return now - failures.last >= limits_.memory ? 0 : failures.count;
}

bool LoginAttemptLimits::InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const {
    const unsigned count = Settled(failures, now);
    // Also keeps the unsigned subtraction below from wrapping.
    if (count < freeFailures) return false;
    // 1, 2, 4 ... times the first backoff; the shift is bounded so it cannot overflow.
    const unsigned doublings = std::min(count - freeFailures, 20u);
    // With 5 free failures and the default backoffs, the 5th failure waits 1 s, the 6th 2 s, the
    // 10th 32 s, and the 11th 60 s instead of 64.
    const std::chrono::milliseconds backoff = std::min<std::chrono::milliseconds>(
        limits_.firstBackoff * (std::int64_t{1} << doublings), limits_.longestBackoff);
    return now - failures.last < backoff;
}

bool LoginAttemptLimits::HasRoom(const Failures* failures, unsigned freeFailures, Clock::time_point now) const {
    if (failures == nullptr) return true;
    if (Settled(*failures, now) + failures->pending < freeFailures) return true;
    // Past the free failures a check must be alone. With 5 free, 3 failures and 2 checks under way
    // refuse another although no backoff runs; if those two are given back, there is room again.
    return failures->pending == 0 && !InBackoff(*failures, freeFailures, now);
}

// An address not known for the name gives 1 | 2 | 8 = 11, a known address 3, a known client 4
// alone: its attempts neither wait for its address's counts nor fill them.
unsigned LoginAttemptLimits::KindsOf(const Place& place) {
    const unsigned ofPlace = place.browser.empty() ? kAddressCount | kAddressNameCount : kBrowserNameCount;
    return place.known ? ofPlace : ofPlace | kNameCount;
}

// The caller holds mutex_. The tables differ in key type, so visit must be generic; the pair keys
// are temporaries, so it must not keep a reference to them.
template <typename Visit>
void LoginAttemptLimits::ForEachKind(const Place& place, const std::string& nameKey, unsigned kinds, Visit visit) {
    if (kinds & kAddressCount) visit(addresses_, place.address, limits_.freeFailuresPerAddress, kAddressCount);
    if (kinds & kAddressNameCount)
        visit(addressNames_, AddressAndName(place.address, nameKey), limits_.freeFailuresPerPlaceAndName,
              kAddressNameCount);
    if (kinds & kBrowserNameCount)
        visit(browserNames_, BrowserAndName(place.browser, nameKey), limits_.freeFailuresPerPlaceAndName,
              kBrowserNameCount);
    if (kinds & kNameCount) visit(names_, nameKey, limits_.freeChecksPerName, kNameCount);
}

// Makes no entry, so that merely asking cannot fill a table. The pointer holds until the entry is
// erased, and is used only under the lock.
template <typename Key>
LoginAttemptLimits::Failures* LoginAttemptLimits::Find(Table<Key>& table, const Key& key) {
    const auto found = table.find(key);
    return found == table.end() ? nullptr : &found->second;
}

template <typename Key>
LoginAttemptLimits::Failures& LoginAttemptLimits::Entry(Table<Key>& table, const Key& key, Clock::time_point now,
                                                        unsigned keptFrom) {
    auto found = table.find(key);
    if (found != table.end()) return found->second;
    if (table.size() >= limits_.keysOfEachKind) {
        // An entry with a check under way stays however old its last failure is, because the
        // outcome still has to find its reservation.
        std::erase_if(table, [&](const auto& entry) {
            return entry.second.pending == 0 && now - entry.second.last >= limits_.memory;
        });
        if (table.size() >= limits_.keysOfEachKind) {
            // The smallest tuple is erased, and false sorts before true: first keys without checks
            // under way, among them those below keptFrom, then the oldest failure. A key that
            // never failed still has the clock's epoch as its time and so goes early.
            const auto order = [keptFrom](const Failures& failures) {
                return std::make_tuple(failures.pending > 0, failures.count >= keptFrom, failures.last);
            };
            table.erase(std::min_element(table.begin(), table.end(), [&](const auto& a, const auto& b) {
                return order(a.second) < order(b.second);
            }));
        }
    }
    return table.emplace(key, Failures{}).first->second;
}

void LoginAttemptLimits::Fail(Failures& failures, Clock::time_point now) const {
    // The count is settled against the old time before the time moves; the other way round no
    // count would ever be forgotten.
    failures.count = Settled(failures, now) + 1;
    failures.last = now;
}

bool LoginAttemptLimits::AllHaveRoom(const Place& place, const std::string& nameKey, Clock::time_point now) {
    bool room = true;
    // One count without room refuses the attempt, whatever the others say.
    ForEachKind(place, nameKey, KindsOf(place), [&](auto& table, const auto& key, unsigned freeFailures, unsigned) {
        room = room && HasRoom(Find(table, key), freeFailures, now);
    });
    return room;
}

// The answer holds only for the moment: other requests may take the room before this one reaches
// Admit.
bool LoginAttemptLimits::MayAttempt(const Place& place, std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    return AllHaveRoom(place, nameKey, now);
}

LoginAttemptLimits::Admission LoginAttemptLimits::Admit(const Place& place, std::string_view name,
                                                        Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    Admission admission;
    // Asked under the same lock as the reservation below, so two attempts cannot both take the
    // last room. A refused admission has reserved nothing, so there is nothing to settle.
    if (!AllHaveRoom(place, nameKey, now)) return admission;
    // A known place ranks first for one check at a time: a burst from it
    // does not take the pool's first places.
    const Failures* ofPlace = place.browser.empty() ? Find(addressNames_, AddressAndName(place.address, nameKey))
                                                    : Find(browserNames_, BrowserAndName(place.browser, nameKey));
    // Read before the reservation, which would itself raise pending and make the place look busy.
    const bool alone = ofPlace == nullptr || ofPlace->pending == 0;
    const Failures* byAddress = Find(addresses_, place.address);
    // Looked up for a client with a cookie too: its address's failures do not limit it, but they
    // rank its second check at once.
    const bool addressFailing = byAddress != nullptr && Settled(*byAddress, now) > 0;
    admission.admitted = true;
    // The outcome calls go by this mask, so they settle exactly the kinds reserved here.
    admission.reserved = KindsOf(place);
    admission.standing = place.known && alone ? Standing::KnownPlace
                         : addressFailing     ? Standing::FailingAddress
                                              : Standing::AddressWithoutFailures;
    ForEachKind(
        place, nameKey, admission.reserved, [&](auto& table, const auto& key, unsigned freeFailures, unsigned kind) {
            // A name in its backoff goes last, so that new names cannot push it out.
            ++Entry(table, key, now, kind == kNameCount ? freeFailures : std::numeric_limits<unsigned>::max()).pending;
        });
    return admission;
}

void LoginAttemptLimits::RecordFailure(const Place& place, std::string_view name, const Admission& admission,
                                       Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    ForEachKind(place, nameKey, admission.reserved, [&](auto& table, const auto& key, unsigned, unsigned) {
        // A full table may have dropped the key during the check; the failure is then counted in a
        // new entry.
        Failures& failures = Entry(table, key, now);
        // Such a new entry has no reservation, and an unsigned 0 would wrap to a huge number that
        // leaves no room.
        if (failures.pending > 0) --failures.pending;
        Fail(failures, now);
    });
}

void LoginAttemptLimits::GiveBack(const Place& place, const std::string& nameKey, const Admission& admission) {
    ForEachKind(place, nameKey, admission.reserved, [&](auto& table, const auto& key, unsigned, unsigned) {
        // A dropped key is not made anew here. Count and time stay as they are, so giving back
        // neither forgives a failure nor restarts a backoff.
        Failures* failures = Find(table, key);
        if (failures != nullptr && failures->pending > 0) --failures->pending;
    });
}

void LoginAttemptLimits::ClearOwnCounts(const Place& place, const std::string& nameKey) {
    if (place.browser.empty()) return;
    Failures* own = Find(browserNames_, BrowserAndName(place.browser, nameKey));
    // The entry itself stays, since its pending may belong to other checks of the same client that
    // are still running.
    if (own != nullptr) own->count = 0;
}

void LoginAttemptLimits::RecordSuccess(const Place& place, std::string_view name, const Admission& admission) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    // From a place not known for the name, this only takes back the name's reservation; the name's
    // earlier failures remain.
    GiveBack(place, nameKey, admission);
    ClearOwnCounts(place, nameKey);
}

void LoginAttemptLimits::RecordBusy(const Place& place, std::string_view name, const Admission& admission) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    GiveBack(place, nameKey, admission);
}

void LoginAttemptLimits::RecordSharedFailure(const Place& place, std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    // The request that ran the check has settled the name's count. If 10 requests from one unknown
    // address share a check of a wrong password, the address counts 10 failures and the name 1.
    ForEachKind(place, nameKey, KindsOf(place) & ~kNameCount,
                [&](auto& table, const auto& key, unsigned, unsigned) { Fail(Entry(table, key, now), now); });
}

void LoginAttemptLimits::RecordUncheckedSuccess(const Place& place, std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    ClearOwnCounts(place, nameKey);
}

bool LoginAttemptLimits::MayAttemptName(std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    // Kept apart from the login counts, so failed logins under a name do not hold up its password
    // change, nor the reverse.
    const Failures* typed = Find(typedNames_, nameKey);
    return typed == nullptr || !InBackoff(*typed, limits_.freeFailuresPerPlaceAndName, now);
}

void LoginAttemptLimits::RecordNameFailure(std::string_view name, Clock::time_point now) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    Fail(Entry(typedNames_, nameKey, now), now);
}

void LoginAttemptLimits::RecordNameSuccess(std::string_view name) {
    const std::string nameKey = LoginNameKey(name);
    std::lock_guard lock(mutex_);
    const auto typed = typedNames_.find(nameKey);
    // The whole entry can go, because typed names never hold reservations.
    if (typed != typedNames_.end()) typedNames_.erase(typed);
}
