#include "Sharewell/Log/LogRateLimit.h"

std::optional<std::uint64_t> LogRateLimit::Admit(Clock::time_point now) {
    std::lock_guard<std::mutex> lock(mutex_);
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
