#pragma once
// The count of plug-in requests under way in one protocol, against its limit
// and a limit per client address (so that one client cannot take every slot),
// and the one queue of the requests waiting for a slot, for every event loop
// of the protocol's group together. A connection takes a slot before it
// launches its plug-in; the plug-in's channel gives it back when the plug-in
// finishes (or the channel goes without ever being launched). Shared between
// the protocol and the channels, so a plug-in thread that outlives its server
// still has somewhere to give its slot back to.
//
// A slot freed goes at once to the request that has waited longest, on
// whichever loop it waits, of an address below its limit: a waiter whose
// address holds its limit keeps its place, and the ones behind it from other
// addresses go on. The slot is that waiter's from then on; its loop is woken
// to collect it and launch the plug-in. A request asking while others wait
// for what it asks for waits behind them, so no request is served ahead of
// one that asked before it, on its own loop or on another.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <unordered_map>
#include <utility>
#include <vector>

class PlugInSlots {
public:
    enum class Outcome {
        kTaken,
        kAllTaken,     // every slot of the protocol is in use
        kAddressFull,  // the client address holds its share
    };
    // An event loop whose requests wait for slots.
    using LoopId = std::size_t;

    // Limits of 0: no limit.
    explicit PlugInSlots(std::size_t limit = 0, std::size_t perAddressLimit = 0)
        : limit_(limit), perAddressLimit_(perAddressLimit) {}
    PlugInSlots(const PlugInSlots&) = delete;
    PlugInSlots& operator=(const PlugInSlots&) = delete;

    // The slots the new limits free go to the waiters.
    void SetLimits(std::size_t limit, std::size_t perAddressLimit);

    // A loop whose requests may wait. waker is called when a waiter of the
    // loop was given a slot and the loop had none to collect before; it runs
    // under the slots' lock (so it must not call back into them), on the
    // thread that freed the slot.
    LoopId AddLoop(std::function<void()> waker);
    // No more calls of the loop's waker; its waiters leave the queue, and a
    // slot given to one of them and not collected goes to the next.
    void RemoveLoop(LoopId loop);

    // Takes a slot for the client address when one is free to it and no
    // waiter may take it; else queues waiter (the caller's own pointer, in
    // the queue once at most, handed back with its slot by TakeGiven) for
    // the loop, behind those that asked before.
    Outcome AcquireOrWait(std::uint32_t clientAddress, void* waiter, LoopId loop);
    // The waiters of the loop given a slot since its last call, in the order
    // they were given theirs. Each holds its slot now: it launches its
    // plug-in with it, or gives it back with Release.
    void TakeGiven(LoopId loop, std::vector<void*>& given);
    // A waiter that no longer waits (its connection closed) leaves the
    // queue; a slot given to it and not collected goes to the next.
    void CancelWait(void* waiter);
    // Gives a slot of the address back, to the next waiter it may go to.
    // Any thread.
    void Release(std::uint32_t clientAddress);

    std::size_t GetInUse() const;
    std::size_t GetInUse(std::uint32_t clientAddress) const;
    // Requests waiting for a slot (those given one and not collected left
    // out), of every loop.
    std::size_t GetWaiting() const;

private:
    // The order of asking (0: none).
    using Ticket = std::uint64_t;
    struct Waiter {
        std::uint32_t address;
        Ticket ticket;
        LoopId loop;
        bool given = false;  // holds its slot, not yet collected by its loop
    };
    struct Address {
        std::size_t inUse = 0;
        std::map<Ticket, void*> waiting;  // in the order of asking
        Ticket queuedAs = 0;              // its key in ready_ (its oldest waiter's ticket); 0: not there
    };
    struct Loop {
        bool used = false;
        std::function<void()> waker;
        std::vector<void*> given;
    };

    bool BelowAddressLimit(const Address& address) const;
    // Puts the address into ready_ (by its oldest waiter) when it has
    // waiters and is below its limit, else takes it out; forgets it once
    // it holds and awaits nothing.
    void UpdateAddressLocked(std::uint32_t clientAddress);
    void ReleaseLocked(std::uint32_t clientAddress);
    // Takes the waiter out of the queue, or gives back the slot it was
    // given and its loop has not collected.
    void ForgetLocked(void* waiter);
    // Gives the free slots to the oldest waiters that may take them.
    void GiveLocked();

    mutable std::mutex mutex_;
    std::size_t limit_;
    std::size_t perAddressLimit_;
    std::size_t inUse_ = 0;
    std::size_t waiting_ = 0;
    Ticket nextTicket_ = 1;
    std::unordered_map<std::uint32_t, Address> addresses_;  // addresses holding or awaiting slots only
    std::unordered_map<void*, Waiter> waiters_;             // waiting or given and not collected
    // The addresses that may take the next slot, by their oldest waiter:
    // the first is the oldest waiter of all that may.
    std::set<std::pair<Ticket, std::uint32_t>> ready_;
    std::vector<Loop> loops_;
};
