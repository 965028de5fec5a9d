/*
 * Keeps resolved_ <= scan_ <= end_ while the buffer slides: what Refill takes off the offsets it
 * adds to base_, so file positions stay the same.
 */
#include "Sharewell/Difference/DifferenceWindow.h"

#include <cstring>

#include "Sharewell/Files/FileReader.h"

DifferenceWindow::DifferenceWindow(FileReader& reader) : reader_(reader), buffer_(kBufferSize) {}

bool DifferenceWindow::FileHasMore() const { return reader_.GetPosition() < reader_.GetSize(); }

bool DifferenceWindow::MustGiveUp() const { return scan_ == end_ && FileHasMore() && end_ - resolved_ > kKeptBehind; }

void DifferenceWindow::Refill() {
    if (!FileHasMore() || end_ - resolved_ > kKeptBehind) return;
    const std::size_t kept = end_ - resolved_;
    if (resolved_ > 0) {
        // The kept bytes may overlap their new place, hence memmove.
        std::memmove(buffer_.data(), buffer_.data() + resolved_, kept);
        base_ += resolved_;
        scan_ -= resolved_;
        resolved_ = 0;
        end_ = kept;
    }
    while (end_ < buffer_.size()) {
        const std::size_t count =
            reader_.ReadSome(MutableData(reinterpret_cast<char*>(buffer_.data()) + end_, buffer_.size() - end_));
        if (count == 0) break;
        end_ += count;
    }
}

void DifferenceWindow::Resolve(std::size_t count) {
    resolved_ += count;
    if (scan_ < resolved_) scan_ = resolved_;
}

bool DifferenceWindow::Locate(std::uint32_t position, std::size_t& offset) const {
    const std::uint64_t scan = ScanPosition();
    // The subtraction wraps on purpose: with the scan at 2^32 + 10, position 0xFFFFFFF6 is at
    // distance 20, which gives 2^32 - 10.
    const std::uint32_t distance = static_cast<std::uint32_t>(scan) - position;
    // With the scan at 100, position 101 gives distance 0xFFFFFFFF and is refused here.
    if (distance > scan) return false;
    const std::uint64_t absolute = scan - distance;
    if (absolute < ResolvedPosition()) return false;
    offset = static_cast<std::size_t>(absolute - base_);
    return true;
}
