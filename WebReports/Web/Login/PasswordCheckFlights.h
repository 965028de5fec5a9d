#pragma once
// Concurrent requests with the same credentials wait for one check of them:
// the first runs it, the others wait for its outcome (the match it found, or
// what it raised: a busy password-check pool, a failure) and check nothing
// themselves. So a client that sends the same name and password on many
// connections at once (a SOAP client's requests, a form sent twice) takes
// one place in the password-check pool, not one each, and one check of the
// name's. Requests are told apart by a keyed digest of the name, the stored
// hash and the password (LoginCredentialDigests.h), so a request with
// another password never shares a check. A flight ends with its check: the
// next request checks afresh.
//
// A flight's check is admitted by the attempt limits of the request that
// starts it (LoginAttemptLimits.h); the requests that share it add no check
// and need no admission of their own: they learn what the check learnt. A
// flight whose check was not admitted is no answer to the others: each asks
// again, as the start of a flight of its own.

#include <condition_variable>
#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string_view>

#include "WebReports/Data/PasswordHashes/PasswordHashes.h"
#include "WebReports/Web/Login/LoginCredentialDigests.h"

class PasswordCheckFlights {
public:
    struct Outcome {
        bool admitted = true;  // false: this request's own check was not admitted, nothing was checked
        StoredPasswordMatch match = StoredPasswordMatch::None;
        bool checkedHere = false;  // this request ran the check (else it shared another's)
    };
    // A check: its match, or nothing when the limits did not admit it.
    using Check = std::function<std::optional<StoredPasswordMatch>()>;

    // The server's flights.
    static PasswordCheckFlights& Instance();

    // The check's outcome for the credentials: this request's own check, or
    // that of a request with the same credentials under way. A first-rank
    // request (PasswordCheckPool.h) that shares a check the pool refused
    // asks the pool itself rather than take the refusal of another's rank.
    Outcome Run(std::string_view name, std::string_view storedHash, std::string_view password, bool firstRank,
                const Check& check);
    // The checks under way, and the requests waiting for another's.
    std::size_t GetFlights();
    std::size_t GetSharing();

private:
    struct Flight {
        bool landed = false;
        bool admitted = false;
        StoredPasswordMatch match = StoredPasswordMatch::None;
        std::exception_ptr failure;
    };

    LoginCredentialDigests digests_{"vantrel web reports password check flight 1"};
    std::mutex mutex_;
    std::condition_variable landed_;
    std::map<LoginCredentialDigests::Digest, std::shared_ptr<Flight>> flights_;
    std::size_t sharing_ = 0;
};
