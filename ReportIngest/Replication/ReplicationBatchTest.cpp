// The result tables' steps apply their rows in batches; the same source rows
// applied row by row with the tables' merge functions must leave the same
// rows: newer reports replace, older ones are kept, a deletion of the same
// report wins, new keys are inserted, and every row written carries the
// origin and a new row version.

#include <gtest/gtest.h>

#include <string>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Queries/Replication/ReplicationTestSupport.h"
#include "Database/Queries/Replication/TableReplicator.h"
#include "Database/Queries/Replication/TopologyReplicators.h"
#include "Database/Queries/Replication/TopologyReplicatorsInternal.h"
#include "ReportIngest/Replication/ReplicationBatch.h"
#include "ReportIngest/Replication/ReplicationSteps.h"

namespace {

constexpr ReplicationServerID kSource = 1, kBatched = 2, kRowByRow = 3;

struct TableCase {
    const char* step;
    const char* table;
    const char* columns;  // in the merge function's order
    const char* key;
    std::string sourceRows;       // inserted into the source
    std::string destinationRows;  // inserted into both destinations first
};

TableReplicateFunction FindStep(const char* name) {
    for (const ReplicationStep& step : GetReplicationSteps()) {
        if (std::string(step.name) == name) return step.replicate;
    }
    return nullptr;
}

// Never asks to stop.
class NeverStop : public Interruptor {
public:
    void Check() override {}
};

class ReplicationBatchTest : public ::testing::Test {
protected:
    ReplicationBatchTest() {
        for (ServerDatabase* database : {&source_, &batched_, &rowByRow_}) {
            database->AddActionSite();
            database->AddDeployment("masthead", "certificate");
        }
    }

    // Every row of the table as text without its row version, in key order.
    static std::string Rows(ServerDatabase& database, const TableCase& table) {
        return database.QueryText(std::string("select string_agg((to_jsonb(t) - 'sequence')::text, E'\\n' order by ") +
                                  table.key + ") from " + table.table + " t");
    }

    ServerDatabase source_{kSource};
    ServerDatabase batched_{kBatched};
    ServerDatabase rowByRow_{kRowByRow};
};

TEST_F(ReplicationBatchTest, BatchesWriteWhatTheMergeFunctionsWriteRowByRow) {
    const std::vector<TableCase> cases = {
        {"Computers", "COMPUTERS", "ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber", "ComputerID",
         "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber) values "
         "(1, 0, '2024-05-01 10:00:00.125', 1, 5), (2, 1, '2024-05-01', 0, 5), (3, 0, '2024-05-01', 0, 5), "
         "(4, 0, '2024-05-02', 0, 1), (5, 0, '2024-05-02', 0, 4)",
         "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, IsRelay, ReportNumber) values "
         "(1, 0, '2024-04-01', 0, 3), (2, 0, '2024-04-01', 0, 5), (3, 0, '2024-06-01', 1, 9), "
         "(5, 0, '2024-04-01', 0, 4)"},
        {"ActionResults", "ACTIONRESULTS",
         "ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber",
         "ComputerID, ActionID",
         "insert into ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, "
         "State, ReportNumber) values (1, 10, '2024-05-01 01:02:03.5', NULL, 2, 1, 7, 3, 5), "
         "(1, 11, NULL, NULL, 1, 0, 0, 1, 5), (2, 10, '2024-05-01', '2024-05-02', 1, 0, 3, 4, 2)",
         "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber) "
         "values (1, 10, 1, 0, 1, 1, 4), (1, 11, 1, 0, 1, 2, 8)"},
        {"PatchelResults", "PATCHELRESULTS",
         "SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, LastBecameNonRelevant, "
         "ReportNumber",
         "ComputerID, SiteID, ID",
         "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, "
         "LastBecameNonRelevant, ReportNumber) values (2, 100, 1, 1, '2024-01-01', '2024-05-01', NULL, 6), "
         "(2, 101, 1, 0, NULL, NULL, '2024-05-01', 6), (2, 100, 7, 1, '2024-02-02', '2024-02-02', NULL, 1)",
         "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) values (2, 100, 1, 0, 5), "
         "(2, 101, 1, 1, 6)"},
        {"PropertyResults", "QUESTIONRESULTS",
         "SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText, ReportNumber",
         "SiteID, AnalysisID, PropertyID, ComputerID",
         "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
         "ResultsCount, ResultsText, ReportNumber) values (2, 7, 1, 1, 0, 1, 2, E'tab\\there\\n\"quoted\" {x,y} "
         "\\\\ NULL', 5), (2, 7, 2, 1, 1, 0, 0, '', 5), (2, 7, 3, 1, 0, 0, 1, 'kept', 2), (2, 7, 5, 9, 0, 0, 1, "
         "'Gr\u00fc\u00dfe', 3)",
         "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
         "ResultsCount, ResultsText, ReportNumber) values (2, 7, 1, 1, 0, 0, 1, 'old', 4), "
         "(2, 7, 3, 1, 0, 0, 1, 'newer here', 3)"},
        {"ActionComments", "ACTION_COMMENTS", "ActionID, CommentTime, Username, IsDeleted, RowID, Comment",
         "ActionID, RowID",
         "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, IsDeleted, RowID, Comment) values "
         "(10, '2024-05-01', 'ann', 1, 1, 'first'), (10, '2024-05-01', 'ann', 0, 2, 'changed'), "
         "(11, '2024-05-01', 'bob', 0, 1, 'new')",
         "insert into ACTION_COMMENTS (ActionID, CommentTime, Username, IsDeleted, RowID, Comment) values "
         "(10, '2024-04-01', 'ann', 0, 1, 'first'), (10, '2024-04-01', 'ann', 0, 2, 'second')"},
    };
    NeverStop never;
    for (const TableCase& table : cases) {
        SCOPED_TRACE(table.table);
        source_.Execute(table.sourceRows);
        batched_.Execute(table.destinationRows);
        rowByRow_.Execute(table.destinationRows);
        const std::string before =
            batched_.QueryText("select coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
        const TableReplicateFunction step = FindStep(table.step);
        ASSERT_NE(step, nullptr);
        const std::uint32_t batchedCount = step(source_.Handle(), batched_.Handle(), kSource, kBatched, never);
        const std::uint32_t rowByRowCount = ReplicateTableStep(source_.Handle(), rowByRow_.Handle(), kSource, kRowByRow,
                                                               never, table.table, table.columns);
        EXPECT_EQ(batchedCount, rowByRowCount);
        EXPECT_GT(batchedCount, 0u);
        EXPECT_EQ(Rows(batched_, table), Rows(rowByRow_, table));
        // Every row the batch wrote came from the source, with a new version.
        EXPECT_EQ(batched_.QueryText(std::string("select count(*) from ") + table.table +
                                     " where OriginServerID = 1 and Sequence <= " + before),
                  "0");
        EXPECT_EQ(batched_.QueryText(std::string("select count(*) from ") + table.table +
                                     " where OriginServerID = 1 and OriginSequence is not null"),
                  std::to_string(batchedCount));
        // A second pass finds nothing new.
        EXPECT_EQ(step(source_.Handle(), batched_.Handle(), kSource, kBatched, never), 0u);
    }
}

// More rows than one batch holds, and a long property text beside short
// ones: every row arrives once, the long text from the long table.
TEST_F(ReplicationBatchTest, ManyBatchesAndALongTextArriveWhole) {
    const std::size_t rows = ReplicationBatch::kMaximumRows * 2 + 17;
    source_.Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, "
        "ResultsText, ReportNumber) select 2, 7, 1, g, 0, 0, 1, 'value ' || g, 1 from generate_series(1, " +
        std::to_string(rows) + ") g");
    source_.Execute("update QUESTIONRESULTS set ResultsText = NULL where ComputerID = 4321");
    source_.Execute(
        "insert into LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) values "
        "(2, 7, 1, 4321, repeat('L', 9000))");
    NeverStop never;
    EXPECT_EQ(FindStep("PropertyResults")(source_.Handle(), batched_.Handle(), kSource, kBatched, never), rows + 1);
    EXPECT_EQ(batched_.QueryText("select count(*) from QUESTIONRESULTS"), std::to_string(rows));
    EXPECT_EQ(batched_.QueryText("select count(distinct Sequence) from QUESTIONRESULTS"), std::to_string(rows));
    EXPECT_EQ(batched_.QueryText("select ResultsText from QUESTIONRESULTS where ComputerID = 9999"), "value 9999");
    EXPECT_EQ(batched_.QueryText("select octet_length(ResultsText) from LONGQUESTIONRESULTS where ComputerID = 4321"),
              "9000");
}

// Dates and times are read as the source's text: every fraction, the
// edges of a day and NULL arrive as the source holds them.
TEST_F(ReplicationBatchTest, TimesArriveAsTheSourceHoldsThem) {
    source_.Execute(
        "insert into ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, "
        "State, ReportNumber) values (1, 10, '2024-05-01 01:02:03.123', '1999-12-31 23:59:59.999', 1, 0, 0, "
        "3, 1), (2, 10, '1969-07-20 20:17:40', NULL, 1, 0, 0, 3, 1), (3, 10, NULL, '2024-02-29 00:00:00.001', 1, "
        "0, 0, 3, 1)");
    NeverStop never;
    EXPECT_EQ(FindStep("ActionResults")(source_.Handle(), batched_.Handle(), kSource, kBatched, never), 3u);
    const std::string times =
        "select string_agg(ComputerID || ' ' || coalesce(StartTime::text, '-') || ' ' || coalesce(EndTime::text, "
        "'-'), '; ' order by ComputerID) from ACTIONRESULTS";
    EXPECT_EQ(batched_.QueryText(times), source_.QueryText(times));
    EXPECT_EQ(batched_.QueryText(times),
              "1 2024-05-01 01:02:03.123 1999-12-31 23:59:59.999; 2 1969-07-20 20:17:40 -; 3 - 2024-02-29 "
              "00:00:00.001");
}

// A batch the destination refuses while the next one is being read: the
// step fails with the destination's error, nothing of the pass stays there
// (rows or sequences), and a later pass moves every row.
TEST_F(ReplicationBatchTest, ARefusedBatchLeavesNothingAndALaterPassMovesAll) {
    const std::size_t rows = ReplicationBatch::kMaximumRows * 3;
    source_.Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, "
        "ResultsText, ReportNumber) select 2, 7, 1, g, 0, 0, 1, case when g = 6000 then 'refused' else 'value ' || g "
        "end, 1 from generate_series(1, " +
        std::to_string(rows) + ") g");
    batched_.Execute("alter table QUESTIONRESULTS add constraint refuse_one check (ResultsText <> 'refused')");
    NeverStop never;
    EXPECT_THROW(FindStep("PropertyResults")(source_.Handle(), batched_.Handle(), kSource, kBatched, never),
                 ODBCException);
    EXPECT_EQ(batched_.QueryText("select count(*) from QUESTIONRESULTS"), "0");
    EXPECT_EQ(ReadReplicationSequence(batched_.Handle(), "QUESTIONRESULTS", kSource, kBatched), std::nullopt);

    batched_.Execute("alter table QUESTIONRESULTS drop constraint refuse_one");
    EXPECT_EQ(FindStep("PropertyResults")(source_.Handle(), batched_.Handle(), kSource, kBatched, never), rows);
    EXPECT_EQ(batched_.QueryText("select count(*) from QUESTIONRESULTS"), std::to_string(rows));
}

}  // namespace
