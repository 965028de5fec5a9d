#pragma once
// Failed logins counted per client address and per user name, so that
// passwords cannot be guessed at the speed of the server: a key may fail a
// few times freely, then each further attempt must wait a backoff that
// doubles with every failure up to its longest. An attempt made during the
// backoff is refused without looking at the password (and without counting).
// A success clears the counts of its address and name. A key is forgotten a
// while after its last failure; the number of keys of each kind is bounded,
// the stale and then the oldest going first.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <string_view>

class LoginAttemptLimits {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        unsigned freeFailuresPerAddress = 20;
        unsigned freeFailuresPerName = 5;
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
    // login (the old password of a password change).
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

    bool InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const;
    template <typename Key, typename Lookup>
    void Count(Table<Key>& table, const Lookup& key, Clock::time_point now);

    const Limits limits_;
    std::mutex mutex_;
    Table<std::uint32_t> addresses_;
    Table<std::string> names_;
};

// The key of a user name: lower case (names compare without regard to case),
// at most 128 bytes (no longer name exists).
std::string LoginNameKey(std::string_view name);
