#pragma once
// Failed logins counted per client address, per user name and address, and
// per user name, so that passwords cannot be guessed at the speed of the
// server while a guesser cannot lock the user out either: a key may fail a
// few times freely, then each further attempt must wait a backoff that
// doubles with every failure up to its longest. An attempt made during the
// backoff is refused without looking at the password (and without counting).
//
// An address fails freely a few times for each name and more often for all
// names together; a name fails freely many times for all addresses
// together, and beyond that every address that already failed for it waits
// the name's backoff, while an address that has not failed for the name is
// still checked: failures from other addresses never keep the user out of a
// login from where the user's own password is typed right.
//
// A success clears the counts of its address and of its address with its
// name. A key is forgotten a while after its last failure; the number of
// keys of each kind is bounded, the stale and then the oldest going first.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

class LoginAttemptLimits {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        unsigned freeFailuresPerAddress = 20;
        unsigned freeFailuresPerAddressAndName = 5;
        unsigned freeFailuresPerName = 100;
        std::chrono::milliseconds firstBackoff{1000};
        std::chrono::milliseconds longestBackoff{60000};
        std::chrono::milliseconds memory{15 * 60 * 1000};  // forgotten this long after the last failure
        std::size_t keysOfEachKind = 10000;
    };

    LoginAttemptLimits() : LoginAttemptLimits(Limits{}) {}
    explicit LoginAttemptLimits(const Limits& limits) : limits_(limits) {}
    // The server's limits.
    static LoginAttemptLimits& Instance();

    // Whether an attempt of the name from the address may be checked now.
    bool MayAttempt(std::uint32_t address, std::string_view name, Clock::time_point now);
    void RecordFailure(std::uint32_t address, std::string_view name, Clock::time_point now);
    void RecordSuccess(std::uint32_t address, std::string_view name);
    // The same by the name alone, for a password typed into a page of a
    // login (the old password of a password change), with the free
    // failures of an address and name.
    bool MayAttemptName(std::string_view name, Clock::time_point now);
    void RecordNameFailure(std::string_view name, Clock::time_point now);
    void RecordNameSuccess(std::string_view name);

private:
    struct Failures {
        unsigned count = 0;
        Clock::time_point last;
    };
    template <typename Key>
    using Table = std::map<Key, Failures, std::less<>>;
    using AddressAndName = std::pair<std::uint32_t, std::string>;

    bool InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const;
    template <typename Key>
    static const Failures* Find(const Table<Key>& table, const Key& key);
    template <typename Key>
    void Count(Table<Key>& table, const Key& key, Clock::time_point now);

    const Limits limits_;
    std::mutex mutex_;
    Table<std::uint32_t> addresses_;
    Table<AddressAndName> addressNames_;
    Table<std::string> names_;
    Table<std::string> typedNames_;  // passwords typed into pages of a login
};
