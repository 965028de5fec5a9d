/*
 * Gives each reason its own limit, made on the reason's first line, under one mutex for table and
 * limits.
 */
#include "Sharewell/Log/ReasonRateLimits.h"

void ReasonRateLimits::SetInterval(LogRateLimit::Clock::duration interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    interval_ = interval;
    // Existing limits were built with the old interval; dropping them also drops their counts of
    // lines left out.
    reasons_.clear();
    others_.reset();
}

std::optional<std::uint64_t> ReasonRateLimits::Admit(std::string_view reason) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto found = reasons_.find(reason);
    if (found != reasons_.end()) return found->second->Admit();
    // The lookup comes first, so a known reason keeps its own limit even when the table is full.
    if (reasons_.size() < kReasonLimit)
        return reasons_.emplace(std::string(reason), std::make_unique<LogRateLimit>(interval_)).first->second->Admit();
    if (!others_) others_ = std::make_unique<LogRateLimit>(interval_);
    return others_->Admit();
}

std::string RefusalsLeftOutNote(std::uint64_t leftOut) {
    if (leftOut == 0) return std::string();
    return " (" + std::to_string(leftOut) + " more refused for this reason since its last line)";
}
