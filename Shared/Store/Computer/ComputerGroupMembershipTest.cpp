/*
 * Checks the numbering of ComputerIndex, the switch of ComputerGroupMembership from sparse to
 * dense, and the bit searches beneath it. Reserve sets the index's capacity and with it the switch
 * threshold, so each test picks its form by the slots it reserves or by the constructor's flag.
 */
#include "Store/Computer/ComputerGroupMembership.h"
#include "Store/Computer/ComputerGroupMembershipInternal.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Returns the members in iteration order, which ToSet would hide by sorting them.
std::vector<ComputerNumber> Walk(const ComputerGroupMembership& set) {
    std::vector<ComputerNumber> members;
    for (auto position = set.Begin(); !position.Equals(set.End()); position.Next()) members.push_back(position.Get());
    return members;
}

}  // namespace

TEST(ComputerIndex, ReleasedIndicesAreReusedSmallestFirst) {
    ComputerIndex index;
    EXPECT_EQ(index.GetIndex(100), 0u);
    EXPECT_EQ(index.GetIndex(200), 1u);
    EXPECT_EQ(index.GetIndex(300), 2u);
    EXPECT_EQ(index.GetIndex(200), 1u);
    index.ReleaseIndex(300);
    index.ReleaseIndex(100);
    // Indices 2 and 0 were released in that order, yet 0 is handed out first; 500 then gets 2, and
    // 600 gets the new index 3.
    EXPECT_EQ(index.GetIndex(400), 0u);
    EXPECT_EQ(index.GetIndex(500), 2u);
    EXPECT_EQ(index.GetIndex(600), 3u);
    EXPECT_EQ(index.GetComputer(2), 500u);
}

TEST(ComputerGroupMembership, SmallIndexMakesEverySetDenseAtItsFirstInsertion) {
    ComputerIndex index;
    ComputerGroupMembership set(index, true);
    EXPECT_TRUE(set.IsSparse());
    // Nothing is reserved, so the threshold is 0 / 128 = 0 and even an empty set has reached it.
    set.Insert(42);
    EXPECT_FALSE(set.IsSparse());
    EXPECT_TRUE(set.Contains(42));
    EXPECT_EQ(set.Size(), 1u);
}

TEST(ComputerGroupMembership, TurnsDenseAtOneMemberPer128ReservedSlotsAndKeepsItsMembers) {
    ComputerIndex index;
    index.Reserve(1024);  // threshold 8
    ComputerGroupMembership set(index, true);
    // These eight insertions see sizes 0 to 7, all below the threshold, and a sparse set does not
    // number its members. The ninth, 60, sees size 8 and converts.
    for (ComputerNumber computer : {90u, 10u, 50u, 30u, 70u, 20u, 80u, 40u}) set.Insert(computer);
    EXPECT_TRUE(set.IsSparse());
    EXPECT_EQ(Walk(set), (std::vector<ComputerNumber>{10, 20, 30, 40, 50, 70, 80, 90}));
    set.Insert(60);
    EXPECT_FALSE(set.IsSparse());
    EXPECT_EQ(set.Size(), 9u);
    // Dense order is index order: the members were numbered in ascending ID
    // order by the conversion, then 60.
    EXPECT_EQ(Walk(set), (std::vector<ComputerNumber>{10, 20, 30, 40, 50, 70, 80, 90, 60}));
    EXPECT_EQ(set.ToSet(), (std::set<ComputerNumber>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    set.Clear();
    EXPECT_FALSE(set.IsSparse());
    EXPECT_EQ(set.Size(), 0u);
    EXPECT_TRUE(Walk(set).empty());
}

TEST(ComputerGroupMembership, DenseEraseNumbersAnUnknownComputerButFindDoesNot) {
    ComputerIndex index;
    ComputerGroupMembership set(index, false);
    set.Insert(1);
    // Find has to be checked before Erase, since Erase gives 77 an index and raises the indexed
    // count from 1 to 2.
    EXPECT_EQ(set.Find(77), set.End());
    EXPECT_EQ(index.GetIndexedCount(), 1u);
    EXPECT_EQ(set.Erase(77), 0u);
    EXPECT_EQ(index.GetIndexedCount(), 2u);
    EXPECT_EQ(set.Erase(1), 1u);
    EXPECT_EQ(set.Erase(1), 0u);
    EXPECT_EQ(set.Size(), 0u);
}

TEST(ComputerGroupMembership, SparseAndDenseSetsWithTheSameMembersAreEqual) {
    ComputerIndex index;
    // The threshold is 100000 / 128 = 781, so three members leave the first set sparse.
    index.Reserve(100000);
    ComputerGroupMembership sparse(index, true);
    ComputerGroupMembership dense(index, false);
    for (ComputerNumber computer : {5u, 9u, 1000000u}) {
        sparse.Insert(computer);
        dense.Insert(computer);
    }
    EXPECT_TRUE(sparse.IsSparse());
    EXPECT_TRUE(sparse.Equals(dense));
    EXPECT_TRUE(dense.Equals(sparse));
    dense.SetMember(9, false);
    EXPECT_FALSE(sparse.Equals(dense));
    // Both sets have three members again, so the size check no longer decides and the comparison
    // must find 9 against 10.
    dense.SetMember(10, true);
    EXPECT_FALSE(sparse.Equals(dense));
    sparse.EraseAll({9});
    sparse.Insert(10);
    EXPECT_TRUE(sparse.Equals(dense));
}

TEST(ComputerGroupMembership, BitSearchesStopAtTheBitCount) {
    // The set bits are bit 31 of word 0 and bit 0 of word 2, that is positions 31 and 64, with an
    // empty word between them to skip.
    const std::vector<std::uint32_t> bits = {0x80000000u, 0u, 0x1u};
    EXPECT_EQ(FindFirstSetBit(bits, 0), 31);
    EXPECT_EQ(FindNextSetBit(bits, 96, 31), 64);
    // Position 64 is the last of 65 bits, so the search ends without reading a word.
    EXPECT_EQ(FindNextSetBit(bits, 65, 64), -1);
    EXPECT_EQ(FindNextSetBit(bits, 0, -1), -1);
    EXPECT_EQ(FindFirstSetBit(bits, 3), -1);
    EXPECT_EQ(LowestSetBitPosition(0x100u), 8u);
}

TEST(ComputerGroupMembership, MemoryEstimateCountsMembersAndBits) {
    ComputerIndex index;
    index.Reserve(4096);
    ComputerGroupMembership set(index, true);
    // The threshold is 4096 / 128 = 32, so two members stay sparse and count 20 bytes each.
    set.Insert(1);
    set.Insert(2);
    EXPECT_EQ(set.EstimateMemoryUse(), 40u);
    ComputerGroupMembership dense(index, false);
    dense.Insert(3);
    // One member already sizes the bit vector to the whole capacity: 4096 bits, or 512 bytes.
    EXPECT_EQ(dense.EstimateMemoryUse(), 4096u / 8);
}
