#include "Sharewell/HTTP/Server/PlugInSlots.h"

void PlugInSlots::SetLimit(std::size_t limit) {
    std::lock_guard<std::mutex> lock(mutex_);
    limit_ = limit;
}

bool PlugInSlots::TryAcquire() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (limit_ != 0 && inUse_ >= limit_) return false;
    ++inUse_;
    return true;
}

void PlugInSlots::Release() {
    // The waker runs under the lock, so that once SetWaker has cleared it no
    // call of it is still on its way.
    std::lock_guard<std::mutex> lock(mutex_);
    if (inUse_ > 0) --inUse_;
    if (waker_) waker_();
}

std::size_t PlugInSlots::GetInUse() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return inUse_;
}

void PlugInSlots::SetWaker(std::function<void()> waker) {
    std::lock_guard<std::mutex> lock(mutex_);
    waker_ = std::move(waker);
}

bool PlugInSlots::HasFree() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return limit_ == 0 || inUse_ < limit_;
}
