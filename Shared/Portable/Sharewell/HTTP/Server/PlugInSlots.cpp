#include "Sharewell/HTTP/Server/PlugInSlots.h"

void PlugInSlots::SetLimits(std::size_t limit, std::size_t perAddressLimit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
    perAddressLimit_ = perAddressLimit;
}

PlugInSlots::Outcome PlugInSlots::CheckLocked(std::uint32_t clientAddress) const {
    if (limit_ != 0 && inUse_ >= limit_) return Outcome::kAllTaken;
    if (perAddressLimit_ != 0) {
        const auto found = inUseByAddress_.find(clientAddress);
        if (found != inUseByAddress_.end() && found->second >= perAddressLimit_) return Outcome::kAddressFull;
    }
    return Outcome::kTaken;
}

PlugInSlots::Outcome PlugInSlots::TryAcquire(std::uint32_t clientAddress) {
    std::lock_guard<std::mutex> lock(mutex_);
    const Outcome outcome = CheckLocked(clientAddress);
    if (outcome != Outcome::kTaken) return outcome;
    ++inUse_;
    ++inUseByAddress_[clientAddress];
    return outcome;
}

void PlugInSlots::Release(std::uint32_t clientAddress) {
    // The waker runs under the lock, so that once SetWaker has cleared it no
    // call of it is still on its way.
    std::lock_guard<std::mutex> lock(mutex_);
    if (inUse_ > 0) --inUse_;
    const auto found = inUseByAddress_.find(clientAddress);
    if (found != inUseByAddress_.end() && --found->second == 0) inUseByAddress_.erase(found);
    if (waker_) waker_();
}

std::size_t PlugInSlots::GetInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

std::size_t PlugInSlots::GetInUse(std::uint32_t clientAddress) const {
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = inUseByAddress_.find(clientAddress);
    return found == inUseByAddress_.end() ? 0 : found->second;
}

void PlugInSlots::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(mutex_);
    waker_ = std::move(waker);
}

bool PlugInSlots::HasFree() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_ == 0 || inUse_ < limit_;
}

bool PlugInSlots::HasFreeFor(std::uint32_t clientAddress) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return CheckLocked(clientAddress) == Outcome::kTaken;
}
