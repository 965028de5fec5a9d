/*
 * Hands out a limited number of slots under one mutex, counting them in total and by client
 * address. A request that cannot have a slot is recorded by waiter and, under a rising ticket, in
 * its address's queue; ready_ lists the addresses that may take a slot, keyed by their oldest
 * ticket. Whatever changes a count, a queue or a limit first brings ready_ up to date through
 * UpdateAddressLocked, and GiveLocked then assigns what is free. A given waiter stays with its
 * loop until TakeGiven collects it. The methods ending in Locked expect the mutex to be held
 * already.
 */
#include "Sharewell/HTTP/Server/PlugInSlots.h"

#include <algorithm>
#include <stdexcept>

void PlugInSlots::SetLimits(std::size_t limit, std::size_t perAddressLimit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
    perAddressLimit_ = perAddressLimit;
    // The keys are copied first because UpdateAddressLocked may erase an entry, which would
    // invalidate an iterator over the map.
    std::vector<std::uint32_t> addresses;
    addresses.reserve(addresses_.size());
    for (const auto& [address, holding] : addresses_) addresses.push_back(address);
    for (const std::uint32_t address : addresses) UpdateAddressLocked(address);
    GiveLocked();
}

// An id is an index into loops_, so a removed loop leaves its entry in place for reuse and the
// other ids stay valid.
PlugInSlots::LoopId PlugInSlots::AddLoop(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto free = std::find_if(loops_.begin(), loops_.end(), [](const Loop& loop) { return !loop.used; });
    if (free == loops_.end()) free = loops_.insert(loops_.end(), Loop());
    free->used = true;
    free->waker = std::move(waker);
    return static_cast<LoopId>(free - loops_.begin());
}

void PlugInSlots::RemoveLoop(LoopId loop) {
    // The waker is cleared under the lock, so that no call of it is still
    // on its way once this returns.
    std::lock_guard<std::mutex> lock(mutex_);
    if (loop >= loops_.size() || !loops_[loop].used) return;
    loops_[loop] = Loop();
    std::vector<void*> left;
    // Collected first, as ForgetLocked erases from waiters_. Slots are given out only after all of
    // them are gone, so none can go to another waiter of the loop being removed.
    for (const auto& [waiter, place] : waiters_)
        if (place.loop == loop) left.push_back(waiter);
    for (void* waiter : left) ForgetLocked(waiter);
    GiveLocked();
}

bool PlugInSlots::BelowAddressLimit(const Address& address) const {
    return perAddressLimit_ == 0 || address.inUse < perAddressLimit_;
}

PlugInSlots::Outcome PlugInSlots::AcquireOrWait(std::uint32_t clientAddress, void* waiter, LoopId loop) {
    std::lock_guard<std::mutex> lock(mutex_);
    // Creates the entry for an address not seen before; the failing paths below call
    // UpdateAddressLocked so that an entry holding nothing is dropped again.
    Address& address = addresses_[clientAddress];
    Outcome outcome = Outcome::kTaken;
    if (!BelowAddressLimit(address))
        outcome = Outcome::kAddressFull;
    else if ((limit_ != 0 && inUse_ >= limit_) || !ready_.empty())
        // A slot freed goes at once to a waiter that may take it (GiveLocked),
        // so a slot found free is one no waiter may take: those left waiting
        // are of addresses that hold their limit. (The second test only
        // keeps that so should the limits change under a waiter.)
        outcome = Outcome::kAllTaken;
    if (outcome == Outcome::kTaken) {
        ++inUse_;
        ++address.inUse;
        return outcome;
    }
    if (loop >= loops_.size() || !loops_[loop].used) {
        UpdateAddressLocked(clientAddress);
        throw std::logic_error("PlugInSlots: a request waits for a slot on a loop that was not added");
    }
    const Ticket ticket = nextTicket_++;
    if (!waiters_.emplace(waiter, Waiter{clientAddress, ticket, loop}).second) {
        UpdateAddressLocked(clientAddress);
        throw std::logic_error("PlugInSlots: a request waits for a slot twice");
    }
    address.waiting.emplace(ticket, waiter);
    ++waiting_;
    UpdateAddressLocked(clientAddress);
    // Should this give the new waiter a slot at once, the caller is still told that it waits and
    // gets the slot through TakeGiven.
    GiveLocked();
    return outcome;
}

void PlugInSlots::TakeGiven(LoopId loop, std::vector<void*>& given) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (loop >= loops_.size()) return;
    for (void* waiter : loops_[loop].given) {
        // From here on CancelWait no longer knows the waiter, so its slot comes back only through
        // Release.
        waiters_.erase(waiter);
        given.push_back(waiter);
    }
    // Emptying the list also lets the next slot given call the waker again.
    loops_[loop].given.clear();
}

void PlugInSlots::CancelWait(void* waiter) {
    std::lock_guard<std::mutex> lock(mutex_);
    ForgetLocked(waiter);
    GiveLocked();
}

// An unknown waiter is ignored. A freed slot is not passed on here: the callers run GiveLocked
// afterwards.
void PlugInSlots::ForgetLocked(void* waiter) {
    const auto found = waiters_.find(waiter);
    if (found == waiters_.end()) return;
    const Waiter place = found->second;
    waiters_.erase(found);
    if (place.given) {
        std::vector<void*>& given = loops_[place.loop].given;
        given.erase(std::remove(given.begin(), given.end(), waiter), given.end());
        ReleaseLocked(place.address);
        return;
    }
    --waiting_;
    addresses_.at(place.address).waiting.erase(place.ticket);
    UpdateAddressLocked(place.address);
}

void PlugInSlots::Release(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    ReleaseLocked(clientAddress);
    GiveLocked();
}

void PlugInSlots::ReleaseLocked(std::uint32_t clientAddress) {
    // A count already at zero stays there, since an unsigned value would wrap.
    if (inUse_ > 0) --inUse_;
    const auto found = addresses_.find(clientAddress);
    if (found == addresses_.end()) return;
    if (found->second.inUse > 0) --found->second.inUse;
    UpdateAddressLocked(clientAddress);
}

void PlugInSlots::UpdateAddressLocked(std::uint32_t clientAddress) {
    const auto found = addresses_.find(clientAddress);
    if (found == addresses_.end()) return;
    Address& address = found->second;
    // With a limit of 2, an address holding 2 with tickets 5 and 9 waiting gets key 0 and stays
    // out of ready_; after one release it holds 1 and is entered under 5.
    const Ticket key = !address.waiting.empty() && BelowAddressLimit(address) ? address.waiting.begin()->first : 0;
    if (key == address.queuedAs) {
        if (key == 0 && address.inUse == 0 && address.waiting.empty()) addresses_.erase(found);
        return;
    }
    if (address.queuedAs != 0) ready_.erase({address.queuedAs, clientAddress});
    address.queuedAs = key;
    if (key != 0)
        ready_.emplace(key, clientAddress);
    else if (address.inUse == 0 && address.waiting.empty())
        addresses_.erase(found);
}

void PlugInSlots::GiveLocked() {
    // If the limit was lowered below the slots in use, nothing is given until enough have come
    // back.
    while (!ready_.empty() && (limit_ == 0 || inUse_ < limit_)) {
        const std::uint32_t clientAddress = ready_.begin()->second;
        Address& address = addresses_.at(clientAddress);
        void* const waiter = address.waiting.begin()->second;
        address.waiting.erase(address.waiting.begin());
        ++address.inUse;
        ++inUse_;
        --waiting_;
        // Must follow the changes above: the address moves on to its next ticket, or leaves ready_
        // if it has now reached its limit, before the loop looks at ready_ again.
        UpdateAddressLocked(clientAddress);
        Waiter& place = waiters_.at(waiter);
        place.given = true;
        Loop& loop = loops_[place.loop];
        loop.given.push_back(waiter);
        // Only the first uncollected slot wakes the loop: three given in a row cause one call, and
        // one TakeGiven collects all three.
        if (loop.given.size() == 1 && loop.waker) loop.waker();
    }
}

// Slots given but not yet collected count as in use.
std::size_t PlugInSlots::GetInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

std::size_t PlugInSlots::GetInUse(std::uint32_t clientAddress) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = addresses_.find(clientAddress);
    return found == addresses_.end() ? 0 : found->second.inUse;
}

std::size_t PlugInSlots::GetWaiting() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return waiting_;
}
