/*
 * Keeps one property's results in one of two containers, a choice the public methods hide: dense_
 * decides which is read or written, and the other stays empty. Store makes the switch, which is
 * one-way, since nothing here turns a dense set sparse again. Both forms point to records that
 * canonical_ also holds, so replaced or removed records stay there until PurgeCanonical runs.
 */
#include "Store/Property/PropertyResultSet.h"

#include <algorithm>

RetrievedPropertyResultPtr PropertyResultSet::Lookup(ComputerID computer) const {
    if (!dense_) {
        auto found = sparse_.find(computer);
        return found == sparse_.end() ? RetrievedPropertyResultPtr() : found->second;
    }
    std::uint32_t index = 0;
    // A computer's index can lie beyond the end of this vector, because the ComputerIndex is not
    // this set's own and may number computers that have no result here.
    if (!index_->FindIndex(computer, index) || index >= denseResults_.size()) return RetrievedPropertyResultPtr();
    return denseResults_[index];
}

std::set<ComputerID> PropertyResultSet::GetComputers() const {
    std::set<ComputerID> computers;
    if (!dense_) {
        for (const auto& [computer, result] : sparse_) computers.insert(computer);
        return computers;
    }
    for (std::uint32_t index = 0; index < denseResults_.size(); ++index)
        if (denseResults_[index]) computers.insert(index_->GetComputer(index));
    return computers;
}

std::size_t PropertyResultSet::GetResultCount() const {
    if (!dense_) return sparse_.size();
    std::size_t count = 0;
    for (const RetrievedPropertyResultPtr& result : denseResults_)
        if (result) ++count;
    return count;
}

void PropertyResultSet::MakeDense() {
    for (auto& [computer, result] : sparse_) {
        const std::uint32_t index = index_->GetIndex(computer);
        if (index >= denseResults_.size()) denseResults_.resize(index + 1);
        denseResults_[index] = std::move(result);
    }
    dense_ = true;
    // Only moved-out pointers are left, so a new map drops the entries along with the large bucket
    // table.
    sparse_ = std::unordered_map<ComputerID, RetrievedPropertyResultPtr>(100);
}

void PropertyResultSet::Store(ComputerID computer, const RetrievedPropertyResultPtr& result) {
    // The test runs before the insert: the map may reach 25001 entries, and the next Store, even
    // for a computer already present, converts it.
    if (!dense_ && sparse_.size() > kSparseLimit) MakeDense();
    const RetrievedPropertyResultPtr canonical = *canonical_.insert(result).first;
    if (!dense_) {
        sparse_.insert_or_assign(computer, canonical);
        return;
    }
    const std::uint32_t index = index_->GetIndex(computer);
    if (index >= denseResults_.size()) {
        denseResults_.reserve(std::max<std::size_t>(index_->GetCapacity(), index + 1));
        denseResults_.resize(index + 1);
    }
    denseResults_[index] = canonical;
}

void PropertyResultSet::Remove(ComputerID computer) {
    if (!dense_) {
        sparse_.erase(computer);
        return;
    }
    std::uint32_t index = 0;
    if (index_->FindIndex(computer, index) && index < denseResults_.size()) denseResults_[index].reset();
}

void PropertyResultSet::PurgeCanonical() {
    // A count of 1 means that canonical_ is the sole owner; a computer's slot or an outside holder
    // would raise it.
    std::erase_if(canonical_,
                  [](const RetrievedPropertyResultPtr& result) { return result->GetReferenceCount() == 1; });
}

std::uint64_t PropertyResultSet::EstimateMemoryUse() const {
    std::uint64_t bytes =
        92 + sparse_.size() * 12 + denseResults_.capacity() * 4 + sparse_.bucket_count() * sizeof(void*);
    for (const RetrievedPropertyResultPtr& result : canonical_) bytes += 20 + result->EstimateMemoryUse();
    return bytes;
}
