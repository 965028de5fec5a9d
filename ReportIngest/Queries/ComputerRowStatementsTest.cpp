#include "ReportIngest/Queries/ComputerRowStatements.h"

#include <gtest/gtest.h>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "ReportIngest/Queries/ComputerRowStatementsInternal.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"

namespace {

class ComputerRowStatementsTest : public IngestDatabaseTest {
protected:
    void AddComputer(int id, int isRelay = 0) {
        Execute(
            "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber, IsRelay, IsDeleted, "
            "OriginServerID, OriginSequence) values (" +
            std::to_string(id) + ", '2001-01-01', 5, " + std::to_string(isRelay) + ", 1, 3, 77)");
    }
    void AddAdministrator(int computer, int user) {
        Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID) values (" + std::to_string(computer) + ", " +
                std::to_string(user) + ")");
    }
    std::string Administrators() {
        return Rows(
            "select ComputerID || ':' || UserID || '=' || IsAdministerable from COMPUTER_ADMINISTRATORS "
            "order by ComputerID, UserID");
    }
    void AddAction(int id, const std::string& selectedGroups) {
        std::vector<std::tuple<std::string, int, std::string>> fields{{"Relevance", 0, "true"}};
        if (!selectedGroups.empty()) fields.emplace_back("SelectedGroups", 0, selectedGroups);
        Execute(
            "insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields) "
            "values (" +
            std::to_string(id) + ", decode('00000001', 'hex'), 0, '2001-01-01', 'op', 7, 'a', " +
            FieldsExpression(fields) + ")");
    }
};

TEST(ComputerRowStatements, EmptyListsTouchNoDatabase) {
    // A null handle fails any statement, so returning shows nothing ran.
    EXPECT_NO_THROW(UpdateComputers(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(UpdateRelayFlags(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(UpdateComputerAdministrators(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(ExecuteIDPairArray(SQL_NULL_HDBC, "select 1", {}));
    EXPECT_NO_THROW(ExecuteRelayFlagArray(SQL_NULL_HDBC, "select 1", {}));
}

TEST_F(ComputerRowStatementsTest, ComputerRowsAreInsertedOrUpdatedAndMarkedAsWrittenHere) {
    AddComputer(2);
    const std::vector<ReportedComputerRow> rows{
        {1, Stamp(2024, 2, 29, 23, 59, 58), 4294967295LL},
        {2, Stamp(2025, 1, 2, 3, 4, 5), 17},
        {3, Stamp(1999, 12, 31, 0, 0, 0), 0},
    };
    UpdateComputers(Handle(), rows);
    const std::string expected =
        "1|2024-02-29 23:59:58|4294967295|0|0|/;"
        "2|2025-01-02 03:04:05|17|0|0|/;"
        "3|1999-12-31 00:00:00|0|0|0|/";
    const std::string query =
        "select ComputerID || '|' || LastReportTime || '|' || ReportNumber || '|' || IsDeleted || '|' || IsRelay || "
        "'|' || coalesce(OriginServerID::text, '') || '/' || coalesce(OriginSequence::text, '') from COMPUTERS "
        "order by ComputerID";
    EXPECT_EQ(Rows(query), expected);
    // Writing the same batch again changes nothing.
    UpdateComputers(Handle(), rows);
    EXPECT_EQ(Rows(query), expected);
}

TEST_F(ComputerRowStatementsTest, RelayFlagsAreOneForAnyNonZeroFlagAndUnknownComputersAreSkipped) {
    AddComputer(1);
    AddComputer(2, 1);
    AddComputer(3);
    UpdateRelayFlags(Handle(), {{1, 2}, {2, 0}, {3, 1}, {99, 1}});
    EXPECT_EQ(Rows("select ComputerID || '=' || IsRelay from COMPUTERS order by ComputerID"), "1=1;2=0;3=1");
}

TEST_F(ComputerRowStatementsTest, EachListedComputerIsAdministeredExactlyByItsListedOperators) {
    AddAdministrator(10, 3);
    AddAdministrator(11, 1);
    AddAdministrator(12, 1);
    UpdateComputerAdministrators(Handle(), {{10, {1, 2}}, {11, {}}});
    EXPECT_EQ(Administrators(), "10:1=1;10:2=1;10:3=0;11:1=0;12:1=1");

    // A second report: operator 3 comes back, 1 goes, rows stay.
    UpdateComputerAdministrators(Handle(), {{10, {2, 3}}});
    EXPECT_EQ(Administrators(), "10:1=0;10:2=1;10:3=1;11:1=0;12:1=1");
    // The same again is idempotent.
    UpdateComputerAdministrators(Handle(), {{10, {2, 3}}});
    EXPECT_EQ(Administrators(), "10:1=0;10:2=1;10:3=1;11:1=0;12:1=1");
}

TEST_F(ComputerRowStatementsTest, AWriterInFlightElsewhereDoesNotKeepWithdrawnOperators) {
    // Another session's transaction holds row versions meanwhile.
    std::unique_ptr<DatabaseConnection> other = role_->Connect();
    ODBCTransaction otherTransaction(other->GetODBCHandle());
    ExecuteSQLStatement(other->GetODBCHandle(),
                        "insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID) values (999, 1)");
    UpdateComputerAdministrators(Handle(), {{10, {1, 2}}});
    UpdateComputerAdministrators(Handle(), {{10, {2}}});
    EXPECT_EQ(Administrators(), "10:1=0;10:2=1");
    otherTransaction.Rollback();
}

TEST_F(ComputerRowStatementsTest, SelectedGroupActionsAreReadOnceAfterEachChange) {
    AddAction(20, "5,6");
    AddAction(21, "");
    AddAction(22, "7");
    std::set<std::int32_t> actions{1};
    std::int64_t last = 0;
    GetSelectedGroupActions(Handle(), actions, last);
    EXPECT_EQ(actions, (std::set<std::int32_t>{1, 20, 22}));
    EXPECT_EQ(last, GetDatabaseTimestamp(Handle()));

    actions.clear();
    GetSelectedGroupActions(Handle(), actions, last);
    EXPECT_TRUE(actions.empty());

    AddAction(23, "8");
    GetSelectedGroupActions(Handle(), actions, last);
    EXPECT_EQ(actions, (std::set<std::int32_t>{23}));
}

}  // namespace
