/*
 * Numbers computers densely: map_ leads from ID to index and table_ back again, while released
 * indices wait in an ordered set for reuse.
 */
#include "Store/Computer/ComputerIndex.h"

std::uint32_t ComputerIndex::GetIndex(ComputerNumber computer) {
    auto found = map_.find(computer);
    if (found != map_.end()) return found->second;
    std::uint32_t index = 0;
    if (!freeIndices_.empty()) {
        index = *freeIndices_.begin();
        freeIndices_.erase(freeIndices_.begin());
    } else {
        index = nextIndex_++;
        // Grows the table in step with nextIndex_, so the new index is its last slot.
        table_.push_back(0);
    }
    table_[index] = computer;
    map_.emplace(computer, index);
    return index;
}

bool ComputerIndex::FindIndex(ComputerNumber computer, std::uint32_t& index) const {
    auto found = map_.find(computer);
    if (found == map_.end()) return false;
    index = found->second;
    return true;
}

// Bits in dense sets are not touched, so a computer must be erased from them before its release;
// otherwise its bit would name the index's next holder. An unknown computer changes nothing.
void ComputerIndex::ReleaseIndex(ComputerNumber computer) {
    auto found = map_.find(computer);
    if (found == map_.end()) return;
    freeIndices_.insert(found->second);
    map_.erase(found);
    ++releases_;
}
