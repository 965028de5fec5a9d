// The set-based writers against the per-row functions they replace: every
// case runs its lists once through the per-row function (one call per row, in
// list order), once through the list writer and once through COPY and the
// merge (CopyMergeWriting.h), on empty tables each time, and the rows left
// behind must be the same in every column but the row version.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/CopyMergeWriting.h"
#include "ReportIngest/Queries/IngestQueriesTestSupport.h"
#include "ReportIngest/Queries/ResultWriting.h"

namespace {

const TIMESTAMP_STRUCT kMonday{2024, 6, 3, 8, 0, 0, 0};
const TIMESTAMP_STRUCT kTuesday{2024, 6, 4, 9, 30, 15, 0};
const TIMESTAMP_STRUCT kFriday{2024, 6, 7, 23, 59, 59, 0};
// 2^32 - 1 does not fit in a signed 32-bit integer, so a writer that narrows the report number on
// its way would store a different value.
constexpr std::int64_t kHighReport = 4294967295LL;

// The texts that must arrive unchanged through an array literal.
std::vector<std::string> AwkwardTexts() {
    // Quotes, backslashes, braces and commas are syntax in an array literal, and an unquoted NULL
    // would be read as a null element. The text with \x9F is cut into two literals because a hex
    // escape takes in every hex digit after it, and the next letter is an e.
    return {"\"quoted\"",
            "back\\slash\\",
            "{braces}",
            "a,b,c",
            "NULL",
            "",
            "it's",
            "Gr\xC3\xBC\xC3\x9F"
            "e \xE2\x9C\x93",
            "{\"\\\",}",
            "tab\tline\n",
            std::string(7936, 'a'),
            std::string(7937, 'b'),
            std::string(100 * 1024, 'c') + "\"\\{},NULL"};
}

// Holds the per-row calls that serve as the reference and the comparison of the table contents.
// The list writers use the ODBC handle; the COPY forms use a second session that is opened on
// demand.
class ArrayWritersTest : public IngestDatabaseTest {
protected:
    // Runs the writes in one transaction of a COPY session, as a fill pass.
    void ThroughCopy(const std::function<void(PostgreSQLSession&)>& write) {
        // Opened at the first use and kept for the rest of the test, so later calls share one
        // session but each has its own transaction.
        if (!session_) session_ = OpenSessionBeside(Handle(), connection_->GetSettings());
        PostgreSQLTransaction transaction(*session_);
        BeginCopyMergeTransaction(*session_);
        write(*session_);
        // The tables are read back over the other connection, which sees the rows only once they
        // are committed.
        transaction.Commit();
    }
    void TearDown() override {
        // Closes the second session before the base class cleans up, so it is gone by the time
        // that cleanup runs.
        session_.reset();
        IngestDatabaseTest::TearDown();
    }
    std::unique_ptr<PostgreSQLSession> session_;

    // Every row of the table as text without its row version, in key order.
    std::string TableRows(const std::string& table, const std::string& key) {
        // Going through jsonb compares all columns without naming them, so a new column is covered
        // at once. The removed key is in lower case because PostgreSQL folds unquoted column
        // names.
        return Rows("select (to_jsonb(t) - 'sequence')::text from " + table + " t order by " + key);
    }

    // These are the five tables that the snapshot in ExpectSameRows reads, and a table added there
    // belongs here too. COMPUTER_ADMINISTRATORS is not among them; the test that needs it emptied
    // truncates it itself.
    void Clear() { Execute("truncate COMPUTERS, PATCHELRESULTS, QUESTIONRESULTS, LONGQUESTIONRESULTS, ACTIONRESULTS"); }

    // Runs `perRow` then `asList` on empty tables; the tables must match.
    void ExpectSameRows(const std::function<void()>& perRow, const std::function<void()>& asList) {
        // Sorting by the key columns makes the texts comparable, since the two ways of writing may
        // leave the rows in a different physical order.
        const auto snapshot = [&] {
            return TableRows("COMPUTERS", "ComputerID") + "\n" + TableRows("PATCHELRESULTS", "ComputerID, SiteID, ID") +
                   "\n" + TableRows("QUESTIONRESULTS", "SiteID, AnalysisID, PropertyID, ComputerID") + "\n" +
                   TableRows("LONGQUESTIONRESULTS", "SiteID, AnalysisID, PropertyID, ComputerID") + "\n" +
                   TableRows("ACTIONRESULTS", "ComputerID, ActionID");
        };
        Clear();
        perRow();
        const std::string expected = snapshot();
        // Without the second truncate the list writer would find the rows of the per-row run and
        // update them where it should insert.
        Clear();
        asList();
        const std::string actual = snapshot();
        // Two empty results would be equal and prove nothing. With no rows at all the snapshot is
        // just the line breaks between the tables.
        EXPECT_FALSE(expected.find_first_not_of('\n') == std::string::npos) << "the case wrote nothing";
        // Compared as a bool with shortened output, because some texts are over 100 KB and
        // EXPECT_EQ would print them whole. A difference after the first 4,000 bytes fails the
        // test but is not visible in the message.
        EXPECT_TRUE(expected == actual) << "per row:\n"
                                        << expected.substr(0, 4000) << "\nas list:\n"
                                        << actual.substr(0, 4000);
    }

    // One call per row in list order, so for a repeated key the last row has the final word. The
    // list writers have to reproduce exactly that.
    void PatchelPerRow(const std::vector<ReportedPatchelResultRow>& rows) {
        for (const ReportedPatchelResultRow& row : rows) {
            ODBCStatement statement(Handle());
            // The cast is needed for a smallint argument because PostgreSQL does not implicitly
            // narrow an integer when it looks up a function. The parameters below are added in the
            // order of the question marks.
            statement.Prepare("{call update_patchelResults(?,?,?,?::smallint,?,?)}");
            ODBCParameters parameters(statement);
            parameters.Integer(row.SiteID);
            parameters.Integer(row.PatchelID);
            parameters.Integer(row.ComputerID);
            parameters.SmallInteger(row.IsRelevant);
            parameters.Timestamp(row.ReportTime);
            parameters.BigInteger(row.ReportNumber);
            statement.ExecuteAndCloseCursor();
        }
    }

    // Makes the same call whatever the length of the text; the choice between the short and the
    // long table is left to the database function.
    void PropertyPerRow(const PropertyResultCommon& common, const std::string& text) {
        ODBCStatement statement(Handle());
        statement.Prepare("{call update_questionResults(?,?,?,?,?::smallint,?::smallint,?,?,?)}");
        ODBCParameters parameters(statement);
        parameters.Integer(common.SiteID);
        parameters.Integer(common.AnalysisID);
        parameters.Integer(common.PropertyID);
        parameters.Integer(common.ComputerID);
        parameters.SmallInteger(common.IsFailure);
        parameters.SmallInteger(common.IsPlural);
        parameters.Integer(common.ResultsCount);
        // Up to a NUL, as a zero-terminated text is sent.
        parameters.LongText(std::string_view(text.c_str()));
        parameters.BigInteger(common.ReportNumber);
        statement.ExecuteAndCloseCursor();
    }

    // Parameters 1 to 7 of both action calls.
    template <typename Row>
    static void AddActionColumns(ODBCParameters& parameters, const Row& row) {
        // The callers continue at parameter 8: ActionPerRow adds the state and then the report
        // number, NonRelevantPerRow the report number alone.
        parameters.Integer(row.ComputerID);
        parameters.Integer(row.ActionID);
        parameters.Timestamp(row.StartTime);
        parameters.Timestamp(row.EndTime);
        parameters.SmallInteger(row.TryCount);
        parameters.SmallInteger(row.RetryCount);
        parameters.SmallInteger(row.LineNumber);
    }

    void ActionPerRow(const std::vector<ReportedActionResultRow>& rows) {
        for (const ReportedActionResultRow& row : rows) {
            ODBCStatement statement(Handle());
            statement.Prepare("{call update_actionResults(?,?,?,?,?::smallint,?::smallint,?::smallint,?::smallint,?)}");
            ODBCParameters parameters(statement);
            AddActionColumns(parameters, row);
            parameters.SmallInteger(row.State);
            parameters.BigInteger(row.ReportNumber);
            statement.ExecuteAndCloseCursor();
        }
    }

    void NonRelevantPerRow(const std::vector<NonRelevantActionResultRow>& rows) {
        for (const NonRelevantActionResultRow& row : rows) {
            ODBCStatement statement(Handle());
            // One placeholder fewer than in update_actionResults, since these rows carry no state.
            statement.Prepare("{call update_nonRelevantActionResults(?,?,?,?,?::smallint,?::smallint,?::smallint,?)}");
            ODBCParameters parameters(statement);
            AddActionColumns(parameters, row);
            parameters.BigInteger(row.ReportNumber);
            statement.ExecuteAndCloseCursor();
        }
    }

    void ComputersPerRow(const std::vector<ReportedComputerRow>& rows) {
        for (const ReportedComputerRow& row : rows) {
            ODBCStatement statement(Handle());
            statement.Prepare("{call update_computers(?,?,?)}");
            ODBCParameters parameters(statement);
            parameters.Integer(row.ComputerID);
            parameters.Timestamp(row.LastReportTime);
            parameters.BigInteger(row.ReportNumber);
            statement.ExecuteAndCloseCursor();
        }
    }
};

// Takes the relevance as a plain int so that the case tables need no casts.
ReportedPatchelResultRow Patchel(int site, int id, int computer, int relevant, TIMESTAMP_STRUCT time,
                                 std::int64_t report) {
    return ReportedPatchelResultRow{site, id, computer, static_cast<std::uint8_t>(relevant), time, report};
}

// Derives both flags from the count: 0 gives a failure, 1 a single result and 2 a plural one. The
// analysis is 7 throughout, so the key varies by site, property and computer.
PropertyResultCommon Property(int site, int property, int computer, int count, std::int64_t report) {
    PropertyResultCommon common;
    common.SiteID = site;
    common.AnalysisID = 7;
    common.PropertyID = property;
    common.ComputerID = computer;
    common.IsFailure = static_cast<std::uint8_t>(count == 0 ? 1 : 0);
    common.IsPlural = static_cast<std::uint8_t>(count > 1 ? 1 : 0);
    common.ResultsCount = count;
    common.ReportNumber = report;
    return common;
}

// The end time and the counts 3, 1 and 14 are fixed. The rows for actions that are not relevant
// use 4, 2 and 15, so it shows in the table which write came last.
ReportedActionResultRow Action(int computer, int action, int state, TIMESTAMP_STRUCT start, std::int64_t report) {
    return ReportedActionResultRow{computer, action, start, kFriday, 3, 1, 14, static_cast<std::int16_t>(state),
                                   report};
}

// Each case: lists written one after the other (a later list sees the rows of
// the earlier ones, as later batches do).
struct PatchelCase {
    const char* name;
    // Each inner list is one call of a list writer, and in the COPY form one committed
    // transaction.
    std::vector<std::vector<ReportedPatchelResultRow>> lists;
};

// Covers inserts, replacements and repeated keys. A lower report number still replaces the row, so
// the order of writing decides and not the number.
TEST_F(ArrayWritersTest, PatchelResultsMatchThePerRowFunction) {
    const std::vector<PatchelCase> cases = {
        {"new rows relevant and not", {{Patchel(1, 10, 100, 1, kMonday, 5), Patchel(1, 11, 100, 0, kMonday, 5)}}},
        {"relevant then not relevant", {{Patchel(1, 10, 100, 1, kMonday, 5)}, {Patchel(1, 10, 100, 0, kTuesday, 6)}}},
        {"not relevant then relevant then not",
         {{Patchel(1, 10, 100, 0, kMonday, 5)},
          {Patchel(1, 10, 100, 1, kTuesday, 6)},
          {Patchel(1, 10, 100, 0, kFriday, 7)}}},
        {"older report number still replaces",
         {{Patchel(2, 10, 100, 1, kTuesday, 9)}, {Patchel(2, 10, 100, 0, kMonday, 3)}}},
        {"report numbers above 2^31", {{Patchel(1, 10, 100, 1, kMonday, kHighReport)}}},
        {"one key twice in a list",
         {{Patchel(1, 10, 100, 1, kMonday, 5), Patchel(1, 11, 100, 1, kMonday, 5), Patchel(1, 10, 100, 0, kTuesday, 6),
           Patchel(1, 10, 100, 1, kFriday, 7)}}},
        {"mixed existing and new",
         {{Patchel(1, 10, 100, 1, kMonday, 5), Patchel(1, 10, 101, 0, kMonday, 5)},
          {Patchel(1, 10, 100, 1, kTuesday, 6), Patchel(1, 10, 101, 1, kTuesday, 6),
           Patchel(1, 12, 101, 1, kTuesday, 6)}}},
    };
    for (const PatchelCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExpectSameRows(
            [&] {
                for (const auto& list : testCase.lists) PatchelPerRow(list);
            },
            [&] {
                for (const auto& list : testCase.lists) WritePatchelResults(Handle(), list);
            });
        // The reference run is repeated for the COPY form, because ExpectSameRows empties the
        // tables before each of its two runs.
        ExpectSameRows(
            [&] {
                for (const auto& list : testCase.lists) PatchelPerRow(list);
            },
            [&] {
                for (const auto& list : testCase.lists)
                    ThroughCopy([&](PostgreSQLSession& session) { WritePatchelResults(session, list); });
            });
    }
}

struct PropertyCase {
    const char* name;
    std::vector<std::vector<std::pair<PropertyResultCommon, std::string>>> lists;
};

// Runs every case three times against the per-row result: by the ODBC writer that suits the length
// of the texts, by the long-row writer alone and through COPY.
TEST_F(ArrayWritersTest, PropertyResultsMatchThePerRowFunction) {
    std::vector<PropertyCase> cases = {
        {"new and replaced", {{{Property(1, 2, 100, 1, 5), "one"}}, {{Property(1, 2, 100, 2, 6), "two\nlines"}}}},
        {"older report still replaces",
         {{{Property(1, 2, 100, 1, 9), "newer"}}, {{Property(1, 2, 100, 1, 3), "older"}}}},
        {"long then short keeps the long row",
         {{{Property(1, 2, 100, 1, 5), std::string(9000, 'L')}}, {{Property(1, 2, 100, 1, 6), "short"}}}},
        {"short then long",
         {{{Property(1, 2, 100, 1, 5), "short"}}, {{Property(1, 2, 100, 1, 6), std::string(8000, 'x')}}}},
        {"one key twice in a list",
         {{{Property(1, 2, 100, 1, 5), std::string(9000, 'L')},
           {Property(1, 3, 100, 1, 5), "other"},
           {Property(1, 2, 100, 0, kHighReport), "last"}}}},
        {"failure with empty text", {{{Property(1, 2, 100, 0, 5), ""}}}},
        {"short rows, one key three times",
         {{{Property(1, 2, 100, 1, 5), "a"},
           {Property(1, 3, 100, 1, 5), "b"},
           {Property(1, 2, 100, 2, 6), "c"},
           {Property(1, 2, 100, 0, 7), "d"}}}},
    };
    // The inner braces make one empty list, which lists[0] below relies on.
    PropertyCase awkward{"awkward texts", {{}}};
    int property = 1;
    for (const std::string& text : AwkwardTexts()) {
        // Counting the property up gives each text a key of its own; with a shared key only the
        // last text would be left to compare.
        awkward.lists[0].push_back({Property(3, property++, 200, 1, kHighReport), text});
    }
    cases.push_back(awkward);

    for (const PropertyCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        const auto perRow = [&] {
            for (const auto& list : testCase.lists) {
                for (const auto& [common, text] : list) PropertyPerRow(common, text);
            }
        };
        // Short texts through the short-row writer, the same lists through
        // the long-row writer: both must give the per-row rows.
        ExpectSameRows(perRow, [&] {
            for (const auto& list : testCase.lists) {
                std::vector<ShortPropertyResultRow> shortRows;
                bool allShort = true;
                for (const auto& [common, text] : list) {
                    // A text of exactly kTextCapacity bytes already counts as long. One such text
                    // sends the whole list to the long-row writer, as a list goes to one writer or
                    // the other.
                    if (text.size() >= ShortPropertyResultRow::kTextCapacity) allShort = false;
                }
                if (allShort) {
                    for (const auto& [common, text] : list) {
                        ShortPropertyResultRow row;
                        row.Common = common;
                        SetResultText(row, text);
                        shortRows.push_back(row);
                    }
                    WriteShortPropertyResults(Handle(), shortRows);
                } else {
                    std::vector<LongPropertyResultRow> longRows;
                    for (const auto& [common, text] : list) longRows.push_back(LongPropertyResultRow{common, text});
                    WriteLongPropertyResults(Handle(), longRows);
                }
            }
        });
        // The long-row writer also gets the lists that hold nothing but short texts, and must
        // leave the same rows as the short-row writer.
        ExpectSameRows(perRow, [&] {
            for (const auto& list : testCase.lists) {
                std::vector<LongPropertyResultRow> longRows;
                for (const auto& [common, text] : list) longRows.push_back(LongPropertyResultRow{common, text});
                WriteLongPropertyResults(Handle(), longRows);
            }
        });
        // The COPY writer takes texts of any length in one list, so nothing is sorted by length
        // here.
        ExpectSameRows(perRow, [&] {
            for (const auto& list : testCase.lists) {
                std::vector<PropertyResultText> rows;
                for (const auto& [common, text] : list) rows.push_back(PropertyResultText{common, text});
                ThroughCopy([&](PostgreSQLSession& session) { WritePropertyResults(session, rows); });
            }
        });
    }
    // The awkward texts are stored exactly (not only alike in both forms).
    Clear();
    // The comparisons above would also pass if both forms changed a text in the same way, so three
    // risky texts are checked against literals.
    WriteLongPropertyResults(Handle(), {{Property(3, 1, 200, 1, 1), AwkwardTexts()[0]},
                                        {Property(3, 2, 200, 1, 1), "NULL"},
                                        {Property(3, 3, 200, 1, 1), ""}});
    // Rows are joined by semicolons, so the end of the expected text after the last one is the
    // empty text. A null would appear there as <null>; the word NULL must come back as a word.
    EXPECT_EQ(Rows("select coalesce(ResultsText, '<null>') from QUESTIONRESULTS order by PropertyID"),
              "\"quoted\";NULL;");
}

// A text that is not UTF-8 is converted before it is stored, and its
// length after the conversion decides where it goes: 5,000 bytes of
// Windows-1252 become 10,000 of UTF-8, a long text, also for a computer's
// first rows.
TEST_F(ArrayWritersTest, ATextLongOnlyOnceConvertedGoesToTheLongTable) {
    const std::string windows1252(5000, '\xE9');
    // The short row in the same list shows that the choice of table is made for each row and not
    // for the list.
    const std::vector<PropertyResultText> rows{{Property(1, 2, 100, 1, 5), windows1252},
                                               {Property(1, 3, 100, 1, 5), "beside it"}};
    ThroughCopy([&](PostgreSQLSession& session) { WritePropertyResults(session, rows); });
    // The long text leaves its row in QUESTIONRESULTS with a null text, and the text itself is
    // found in LONGQUESTIONRESULTS.
    EXPECT_EQ(Rows("select PropertyID || '=' || coalesce(ResultsText, '<null>') from QUESTIONRESULTS order by 1"),
              "2=<null>;3=beside it");
    // octet_length counts bytes while repeat counts characters, so 10,000 and 5,000 describe the
    // same text at two bytes a character.
    EXPECT_EQ(Rows("select PropertyID || ':' || octet_length(ResultsText) || ':' || (ResultsText = repeat('\u00e9', "
                   "5000)) from LONGQUESTIONRESULTS"),
              "2:10000:true");
}

struct ActionCase {
    const char* name;
    std::vector<std::vector<ReportedActionResultRow>> lists;
    std::vector<NonRelevantActionResultRow> nonRelevant;  // written after the lists
};

TEST_F(ArrayWritersTest, ActionResultsMatchThePerRowFunctions) {
    // Has the key of the row that the cases insert first, but other times, counts and report
    // number, so an update is visible in the snapshot.
    const NonRelevantActionResultRow notRelevant{100, 20, kTuesday, kFriday, 4, 2, 15, 8};
    // No case writes action 99, so this row must change nothing. A writer that inserts missing
    // rows would leave one more row than the per-row function.
    const NonRelevantActionResultRow missing{100, 99, kTuesday, kFriday, 4, 2, 15, 8};
    const std::vector<ActionCase> cases = {
        {"new rows", {{Action(100, 20, 3, kMonday, 5), Action(101, 20, 1, kMonday, kHighReport)}}, {}},
        {"replaced, also by an older report",
         {{Action(100, 20, 3, kMonday, 9)}, {Action(100, 20, 4, kTuesday, 3)}},
         {}},
        {"one key twice in a list",
         {{Action(100, 20, 3, kMonday, 5), Action(100, 21, 3, kMonday, 5), Action(100, 20, 6, kTuesday, 6)}},
         {}},
        {"not relevant updates only existing rows", {{Action(100, 20, 3, kMonday, 5)}}, {notRelevant, missing}},
        {"not relevant twice", {{Action(100, 20, 3, kMonday, 5)}}, {notRelevant, notRelevant}},
    };
    for (const ActionCase& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        ExpectSameRows(
            [&] {
                for (const auto& list : testCase.lists) ActionPerRow(list);
                NonRelevantPerRow(testCase.nonRelevant);
            },
            [&] {
                for (const auto& list : testCase.lists) WriteActionResults(Handle(), list);
                // Also called for the cases whose list is empty, so the writers have to accept an
                // empty list and leave the tables alone.
                WriteNonRelevantActionResults(Handle(), testCase.nonRelevant);
            });
        ExpectSameRows(
            [&] {
                for (const auto& list : testCase.lists) ActionPerRow(list);
                NonRelevantPerRow(testCase.nonRelevant);
            },
            [&] {
                for (const auto& list : testCase.lists)
                    ThroughCopy([&](PostgreSQLSession& session) { WriteActionResults(session, list); });
                // Runs in its own transaction after the lists are committed, since it can update
                // only rows that are already there.
                ThroughCopy(
                    [&](PostgreSQLSession& session) { WriteNonRelevantActionResults(session, testCase.nonRelevant); });
            });
    }
}

TEST_F(ArrayWritersTest, ComputersMatchThePerRowFunction) {
    // The levels are cases, then lists, then rows. The second case writes computer 100 again with
    // a lower report number, and the third has it three times in one list.
    const std::vector<std::vector<std::vector<ReportedComputerRow>>> cases = {
        {{{100, kMonday, 5}, {101, kMonday, kHighReport}}},
        {{{100, kMonday, 5}}, {{100, kTuesday, 3}, {102, kFriday, 4}}},
        {{{100, kMonday, 5}, {100, kTuesday, 6}, {101, kFriday, 7}, {100, kFriday, 8}}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        // These cases have no names, so a failure is traced by the index.
        SCOPED_TRACE(i);
        ExpectSameRows(
            [&] {
                for (const auto& list : cases[i]) ComputersPerRow(list);
            },
            [&] {
                for (const auto& list : cases[i]) UpdateComputers(Handle(), list);
            });
        ExpectSameRows(
            [&] {
                for (const auto& list : cases[i]) ComputersPerRow(list);
            },
            [&] {
                for (const auto& list : cases[i])
                    ThroughCopy([&](PostgreSQLSession& session) { UpdateComputers(session, list); });
            });
    }
    // A deleted computer that reports again is undeleted, as per row.
    Clear();
    UpdateComputers(Handle(), {{100, kMonday, 5}});
    // Set by hand, so that the next report has a mark to clear. The result "0 6" shows the flag
    // and the report number written together.
    Execute("update COMPUTERS set IsDeleted = 1");
    UpdateComputers(Handle(), {{100, kTuesday, 6}});
    EXPECT_EQ(Rows("select IsDeleted || ' ' || ReportNumber from COMPUTERS"), "0 6");
}

TEST_F(ArrayWritersTest, ARepeatedRelayFlagEndsAsItsLastValue) {
    UpdateComputers(Handle(), {{1, kMonday, 5}, {2, kMonday, 5}});
    // Computer 1 gets 1 and then 0, which ends as 0. Computer 2 gets 3, 0 and 7, which ends as 1,
    // because any value other than 0 is stored as 1.
    UpdateRelayFlags(Handle(), {{1, 1}, {2, 3}, {1, 0}, {2, 0}, {2, 7}});
    EXPECT_EQ(Rows("select ComputerID || '=' || IsRelay from COMPUTERS order by ComputerID"), "1=0;2=1");
    ThroughCopy([](PostgreSQLSession& session) {
        // The outcome is the reverse of the one before: computer 1 ends with 7 and computer 2 with
        // 0. Both rows must change, so leftovers of the first write cannot satisfy the check.
        UpdateRelayFlags(session, {{1, 1}, {2, 3}, {2, 0}, {1, 0}, {1, 7}});
    });
    EXPECT_EQ(Rows("select ComputerID || '=' || IsRelay from COMPUTERS order by ComputerID"), "1=1;2=0");
}

TEST_F(ArrayWritersTest, AdministratorsThroughCopyAreExactlyTheListedOnes) {
    Execute(
        "insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (10, 1, 0), (10, 2, 1), "
        "(12, 1, 1)");
    // For a listed computer the list is complete: user 1 of computer 10 is switched on, user 3 is
    // added, and user 2, who is not listed, is set to 0 but keeps the row. Computer 12 is not in
    // the list and stays as it was.
    ThroughCopy([](PostgreSQLSession& session) { UpdateComputerAdministrators(session, {{10, {1, 3}}, {11, {1}}}); });
    EXPECT_EQ(Rows("select ComputerID || ':' || UserID || '=' || IsAdministerable "
                   "from COMPUTER_ADMINISTRATORS order by 1"),
              "10:1=1;10:2=0;10:3=1;11:1=1;12:1=1");
}

// The merges stamp their rows themselves: every row a merge inserts or
// updates must carry a row version above every one before it, or an
// incremental reader would never see the change.
TEST_F(ArrayWritersTest, EveryRowAMergeWritesGetsANewRowVersion) {
    const std::vector<ReportedPatchelResultRow> patchels{Patchel(1, 10, 100, 1, kMonday, 5),
                                                         Patchel(1, 11, 100, 0, kMonday, 5)};
    const std::string longText(9000, 'L');
    const std::vector<PropertyResultText> properties{{Property(1, 2, 100, 1, 5), "short"},
                                                     {Property(1, 3, 100, 1, 5), longText}};
    const std::vector<ReportedActionResultRow> actions{Action(100, 20, 3, kMonday, 5)};
    const std::vector<NonRelevantActionResultRow> notRelevant{{100, 20, kTuesday, kFriday, 4, 2, 15, 8}};
    // The action results must come before the rows that are not relevant, because the latter
    // update existing rows and insert none.
    const auto writeAll = [&](PostgreSQLSession& session) {
        UpdateComputers(session, {{100, kMonday, 5}});
        WritePatchelResults(session, patchels);
        WritePropertyResults(session, properties);
        WriteActionResults(session, actions);
        WriteNonRelevantActionResults(session, notRelevant);
        UpdateComputerAdministrators(session, {{100, {1}}});
    };
    const char* const tables[] = {"COMPUTERS", "PATCHELRESULTS", "QUESTIONRESULTS", "ACTIONRESULTS",
                                  "COMPUTER_ADMINISTRATORS"};
    // The second round writes the same values again and still expects new row versions, so these
    // merges stamp a row even if its contents stay equal.
    for (int round = 0; round < 2; ++round) {  // inserts, then updates of the same rows
        SCOPED_TRACE(round);
        // Reads the counter without drawing a number from it, as nextval would. It is null before
        // the first use, hence the 0.
        const std::string before = Rows("select coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
        ThroughCopy(writeAll);
        for (const char* table : tables) {
            // The tables hold no rows but those of writeAll, so a single row at or below the old
            // counter is one the merge did not stamp.
            EXPECT_EQ(Rows(std::string("select count(*) from ") + table + " where Sequence <= " + before), "0")
                << table;
            // An empty table would pass the check above, so there must be rows to count.
            EXPECT_NE(Rows(std::string("select count(*) from ") + table), "0") << table;
        }
        // The two rows written by one merge must differ in version; a stamp drawn once per
        // statement would give them the same one.
        EXPECT_EQ(Rows("select count(*) - count(distinct Sequence) from PATCHELRESULTS"), "0");
    }
    // The relay flag alone, which stamps its rows itself too.
    const std::string before = Rows("select coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
    // The 1 differs from the stored flag, so the row is updated and needs a version above the
    // counter read just before.
    ThroughCopy([](PostgreSQLSession& session) { UpdateRelayFlags(session, {{100, 1}}); });
    EXPECT_EQ(Rows("select IsRelay || ' ' || (Sequence > " + before + ") from COMPUTERS"), "1 true");
    // Back to no relay, and a flag the row holds already, which changes nothing.
    const std::string relay = Rows("select coalesce(pg_sequence_last_value('rowversion_counter'), 0)");
    ThroughCopy([](PostgreSQLSession& session) { UpdateRelayFlags(session, {{100, 0}}); });
    EXPECT_EQ(Rows("select IsRelay || ' ' || (Sequence > " + relay + ") from COMPUTERS"), "0 true");
    // Takes the version of the row itself this time, since the next write must leave it exactly as
    // it is.
    const std::string notRelay = Rows("select Sequence from COMPUTERS");
    ThroughCopy([](PostgreSQLSession& session) { UpdateRelayFlags(session, {{100, 0}}); });
    EXPECT_EQ(Rows("select IsRelay || ' ' || Sequence from COMPUTERS"), "0 " + notRelay);
}

TEST_F(ArrayWritersTest, AdministratorPairsMatchThePerRowFunction) {
    Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (10, 1, 0), (10, 2, 1)");
    // The two arrays are read in parallel as pairs: (10,1), (10,3), (11,1) and (10,1) again. The
    // repeated pair must neither fail nor add a second row.
    Execute("select update_computerAdministratorsArray(array[10, 10, 11, 10], array[1, 3, 1, 1])");
    const std::string asList = Rows(
        "select ComputerID || ':' || UserID || '=' || IsAdministerable "
        "from COMPUTER_ADMINISTRATORS order by 1");
    Execute("truncate COMPUTER_ADMINISTRATORS");
    Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (10, 1, 0), (10, 2, 1)");
    // The same pairs without the repetition, from the same starting rows, must give the same
    // table.
    Execute("select update_computerAdministratorsArray(array[10, 10, 11], array[1, 3, 1])");
    // User 2 of computer 10 is not in the arrays and keeps the 1. This function adds or switches
    // on what is listed, while the COPY writer also switches off what is not.
    EXPECT_EQ(asList, "10:1=1;10:2=1;10:3=1;11:1=1");
    EXPECT_EQ(Rows("select ComputerID || ':' || UserID || '=' || IsAdministerable "
                   "from COMPUTER_ADMINISTRATORS order by 1"),
              asList);
}

}  // namespace
