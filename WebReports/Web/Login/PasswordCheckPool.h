#pragma once
// The few slots in which password hashes are made and checked. An Argon2id
// hash takes 64 MiB of memory and a good fraction of a second, so the server
// makes at most a few at once: a request waits a short while in a queue of a
// few places, and is refused (PasswordChecksBusy, answered with 503) when it
// finds no place or no slot frees up for it in time.
//
// The pool is shared fairly between client addresses, so that the requests
// of some cannot keep another's check out:
// - an address holds at most a few of the waiting places;
// - a request that is refused charges its address: the address's waiting
//   requests rank one worse from then on (the login ranks a place that
//   logged in as the user before best, then an address without failures);
// - a freed slot goes to the waiter of the best rank, among those to the
//   address with the fewest checks running, then to the one that came first;
// - when every place is taken, a newcomer takes the place of the waiter
//   that ranks worst, from the address that holds the most places, the last
//   of it to come, when that one stands behind the newcomer (a worse rank,
//   or an address that would hold more places than the newcomer's); that
//   waiter is refused instead. So a full queue is refused to the addresses
//   that fill it, and an address that sends one request at a time and has
//   not been refused waits at most for the checks of better or equal ranks
//   ahead of it.

#include <chrono>
#include <condition_variable>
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
        std::chrono::milliseconds wait{5000};
    };
    // Who asks for a check: the client's address and its rank, the lower
    // served first. The server's own work for a logged-in page (a new
    // user's hash, a password change) asks as address 0 with rank 0.
    struct Claimant {
        std::uint32_t address = 0;
        unsigned rank = 0;
    };

    PasswordCheckPool() : PasswordCheckPool(Limits{}) {}
    explicit PasswordCheckPool(const Limits& limits) : limits_(limits) {}
    // The server's pool.
    static PasswordCheckPool& Instance();

    // One slot, held for the object's life; PasswordChecksBusy when none is
    // free in time or the request loses its waiting place.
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
    enum class WaitState { Waiting, Granted, Displaced };
    struct Waiter {
        Claimant claimant;
        std::uint64_t arrival = 0;
        WaitState state = WaitState::Waiting;
    };

    unsigned PlacesOf(std::uint32_t address) const;
    unsigned RunningOf(std::uint32_t address) const;
    // The claimant's rank, one worse when its address was refused since the
    // waiter came.
    unsigned RankOf(const Waiter& waiter) const;
    // Refuses a request of the address: PasswordChecksBusy, its address
    // charged.
    [[noreturn]] void Refuse(std::uint32_t address);
    void Charge(std::uint32_t address);
    void Take(std::uint32_t address);
    // Gives the free slots to the waiters that come first.
    void GrantFreeSlots();
    // Makes room for the newcomer by refusing a waiter behind it; false when
    // none stands behind it.
    bool Displace(const Claimant& newcomer);

    const Limits limits_;
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned busy_ = 0;
    std::list<Waiter*> queue_;
    std::map<std::uint32_t, unsigned> running_;
    std::uint64_t arrivals_ = 0;
    std::uint64_t taken_ = 0;
    // The arrivals before which each address's waiters are charged; kept
    // while any request waits.
    std::map<std::uint32_t, std::uint64_t> charged_;
};
