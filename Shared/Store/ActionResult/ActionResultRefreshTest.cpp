/*
 * Runs the refresh task against a database and checks which result rows reach the in-memory store.
 * The fixture sets up three computers and two actions; each test then inserts result rows, calls
 * Refresh and reads the store. No computer store takes part, so the tests call ComputersChanged
 * themselves where a computer is to be announced as added or removed. The order of these calls
 * matters, because a refresh starts from the sequence number the one before it left in the store.
 */
#include "Store/ActionResult/ActionResultRefresh.h"

#include <gtest/gtest.h>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

// Action results of a database with the server schema, written as the
// filling service writes them, for actions the console created.
class ActionResultRefreshTest : public QueryDatabaseTest {
protected:
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        Execute(
            "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
            "(1, 0, '2024-01-01', 1), (2, 0, '2024-01-01', 1), (3, 0, '2024-01-01', 1)");
        for (std::uint32_t id : {10U, 11U}) {
            DatabaseObject action(
                CPropertiesRow(kActionSiteName, id, false, ManyVersion(), 0, ZonedTime(), "", 7, "Action"));
            CreateObject(*connection_, action);
        }
        // The two actions just created in the database are also put into the action store by hand,
        // since no action refresh runs here.
        SingleActionMap singles;
        for (std::uint32_t id : {10U, 11U}) {
            DatabaseObject object;
            object.Sitename = kActionSiteName;
            object.ID = id;
            object.ContentType = 7;
            singles.emplace(id, SingleAction(object));
        }
        actions_.ProcessActionRefresh({}, singles, {}, 1);
    }

    // A null connection means the fixture's own; passing another lets a test insert a row inside a
    // transaction that stays open.
    void AddResult(ComputerID computer, ActionID action, int state, DatabaseConnection* connection = nullptr) {
        ExecuteSQLStatement(
            (connection ? connection : connection_.get())->GetODBCHandle(),
            "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber) "
            "values (" +
                std::to_string(computer) + ", " + std::to_string(action) + ", 1, 0, 0, " + std::to_string(state) +
                ", 1)");
    }
    void Refresh() { RunTaskSynchronously(results_.CreateRefreshTask(*connection_)); }

    // Declared before results_, which keeps a pointer to it and connects to its signal, so it is
    // built first and destroyed last.
    ActionStore actions_{ActionStoreContext{}};
    ActionResultStore results_{ActionResultStoreContext{&actions_, [] { return true; }, {}, {}, {}, nullptr}};
};

TEST_F(ActionResultRefreshTest, LoadsWholeThenChangesIncludingAWriterThatStayedOpen) {
    AddResult(1, 10, 2);
    AddResult(2, 10, 3);
    Refresh();
    ASSERT_TRUE(results_.HasResult(10, 1));
    EXPECT_EQ(results_.GetResult(10, 1)->GetState(), 2);
    EXPECT_EQ(results_.GetResult(10, 2)->GetState(), 3);
    const std::int64_t first = results_.GetSequenceNumber();
    EXPECT_GT(first, 0);

    std::unique_ptr<DatabaseConnection> writer = Connect();
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    AddResult(3, 11, 4, writer.get());
    // This change is made after the other writer's insert but is visible before it. The refresh
    // that follows must not move the sequence number so far that the late row is missed.
    Execute("update ACTIONRESULTS set State = 6, ReportNumber = 2 where ComputerID = 1 and ActionID = 10");
    Refresh();
    EXPECT_FALSE(results_.HasResult(11, 3)) << "not committed yet";
    transaction->Commit();
    transaction.reset();
    Refresh();
    EXPECT_EQ(results_.GetResult(10, 1)->GetState(), 6);
    ASSERT_TRUE(results_.HasResult(11, 3)) << "read once it committed";
    EXPECT_EQ(results_.GetResult(11, 3)->GetState(), 4);
}

TEST_F(ActionResultRefreshTest, ANewComputerHasAllItsResultsLoaded) {
    AddResult(1, 10, 2);
    Refresh();
    // Rows of computer 3 that the incremental read will not see again.
    AddResult(3, 10, 5);
    AddResult(3, 11, 2);
    // Moves the sequence number past both rows of computer 3, so from here only its place among
    // the pending computers makes a refresh read them again.
    Refresh();
    results_.ComputersChanged({3}, {});
    ASSERT_EQ(results_.GetPendingComputers(), ComputerIDSet{3});
    Refresh();
    EXPECT_TRUE(results_.GetPendingComputers().empty());
    EXPECT_EQ(results_.GetResult(10, 3)->GetState(), 5);
    EXPECT_EQ(results_.GetResult(11, 3)->GetState(), 2);
}

// A computer the console removes and that reports again with nothing new:
// the filling service writes only its row, undeleted, and its result rows
// keep the row versions they had, so only a whole read brings them back.
TEST_F(ActionResultRefreshTest, AComputerBackFromItsRemovalHasAllItsResultsReadInTheRefreshThatFindsIt) {
    AddResult(1, 10, 2);
    AddResult(3, 10, 5);
    AddResult(3, 11, 2);
    Refresh();
    ASSERT_TRUE(results_.HasResult(10, 3));

    Execute("select delete_computer(3)");
    // Takes the sequence number past the deletion before the store is told of it in the next step.
    Refresh();
    results_.ComputersChanged({}, {3});
    EXPECT_FALSE(results_.HasResult(10, 3));
    EXPECT_EQ(results_.GetRemovedComputers(), ComputerIDSet{3});
    Refresh();
    EXPECT_FALSE(results_.HasResult(10, 3)) << "still deleted: nothing read";

    // Only the computer's own row changes here. The next refresh must find it through the copy of
    // the removed computers the task was given, as computer 3 is not pending.
    Execute("select update_computers(3, localtimestamp(0), 2)");
    Refresh();
    ASSERT_TRUE(results_.HasResult(10, 3)) << "read in the refresh that finds the computer back";
    EXPECT_EQ(results_.GetResult(10, 3)->GetState(), 5);
    EXPECT_EQ(results_.GetResult(11, 3)->GetState(), 2);
    EXPECT_EQ(results_.GetResult(10, 1)->GetState(), 2);

    // The computer store announces it in that refresh: remembered no more.
    results_.ComputersChanged({3}, {});
    EXPECT_TRUE(results_.GetRemovedComputers().empty());
}

}  // namespace
