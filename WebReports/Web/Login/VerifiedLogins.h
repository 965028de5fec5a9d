#pragma once
// A short-lived record of the SOAP logins whose password passed its hash
// check, so that a client that sends its credentials with every request
// pays for the Argon2id check once per period instead of once per request,
// and its repeated requests go on in the login that check made (one session
// and one per-login store, not one of each per request).
//
// The record holds no password: for each user name (its login key) it keeps
// a keyed digest (HMAC-SHA-256 under a key drawn at start) of the name, the
// stored hash string the password was checked against and the password, the
// time of the check and the token of the session it made. A later login
// matches when the digest of its own password and the hash now stored
// equals it (compared in constant time) and the check is recent, so that a
// password changed anywhere (a new Argon2id hash has a new salt) or a user
// removed (no hash stored) never matches. The server forgets a name at once
// at a password change and when the user's sessions end (password changes,
// removals). A password that does not match is checked as before and never
// changes the record. The record holds at most a bounded number of names:
// the stale ones go first, then the oldest. Nothing of the user's rights is
// kept: every request reads them after the login gate.

#include <array>
#include <chrono>
#include <cstddef>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

#include <sodium.h>

class VerifiedLogins {
public:
    using Clock = std::chrono::steady_clock;
    struct Limits {
        std::chrono::seconds lifetime{5 * 60};
        std::size_t names = 4096;
    };

    VerifiedLogins() : VerifiedLogins(Limits{}) {}
    explicit VerifiedLogins(const Limits& limits);
    ~VerifiedLogins();
    VerifiedLogins(const VerifiedLogins&) = delete;
    VerifiedLogins& operator=(const VerifiedLogins&) = delete;
    // The server's record.
    static VerifiedLogins& Instance();

    // When the password was checked against the stored hash of the name
    // within the lifetime: the session token of that login.
    std::optional<std::string> SessionOf(std::string_view name, std::string_view storedHash, std::string_view password,
                                         Clock::time_point now);
    // The password matched the stored hash of the name now, and the login
    // made the session.
    void Remember(std::string_view name, std::string_view storedHash, std::string_view password,
                  std::string_view sessionToken, Clock::time_point now);
    // A matched login's session had ended (a logout, its expiry): the name's
    // entry, if still there, names the new one and keeps its time.
    void ReplaceSession(std::string_view name, std::string_view sessionToken);
    void Forget(std::string_view name);
    std::size_t GetSize();

private:
    using Digest = std::array<unsigned char, crypto_auth_hmacsha256_BYTES>;
    struct Entry {
        Digest digest{};
        Clock::time_point checked;
        std::string sessionToken;
    };

    Digest DigestOf(std::string_view nameKey, std::string_view storedHash, std::string_view password) const;

    const Limits limits_;
    std::array<unsigned char, crypto_auth_hmacsha256_KEYBYTES> key_{};
    std::mutex mutex_;
    std::map<std::string, Entry, std::less<>> entries_;  // by the name's login key
};
