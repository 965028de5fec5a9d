#pragma once
// The one set type for sets of computers: the members of a group, the
// computers for which a Patchel is relevant, all computers of a database. A
// set is an ordered set of computer IDs (sparse form) or a bit vector over
// the dense indices of a ComputerIndex (dense form); a sparse set turns
// itself dense, for good, once it holds at least 1/128 of the index table's
// capacity. The dense form iterates in index order, the sparse form in ID
// order. A dense set must not outlive the index it refers to.

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "Store/Computer/ComputerIndex.h"

class ComputerGroupMembership {
public:
    class Iterator {
    public:
        ComputerNumber Get() const;
        void Next();
        bool Equals(const Iterator& other) const;
        ComputerNumber operator*() const { return Get(); }
        Iterator& operator++() {
            Next();
            return *this;
        }
        friend bool operator==(const Iterator& a, const Iterator& b) { return a.Equals(b); }

    private:
        friend class ComputerGroupMembership;
        std::int64_t position_ = -1;  // dense form; -1 at the end
        const std::vector<std::uint32_t>* bits_ = nullptr;
        std::uint32_t bitCount_ = 0;
        std::set<ComputerNumber>::const_iterator node_;  // sparse form
        const ComputerIndex* index_ = nullptr;           // null in the sparse form
    };

    ComputerGroupMembership(ComputerIndex& index, bool sparse);

    std::pair<Iterator, bool> Insert(ComputerNumber computer);
    // The dense insertion; answers whether the computer was new.
    bool InsertDense(ComputerNumber computer);
    // 1 when the computer was a member, else 0. In the dense form an unknown
    // computer is numbered by the index.
    std::uint32_t Erase(ComputerNumber computer);
    void EraseAll(const std::set<ComputerNumber>& computers);
    // The member, or End; never numbers a computer.
    Iterator Find(ComputerNumber computer) const;
    bool Contains(ComputerNumber computer) const { return !Find(computer).Equals(End()); }
    void SetMember(ComputerNumber computer, bool member);

    Iterator Begin() const;
    Iterator End() const;
    Iterator begin() const { return Begin(); }
    Iterator end() const { return End(); }

    // Empties the set; its form stays.
    void Clear();
    // Clear, then Insert each.
    void Assign(const std::set<ComputerNumber>& computers);
    std::set<ComputerNumber> ToSet() const;
    bool Equals(const ComputerGroupMembership& other) const;

    std::uint32_t Size() const { return size_; }
    bool IsSparse() const { return sparse_; }
    const ComputerIndex& GetIndex() const { return *index_; }
    // 20 bytes per member of the ordered set plus one per 8 bits.
    std::uint32_t EstimateMemoryUse() const;

private:
    void MakeDense();

    bool sparse_;
    std::uint32_t size_ = 0;
    std::set<ComputerNumber> members_;
    std::vector<std::uint32_t> bits_;
    std::uint32_t bitCount_ = 0;
    ComputerIndex* index_;
};
