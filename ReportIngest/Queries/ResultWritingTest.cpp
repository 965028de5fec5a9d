/*
 * Checks the result writers by sending small lists through them and reading the tables back as
 * text, one string per query with rows parted by semicolons. The first two tests need no database;
 * the others use the fixture's connection and its row builders. The stale-reset tests depend on an
 * order of calls: read the row version counter, write the batch, read the counter again, then pass
 * both values to UpdateStalePatchelResults. Moving one of these steps changes which rows count as
 * stale and which are listed.
 */
#include "ReportIngest/Queries/ResultWriting.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "Sharewell/Base/Exceptions.h"

namespace {

class ResultWritingTest : public IngestDatabaseTest {
protected:
    static ReportedPatchelResultRow Patchel(int site, int id, int computer, int relevant, TIMESTAMP_STRUCT time,
                                            std::int64_t report) {
        ReportedPatchelResultRow row;
        row.SiteID = site;
        row.PatchelID = id;
        row.ComputerID = computer;
        row.IsRelevant = static_cast<std::uint8_t>(relevant);
        row.ReportTime = time;
        row.ReportNumber = report;
        return row;
    }
    // Leaves IsFailure 0, IsPlural 1 and ResultsCount 2 in each row, which the queries below show
    // as "01 2".
    static PropertyResultCommon Property(int site, int analysis, int property, int computer, std::int64_t report) {
        PropertyResultCommon common;
        common.SiteID = site;
        common.AnalysisID = analysis;
        common.PropertyID = property;
        common.ComputerID = computer;
        common.IsFailure = 0;
        common.IsPlural = 1;
        common.ResultsCount = 2;
        common.ReportNumber = report;
        return common;
    }
    // TryCount 2 and RetryCount 1 are joined without a separator in the expected text, so they
    // read "21" there, followed by line number 12.
    static ReportedActionResultRow Action(int computer, int action, int state, std::int64_t report) {
        ReportedActionResultRow row;
        row.ComputerID = computer;
        row.ActionID = action;
        row.StartTime = Stamp(2024, 5, 6, 7, 8, 9);
        row.EndTime = Stamp(2024, 5, 6, 7, 9, 0);
        row.TryCount = 2;
        row.RetryCount = 1;
        row.LineNumber = 12;
        row.State = static_cast<std::int16_t>(state);
        row.ReportNumber = report;
        return row;
    }
    // A null joined with || makes the whole string null, so each time that may be null is turned
    // into "-" first. The ordering puts the computer before the site, which fixes the sequence of
    // the expected rows.
    std::string PatchelResults() {
        return Rows(
            "select SiteID || '/' || ID || '/' || ComputerID || ' ' || IsRelevant || ' ' || ReportNumber || "
            "' ' || coalesce(FirstBecameRelevant::text, '-') || ' ' || "
            "coalesce(LastBecameRelevant::text, '-') || ' ' || coalesce(LastBecameNonRelevant::text, '-') "
            "from PATCHELRESULTS order by ComputerID, SiteID, ID");
    }
};

TEST(ResultWriting, EmptyListsTouchNoDatabase) {
    // Starts with one row so that clearing the list would show as well as adding to it.
    std::vector<FalsedPatchelResult> falsed{{1, 2, 3}};
    // The null handle stands for a database that must not be reached. UpdateStalePatchelResults
    // returns by itself on an empty set, but the other writers still build an ArrayCall and flush
    // it, so they rely on that class doing nothing when no row was added.
    EXPECT_NO_THROW(WritePatchelResults(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(UpdateStalePatchelResults(SQL_NULL_HDBC, {}, 1, 2, falsed));
    EXPECT_NO_THROW(WriteShortPropertyResults(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(WriteLongPropertyResults(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(WriteActionResults(SQL_NULL_HDBC, {}));
    EXPECT_NO_THROW(WriteNonRelevantActionResults(SQL_NULL_HDBC, {}));
    EXPECT_EQ(falsed.size(), 1u);
}

TEST(ResultWriting, ShortRowsHoldAtMost1023BytesOfText) {
    ShortPropertyResultRow row;
    // 1,023 bytes plus the closing NUL fill the 1,024-byte buffer exactly.
    SetResultText(row, std::string(1023, 'x'));
    EXPECT_EQ(row.TextLength, 1023u);
    EXPECT_EQ(row.Text[1023], '\0');
    // The shorter text overwrites only the first bytes; the NUL behind them is what cuts off the
    // old x's.
    SetResultText(row, "ab\n");
    EXPECT_EQ(std::string(row.Text), "ab\n");
    // The size is checked before anything is stored, so the row still holds the three bytes from
    // the call before.
    EXPECT_THROW(SetResultText(row, std::string(1024, 'y')), ConstDataCapacityExceeded);
    EXPECT_EQ(row.TextLength, 3u);
    EXPECT_EQ(std::string(row.Text), "ab\n");
}

TEST_F(ResultWritingTest, PatchelResultsKeepTheirRelevanceTimes) {
    const TIMESTAMP_STRUCT t1 = Stamp(2024, 1, 1, 10, 0, 0);
    const TIMESTAMP_STRUCT t2 = Stamp(2024, 1, 2, 10, 0, 0);
    const TIMESTAMP_STRUCT t3 = Stamp(2024, 1, 3, 10, 0, 0);
    // 4294967295 is 2^32 - 1, the largest number a report can carry, and would not fit a signed
    // 32-bit column. Patchel 6 starts out not relevant, and its three times stay null: a first
    // report of "not relevant" is no change from relevant.
    WritePatchelResults(Handle(), {Patchel(1, 5, 100, 1, t1, 1), Patchel(1, 6, 100, 0, t1, 1),
                                   Patchel(2, 5, 101, 1, t1, 4294967295LL)});
    EXPECT_EQ(PatchelResults(),
              "1/5/100 1 1 2024-01-01 10:00:00 2024-01-01 10:00:00 -;"
              "1/6/100 0 1 - - -;"
              "2/5/101 1 4294967295 2024-01-01 10:00:00 2024-01-01 10:00:00 -");
    // Patchel 5 goes relevant, not relevant, relevant at t1, t2 and t3. Its first time stays t1,
    // its last relevant time moves to t3 and its non-relevant time is t2. Row 2/5 is in neither
    // list and must not change.
    WritePatchelResults(Handle(), {Patchel(1, 5, 100, 0, t2, 2), Patchel(1, 6, 100, 1, t2, 2)});
    WritePatchelResults(Handle(), {Patchel(1, 5, 100, 1, t3, 3)});
    EXPECT_EQ(PatchelResults(),
              "1/5/100 1 3 2024-01-01 10:00:00 2024-01-03 10:00:00 2024-01-02 10:00:00;"
              "1/6/100 1 2 2024-01-02 10:00:00 2024-01-02 10:00:00 -;"
              "2/5/101 1 4294967295 2024-01-01 10:00:00 2024-01-01 10:00:00 -");
    // Writing the same report again leaves the rows as they are.
    const std::string before = PatchelResults();
    WritePatchelResults(Handle(), {Patchel(1, 5, 100, 1, t3, 3)});
    EXPECT_EQ(PatchelResults(), before);
    EXPECT_EQ(QueryText("select count(*) from PATCHELRESULTS where OriginServerID is not null"), "0");
}

TEST_F(ResultWritingTest, AFullRefreshFalsesTheRelevantResultsItDidNotReportAgain) {
    const TIMESTAMP_STRUCT t1 = Stamp(2024, 1, 1, 10, 0, 0);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (100, '2024-01-01', 9)");
    // Four cases for the reset: Patchel 1 will be reported again, Patchel 2 will not, Patchel 3 is
    // already not relevant, and computer 200 is not in the refresh set.
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 1, t1, 8), Patchel(1, 2, 100, 1, t1, 8),
                                   Patchel(1, 3, 100, 0, t1, 8), Patchel(1, 1, 200, 1, t1, 8)});

    // Read after the setup rows and before the batch, so the setup rows lie at or below this mark
    // and can be stale, while the row written next lies above it and is spared.
    const std::int64_t before = ReadRowVersionCounter(Handle());
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 1, t1, 9)});
    // Must follow the batch write. The list holds rows with a Sequence above this value, so a mark
    // read earlier would also list Patchel 1, which the batch has just written.
    const std::int64_t after = ReadRowVersionCounter(Handle());
    std::vector<FalsedPatchelResult> falsed;
    UpdateStalePatchelResults(Handle(), {100}, before, after, falsed);

    EXPECT_EQ(falsed, (std::vector<FalsedPatchelResult>{{1, 2, 100}}));
    // Patchel 2 ends with report number 9, the number in the COMPUTERS row, although it was last
    // written with 8. Patchel 3 and computer 200 keep 8.
    EXPECT_EQ(Rows("select ComputerID || ':' || ID || '=' || IsRelevant || '/' || ReportNumber || '/' || "
                   "(LastBecameNonRelevant is not null) from PATCHELRESULTS order by ComputerID, ID"),
              "100:1=1/9/false;100:2=0/9/true;100:3=0/8/false;200:1=1/8/false");
}

TEST_F(ResultWritingTest, TheFalsedListHoldsEveryRowChangedAfterTheWrite) {
    const TIMESTAMP_STRUCT t1 = Stamp(2024, 1, 1, 10, 0, 0);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (100, '2024-01-01', 9)");
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 1, t1, 8), Patchel(1, 2, 101, 1, t1, 8)});
    const std::int64_t before = ReadRowVersionCounter(Handle());
    const std::int64_t after = ReadRowVersionCounter(Handle());
    // Another computer's row changes in the meantime.
    WritePatchelResults(Handle(), {Patchel(1, 2, 101, 0, t1, 9)});
    std::vector<FalsedPatchelResult> falsed;
    UpdateStalePatchelResults(Handle(), {100}, before, after, falsed);
    // The select has no ordering, so the rows are sorted before they are compared.
    std::sort(falsed.begin(), falsed.end(), [](const auto& a, const auto& b) { return a.ComputerID < b.ComputerID; });
    EXPECT_EQ(falsed, (std::vector<FalsedPatchelResult>{{1, 1, 100}, {1, 2, 101}}));
}

TEST_F(ResultWritingTest, WhenNothingIsStaleNoRowsAreReturned) {
    const TIMESTAMP_STRUCT t1 = Stamp(2024, 1, 1, 10, 0, 0);
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 0, t1, 8)});
    const std::int64_t before = ReadRowVersionCounter(Handle());
    // Patchel 2 of computer 100 is relevant but newer than the first mark, and computer 101 has no
    // rows at all, so the reset changes nothing.
    WritePatchelResults(Handle(), {Patchel(1, 2, 100, 1, t1, 9), Patchel(1, 3, 300, 1, t1, 9)});
    const std::int64_t after = ReadRowVersionCounter(Handle());
    // Rows of another computer changed after the mark; without a stale row
    // of the full-refresh computers they are not read.
    WritePatchelResults(Handle(), {Patchel(1, 3, 300, 0, t1, 10)});
    // With a change count of 0 the second select is skipped. Otherwise row 1/3/300, changed after
    // the mark, would be appended behind this one.
    std::vector<FalsedPatchelResult> falsed{{7, 7, 7}};
    UpdateStalePatchelResults(Handle(), {100, 101}, before, after, falsed);
    EXPECT_EQ(falsed, (std::vector<FalsedPatchelResult>{{7, 7, 7}}));
    EXPECT_EQ(Rows("select ID || '=' || IsRelevant from PATCHELRESULTS where ComputerID = 100 order by ID"), "1=0;2=1");
}

TEST_F(ResultWritingTest, AWriterInFlightElsewhereNeitherHidesStaleRowsNorListsTheBatch) {
    const TIMESTAMP_STRUCT t1 = Stamp(2024, 1, 1, 10, 0, 0);
    Execute("insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) values (100, '2024-01-01', 9)");
    // Another session's transaction holds row versions while this pass runs.
    std::unique_ptr<DatabaseConnection> other = role_->Connect();
    ODBCTransaction otherTransaction(other->GetODBCHandle());
    // The insert takes a row version inside a transaction that stays open until the end of the
    // test, which holds the committed mark back while the counter moves on.
    ExecuteSQLStatement(other->GetODBCHandle(),
                        "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, "
                        "ReportNumber) values (999, 1, 0, 0, 0, 0, 1)");
    // An earlier pass, committed after the other transaction began.
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 1, t1, 8), Patchel(1, 2, 100, 1, t1, 8)});

    const std::int64_t before = ReadRowVersionCounter(Handle());
    // Shows why the marks come from the counter. With the lagging value as the first mark, the
    // rows of the earlier pass would lie above it and Patchel 2 would not be reset; as the second
    // mark, it would let the batch's own Patchel 1 into the list.
    EXPECT_LT(GetDatabaseTimestamp(Handle()), before);  // the committed mark lags behind
    WritePatchelResults(Handle(), {Patchel(1, 1, 100, 1, t1, 9)});
    const std::int64_t after = ReadRowVersionCounter(Handle());
    std::vector<FalsedPatchelResult> falsed;
    UpdateStalePatchelResults(Handle(), {100}, before, after, falsed);

    EXPECT_EQ(falsed, (std::vector<FalsedPatchelResult>{{1, 2, 100}}));
    EXPECT_EQ(Rows("select ID || '=' || IsRelevant from PATCHELRESULTS order by ID"), "1=1;2=0");
    otherTransaction.Rollback();
}

TEST_F(ResultWritingTest, PropertyResultsGoShortLongAndVeryLong) {
    std::vector<ShortPropertyResultRow> shortRows(2);
    shortRows[0].Common = Property(1, 2, 1, 100, 4294967295LL);
    SetResultText(shortRows[0], std::string(1023, 'a'));
    shortRows[1].Common = Property(1, 2, 2, 100, 7);
    SetResultText(shortRows[1], "one\ntwo\n");
    WriteShortPropertyResults(Handle(), shortRows);

    std::vector<LongPropertyResultRow> longRows(2);
    // 1,024 bytes is the first length too long for a short row, yet the text still lands in
    // QUESTIONRESULTS. The 9,000-byte text goes to LONGQUESTIONRESULTS instead and leaves a null
    // ResultsText behind.
    longRows[0].Common = Property(1, 3, 1, 100, 8);
    longRows[0].Text = std::string(1024, 'b');
    longRows[1].Common = Property(1, 3, 2, 100, 8);
    longRows[1].Text = std::string(9000, 'c');
    WriteLongPropertyResults(Handle(), longRows);

    EXPECT_EQ(Rows("select AnalysisID || '/' || PropertyID || ' ' || IsFailure || IsPlural || ' ' || ResultsCount || "
                   "' ' || ReportNumber || ' ' || coalesce(octet_length(ResultsText)::text, 'null') "
                   "from QUESTIONRESULTS order by AnalysisID, PropertyID"),
              "2/1 01 2 4294967295 1023;2/2 01 2 7 8;3/1 01 2 8 1024;3/2 01 2 8 null");
    EXPECT_EQ(QueryText("select ResultsText from QUESTIONRESULTS where PropertyID = 2 and AnalysisID = 2"),
              "one\ntwo\n");
    EXPECT_EQ(QueryText("select (ResultsText = repeat('a', 1023))::text from QUESTIONRESULTS where AnalysisID = 2 "
                        "and PropertyID = 1"),
              "true");
    EXPECT_EQ(Rows("select AnalysisID || '/' || PropertyID || ' ' || octet_length(ResultsText) || ' ' || "
                   "(ResultsText = repeat('c', 9000)) from LONGQUESTIONRESULTS"),
              "3/2 9000 true");

    // A second report replaces the texts.
    SetResultText(shortRows[1], "three\n");
    shortRows[1].Common.ResultsCount = 1;
    WriteShortPropertyResults(Handle(), {shortRows[1]});
    EXPECT_EQ(QueryText("select ResultsCount || ':' || ResultsText from QUESTIONRESULTS where AnalysisID = 2 "
                        "and PropertyID = 2"),
              "1:three\n");
    // Still the four rows from before: the second report updated its row and added none.
    EXPECT_EQ(QueryText("select count(*) from QUESTIONRESULTS"), "4");
}

TEST_F(ResultWritingTest, TextsThatAreNotUTF8AreConvertedInsteadOfFailingTheList) {
    std::vector<ShortPropertyResultRow> shortRows(4);
    shortRows[0].Common = Property(1, 2, 1, 100, 1);
    // The single byte e9 is not valid UTF-8 here; it is stored as the two bytes c3 a9, seen in the
    // hex text below.
    SetResultText(shortRows[0], "caf\xe9\n");
    shortRows[1].Common = Property(1, 2, 2, 100, 1);
    SetResultText(shortRows[1], "plain\n");
    // The same property twice in one list: the later row wins whichever
    // way each one goes.
    shortRows[2].Common = Property(1, 2, 3, 100, 1);
    SetResultText(shortRows[2], "first \x80\n");
    shortRows[3].Common = Property(1, 2, 3, 100, 2);
    SetResultText(shortRows[3], "second\n");
    WriteShortPropertyResults(Handle(), shortRows);

    std::vector<LongPropertyResultRow> longRows(1);
    longRows[0].Common = Property(1, 3, 1, 100, 1);
    longRows[0].Text = std::string(2000, '\xe9');
    WriteLongPropertyResults(Handle(), longRows);

    EXPECT_EQ(Rows("select AnalysisID || '/' || PropertyID || '=' || encode(convert_to(ResultsText, 'UTF8'), 'hex') "
                   "from QUESTIONRESULTS where AnalysisID = 2 order by PropertyID"),
              "2/1=636166c3a90a;2/2=706c61696e0a;2/3=7365636f6e640a");
    // Each of the 2,000 bytes becomes character 233, so the text doubles to 4,000 bytes in UTF-8.
    // The comparison is not cast to text here, which is why the result reads "1" and not "true".
    EXPECT_EQ(QueryText("select ResultsText = repeat(chr(233), 2000) from QUESTIONRESULTS where AnalysisID = 3"), "1");
}

TEST_F(ResultWritingTest, ActionResultsAreWrittenAndNonRelevantOnesOnlyUpdate) {
    WriteActionResults(Handle(), {Action(100, 10, 3, 5), Action(100, 11, 1, 4294967295LL)});
    const std::string query =
        "select ComputerID || '/' || ActionID || ' ' || StartTime || ' ' || EndTime || ' ' || TryCount || "
        "RetryCount || ' ' || LineNumber || ' ' || State || ' ' || ReportNumber from ACTIONRESULTS "
        "order by ComputerID, ActionID";
    EXPECT_EQ(Rows(query),
              "100/10 2024-05-06 07:08:09 2024-05-06 07:09:00 21 12 3 5;"
              "100/11 2024-05-06 07:08:09 2024-05-06 07:09:00 21 12 1 4294967295");

    // This row type has no State: the function sets it to 0, so action 10 goes from state 3 to 0.
    NonRelevantActionResultRow gone;
    gone.ComputerID = 100;
    gone.ActionID = 10;
    gone.StartTime = Stamp(2024, 6, 1, 0, 0, 0);
    gone.EndTime = Stamp(2024, 6, 1, 0, 0, 1);
    gone.TryCount = 3;
    gone.RetryCount = 0;
    gone.LineNumber = -1;
    gone.ReportNumber = 6;
    // Action 99 has no row yet. It must not appear in the result, since this call only updates.
    NonRelevantActionResultRow unknown = gone;
    unknown.ActionID = 99;
    WriteNonRelevantActionResults(Handle(), {gone, unknown});
    EXPECT_EQ(Rows(query),
              "100/10 2024-06-01 00:00:00 2024-06-01 00:00:01 30 -1 0 6;"
              "100/11 2024-05-06 07:08:09 2024-05-06 07:09:00 21 12 1 4294967295");
}

}  // namespace
