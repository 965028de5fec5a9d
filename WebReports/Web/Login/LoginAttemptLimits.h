#pragma once
// Failed logins counted per client address and per user name and place, and
// the checks of each user's password counted by name, so that passwords
// cannot be guessed at the speed of the server, not even from ever new
// addresses, while a guesser cannot keep the user out from where the user
// logged in before and kept what that login gave.
//
// A place is where an attempt comes from: a client that logged in as the
// name and kept the cookie that login gave it (a browser, a SOAP client:
// known by the cookie, or by the session of that login until it has one),
// else the client address. A place is known for the
// name once a login of the name succeeded from it (KnownLoginPlaces.h: kept
// in the reporting database, so that restarts forget none); the caller says
// which.
//
// - An address fails freely a few times for all names together, then waits
//   a backoff that doubles with every further failure up to its longest (a
//   client known by its cookie does not wait for its address).
// - A place fails freely a few times for each name, then waits the backoff.
//   An address is a place anyone there shares, a known one too: a guesser
//   at the user's address gets there what he gets at an address never
//   seen. A client's cookie is its own.
// - From places not known for the name, its password is checked freely a
//   few times in all, then once per backoff of the name, whatever the
//   addresses. A known place is never held back by these counts: other
//   places' failures never keep the user out from where the user logged in
//   before. A place never used before is held back while a guesser keeps
//   the name's backoff going: only unknown places are ever locked out.
// - A check is reserved in every count of its attempt before it runs and
//   counts there as a failure until its outcome settles it, so that attempts
//   at once cannot pass the free failures together; past them one check at
//   a time is let through when the backoff ends. A right password gives the
//   reservation back; so does a check that finds no slot
//   (PasswordCheckPool.h: no failure, and no backoff starts again).
//
// An attempt during a backoff is refused without looking at the password.
// A success clears the counts of a client known by its cookie (what failed
// there was the client's own) and none of an address's, which whoever
// shares the address filled. A count is forgotten a while after its last
// failure; the number of keys of each kind is bounded, the stale and then
// the oldest going first (a name in its backoff last, a key with a check
// under way after every other).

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
    // Where an attempt comes from: the client address and, for a client
    // known by the cookie a login of the name gave it (or by the session of
    // that login), that client's identity (a digest of the cookie; "" for
    // any other); known when the client or the address logged in as the
    // name before.
    struct Place {
        std::uint32_t address = 0;
        std::string browser;
        bool known = false;
    };
    // How an attempt stands, for the order of the password checks: a known
    // place ranks first for one check at a time.
    enum class Standing { KnownPlace, AddressWithoutFailures, FailingAddress };
    // The counts an admitted check is reserved in, until its outcome settles
    // them (one of RecordFailure, RecordSuccess and RecordBusy, once).
    struct Admission {
        bool admitted = false;
        Standing standing = Standing::FailingAddress;
        unsigned reserved = 0;
    };

    LoginAttemptLimits() : LoginAttemptLimits(Limits{}) {}
    explicit LoginAttemptLimits(const Limits& limits) : limits_(limits) {}
    // The server's limits.
    static LoginAttemptLimits& Instance();

    // Whether an attempt of the name from the place may be looked at now:
    // no count of it is in its backoff, nor full of checks under way.
    // Nothing is counted.
    bool MayAttempt(const Place& place, std::string_view name, Clock::time_point now);
    // Whether the attempt's password may be checked now; when it may, the
    // check is reserved in the counts of the place (and, from a place not
    // known for the name, in the name's).
    Admission Admit(const Place& place, std::string_view name, Clock::time_point now);
    // The outcome of an admitted check: a wrong password, a right one, or
    // no slot of the password-check pool (not checked, no failure).
    void RecordFailure(const Place& place, std::string_view name, const Admission& admission, Clock::time_point now);
    void RecordSuccess(const Place& place, std::string_view name, const Admission& admission);
    void RecordBusy(const Place& place, std::string_view name, const Admission& admission);
    // A wrong password answered by another request's check of the same
    // credentials: a failure of the place, no check of the name's.
    void RecordSharedFailure(const Place& place, std::string_view name, Clock::time_point now);
    // A right password that no check of this request's found (another's
    // check, a recent one of the same credentials): the client's own counts
    // go.
    void RecordUncheckedSuccess(const Place& place, std::string_view name);

    // The same by the name alone, for a password typed into a page of a
    // login (the old password of a password change), with the free
    // failures of a place and name.
    bool MayAttemptName(std::string_view name, Clock::time_point now);
    void RecordNameFailure(std::string_view name, Clock::time_point now);
    void RecordNameSuccess(std::string_view name);

private:
    // Settled failures, the time of the last, and the checks under way.
    struct Failures {
        unsigned count = 0;
        unsigned pending = 0;
        Clock::time_point last;
    };
    template <typename Key>
    using Table = std::map<Key, Failures, std::less<>>;
    using AddressAndName = std::pair<std::uint32_t, std::string>;
    using BrowserAndName = std::pair<std::string, std::string>;

    unsigned Settled(const Failures& failures, Clock::time_point now) const;
    bool InBackoff(const Failures& failures, unsigned freeFailures, Clock::time_point now) const;
    // Whether one more check fits: under the free failures with those under
    // way, else alone and past the backoff.
    bool HasRoom(const Failures* failures, unsigned freeFailures, Clock::time_point now) const;
    // The kinds of count an attempt from the place is limited by.
    static unsigned KindsOf(const Place& place);
    // Calls visit(table, key, free failures, kind) for each kind in the mask.
    template <typename Visit>
    void ForEachKind(const Place& place, const std::string& nameKey, unsigned kinds, Visit visit);
    template <typename Key>
    static Failures* Find(Table<Key>& table, const Key& key);
    // The key's entry, made when missing. A full table loses a stale key,
    // else its oldest, keys of keptFrom failures or more going last and keys
    // with checks under way after them.
    template <typename Key>
    Failures& Entry(Table<Key>& table, const Key& key, Clock::time_point now,
                    unsigned keptFrom = std::numeric_limits<unsigned>::max());
    void Fail(Failures& failures, Clock::time_point now) const;
    bool AllHaveRoom(const Place& place, const std::string& nameKey, Clock::time_point now);
    // The admission's reservations given back, its outcome counting nowhere.
    void GiveBack(const Place& place, const std::string& nameKey, const Admission& admission);
    // A right password of a client known by its cookie: what failed there
    // was the client's own (an address's counts stay).
    void ClearOwnCounts(const Place& place, const std::string& nameKey);

    const Limits limits_;
    std::mutex mutex_;
    Table<std::uint32_t> addresses_;
    Table<AddressAndName> addressNames_;
    Table<BrowserAndName> browserNames_;
    Table<std::string> names_;       // checks from places not known for the name
    Table<std::string> typedNames_;  // passwords typed into pages of a login
};
