/*
 * Runs the refresh tasks of the computer, comment, historical and unmanaged asset stores against a
 * test database and checks what each store then holds and signals. Each test writes rows with SQL,
 * refreshes, and repeats with changed or unchanged rows to see that signals fire just when they
 * should. A refresh creates a new task each time, because a task carries the mark its store had at
 * creation.
 */
#include <gtest/gtest.h>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Store/Computer/CommentStore.h"
#include "Store/Computer/ComputerRefresh.h"
#include "Store/Computer/HistoricalStores.h"
#include "Store/Computer/UnmanagedAssetStore.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

Instant At(std::int64_t seconds) { return Instant() + TimeInterval::Seconds(seconds); }

// The stores over computers, refreshed from a database with the server
// schema whose rows are written as the filling service and the console
// write them.
class ComputerRefreshTest : public QueryDatabaseTest {
protected:
    // The task runs synchronously, so the checks on the next line already see the refreshed store.
    void Refresh(std::unique_ptr<DatabaseBackgroundTask> task) { RunTaskSynchronously(std::move(task)); }
};

TEST_F(ComputerRefreshTest, ComputersLoadWholeThenChangeByRowVersion) {
    // Computer 1 has a fraction of a second to show that it is dropped, and computer 3 is deleted
    // before the store has ever seen it.
    Execute(
        "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
        "(1, 0, '2024-01-01 10:00:00.75', 1), (2, 0, '2024-01-01', 1), (3, 1, '2024-01-01', 1)");
    ComputerStore store;
    std::vector<std::pair<ComputerSet, ComputerSet>> changes;
    // Records each signal's two sets, so the test can count the signals as well as look at their
    // contents.
    store.GetComputersChangedSignal().connect([&](const ComputerSet& added, const ComputerSet& deleted) {
        changes.push_back({added, deleted});
    });

    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_EQ(store.GetComputerIDs(), (ComputerSet{1, 2})) << "a first read leaves deleted computers out";
    EXPECT_EQ(store.GetLastReportTime(1), At(1704103200)) << "whole seconds, UTC";
    ASSERT_EQ(changes.size(), 1U);
    EXPECT_TRUE(changes[0].first.empty() && changes[0].second.empty()) << "the first load announces itself";
    const std::uint64_t first = store.GetSequence();

    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(changes.size(), 1U) << "nothing changed";
    // The mark may stay or advance when nothing changed, but it must not go back.
    EXPECT_GE(store.GetSequence(), first);

    // A report arrives, a computer goes, and a writer stays open through a
    // refresh.
    std::unique_ptr<DatabaseConnection> writer = Connect();
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    ExecuteSQLStatement(writer->GetODBCHandle(),
                        "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
                        "(7, 0, '2024-02-01', 1)");
    // These updates are committed while the earlier insert of computer 7 is still open. If the
    // refresh moved its mark past that insert, the row would be skipped for good once committed.
    Execute("update COMPUTERS set LastReportTime = '2024-01-02', ReportNumber = 2 where ComputerID = 2");
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1");
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(store.GetComputerIDs().count(7), 0U) << "not committed yet";
    transaction->Commit();
    transaction.reset();
    // Computer 7 must arrive now, although its row was written before the updates the previous
    // refresh could already see.
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(store.GetComputerIDs(), (ComputerSet{2, 7}));
    EXPECT_EQ(store.GetLastReportTime(2), At(1704153600));
    // The signals are merged because the test does not fix which refresh reports which change. The
    // entry of the first load is empty and adds nothing.
    ComputerSet added;
    ComputerSet deleted;
    for (const auto& [a, d] : changes) {
        added.insert(a.begin(), a.end());
        deleted.insert(d.begin(), d.end());
    }
    // Computer 2 only got a new report time, so it must not appear as added.
    EXPECT_EQ(added, ComputerSet{7});
    EXPECT_EQ(deleted, ComputerSet{1});
}

TEST_F(ComputerRefreshTest, CommentsMergeByRowAndKeepDeletedOnes) {
    // Both comments share the action and the time, so the row ID alone keeps them apart.
    Execute(
        "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, Comment, RowID) values "
        "(10, '2024-01-01', 'ann', 'first', 1), (10, '2024-01-01', 'bob', 'second', 2)");
    Execute(
        "insert into COMPUTER_COMMENTS (ComputerID, Username, Comment, IsDeleted, RowID) values (5, 'ann', 'x', 1, 3)");
    CommentStore store;
    int signals = 0;
    store.GetChangedSignal().connect([&] { ++signals; });
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_TRUE(store.IsLoaded());
    // One signal covers the whole refresh, though it brought three comments for two objects.
    EXPECT_EQ(signals, 1);
    EXPECT_EQ(store.GetActionComments(10).size(), 2U);
    EXPECT_TRUE(store.GetComputerComments(5).at(3).IsDeleted) << "deleted comments stay, flagged";
    // An object without comments gives an empty map rather than an error.
    EXPECT_TRUE(store.GetPatchelComments(VNTPatchelID{1, 2}).empty());

    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(signals, 1) << "no new rows after the first refresh";

    // Changes one of the action's two rows; the refresh must replace that comment and leave its
    // neighbour in place.
    Execute("update ACTION_COMMENTS set Comment = 'edited' where RowID = 2");
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(signals, 2);
    EXPECT_EQ(store.GetActionComments(10).at(2).Text, "edited");
    EXPECT_EQ(store.GetActionComments(10).at(1).Text, "first") << "the other comment stays";
    EXPECT_GT(store.EstimateMemoryUse(), 0U);
}

TEST_F(ComputerRefreshTest, HistoricalCountsAreReloadedWhole) {
    Execute("insert into HISTORICAL_COMPUTER_COUNTS (ComputerCount, Time) values (5, '2024-01-01'), (7, '2024-01-02')");
    Execute(
        "insert into HISTORICAL_PATCHEL_COUNTS (RelevantPatchels, Time, Severity) values "
        "(3, '2024-01-01', 'Critical'), (4, '2024-01-01', NULL)");
    HistoricalComputerStore computers;
    HistoricalPatchelStore patchels;
    EXPECT_FALSE(computers.IsLoaded());
    Refresh(computers.CreateRefreshTask(*connection_));
    Refresh(patchels.CreateRefreshTask(*connection_));
    EXPECT_TRUE(computers.IsLoaded());
    EXPECT_EQ(computers.GetCounts().size(), 2U);
    // The counts are keyed by time: 1704153600 is midnight UTC on 2 January 2024, the row with 7
    // computers.
    EXPECT_EQ(computers.GetCounts().at(At(1704153600)), 7U);
    // Both rows have the same time and so share one entry, with a count per severity; the total is
    // 3 + 4 = 7.
    ASSERT_EQ(patchels.GetCounts().size(), 1U);
    EXPECT_EQ(GetHistoricalPatchelTotal(patchels.GetCounts().begin()->second), 7);
    EXPECT_EQ(patchels.GetCounts().begin()->second.Counts.at(""), 4) << "a missing severity is the empty text";
    EXPECT_EQ(computers.EstimateMemoryUse(), 24U);
}

TEST_F(ComputerRefreshTest, UnmanagedAssetsLoadAsOneSnapshot) {
    UnmanagedAssetStore store;
    int loaded = 0;
    int changed = 0;
    store.GetLoadedSignal().connect([&] { ++loaded; });
    store.GetChangedSignal().connect([&] { ++changed; });
    // The first refresh runs before any source exists, which must still count as a load.
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_TRUE(store.IsLoaded()) << "without sources the empty store is loaded";
    EXPECT_EQ(loaded, 1);

    Execute("insert into UNMANAGEDASSET_SOURCES (SourceID, SourceName) values (1, 'scanner')");
    // Asset 10 is live and asset 11 deleted. Both get a field below, so the test also shows that a
    // field does not bring back a deleted asset.
    Execute(
        "insert into UNMANAGEDASSET_ASSETS (AssetID, SourceID, ClientInstalled, IsDeleted) values (10, 1, 1, 0), "
        "(11, 1, 0, 1)");
    Execute(
        "insert into UNMANAGEDASSET_FIELDS_TYPES (FieldID, FieldName, IsFilterable, IsEditable) values "
        "(100, 'MAC', 1, 0)");
    Execute(
        "insert into UNMANAGEDASSET_FIELDS (AssetID, FieldID, FieldContents) values (10, 100, 'aa:bb'), "
        "(11, 100, 'gone')");
    // Leaves the names as they are but writes the rows, which gives them a new row version. The
    // store watches the sources' mark, so this makes the next refresh see the assets and fields
    // inserted after the source.
    Execute("update UNMANAGEDASSET_SOURCES set SourceName = SourceName");
    Refresh(store.CreateRefreshTask(*connection_));
    // The loaded signal belongs to the first load and does not fire again, while the changed
    // signal has fired twice over the two refreshes.
    EXPECT_EQ(loaded, 1);
    EXPECT_EQ(changed, 2);
    ASSERT_EQ(store.GetAssets().size(), 1U);
    EXPECT_EQ(store.GetAssets().at(10).Fields.at(100), "aa:bb");
    EXPECT_EQ(store.GetFieldTypes().at(100).FieldName, "MAC");
    EXPECT_EQ(store.GetSources().at(1), "scanner");

    // No source row was written since the last refresh, so the snapshot is kept and no signal
    // follows.
    Refresh(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(changed, 2) << "the sources' mark did not move";
}

}  // namespace
