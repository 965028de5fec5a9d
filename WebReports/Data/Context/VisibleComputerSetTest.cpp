// The visible computers' bits against their IDs, also for a set a request
// still holds after its database's computers were numbered anew.

#include <gtest/gtest.h>

#include "Store/Computer/ComputerIndex.h"
#include "WebReports/Data/Context/VisibleComputerSet.h"

namespace {

TEST(VisibleComputerSetTest, BitsAnswerAsTheIDsDo) {
    ComputerIndex index;
    for (const ComputerID computer : {10u, 20u, 30u, 40u}) index.GetIndex(computer);
    const VisibleComputerSet some({30, 10, 30}, index);
    EXPECT_EQ(some.size(), 2u) << "repeats once";
    EXPECT_TRUE(some.ContainsIndex(0));
    EXPECT_FALSE(some.ContainsIndex(1));
    EXPECT_TRUE(some.ContainsIndex(2));
    EXPECT_FALSE(some.ContainsIndex(3));
    EXPECT_FALSE(some.ContainsIndex(99)) << "an index the table never gave";
    EXPECT_FALSE(some.ContainsEveryIndex());
    const VisibleComputerSet all({10, 20, 30, 40}, index);
    EXPECT_TRUE(all.ContainsEveryIndex());
    EXPECT_TRUE(all.ContainsIndex(3));
    const VisibleComputerSet unindexed{10, 20};
    EXPECT_TRUE(unindexed.Contains(10));
    EXPECT_FALSE(unindexed.ContainsIndex(0)) << "a set made without an index has no bits";
}

// A refresh deletes computer 10 and adds 50, which takes 10's index: a set
// made before answers for the new computer by its ID, not by the old bit;
// a computer numbered after the set was made is not in it either.
TEST(VisibleComputerSetTest, ASetMadeBeforeTheIndexWasReusedAnswersByID) {
    ComputerIndex index;
    for (const ComputerID computer : {10u, 20u, 30u}) index.GetIndex(computer);
    const VisibleComputerSet held({10, 30}, index);
    const VisibleComputerSet everyone({10, 20, 30}, index);
    index.ReleaseIndex(10);
    ASSERT_EQ(index.GetIndex(50), 0u) << "the released index is given again";
    EXPECT_FALSE(held.ContainsIndex(0)) << "computer 50 was never visible";
    EXPECT_TRUE(held.ContainsIndex(2));
    EXPECT_FALSE(everyone.ContainsIndex(0)) << "a login that saw every computer then did not see 50";
    const ComputerID later = 60;
    const std::uint32_t laterIndex = index.GetIndex(later);
    EXPECT_FALSE(everyone.ContainsIndex(laterIndex));
    EXPECT_FALSE(everyone.ContainsEveryIndex()) << "no more: the index numbers computers the set never saw";
    const VisibleComputerSet fresh({50, 20, 30, 60}, index);
    EXPECT_TRUE(fresh.ContainsIndex(0));
    EXPECT_TRUE(fresh.ContainsEveryIndex());
}

}  // namespace
