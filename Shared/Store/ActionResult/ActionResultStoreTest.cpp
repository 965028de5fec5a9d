/*
 * Checks how the action-result store takes in reported rows, derives results for action groups,
 * follows changes of actions and computers, and round-trips through its XML section. Tests feed
 * rows with ProcessResultRefreshProgress, and some then end the refresh with
 * ProcessResultRefreshComplete, which is when group results appear. The fixture's action store
 * says which actions and groups exist, and the result store reaches it by pointer.
 */
#include "Store/ActionResult/ActionResultStore.h"

#include <gtest/gtest.h>

#include "Database/Schema/SchemaTestSupport.h"
#include "Store/ActionResult/ActionResultStoreSection.h"
#include "Store/Computer/ComputerErrors.h"
#include "Store/Task/SectionTestSupport.h"

namespace {

// The fixture uses content type 7 for single actions and 8 for the group. A parent of 50 places an
// action in group 50, while the default 0 leaves it on its own.
DatabaseObject ActionObject(std::uint32_t id, unsigned contentType = 7, std::int32_t parent = 0,
                            const std::vector<std::pair<std::string, std::string>>& fields = {}) {
    DatabaseObject object;
    object.Sitename = "ActionSite";
    object.ID = id;
    object.ContentType = static_cast<std::uint8_t>(contentType);
    object.ParentID = parent;
    object.Name = "Action";
    for (const auto& [name, contents] : fields) object.AddField(name, 0, contents);
    return object;
}

ActionResultRefreshRow Row(ActionID action, ComputerID computer, std::int8_t state, std::uint16_t tries = 1) {
    return ActionResultRefreshRow{action, computer, ActionResult(tries, 0, 0, state, false)};
}

// A group 50 of a start action 51, a member 52 and an end action 53; a plain
// action 10 targeted at computers 1 and 2.
class ActionResultStoreTest : public ::testing::Test {
protected:
    ActionResultStoreTest() : actions_(ActionStoreContext{}), results_(MakeContext()) {
        SingleActionMap singles;
        // The target list is one quoted text with the computer IDs between bars, so this value
        // names computers 1 and 2.
        singles.emplace(10, SingleAction(ActionObject(10, 7, 0, {{"SelectedComputerList", "\"|1|2|\""}})));
        singles.emplace(51, SingleAction(ActionObject(
                                51, 7, 50, {{"IsMultipleActionGroupMember", "Yes"}, {"IsStartEndAction", "Yes"}})));
        singles.emplace(52, SingleAction(ActionObject(52, 7, 50, {{"IsMultipleActionGroupMember", "Yes"}})));
        singles.emplace(53, SingleAction(ActionObject(
                                53, 7, 50, {{"IsMultipleActionGroupMember", "Yes"}, {"IsStartEndAction", "Yes"}})));
        MultipleActionGroupMap groups;
        groups.emplace(50, MultipleActionGroup(ActionObject(50, 8)));
        actions_.ProcessActionRefresh({}, singles, groups, 1);
    }

    // The loaded state is passed as a callback that reads the fixture's flag at call time, so a
    // test can flip computersLoaded_ after the store has been built.
    ActionResultStoreContext MakeContext() {
        ActionResultStoreContext context;
        context.actions = &actions_;
        context.computersLoaded = [this] { return computersLoaded_; };
        return context;
    }

    // The declaration order matters: results_ comes last because its context points to actions_
    // and its callback reads computersLoaded_. Both are thus constructed before it and destroyed
    // after it.
    ActionStore actions_;
    bool computersLoaded_ = true;
    ActionResultStore results_;
};

}  // namespace

TEST_F(ActionResultStoreTest, ProgressAndCompletionMakeGroupResults) {
    int resultSignals = 0;
    results_.GetResultsChangedSignal().connect([&] { ++resultSignals; });
    // The members of group 50 report for computer 7 in the order 51, 52, 53, at indexes 0, 1 and
    // 2. Action 10 belongs to no group, so only 50 becomes pending.
    results_.ProcessResultRefreshProgress({Row(51, 7, 0), Row(52, 7, 4), Row(53, 7, 3), Row(10, 1, 2)});
    EXPECT_EQ(results_.GetPendingGroups(), (ActionIDSet{50}));
    EXPECT_FALSE(results_.IsLoaded());
    results_.ProcessResultRefreshComplete(99, {});
    EXPECT_TRUE(results_.IsLoaded());
    EXPECT_EQ(results_.GetSequenceNumber(), 99);
    const ActionResultPtr group = results_.GetResult(50, 7);
    EXPECT_TRUE(group->IsComposite());
    EXPECT_EQ(group->GetState(), 4);  // the first member neither fixed nor not relevant, at its index
    EXPECT_EQ(group->GetLineNumber(), 1);
    // A lower bound is enough here: further signals within a refresh do not fail the test.
    EXPECT_GE(resultSignals, 2);
    EXPECT_THROW(results_.GetResultsOfAction(77), NoSuchActionID);
    // Action 10 has a result, but none for computer 99, so the error names the computer; for the
    // unknown action 77 it names the action.
    EXPECT_THROW(results_.GetResult(10, 99), NoSuchComputerID);
}

TEST_F(ActionResultStoreTest, ResultReportedByTheGroupItselfWins) {
    // Member 52 alone would give the group state 4. The row for 50 itself must survive completion,
    // so state 3 and a result that is not composite are expected.
    results_.ProcessResultRefreshProgress({Row(50, 7, 3), Row(52, 7, 4)});
    results_.ProcessResultRefreshComplete(1, {});
    EXPECT_FALSE(results_.GetResult(50, 7)->IsComposite());
    EXPECT_EQ(results_.GetResult(50, 7)->GetState(), 3);
}

TEST_F(ActionResultStoreTest, ComputersAddedStayPendingUntilLoadedAndRemovedOnesLoseTheirResults) {
    results_.ProcessResultRefreshProgress({Row(10, 1, 2), Row(10, 2, 3)});
    // The first set holds added computers and the second removed ones. Removing 2 drops its result
    // for action 10 at once, while 5 and 6 wait until a refresh that covered them completes.
    results_.ComputersChanged({5, 6}, {2});
    EXPECT_EQ(results_.GetPendingComputers(), (ComputerIDSet{5, 6}));
    EXPECT_FALSE(results_.HasResult(10, 2));
    results_.ProcessResultRefreshComplete(2, {5});  // the task was made before 6 was added
    EXPECT_EQ(results_.GetPendingComputers(), (ComputerIDSet{6}));
}

TEST_F(ActionResultStoreTest, FirstComputerSignalGoesThroughBeforeTheComputerStoreIsLoaded) {
    int signals = 0;
    results_.GetResultsChangedSignal().connect([&] { ++signals; });
    // With the computer store loaded, a change that adds and removes nothing stays silent. The
    // same empty change is passed on once the flag is false.
    results_.ComputersChanged({}, {});
    EXPECT_EQ(signals, 0);
    computersLoaded_ = false;
    results_.ComputersChanged({}, {});
    EXPECT_EQ(signals, 1);
}

TEST_F(ActionResultStoreTest, RemovedActionsLoseTheirResultsAndCachesAreEmptied) {
    results_.ProcessResultRefreshProgress({Row(10, 1, 2)});
    results_.GetCache(0).Put(10, std::make_shared<int>(3));
    // A new row for action 10 must drop the entry cached for it, even though the row is for
    // another computer than the earlier one.
    results_.ProcessResultRefreshProgress({Row(10, 2, 2)});
    EXPECT_EQ(results_.GetCache(0).Find(10), nullptr);
    // Only the action store is called here, so the removal of action 10 has to reach the result
    // store through their link.
    actions_.ProcessActionRefresh({10}, {}, {}, 2);
    EXPECT_FALSE(results_.HasResultsOfAction(10));
}

TEST_F(ActionResultStoreTest, TargetedOrReporting) {
    // Computers 3 and 4 are outside the target list of action 10 and count only by what they
    // report: state 0 does not count, state 2 does. Computer 5 neither is targeted nor reports.
    results_.ProcessResultRefreshProgress({Row(10, 3, 0), Row(10, 4, 2)});
    EXPECT_TRUE(results_.IsComputerTargetedOrReporting(10, 1));   // targeted by ID
    EXPECT_FALSE(results_.IsComputerTargetedOrReporting(10, 3));  // reported "not relevant"
    EXPECT_TRUE(results_.IsComputerTargetedOrReporting(10, 4));
    EXPECT_FALSE(results_.IsComputerTargetedOrReporting(10, 5));
    EXPECT_THROW(results_.IsComputerTargetedOrReporting(77, 1), NoSuchActionID);
}

TEST_F(ActionResultStoreTest, SectionRoundTripsReportedResultsOnly) {
    // The rows cover the edge cases of the format: a result with all values zero, a negative
    // state, a computer outside the list given to the writer, and action 777, which the action
    // store does not know.
    results_.ProcessResultRefreshProgress(
        {Row(10, 1, 2, 3), Row(10, 2, 0, 0), Row(52, 7, -1), Row(51, 8, 3), Row(777, 1, 2)});
    results_.ProcessResultRefreshComplete(4242, {});
    RecordingStatusUpdater status;
    const std::string document = WriteSectionDocument([&](XMLLineWriter& writer) {
        WriteActionResultStore(actions_, results_, {1, 2, 7}, writer, status);
    });
    EXPECT_EQ(document.find("<Action ID=\"777\""), std::string::npos);
    // A result whose values are all zero is written as an empty element, and reading it back must
    // give state 0 again.
    EXPECT_NE(document.find("<ar cid=\"2\"></ar>"), std::string::npos);
    // State -1 is written as an unsigned 32-bit number, 4294967295, and must come back as -1.
    EXPECT_NE(document.find("<s>4294967295</s>"), std::string::npos);
    EXPECT_EQ(document.find("<Action ID=\"50\"><ar"), std::string::npos);  // composite results are not written

    // A second store over the same actions starts empty, so what it holds after the read comes
    // from the document alone.
    ActionResultStore loaded(MakeContext());
    ActionResultStoreXMLHandler handler(actions_, loaded, status);
    ReadSectionDocument(handler, document);
    EXPECT_EQ(loaded.GetSequenceNumber(), 4242);
    EXPECT_EQ(loaded.GetResult(10, 1)->GetTryCount(), 3);
    EXPECT_EQ(loaded.GetResult(10, 2)->GetState(), 0);
    EXPECT_EQ(loaded.GetResult(52, 7)->GetState(), -1);
    EXPECT_FALSE(loaded.HasResult(10, 8));
}

TEST_F(ActionResultStoreTest, SectionWithoutSequenceLoadsNothing) {
    ActionResultStore loaded(MakeContext());
    RecordingStatusUpdater status;
    ActionResultStoreXMLHandler handler(actions_, loaded, status);
    // The section holds a valid result for a known action but gives no sequence number, so the
    // handler must leave the store untouched, with its sequence still 0.
    SimpleXMLParserPL(handler).Parse(
        "<ActionResultsStore><Action ID=\"10\"><ar cid=\"1\"/></Action></ActionResultsStore>");
    EXPECT_FALSE(loaded.HasResultsOfAction(10));
    EXPECT_EQ(loaded.GetSequenceNumber(), 0);
}
