#pragma once
// Failed logins counted per client address and per user name and place, and
// the checks of each user's password counted by name, so that passwords
// cannot be guessed at the speed of the server, not even from ever new
// addresses, while a guesser cannot keep the user out from where the user
// logged in before.
//
// A place is where an attempt comes from: a browser that logged in as the
// name (known by its cookie), else the client address. A place is known for
// the name once a login of the name succeeded from it (KnownLoginPlaces.h:
// kept in the reporting database, so that restarts forget none); the caller
// says which.
//
// - An address fails freely a few times for all names together, then waits
//   a backoff that doubles with every further failure up to its longest (a
//   browser known for the name does not wait for its address).
// - A place fails freely a few times for each name, then waits the backoff.
// - From places not known for the name, its password is checked freely a
//   few times in all, then once per backoff of the name, whatever the
//   addresses. Each such check counts when it is let through, so that
//   attempts at once cannot pass together; one that finds the right password
//   or no free slot (PasswordCheckPool.h), or that shared another request's
//   check of the same credentials, is given back. A known place is never
//   held back by these counts: other places' failures never keep the user
//   out from where the user logged in before. A place never used before is
//   held back while a guesser keeps the name's backoff going: only unknown
//   places are ever locked out.
// - A request that finds no place in the password-check pool is no failure:
//   the pool itself shares its places fairly.
//
// An attempt during a backoff is refused without looking at the password.
// A success clears the counts of its address and of its place with its
// name. A count is forgotten a while after its last failure; the number of
// keys of each kind is bounded, the stale and then the oldest going first
// (a name in its backoff last).

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

// The key of a user name: lower case (names compare without regard to case),
// at most 128 bytes (no longer name exists).
std::string LoginNameKey(std::string_view name);

class LoginAttemptLimits {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        unsigned freeFailuresPerAddress = 20;
        unsigned freeFailuresPerPlaceAndName = 5;
        unsigned freeChecksPerName = 10;  // from places not known for the name
        std::chrono::milliseconds firstBackoff{1000};
        std::chrono::milliseconds longestBackoff{60000};
        std::chrono::milliseconds memory{15 * 60 * 1000};  // forgotten this long after the last failure
        std::size_t keysOfEachKind = 10000;
    };
    // Where an attempt comes from: the client address and, for a browser
    // that logged in as the name before, the browser's identity ("" for
    // any other); known when the browser or the address logged in as the
    // name before.
    struct Place {
        std::uint32_t address = 0;
        std::string browser;
        bool known = false;
    };
    // How an attempt stands, for the order of the password checks.
    enum class Standing { KnownPlace, AddressWithoutFailures, FailingAddress };
    struct Admission {
        bool admitted = false;
        Standing standing = Standing::FailingAddress;
        bool countedForName = false;
    };

    LoginAttemptLimits() : LoginAttemptLimits(Limits{}) {}
    explicit LoginAttemptLimits(const Limits& limits) : limits_(limits) {}
    // The server's limits.
    static LoginAttemptLimits& Instance();

    // Whether an attempt of the name from the place may be checked now; a
    // check from a place not known for the name is counted for the name.
    Admission Admit(const Place& place, std::string_view name, Clock::time_point now);
    // The outcome of an admitted attempt.
    void RecordFailure(const Place& place, std::string_view name, const Admission& admission, Clock::time_point now);
    // A wrong password answered by another request's check of the same
    // credentials: a failure of the place, no check of the name's.
    void RecordSharedFailure(const Place& place, std::string_view name, const Admission& admission,
                             Clock::time_point now);
    void RecordSuccess(const Place& place, std::string_view name, const Admission& admission);
    // No slot of the password-check pool: not checked, no failure.
    void RecordBusy(std::string_view name, const Admission& admission);

    // The same by the name alone, for a password typed into a page of a
    // login (the old password of a password change), with the free
    // failures of a place and name.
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
    using BrowserAndName = std::pair<std::string, std::string>;

    bool InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const;
    template <typename Key>
    static const Failures* Find(const Table<Key>& table, const Key& key);
    // Counts a failure of the key. A full table loses a stale key, else its
    // oldest, keys of keptFrom failures or more going last.
    template <typename Key>
    void Count(Table<Key>& table, const Key& key, Clock::time_point now,
               unsigned keptFrom = std::numeric_limits<unsigned>::max());
    void GiveBackNameCheck(const std::string& nameKey);

    const Limits limits_;
    std::mutex mutex_;
    Table<std::uint32_t> addresses_;
    Table<AddressAndName> addressNames_;
    Table<BrowserAndName> browserNames_;
    Table<std::string> names_;       // checks from places not known for the name
    Table<std::string> typedNames_;  // passwords typed into pages of a login
};
