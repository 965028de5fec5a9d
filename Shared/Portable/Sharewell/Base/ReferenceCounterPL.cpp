#include "Sharewell/Base/ReferenceCounterPL.h"

#include <utility>

ReferenceCounterPL::ReferenceCounterPL() : count_(new std::atomic<long>(1)) {}

ReferenceCounterPL::ReferenceCounterPL(const ReferenceCounterPL& other) noexcept : count_(other.count_) {
    if (count_) count_->fetch_add(1, std::memory_order_relaxed);
}

ReferenceCounterPL::ReferenceCounterPL(ReferenceCounterPL&& other) noexcept
    : count_(std::exchange(other.count_, nullptr)) {}

ReferenceCounterPL& ReferenceCounterPL::operator=(const ReferenceCounterPL& other) noexcept {
    ReferenceCounterPL copy(other);
    Swap(copy);
    return *this;
}

ReferenceCounterPL& ReferenceCounterPL::operator=(ReferenceCounterPL&& other) noexcept {
    ReferenceCounterPL taken(std::move(other));
    Swap(taken);
    return *this;
}

ReferenceCounterPL::~ReferenceCounterPL() { ReleaseReference(); }

bool ReferenceCounterPL::ReleaseReference() noexcept {
    std::atomic<long>* count = std::exchange(count_, nullptr);
    if (!count) return false;
    // acq_rel: the last holder sees every write the other holders made.
    if (count->fetch_sub(1, std::memory_order_acq_rel) != 1) return false;
    delete count;
    return true;
}

bool ReferenceCounterPL::IsLastReference() const noexcept {
    return !count_ || count_->load(std::memory_order_acquire) == 1;
}

long ReferenceCounterPL::GetReferenceCount() const noexcept {
    return count_ ? count_->load(std::memory_order_acquire) : 0;
}

void ReferenceCounterPL::Swap(ReferenceCounterPL& other) noexcept { std::swap(count_, other.count_); }
