// The result tables' steps apply their rows in batches; the same source rows
// applied row by row with the tables' merge functions must leave the same
// rows: newer reports replace, older ones are kept, a deletion of the same
// report wins, new keys are inserted, and every row written carries the
// origin and a new row version.

#include <gtest/gtest.h>

#include <string>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/PostgreSQLSession.h"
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

ReplicationStepFunction FindStep(const char* name) {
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

// Runs a statement on its own connection (committed at once) the first time
// the step asks whether to go on, that is while the pass reads its rows.
class WriteDuringThePass : public Interruptor {
public:
    WriteDuringThePass(ServerDatabase& database, std::string sql) : database_(database), sql_(std::move(sql)) {}
    void Check() override {
        if (done_) return;
        done_ = true;
        const std::unique_ptr<DatabaseConnection> other = database_.Connect();
        ExecuteSQLStatement(other->GetODBCHandle(), sql_);
    }

private:
    ServerDatabase& database_;
    std::string sql_;
    bool done_ = false;
};

constexpr const char* kInsertActionResults =
    "insert into ACTIONRESULTS (ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, "
    "ReportNumber) ";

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

    // The destination as a cycle holds it: its connection and a session
    // beside it.
    ReplicationDestination Batched() {
        if (!batchedSession_)
            batchedSession_ = OpenSessionBeside(batched_.Handle(), batched_.Connection().GetSettings());
        return {batched_.Handle(), *batchedSession_};
    }

    // The pass's rows of the table and the sequence recorded for them.
    std::string RowsAndSequence(const char* table) {
        const std::optional<std::int64_t> sequence =
            ReadReplicationSequence(batched_.Handle(), table, kSource, kBatched);
        return batched_.QueryText(std::string("select count(*) from ") + table + " where OriginServerID = 1") + " " +
               (sequence ? std::to_string(*sequence) : "none");
    }

    ServerDatabase source_{kSource};
    ServerDatabase batched_{kBatched};
    ServerDatabase rowByRow_{kRowByRow};
    std::unique_ptr<PostgreSQLSession> batchedSession_;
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
        const ReplicationStepFunction step = FindStep(table.step);
        ASSERT_NE(step, nullptr);
        const std::uint32_t batchedCount = step(source_.Handle(), Batched(), kSource, kBatched, never);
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
        EXPECT_EQ(step(source_.Handle(), Batched(), kSource, kBatched, never), 0u);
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
    EXPECT_EQ(FindStep("PropertyResults")(source_.Handle(), Batched(), kSource, kBatched, never), rows + 1);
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
    EXPECT_EQ(FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, never), 3u);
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
    EXPECT_THROW(FindStep("PropertyResults")(source_.Handle(), Batched(), kSource, kBatched, never), ODBCException);
    EXPECT_EQ(batched_.QueryText("select count(*) from QUESTIONRESULTS"), "0");
    EXPECT_EQ(ReadReplicationSequence(batched_.Handle(), "QUESTIONRESULTS", kSource, kBatched), std::nullopt);

    batched_.Execute("alter table QUESTIONRESULTS drop constraint refuse_one");
    EXPECT_EQ(FindStep("PropertyResults")(source_.Handle(), Batched(), kSource, kBatched, never), rows);
    EXPECT_EQ(batched_.QueryText("select count(*) from QUESTIONRESULTS"), std::to_string(rows));
}

}  // namespace

// Many batches into a table that holds some of their keys already: the rows
// it lacks go straight in, the others are merged by the rule, and the result
// is what the merge function writes row by row.
TEST_F(ReplicationBatchTest, ManyBatchesIntoATableThatHoldsSomeKeysWriteWhatTheMergeFunctionWrites) {
    const std::string rows = std::to_string(ReplicationBatch::kMaximumRows * 2 + 17);
    source_.Execute(std::string(kInsertActionResults) +
                    "select g, 10, '2024-05-01', NULL, 1, 0, 0, 3, 5 from generate_series(1, " + rows + ") g");
    // Every third computer is there with an older report, every seventh with
    // a newer one (kept).
    const std::string held = std::string(kInsertActionResults) +
                             "select g, 10, NULL, NULL, 1, 0, 0, 1, case when g % 7 = 0 then 9 else 4 end from "
                             "generate_series(1, " +
                             rows + ") g where g % 3 = 0 or g % 7 = 0";
    batched_.Execute(held);
    rowByRow_.Execute(held);
    NeverStop never;
    const std::uint32_t batched = FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, never);
    const std::uint32_t rowByRow =
        ReplicateTableStep(source_.Handle(), rowByRow_.Handle(), kSource, kRowByRow, never, "ACTIONRESULTS",
                           "ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, "
                           "ReportNumber");
    EXPECT_EQ(batched, rowByRow);
    const TableCase table{"ActionResults", "ACTIONRESULTS", "", "ComputerID, ActionID", "", ""};
    EXPECT_EQ(Rows(batched_, table), Rows(rowByRow_, table));
    EXPECT_EQ(batched_.QueryText("select (count(distinct Sequence) = count(*))::int from ACTIONRESULTS"), "1");
}

// A pass into an empty table copies its rows without looking their keys up;
// a row another writer puts in meanwhile is refused by the key: the pass
// fails whole, and the next one (which looks the keys up) merges that row
// by the rule and moves every other row.
TEST_F(ReplicationBatchTest, ARowWrittenMeanwhileFailsAStraightCopyWholeAndTheNextPassMergesIt) {
    const std::string rows = std::to_string(ReplicationBatch::kMaximumRows * 2);
    source_.Execute(std::string(kInsertActionResults) +
                    "select g, 10, '2024-05-01', NULL, 1, 0, 0, 3, 5 from generate_series(1, " + rows + ") g");
    WriteDuringThePass writer(batched_, std::string(kInsertActionResults) +
                                            "values (9000, 10, NULL, NULL, 1, 0, 0, 1, 4), "
                                            "(9001, 10, NULL, NULL, 1, 0, 0, 1, 8)");
    EXPECT_THROW(FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, writer), ODBCException);
    EXPECT_EQ(RowsAndSequence("ACTIONRESULTS"), "0 none");
    EXPECT_EQ(batched_.QueryText("select count(*) from ACTIONRESULTS"), "2");

    NeverStop never;
    EXPECT_EQ(FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, never),
              ReplicationBatch::kMaximumRows * 2 - 1);
    EXPECT_EQ(batched_.QueryText("select count(*) from ACTIONRESULTS"), rows);
    EXPECT_EQ(batched_.QueryText("select string_agg(ComputerID || ':' || ReportNumber || ':' || "
                                 "coalesce(OriginServerID::text, '-'), ' ' order by ComputerID) from ACTIONRESULTS "
                                 "where ComputerID in (9000, 9001)"),
              "9000:5:1 9001:8:-");
}

// The destination's session is lost after the rows went in by COPY, as the
// sequences are recorded: neither the rows nor a sequence stays, and a pass
// over a new session moves every row once.
TEST_F(ReplicationBatchTest, ASessionLostBetweenTheCopyAndTheSequencesLeavesNeither) {
    const std::size_t rows = ReplicationBatch::kMaximumRows + 250;
    source_.Execute(std::string(kInsertActionResults) +
                    "select g, 10, '2024-05-01', NULL, 1, 0, 0, 3, 5 from generate_series(1, " + std::to_string(rows) +
                    ") g");
    batched_.Execute(
        "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, "
        "ReportNumber) values (1, 10, 1, 0, 0, 1, 4)");
    // The session's own server process ends at the sequence's write.
    batched_.Execute(
        "create function end_own_session() returns trigger language plpgsql as $$ begin perform "
        "pg_terminate_backend(pg_backend_pid()); perform pg_sleep(5); return new; end $$");
    batched_.Execute(
        "create trigger end_own_session before insert or update on REPLICATION_SEQUENCES for each row execute "
        "function end_own_session()");
    NeverStop never;
    EXPECT_THROW(FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, never), ODBCException);
    EXPECT_FALSE(batchedSession_->IsConnected());
    EXPECT_EQ(RowsAndSequence("ACTIONRESULTS"), "0 none");
    EXPECT_EQ(batched_.QueryText("select count(*) from ACTIONRESULTS"), "1");

    batched_.Execute("drop trigger end_own_session on REPLICATION_SEQUENCES");
    batchedSession_.reset();
    EXPECT_EQ(FindStep("ActionResults")(source_.Handle(), Batched(), kSource, kBatched, never), rows);
    EXPECT_EQ(RowsAndSequence("ACTIONRESULTS"),
              std::to_string(rows) + " " + source_.QueryText("select max(Sequence) from ACTIONRESULTS"));
    EXPECT_EQ(batched_.QueryText("select count(*) from ACTIONRESULTS"), std::to_string(rows));
}
