/*
 * Totals files and bytes per sender, and beside them keeps senders that wait until a deadline,
 * indexed by sender and by time. A sender is in one group or the other, never both, which lets the
 * contenders be counted by adding sizes. Both waiting indexes must change together.
 */
#include "RootServer/Results/BufferSenderHoldings.h"

#include <algorithm>

void BufferSenderHoldings::Add(std::uint32_t sender, std::uint64_t files, std::uint64_t bytes) {
    if (sender == 0 || files == 0) return;
    const auto [held, added] = holdings_.try_emplace(sender);
    held->second.files += files;
    held->second.bytes += bytes;
    if (added) StopWaiting(sender);
}

void BufferSenderHoldings::Remove(std::uint32_t sender, std::uint64_t files, std::uint64_t bytes) {
    const auto held = holdings_.find(sender);
    if (held == holdings_.end()) return;
    // Capped, since unsigned subtraction would wrap: taking 3 files from 2 leaves 0, and the entry
    // goes.
    held->second.files -= std::min(held->second.files, files);
    held->second.bytes -= std::min(held->second.bytes, bytes);
    if (held->second.files == 0) holdings_.erase(held);
}

BufferSenderHoldings::Holding BufferSenderHoldings::Of(std::uint32_t sender) const {
    const auto held = holdings_.find(sender);
    return held == holdings_.end() ? Holding{} : held->second;
}

void BufferSenderHoldings::NoteWaiting(std::uint32_t sender, Clock::time_point until) {
    if (sender == 0 || holdings_.count(sender) != 0) return;
    // Without this a renewed wait would leave its old time entry behind, whose expiry would end
    // the new wait early.
    StopWaiting(sender);
    if (waitingUntil_.size() >= kMostWaiting) {
        // When full, the earliest deadline gives way; its sender is read before the time entry is
        // erased.
        waitingUntil_.erase(waitingByTime_.begin()->second);
        waitingByTime_.erase(waitingByTime_.begin());
    }
    waitingUntil_[sender] = until;
    waitingByTime_.emplace(until, sender);
}

std::uint64_t BufferSenderHoldings::OthersContending(std::uint32_t sender, Clock::time_point now) {
    while (!waitingByTime_.empty() && waitingByTime_.begin()->first <= now) {
        waitingUntil_.erase(waitingByTime_.begin()->second);
        waitingByTime_.erase(waitingByTime_.begin());
    }
    // The two sets are apart: an address that holds anything waits no more.
    const std::uint64_t own = holdings_.count(sender) + waitingUntil_.count(sender);
    return holdings_.size() + waitingUntil_.size() - own;
}

void BufferSenderHoldings::StopWaiting(std::uint32_t sender) {
    const auto waiting = waitingUntil_.find(sender);
    if (waiting == waitingUntil_.end()) return;
    waitingByTime_.erase({waiting->second, sender});
    waitingUntil_.erase(waiting);
}
