#pragma once
// The few slots in which password hashes are made and checked. An Argon2id
// hash takes 64 MiB of memory and a good fraction of a second, so the server
// makes at most a few at once: a request waits in a queue of a few places
// for its turn, and is refused (PasswordChecksBusy, answered with 503) when
// it finds no place or loses its turn.
//
// The pool is shared fairly between client addresses, so that the requests
// of some cannot keep another's check out:
// - a request of the first rank (a place that logged in as the user, the
//   server's own work) is never refused for want of a place or of its
//   turn: it takes the place of a waiter of a later rank, or waits beyond
//   the queue's places, and its turn comes before every later rank's;
// - an address holds at most a few of the waiting places;
// - an address that had more than one login under way at once
//   (LoginUnderWay: from the gate's first look at a request to its answer)
//   ranks one worse for a while after (a few seconds between one request and
//   the next do not make it look like one request at a time): an address
//   that sends one request at a time never does, however often it is
//   refused;
// - a freed slot goes to the waiter of the best rank, among those to the
//   address with the fewest checks running, then to the one that came first;
// - when every place is taken, a newcomer takes the place of the waiter that
//   ranks worst (the last of them to come) when that one ranks worse than
//   the newcomer; that waiter is refused instead. So a full queue is refused
//   first to the later ranks and to the addresses that send more than one
//   request at a time;
// - a waiter that saw more than a few later requests served before it
//   (better ranks that kept coming) is refused rather than kept waiting.
// No wait is bounded by the machine's speed but the last resort of a
// minute: a request that found a place is served when its turn comes,
// however long the checks ahead of it take.

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <list>
#include <map>
#include <mutex>

#include "Sharewell/Base/Exceptions.h"

class PasswordChecksBusy : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

class PasswordCheckPool {
public:
    struct Limits {
        unsigned slots = 2;
        unsigned waiting = 16;
        unsigned waitingPerAddress = 2;
        // Later requests served before a waiter of a later rank than the
        // first, at most; the next refuses it.
        unsigned overtakings = 16;
        std::chrono::milliseconds wait{60000};
        // How long an address ranks worse after it had logins at once.
        std::chrono::milliseconds crowdMemory{30000};
        std::size_t crowdsKept = 4096;
    };
    // Who asks for a check: the client's address and its rank, the lower
    // served first. The server's own work for a logged-in page (a new
    // user's hash, a password change) asks as address 0 with the first rank.
    struct Claimant {
        std::uint32_t address = 0;
        unsigned rank = 0;
    };
    static constexpr unsigned kFirstRank = 0;

    PasswordCheckPool() : PasswordCheckPool(Limits{}) {}
    explicit PasswordCheckPool(const Limits& limits) : limits_(limits) {}
    // The server's pool.
    static PasswordCheckPool& Instance();

    // A login of the address under way, for the object's life.
    class LoginUnderWay {
    public:
        LoginUnderWay(PasswordCheckPool& pool, std::uint32_t address);
        ~LoginUnderWay();
        LoginUnderWay(const LoginUnderWay&) = delete;
        LoginUnderWay& operator=(const LoginUnderWay&) = delete;

    private:
        PasswordCheckPool& pool_;
        std::uint32_t address_;
    };

    // One slot, held for the object's life; PasswordChecksBusy when the
    // request finds no place, loses it or its turn, or waits a minute.
    class Slot {
    public:
        Slot(PasswordCheckPool& pool, const Claimant& claimant);
        ~Slot();
        Slot(const Slot&) = delete;
        Slot& operator=(const Slot&) = delete;

    private:
        PasswordCheckPool& pool_;
        std::uint32_t address_;
    };

    // Runs the work in a slot.
    template <typename Work>
    auto Run(const Claimant& claimant, Work&& work) {
        Slot slot(*this, claimant);
        return work();
    }
    template <typename Work>
    auto Run(Work&& work) {
        return Run(Claimant{}, work);
    }

    unsigned GetBusySlots();
    unsigned GetWaiting();
    // The slots given out since the pool was made: each one check or hash.
    std::uint64_t GetSlotsTaken();

private:
    enum class WaitState { Waiting, Granted, Refused };
    struct Waiter {
        Claimant claimant;
        std::uint64_t arrival = 0;
        unsigned overtaken = 0;
        WaitState state = WaitState::Waiting;
    };

    unsigned PlacesOf(std::uint32_t address) const;
    unsigned RunningOf(std::uint32_t address) const;
    // The claimant's rank, one worse while its address has more than one
    // login under way or had within the crowd memory (never for the first
    // rank).
    unsigned RankOf(const Claimant& claimant) const;
    void NoteCrowd(std::uint32_t address);
    void Take(std::uint32_t address);
    // Gives the free slots to the waiters that come first, and refuses the
    // waiters overtaken too often.
    void GrantFreeSlots();
    // Makes room for the newcomer by refusing a waiter that ranks behind it;
    // false when none does.
    bool Displace(const Claimant& newcomer);

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned busy_ = 0;
    std::list<Waiter*> queue_;
    std::map<std::uint32_t, unsigned> running_;
    std::uint64_t arrivals_ = 0;
    std::uint64_t taken_ = 0;
    std::map<std::uint32_t, unsigned> underWay_;  // addresses with logins under way only
    // The addresses that had logins at once, and when that was last seen.
    std::map<std::uint32_t, std::chrono::steady_clock::time_point> crowds_;
};
