#pragma once
// The computers of one database that a login may see: their IDs in
// ascending order, and a bit per computer index of the database's computer
// store (Store/Computer/ComputerIndex.h), so that a walk over results kept
// by computer index asks about each result with one memory read. Made once
// per login, filter and data change, then shared read-only by every request
// of the login (never changed once made).
//
// The bits answer while the index they were made over numbers the same
// computers. A request may still hold a set made before a refresh released
// and gave out indices again (a session forgets every login's set when its
// computers change, the requests under way keep theirs): such a set answers
// by the computer's ID, as it does for an index given out after it was made.
// No set is read without the sessions held.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "Database/Objects/StoreIdentities.h"

#include "Store/Computer/ComputerIndex.h"

class VisibleComputerSet {
public:
    VisibleComputerSet() = default;
    // The IDs alone (tests, and sets no walk by index reads): no computer
    // index is visible.
    VisibleComputerSet(std::initializer_list<ComputerID> ids);
    // The IDs (any order, repeats allowed) and the database's computer index;
    // a computer the index does not number has no bit.
    VisibleComputerSet(std::vector<ComputerID> ids, const ComputerIndex& index);

    // 1 when the computer is visible, else 0 (the form of the standard sets).
    std::size_t count(ComputerID computer) const;
    bool Contains(ComputerID computer) const { return count(computer) != 0; }
    // The computer of the database's index position is visible.
    bool ContainsIndex(std::uint32_t index) const {
        if (index < bitCount_ && index_ != nullptr && index_->GetReleaseCount() == releases_)
            return everyIndex_ || ((words_[index >> 6] >> (index & 63)) & 1) != 0;
        return ContainsIndexByID(index);
    }
    // Every computer the index numbers is visible (a login without a
    // computer restriction): a walk may skip the test, and a count over
    // results of indexed computers is the whole count.
    bool ContainsEveryIndex() const {
        return everyIndex_ && index_ != nullptr && index_->GetReleaseCount() == releases_ &&
               index_->GetTableSize() == bitCount_;
    }

    std::size_t size() const { return ids_.size(); }
    bool empty() const { return ids_.empty(); }
    std::vector<ComputerID>::const_iterator begin() const { return ids_.begin(); }
    std::vector<ComputerID>::const_iterator end() const { return ids_.end(); }
    const std::vector<ComputerID>& GetIDs() const { return ids_; }

    // The bits, 64 computer indices a word (index i is bit i % 64 of word
    // i / 64); empty for a set made without an index.
    const std::vector<std::uint64_t>& GetWords() const { return words_; }
    std::uint32_t GetBitCount() const { return bitCount_; }

    std::uint64_t EstimateMemoryUse() const {
        return sizeof(*this) + ids_.capacity() * sizeof(ComputerID) + words_.capacity() * sizeof(std::uint64_t);
    }

private:
    bool ContainsIndexByID(std::uint32_t index) const;

    std::vector<ComputerID> ids_;
    std::vector<std::uint64_t> words_;
    std::uint32_t bitCount_ = 0;
    bool everyIndex_ = false;
    const ComputerIndex* index_ = nullptr;
    std::uint64_t releases_ = 0;
};
