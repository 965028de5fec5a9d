#include "Sharewell/Difference/DifferenceMatcher.h"

#include <sys/mman.h>

#include <cerrno>
#include <new>

namespace {

constexpr std::size_t kSideWords = (DifferenceMatcher::kTableSize + 63) / 64;

std::size_t PageRound(std::size_t size) { return (size + 4095) & ~std::size_t{4095}; }

}  // namespace

DifferenceMatcher::DifferenceMatcher() {
    const std::size_t slotBytes = PageRound(kTableSize * sizeof(std::uint32_t));
    mappingSize_ = slotBytes + PageRound(kSideWords * sizeof(std::uint64_t));
    // An anonymous mapping is zero-filled by the system, page by page as
    // pages are first touched.
    mapping_ = mmap(nullptr, mappingSize_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapping_ == MAP_FAILED) {
        mapping_ = nullptr;
        throw std::bad_alloc();
    }
    slots_ = static_cast<std::uint32_t*>(mapping_);
    sides_ = reinterpret_cast<std::uint64_t*>(static_cast<char*>(mapping_) + slotBytes);
}

DifferenceMatcher::~DifferenceMatcher() {
    if (mapping_ != nullptr) munmap(mapping_, mappingSize_);
}

DifferenceMatcher::Candidate DifferenceMatcher::FindCandidate(Range& newRange, Range& oldRange) {
    if (newRange.empty()) return ScanOld(oldRange);
    if (oldRange.empty()) return ScanNew(newRange);
    const unsigned char* newNext = newRange.begin;
    const unsigned char* oldNext = oldRange.begin;
    Candidate found;
    bool have = false;
    while (oldNext != oldRange.end) {
        newHash_ = newHash_ * 2 + *newNext++;
        if ((++newCount_ & 3u) == 0) {
            const std::uint32_t slot = newHash_ % kTableSize;
            const std::uint32_t previous = slots_[slot];
            const bool wasNew = IsNewSide(slot);
            slots_[slot] = newCount_;
            MarkNewSide(slot);
            if (previous > oldBound_ && !wasNew) {
                found = {newCount_, previous};
                have = true;
                break;
            }
        }
        oldHash_ = oldHash_ * 2 + *oldNext++;
        ++oldCount_;
        if (++oldPhase_ == 5) {
            oldPhase_ = 0;
            const std::uint32_t slot = oldHash_ % kTableSize;
            const std::uint32_t previous = slots_[slot];
            const bool wasNew = IsNewSide(slot);
            slots_[slot] = oldCount_;
            MarkOldSide(slot);
            if (previous > newBound_ && wasNew) {
                found = {previous, oldCount_};
                have = true;
                break;
            }
        }
        if (newNext == newRange.end) break;
    }
    newRange.begin = newNext;
    oldRange.begin = oldNext;
    return have ? found : Candidate{};
}

DifferenceMatcher::Candidate DifferenceMatcher::ScanNew(Range& newRange) {
    while (!newRange.empty()) {
        newHash_ = newHash_ * 2 + *newRange.begin++;
        if ((++newCount_ & 3u) == 0) {
            const std::uint32_t slot = newHash_ % kTableSize;
            if (slots_[slot] > oldBound_ && !IsNewSide(slot)) return {newCount_, slots_[slot]};
        }
    }
    return {};
}

DifferenceMatcher::Candidate DifferenceMatcher::ScanOld(Range& oldRange) {
    while (!oldRange.empty()) {
        oldHash_ = oldHash_ * 2 + *oldRange.begin++;
        ++oldCount_;
        if (++oldPhase_ == 5) {
            oldPhase_ = 0;
            const std::uint32_t slot = oldHash_ % kTableSize;
            // Here a slot equal to the bound counts too.
            if (slots_[slot] >= newBound_ && IsNewSide(slot)) return {slots_[slot], oldCount_};
        }
    }
    return {};
}

void DifferenceMatcher::SetResolved(std::uint32_t newEnd, std::uint32_t oldEnd) {
    // Counts wrap beyond 4 GB: "behind" is a positive distance modulo 2^32.
    if (static_cast<std::int32_t>(newEnd - newCount_) > 0) {
        newCount_ = newEnd;
        newBound_ = newEnd;
        newHash_ = 0;
    }
    if (static_cast<std::int32_t>(oldEnd - oldCount_) > 0) {
        oldCount_ = oldEnd;
        oldBound_ = oldEnd;
        oldHash_ = 0;
        oldPhase_ = oldCount_ % 5;
    }
}
