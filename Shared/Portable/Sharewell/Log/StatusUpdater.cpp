/*
 * Forwards a sub-range's calls to its parent, converting positions on the way and leaving
 * everything else as it is.
 */
#include "Sharewell/Log/StatusUpdater.h"

#include <algorithm>
#include <cstdint>

StatusUpdater::~StatusUpdater() = default;

StatusUpdaterSubRange::StatusUpdaterSubRange(StatusUpdater& parent, int low, int high)
    : parent_(parent), parentLow_(low), parentHigh_(high) {}

void StatusUpdaterSubRange::LogMessage(std::string_view text) { parent_.LogMessage(text); }

void StatusUpdaterSubRange::SetStatus(std::string_view text) { parent_.SetStatus(text); }

void StatusUpdaterSubRange::Step() { parent_.Step(); }

void StatusUpdaterSubRange::SetProgress(int value) { parent_.SetProgress(MapToParent(value)); }

void StatusUpdaterSubRange::SetRange(int low, int high) {
    ownLow_ = low;
    ownHigh_ = high;
}

void StatusUpdaterSubRange::SetValue(int value) { parent_.SetValue(MapToParent(value)); }

bool StatusUpdaterSubRange::IsAbortRequested() { return parent_.IsAbortRequested(); }

int StatusUpdaterSubRange::MapToParent(int value) const {
    // An empty or reversed own range maps to the parent's low end; this also prevents a division
    // by zero and a clamp with crossed bounds.
    if (ownHigh_ <= ownLow_) return parentLow_;
    std::int64_t within = std::clamp(value, ownLow_, ownHigh_) - static_cast<std::int64_t>(ownLow_);
    std::int64_t span = static_cast<std::int64_t>(ownHigh_) - ownLow_;
    std::int64_t parentSpan = static_cast<std::int64_t>(parentHigh_) - parentLow_;
    // Multiplying before dividing keeps the precision: own 0 to 1000 on parent 20 to 40 takes 500
    // to 20 + 500 * 20 / 1000 = 30.
    return static_cast<int>(parentLow_ + within * parentSpan / span);
}
