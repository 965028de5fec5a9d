/*
 * Checks the values that make up an action result and the ways they are shared and combined.
 * Interning gives equal results one counted instance, which a sweep frees when nobody refers to
 * it. Further tests map states to display statuses and names, and fold the results of a group's
 * members into one composite result. The shared set is static and outlives each test, so size
 * checks compare against a measured value instead of a fixed one.
 */
#include "Store/ActionResult/ActionResult.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

// Builds one input of the compositer. The index is the member's place in the group, from which the
// composite's line number is taken.
CompositeInputEntry Member(std::int8_t state, std::uint32_t index, bool startOrEnd = false,
                           std::uint16_t tryCount = 0) {
    return CompositeInputEntry{SharedActionResultSet::Intern(ActionResult(tryCount, 0, 0, state, false)), index,
                               startOrEnd};
}

}  // namespace

TEST(SharedActionResultSet, EqualValuesShareOneInstance) {
    const ActionResultPtr first = SharedActionResultSet::Intern(ActionResult(1, 2, 3, 4, false));
    const ActionResultPtr second = SharedActionResultSet::Intern(ActionResult(1, 2, 3, 4, false));
    EXPECT_EQ(first.get(), second.get());
    // The count covers the two handles only; the set's own hold on the instance is not included,
    // which is what lets a sweep recognise unused ones.
    EXPECT_EQ(first->GetReferenceCount(), 2);
    // The composite flag is part of the value, so results that differ in nothing else stay
    // separate instances.
    const ActionResultPtr composite = SharedActionResultSet::Intern(ActionResult(1, 2, 3, 4, true));
    EXPECT_NE(first.get(), composite.get());
}

TEST(SharedActionResultSet, SweepFreesOnlyUnreferencedInstances) {
    ActionResultPtr kept = SharedActionResultSet::Intern(ActionResult(7, 7, 7, 7, false));
    // The returned handle is a temporary that dies at the end of this statement, leaving the
    // instance unreferenced for the sweep.
    SharedActionResultSet::Intern(ActionResult(8, 8, 8, 8, false));  // released at once
    SharedActionResultSet::GarbageCollectSharedActionResults();
    const std::size_t left = SharedActionResultSet::Size();
    EXPECT_GE(left, 1u);
    // Interning a value that survived the sweep must find the existing instance, so the size does
    // not grow.
    const ActionResultPtr again = SharedActionResultSet::Intern(ActionResult(7, 7, 7, 7, false));
    EXPECT_EQ(kept.get(), again.get());
    EXPECT_EQ(SharedActionResultSet::Size(), left);
}

TEST(SharedActionResultSet, CountsStayExactUnderConcurrentCopies) {
    const ActionResultPtr shared = SharedActionResultSet::Intern(ActionResult(9, 9, 9, 9, false));
    const std::int32_t before = shared->GetReferenceCount();
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 100000; ++i) {
                // Each pass raises the count and lowers it again. Over 400000 passes on four
                // threads, a count that was not updated atomically would be likely to drift from
                // its starting value.
                ActionResultPtr copy = shared;
            }
        });
    // The threads use the local handle by reference, so they must be joined before the count is
    // read and before the handle goes out of scope.
    for (std::thread& thread : threads) thread.join();
    EXPECT_EQ(shared->GetReferenceCount(), before);
}

TEST(ActionResult, StateIsSevenBitsWide) {
    EXPECT_EQ(ActionResult(0, 0, 0, -1, false).GetState(), -1);
    EXPECT_EQ(ActionResult(0, 0, 0, 63, false).GetState(), 63);
    // Seven signed bits hold -64 to 63. The value 64 sets just the top bit, which reads back as
    // -64.
    EXPECT_EQ(ActionResult(0, 0, 0, 64, false).GetState(), -64);
}

TEST(ActionResult, DisplayStatusTable) {
    struct Case {
        std::int8_t state;
        std::uint16_t retries;
        std::uint32_t status;
    };
    // State 1 is the case that depends on retries: with a limit of 3, no retries give status 2,
    // but 4 retries give 3, the same as state 4. State 2 with 9 retries still gives 1. State 40
    // has no status of its own and gives 21.
    const Case cases[] = {{0, 0, 17},  {2, 0, 1},   {3, 0, 0},   {24, 0, 0},  {4, 0, 3},   {5, 0, 6},
                          {6, 0, 8},   {26, 0, 8},  {7, 0, 9},   {8, 0, 10},  {22, 0, 10}, {13, 0, 16},
                          {25, 0, 16}, {17, 0, 4},  {18, 0, 5},  {19, 0, 11}, {20, 0, 13}, {21, 0, 14},
                          {23, 0, 15}, {1, 0, 2},   {1, 4, 3},   {9, 0, 7},   {15, 0, 7},  {16, 0, 12},
                          {27, 0, 19}, {28, 0, 20}, {-1, 0, 16}, {40, 0, 21}, {2, 9, 1}};
    for (const Case& c : cases)
        EXPECT_EQ(GetDisplayStatus(ActionResult(0, c.retries, 0, c.state, false), 3), c.status)
            << "state " << int(c.state) << " retries " << c.retries;
}

TEST(ActionResult, StatusNames) {
    // The flag changes the wording of status 0, which the table above gives for states 3 and 24.
    EXPECT_EQ(GetActionStatusName(0, true), "Fixed");
    EXPECT_EQ(GetActionStatusName(0, false), "Completed");
    EXPECT_EQ(GetActionStatusName(19, false), "Pending Offer Acceptance");
    EXPECT_EQ(GetActionStatusName(18, false), "<not reported>");
    EXPECT_EQ(GetActionStatusName(21, false), "");
}

TEST(ActionResultsCompositer, GroupStatusFromItsMembers) {
    // Fixed, then failed (neither start nor end): failed at line 1.
    ActionResult failed = ActionResultsCompositer({Member(3, 0), Member(4, 1)});
    EXPECT_EQ(failed.GetState(), 4);
    EXPECT_EQ(failed.GetLineNumber(), 1);
    EXPECT_TRUE(failed.IsComposite());

    // A failed start action and a member that is not relevant: not relevant.
    EXPECT_EQ(ActionResultsCompositer({Member(4, 0, true), Member(0, 1)}).GetState(), 0);

    // All fixed or not relevant: fixed.
    EXPECT_EQ(ActionResultsCompositer({Member(0, 0), Member(3, 1), Member(0, 2)}).GetState(), 3);

    // Running wins even after a decided state, at the running member.
    ActionResult running = ActionResultsCompositer({Member(4, 0), Member(2, 300)});
    EXPECT_EQ(running.GetState(), 2);
    // For the running state the index is cut to its low eight bits: 300 - 256 = 44. Other states
    // stop at 255 instead.
    EXPECT_EQ(running.GetLineNumber(), 44);

    // An index above 255 gives line 255 for other states.
    EXPECT_EQ(ActionResultsCompositer({Member(5, 300)}).GetLineNumber(), 255);

    // The try count is that of the last start or end member after the first.
    ActionResult tries =
        ActionResultsCompositer({Member(3, 0, true, 5), Member(3, 1, false, 6), Member(3, 2, true, 7)});
    // Index 1 is neither start nor end, so its 6 is passed over, and the 7 at index 2 replaces the
    // 5 of the first member.
    EXPECT_EQ(tries.GetTryCount(), 7);

    // Without members there is nothing to decide from, so the state is -1, yet the result still
    // counts as composite.
    ActionResult empty = ActionResultsCompositer({});
    EXPECT_EQ(empty.GetState(), -1);
    EXPECT_TRUE(empty.IsComposite());
}
