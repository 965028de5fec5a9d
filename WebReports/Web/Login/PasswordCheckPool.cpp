/*
 * Hands a fixed number of slots to competing threads. A Slot's constructor takes a free slot or
 * queues a Waiter and sleeps on the shared condition variable; its destructor gives the slot back
 * and picks who gets it next. LoginUnderWay objects count the logins per address, which can worsen
 * the rank the queue is served by. One mutex guards all of this: the private helpers expect it
 * held and leave waking the waiters to their caller.
 */
#include "WebReports/Web/Login/PasswordCheckPool.h"

#include <algorithm>
#include <tuple>
#include <utility>

#include "Sharewell/Format/LocalizedTexts.h"

namespace {

[[noreturn]] void ThrowPasswordChecksBusy() {
    throw PasswordChecksBusy(LocalizeText("The server is busy checking passwords; try again later."));
}

}  // namespace

PasswordCheckPool& PasswordCheckPool::Instance() {
    static PasswordCheckPool pool;
    return pool;
}

unsigned PasswordCheckPool::PlacesOf(std::uint32_t address) const {
    return static_cast<unsigned>(std::count_if(queue_.begin(), queue_.end(),
                                               [address](const Waiter* w) { return w->claimant.address == address; }));
}

unsigned PasswordCheckPool::RunningOf(std::uint32_t address) const {
    const auto found = running_.find(address);
    return found == running_.end() ? 0 : found->second;
}

// Worked out afresh at each comparison, so a waiter's rank can change while it queues. A claimant
// of rank 1 whose address has two logins under way counts as 2, and goes on doing so until
// crowdMemory has passed since the crowd was last noted.
unsigned PasswordCheckPool::RankOf(const Claimant& claimant) const {
    if (claimant.rank == kFirstRank) return kFirstRank;
    const auto underWay = underWay_.find(claimant.address);
    const auto crowd = crowds_.find(claimant.address);
    const bool crowding =
        (underWay != underWay_.end() && underWay->second > 1) ||
        (crowd != crowds_.end() && std::chrono::steady_clock::now() - crowd->second < limits_.crowdMemory);
    return claimant.rank + (crowding ? 1 : 0);
}

void PasswordCheckPool::NoteCrowd(std::uint32_t address) {
    const auto now = std::chrono::steady_clock::now();
    // An address already recorded is only refreshed. A new one at the bound clears out the expired
    // entries first, and the oldest goes only if that freed nothing.
    if (!crowds_.contains(address) && crowds_.size() >= limits_.crowdsKept) {
        std::erase_if(crowds_, [&](const auto& crowd) { return now - crowd.second >= limits_.crowdMemory; });
        if (crowds_.size() >= limits_.crowdsKept) {
            crowds_.erase(std::min_element(crowds_.begin(), crowds_.end(),
                                           [](const auto& a, const auto& b) { return a.second < b.second; }));
        }
    }
    crowds_[address] = now;
}

void PasswordCheckPool::Take(std::uint32_t address) {
    ++taken_;
    ++busy_;
    ++running_[address];
}

// The choice is made again for each slot because Take changes the running counts. Of two waiters
// of equal rank, the 3rd to arrive with one check running for its address and the 5th with none,
// the 5th goes first and the 3rd counts one overtaking.
void PasswordCheckPool::GrantFreeSlots() {
    while (busy_ < limits_.slots && !queue_.empty()) {
        const auto first = std::min_element(queue_.begin(), queue_.end(), [this](const Waiter* a, const Waiter* b) {
            return std::make_tuple(RankOf(a->claimant), RunningOf(a->claimant.address), a->arrival) <
                   std::make_tuple(RankOf(b->claimant), RunningOf(b->claimant.address), b->arrival);
        });
        Waiter* granted = *first;
        queue_.erase(first);
        granted->state = WaitState::Granted;
        Take(granted->claimant.address);
        // The waiters it went ahead of lose their turn once that happened
        // too often (better ranks kept coming); the first rank never does.
        for (auto waiter = queue_.begin(); waiter != queue_.end();) {
            Waiter& passed = **waiter;
            if (passed.arrival < granted->arrival && passed.claimant.rank != kFirstRank &&
                ++passed.overtaken > limits_.overtakings) {
                passed.state = WaitState::Refused;
                waiter = queue_.erase(waiter);
            } else {
                ++waiter;
            }
        }
    }
}

bool PasswordCheckPool::Displace(const Claimant& newcomer) {
    const auto last = std::max_element(queue_.begin(), queue_.end(), [this](const Waiter* a, const Waiter* b) {
        return std::make_pair(RankOf(a->claimant), a->arrival) < std::make_pair(RankOf(b->claimant), b->arrival);
    });
    // Only a strictly worse rank gives way. With waiters of ranks 1, 2 and 2, a newcomer of rank 1
    // puts out the later 2, while one of rank 2 displaces nobody.
    if (last == queue_.end() || RankOf((*last)->claimant) <= RankOf(newcomer)) return false;
    (*last)->state = WaitState::Refused;
    queue_.erase(last);
    return true;
}

PasswordCheckPool::LoginUnderWay::LoginUnderWay(PasswordCheckPool& pool, std::uint32_t address)
    : pool_(pool), address_(address) {
    std::lock_guard lock(pool_.mutex_);
    if (++pool_.underWay_[address_] > 1) pool_.NoteCrowd(address_);
}

PasswordCheckPool::LoginUnderWay::~LoginUnderWay() {
    std::lock_guard lock(pool_.mutex_);
    const auto underWay = pool_.underWay_.find(address_);
    if (underWay == pool_.underWay_.end()) return;
    // The crowd is remembered from its last moment.
    if (underWay->second > 1) pool_.NoteCrowd(address_);
    if (--underWay->second == 0) pool_.underWay_.erase(underWay);
}

PasswordCheckPool::Slot::Slot(PasswordCheckPool& pool, const Claimant& claimant)
    : pool_(pool), address_(claimant.address) {
    std::unique_lock lock(pool_.mutex_);
    // The queue must be empty too, or a newcomer could pass those already waiting.
    if (pool_.busy_ < pool_.limits_.slots && pool_.queue_.empty()) {
        pool_.Take(address_);
        return;
    }
    // Tested before any displacement, so an address at its own limit costs no other waiter its
    // place.
    if (claimant.rank != kFirstRank && pool_.PlacesOf(address_) >= pool_.limits_.waitingPerAddress)
        ThrowPasswordChecksBusy();
    if (pool_.queue_.size() >= pool_.limits_.waiting) {
        // The first rank waits beyond the places when no one ranks behind it.
        if (pool_.Displace(claimant))
            pool_.changed_.notify_all();
        else if (claimant.rank != kFirstRank)
            ThrowPasswordChecksBusy();
    }
    // Every slot is busy here: a freed slot goes to the queue at once.
    Waiter waiter{claimant, pool_.arrivals_++};
    // The queue points into this stack frame, so the waiter must be off it before the constructor
    // ends: whoever grants or refuses it removes it, and after a timeout the constructor does.
    pool_.queue_.push_back(&waiter);
    pool_.changed_.wait_for(lock, pool_.limits_.wait, [&waiter] { return waiter.state != WaitState::Waiting; });
    if (waiter.state == WaitState::Granted) return;
    // Displaced or overtaken, or waited too long.
    if (waiter.state == WaitState::Waiting) pool_.queue_.remove(&waiter);
    // The throw leaves the Slot unconstructed, so its destructor does not run and no slot is given
    // back that was never taken.
    ThrowPasswordChecksBusy();
}

PasswordCheckPool::Slot::~Slot() {
    {
        std::lock_guard lock(pool_.mutex_);
        --pool_.busy_;
        const auto running = pool_.running_.find(address_);
        if (running != pool_.running_.end() && --running->second == 0) pool_.running_.erase(running);
        pool_.GrantFreeSlots();
    }
    // One condition variable serves all the waiters, so all are woken; each tests its own state
    // and sleeps on if it is still waiting.
    pool_.changed_.notify_all();
}

unsigned PasswordCheckPool::GetBusySlots() {
    std::lock_guard lock(mutex_);
    return busy_;
}

unsigned PasswordCheckPool::GetWaiting() {
    std::lock_guard lock(mutex_);
    return static_cast<unsigned>(queue_.size());
}

std::uint64_t PasswordCheckPool::GetSlotsTaken() {
    std::lock_guard lock(mutex_);
    return taken_;
}
