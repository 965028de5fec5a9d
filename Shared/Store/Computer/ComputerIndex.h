#pragma once
// Dense numbers for the computers of one database: each computer store owns
// one index and shares it with every computer set built for its database, so
// that large sets can be bit vectors over the numbers.

#include <cstdint>
#include <set>
#include <unordered_map>
#include <vector>

using ComputerNumber = std::uint32_t;  // a computer's ID (ComputerID)

class ComputerIndex {
public:
    ComputerIndex() = default;
    ComputerIndex(const ComputerIndex&) = delete;
    ComputerIndex& operator=(const ComputerIndex&) = delete;

    // The computer's index; an unknown computer is numbered (the smallest
    // released index first, else the next new one).
    std::uint32_t GetIndex(ComputerNumber computer);
    // The computer's index when it has one.
    bool FindIndex(ComputerNumber computer, std::uint32_t& index) const;
    // The computer's index becomes free for another; its table slot is no
    // longer meaningful.
    void ReleaseIndex(ComputerNumber computer);

    // Slots reserved in the index table: the reference size for the switch
    // of computer sets to their dense form.
    void Reserve(std::size_t slots) { table_.reserve(slots); }
    std::size_t GetCapacity() const { return table_.capacity(); }
    // The computer at an index (meaningful for an index in use).
    ComputerNumber GetComputer(std::uint32_t index) const { return table_[index]; }
    // One more than the highest index ever given: every index in use is below it.
    std::size_t GetTableSize() const { return table_.size(); }
    // How many indices were released so far: while it stays the same, an
    // index names the computer it named before.
    std::uint64_t GetReleaseCount() const { return releases_; }
    std::size_t GetIndexedCount() const { return map_.size(); }

private:
    std::uint32_t nextIndex_ = 0;
    std::uint64_t releases_ = 0;
    std::set<std::uint32_t> freeIndices_;
    std::vector<ComputerNumber> table_;
    std::unordered_map<ComputerNumber, std::uint32_t> map_;
};
