/*
 * Admits one line per interval and counts those refused in between, with the check and the update
 * under one mutex. A process-wide generation number lets StartAllAfresh reset every limit without
 * knowing them: each limit notices the change at its next Admit.
 */
#include "Sharewell/Log/LogRateLimit.h"

#include <atomic>

namespace {

std::atomic<std::uint64_t> afreshGeneration{0};

}  // namespace

void LogRateLimit::StartAllAfresh() { ++afreshGeneration; }

std::optional<std::uint64_t> LogRateLimit::Admit(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (const std::uint64_t generation = afreshGeneration.load(); generation != generation_) {
        generation_ = generation;
        lastAdmitted_.reset();
        heldBack_ = 0;
    }
    // A refused line leaves lastAdmitted_ alone, so a steady stream still gets a line through once
    // the interval has passed.
    if (lastAdmitted_ && now - *lastAdmitted_ < interval_) {
        ++heldBack_;
        return std::nullopt;
    }
    lastAdmitted_ = now;
    const std::uint64_t heldBack = heldBack_;
    heldBack_ = 0;
    return heldBack;
}

std::string HeldBackNote(std::uint64_t heldBack) {
    if (heldBack == 0) return {};
    return " (" + std::to_string(heldBack) + (heldBack == 1 ? " similar line" : " similar lines") + " held back)";
}
