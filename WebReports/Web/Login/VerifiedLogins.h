#pragma once
// A short-lived record of the SOAP logins whose password passed its hash
// check, so that a client that sends its credentials with every request
// pays for the Argon2id check once per period instead of once per request,
// and its repeated requests go on in the login that check made (one session
// and one per-login store, not one of each per request).
//
// The record holds no password: for each user name (its login key) it keeps
// a keyed digest (LoginCredentialDigests.h) of the name, the stored hash
// string the password was checked against and the password, the time of the
// check and the token of the session it made. A later login matches when the
// digest of its own password and the hash now stored equals it and the
// check is recent, so that a password changed anywhere (a new Argon2id hash
// has a new salt) or a user removed (no hash stored) never matches. The
// server forgets a name at once at a password change and when the user's
// sessions end (password changes, removals). A password that does not match
// is checked as before and never changes the record.
//
// In the last minute of an entry's life one matching request at a time is
// told to renew it: it checks the hash again while the others go on in the
// entry, and a new entry replaces it, so that a client in steady use never
// meets the entry's end. The record holds at most a bounded number of
// names: the stale ones go first, then the oldest. Nothing of the user's
// rights is kept: every request reads them after the login gate.

#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include "WebReports/Web/Login/LoginCredentialDigests.h"

class VerifiedLogins {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::seconds lifetime{5 * 60};
        std::size_t names = 4096;
        std::chrono::seconds renewal{60};  // the end of the lifetime in which an entry is renewed
    };
    // A recent check that matched: the session it made, and whether this
    // request is to renew it (check the hash again, then Remember).
    struct Match {
        std::string sessionToken;
        bool renew = false;
    };

    VerifiedLogins() : VerifiedLogins(Limits{}) {}
    explicit VerifiedLogins(const Limits& limits);
    VerifiedLogins(const VerifiedLogins&) = delete;
    VerifiedLogins& operator=(const VerifiedLogins&) = delete;
    // The server's record.
    static VerifiedLogins& Instance();

    // When the password was checked against the stored hash of the name
    // within the lifetime: the session token of that login. In the entry's
    // renewal time the first request to ask (and the next, once that one
    // ended its renewal) is told to renew it.
    std::optional<Match> SessionOf(std::string_view name, std::string_view storedHash, std::string_view password,
                                   Clock::time_point now);
    // The password matched the stored hash of the name now, and the login
    // made the session (or went on in it).
    void Remember(std::string_view name, std::string_view storedHash, std::string_view password,
                  std::string_view sessionToken, Clock::time_point now);
    // A renewal ended without a check (no slot was free): the next request
    // in the renewal time renews.
    void EndRenewal(std::string_view name);
    // A matched login's session had ended (a logout, its expiry): the name's
    // entry, if still there, names the new one and keeps its time.
    void ReplaceSession(std::string_view name, std::string_view sessionToken);
    void Forget(std::string_view name);
    std::size_t GetSize();

private:
    struct Entry {
        LoginCredentialDigests::Digest digest{};
        Clock::time_point checked;
        std::string sessionToken;
        bool renewing = false;
    };

    const Limits limits_;
    const LoginCredentialDigests digests_{"vantrel web reports verified login 1"};
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;  // by the name's login key
};
