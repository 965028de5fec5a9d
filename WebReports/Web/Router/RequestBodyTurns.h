#pragma once
// The room that request bodies take while their requests run. A request's
// body is read whole into memory and parsed into parameters that hold a
// copy of each value, and its page copies its large input as it works: a
// save of a 4 MB custom report (a form of 6.8 MB) held about 53 MB at its
// peak. Many such requests at once (one user's saves posted all together)
// took the server's memory without bound. So a request whose body is
// longer than kBodyBytesWithoutTurn waits for its turn before its body is
// read, and holds it until its answer is written:
// - the bodies of the requests that hold a turn are at most
//   kBodyBytesAtOnce in all, and one claimant's (a logged-in user, by name;
//   a client address before a login) at most kBodyBytesAtOnceOfClaimant,
//   so that another user always finds room beside a user's own requests;
// - the turns pass from claimant to claimant among those that wait, one
//   request each, in the order they came to wait; a claimant at its own
//   bound lets the next one go first, and the room freed goes to whoever's
//   turn it is (a smaller body behind it does not take it first);
// - a body larger than a bound runs alone within it (no form is: the
//   largest body read is kLargestFormData);
// - a claimant's requests wait in at most kBodyWaitersOfClaimant places:
//   one more is refused at once, and so is a request that found no turn
//   within its wait (a minute unless the settings say otherwise), with
//   RequestBodiesBusy (answered 503), as the password checks' pool refuses
//   its own. A waiting request holds one of the HTTP server's plug-in places
//   of its address, which the address shares with whoever else is there:
//   the user's other pages, other users behind the same address.
// While a request waits, its body stays where the HTTP server keeps it
// (the spool's file, or the connection) and holds no memory here.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// Bodies up to this length take no turn: a form of a page's parameters
// (kLargestRequestParameters), which the HTTP server keeps in memory too.
inline constexpr std::uint64_t kBodyBytesWithoutTurn = 64 * 1024;
// What the bodies holding turns may hold in all, and of one claimant: two
// of the largest forms, one of them.
inline constexpr std::uint64_t kBodyBytesAtOnceOfClaimant = 8 * 1024 * 1024;
inline constexpr std::uint64_t kBodyBytesAtOnce = 2 * kBodyBytesAtOnceOfClaimant;
// The requests of one claimant that wait for their turns, at most.
inline constexpr std::size_t kBodyWaitersOfClaimant = 16;

class RequestBodiesBusy : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

class RequestBodyTurns {
public:
    struct Limits {
        std::uint64_t bytes = kBodyBytesAtOnce;
        std::uint64_t bytesOfClaimant = kBodyBytesAtOnceOfClaimant;
        std::size_t waitersOfClaimant = kBodyWaitersOfClaimant;
    };
    // What the turns hold and have done.
    struct State {
        std::uint64_t bytes = 0;            // of the turns held now
        std::uint64_t mostBytesAtOnce = 0;  // ever
        std::size_t held = 0;
        std::size_t waiting = 0;
        std::uint64_t given = 0;
        std::uint64_t refused = 0;
    };

    RequestBodyTurns() : RequestBodyTurns(Limits{}) {}
    explicit RequestBodyTurns(const Limits& limits) : limits_(limits) {}
    // The server's turns.
    static RequestBodyTurns& Instance();

    // One turn for a body of the claimant, held for the object's life;
    // RequestBodiesBusy when the claimant's waiting places are taken or
    // none came within the wait.
    class Turn {
    public:
        Turn(RequestBodyTurns& turns, std::string claimant, std::uint64_t bytes, std::chrono::milliseconds wait);
        ~Turn();
        Turn(const Turn&) = delete;
        Turn& operator=(const Turn&) = delete;

    private:
        RequestBodyTurns& owner_;
        const std::string claimant_;
        const std::uint64_t bytes_;
    };

    State Now() const;

private:
    struct Waiter {
        std::uint64_t bytes = 0;
        bool granted = false;
    };

    // Under the lock: whether a body of the claimant fits beside the turns
    // held now.
    bool Fits(const std::string& claimant, std::uint64_t bytes) const;
    void Take(const std::string& claimant, std::uint64_t bytes);
    // Gives turns to the waiters whose turn it is, while they fit.
    void Grant();
    // The waiter leaves its claimant's queue (its wait ended unserved).
    void Withdraw(const std::string& claimant, const Waiter* waiter);

    const Limits limits_;
    mutable std::mutex lock_;
    std::condition_variable changed_;
    std::uint64_t bytes_ = 0;
    std::uint64_t mostBytes_ = 0;
    std::size_t heldTurns_ = 0;
    std::map<std::string, std::uint64_t> held_;  // claimants holding turns only
    std::map<std::string, std::deque<Waiter*>> queues_;
    std::deque<std::string> order_;  // the claimants with waiters, whose turn comes first first
    std::size_t waiting_ = 0;
    std::uint64_t given_ = 0;
    std::uint64_t refused_ = 0;
};
