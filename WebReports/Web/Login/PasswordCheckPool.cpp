#include "WebReports/Web/Login/PasswordCheckPool.h"

#include <algorithm>
#include <tuple>

#include "Sharewell/Format/LocalizedTexts.h"

namespace {

// Addresses charged while requests wait, at most; beyond, only those of
// waiting requests are kept.
constexpr std::size_t kMostChargedAddresses = 4096;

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

unsigned PasswordCheckPool::RankOf(const Waiter& waiter) const {
    const auto found = charged_.find(waiter.claimant.address);
    return waiter.claimant.rank + (found != charged_.end() && found->second > waiter.arrival ? 1 : 0);
}

void PasswordCheckPool::Charge(std::uint32_t address) {
    if (queue_.empty()) return;  // no waiter to rank
    if (charged_.size() >= kMostChargedAddresses) {
        std::erase_if(charged_, [this](const auto& entry) { return PlacesOf(entry.first) == 0; });
    }
    charged_[address] = arrivals_;
}

void PasswordCheckPool::Refuse(std::uint32_t address) {
    Charge(address);
    throw PasswordChecksBusy(LocalizeText("The server is busy checking passwords; try again later."));
}

void PasswordCheckPool::Take(std::uint32_t address) {
    ++taken_;
    ++busy_;
    ++running_[address];
}

void PasswordCheckPool::GrantFreeSlots() {
    while (busy_ < limits_.slots && !queue_.empty()) {
        const auto first = std::min_element(queue_.begin(), queue_.end(), [this](const Waiter* a, const Waiter* b) {
            return std::make_tuple(RankOf(*a), RunningOf(a->claimant.address), a->arrival) <
                   std::make_tuple(RankOf(*b), RunningOf(b->claimant.address), b->arrival);
        });
        Waiter* granted = *first;
        queue_.erase(first);
        granted->state = WaitState::Granted;
        Take(granted->claimant.address);
    }
    if (queue_.empty()) charged_.clear();
}

bool PasswordCheckPool::Displace(const Claimant& newcomer) {
    const auto last = std::max_element(queue_.begin(), queue_.end(), [this](const Waiter* a, const Waiter* b) {
        return std::make_tuple(RankOf(*a), PlacesOf(a->claimant.address), a->arrival) <
               std::make_tuple(RankOf(*b), PlacesOf(b->claimant.address), b->arrival);
    });
    if (last == queue_.end()) return false;
    Waiter& worst = **last;
    const unsigned worstRank = RankOf(worst);
    const bool behind = worstRank != newcomer.rank ? worstRank > newcomer.rank
                                                   : PlacesOf(worst.claimant.address) > PlacesOf(newcomer.address) + 1;
    if (!behind) return false;
    worst.state = WaitState::Displaced;
    queue_.erase(last);
    Charge(worst.claimant.address);
    return true;
}

PasswordCheckPool::Slot::Slot(PasswordCheckPool& pool, const Claimant& claimant)
    : pool_(pool), address_(claimant.address) {
    std::unique_lock lock(pool_.mutex_);
    if (pool_.busy_ < pool_.limits_.slots && pool_.queue_.empty()) {
        pool_.Take(address_);
        return;
    }
    if (pool_.PlacesOf(address_) >= pool_.limits_.waitingPerAddress) pool_.Refuse(address_);
    if (pool_.queue_.size() >= pool_.limits_.waiting) {
        if (!pool_.Displace(claimant)) pool_.Refuse(address_);
        pool_.changed_.notify_all();
    }
    // Every slot is busy here: a freed slot goes to the queue at once.
    Waiter waiter{claimant, pool_.arrivals_++};
    pool_.queue_.push_back(&waiter);
    pool_.changed_.wait_for(lock, pool_.limits_.wait, [&waiter] { return waiter.state != WaitState::Waiting; });
    if (waiter.state == WaitState::Granted) return;
    if (waiter.state == WaitState::Displaced) {
        throw PasswordChecksBusy(LocalizeText("The server is busy checking passwords; try again later."));
    }
    pool_.queue_.remove(&waiter);
    pool_.Refuse(address_);
}

PasswordCheckPool::Slot::~Slot() {
    {
        std::lock_guard lock(pool_.mutex_);
        --pool_.busy_;
        const auto running = pool_.running_.find(address_);
        if (running != pool_.running_.end() && --running->second == 0) pool_.running_.erase(running);
        pool_.GrantFreeSlots();
    }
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
