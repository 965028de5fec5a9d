/*
 * Builds the sorted ID list and the matching bits once, in the constructor, and answers lookups by
 * ID with a binary search.
 */
#include "WebReports/Data/Context/VisibleComputerSet.h"

#include <algorithm>

namespace {

// Removing repeats only compares neighbours, so the order must come first.
void SortWithoutRepeats(std::vector<ComputerID>& ids) {
    if (!std::is_sorted(ids.begin(), ids.end())) std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

VisibleComputerSet::VisibleComputerSet(std::initializer_list<ComputerID> ids) : ids_(ids) { SortWithoutRepeats(ids_); }

// Keeps a pointer to the index, which must outlive the set.
VisibleComputerSet::VisibleComputerSet(std::vector<ComputerID> ids, const ComputerIndex& index)
    : ids_(std::move(ids)), index_(&index), releases_(index.GetReleaseCount()) {
    SortWithoutRepeats(ids_);
    ids_.shrink_to_fit();
    bitCount_ = static_cast<std::uint32_t>(index.GetTableSize());
    // Rounds up to whole words: 130 indices take 3.
    words_.assign((bitCount_ + 63) / 64, 0);
    std::size_t indexed = 0;
    for (const ComputerID computer : ids_) {
        std::uint32_t position = 0;
        if (!index.FindIndex(computer, position)) continue;
        words_[position >> 6] |= std::uint64_t{1} << (position & 63);
        ++indexed;
    }
    // The IDs are free of repeats here, so equal counts mean that no indexed computer is left out.
    everyIndex_ = indexed == index.GetIndexedCount();
}

bool VisibleComputerSet::ContainsIndexByID(std::uint32_t index) const {
    return index_ != nullptr && index < index_->GetTableSize() && Contains(index_->GetComputer(index));
}

std::size_t VisibleComputerSet::count(ComputerID computer) const {
    return std::binary_search(ids_.begin(), ids_.end(), computer) ? 1 : 0;
}
