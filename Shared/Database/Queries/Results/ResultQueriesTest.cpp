/*
 * Runs the result queries against a test database and compares what the receivers were given. Each
 * receiver flattens its rows into short strings, so that an expectation is a plain list; lists are
 * sorted first where the order of rows is not part of the check. The fixture sets up live and
 * deleted sites and computers and a user with limited rights, and each test adds result rows that
 * should be kept or filtered out. Marks taken between the inserts separate old changes from new
 * ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Queries/Results/ActionResults.h"
#include "Database/Queries/Results/ActionResultsInternal.h"
#include "Database/Queries/Results/PropertyResults.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"

namespace {

// Keeps computer, action and state only; a wrong try count, retry count or line number would not
// show in these tests.
struct ActionRows : ActionResultsRowReceiver {
    void ReceiveRow(const ActionResultRow& row) override {
        rows.push_back(std::to_string(row.ComputerID) + "/" + std::to_string(row.ActionID) + "/" +
                       std::to_string(row.State));
    }
    std::vector<std::string> rows;
};

// Of the three times only the year of the last is kept, enough to tell a NULL from a value.
struct PatchelRows : PatchelResultsRowReceiver {
    void ReceiveRow(const PatchelResultRow& row) override {
        rows.push_back(std::to_string(row.SiteID) + "/" + std::to_string(row.ID) + "/" +
                       std::to_string(row.ComputerID) + "/" + std::to_string(row.IsRelevant) + "/" +
                       (row.LastBecameNonRelevant ? std::to_string(row.LastBecameNonRelevant->year) : "null"));
    }
    std::vector<std::string> rows;
};

// Rows with their times in seconds, as the block fetch gives them.
struct PatchelSecondsRows : PatchelResultSecondsReceiver {
    void ReceiveRows(const PatchelResultSecondsRow* block, std::size_t count) override {
        // Counts calls, not rows, so that a test can see how the rows were divided.
        ++blocks;
        for (std::size_t i = 0; i < count; ++i) {
            const PatchelResultSecondsRow& row = block[i];
            rows.push_back(std::to_string(row.SiteID) + "/" + std::to_string(row.ID) + "/" +
                           std::to_string(row.ComputerID) + "/" + std::to_string(row.IsRelevant) + "/" +
                           std::to_string(row.FirstBecameRelevant) + "/" + std::to_string(row.LastBecameRelevant) +
                           "/" + std::to_string(row.LastBecameNonRelevant));
        }
    }
    std::vector<std::string> rows;
    int blocks = 0;
};

struct PropertyRows : PropertyResultRowReceiver {
    void ReceiveRow(const PropertyResultRow& row) override {
        // The text is copied into the string because it is valid only during the call. The site is
        // left out, as the property tests use site 7 alone.
        rows.push_back(std::to_string(row.AnalysisID) + "/" + std::to_string(row.PropertyID) + "/" +
                       std::to_string(row.ComputerID) + "=" + row.ResultsText.ToString());
    }
    std::vector<std::string> rows;
};

// Shared data for the tests: site 7 is live and site 8 deleted, computers 1 and 2 are live and
// computer 3 deleted, and user 5 is no master and may administer computer 2 only. Lines logged as
// critical are captured, so that a failed requirement can be counted.
class ResultQueriesTest : public QueryDatabaseTest {
protected:
    ResultQueriesTest()
        : registration_(std::make_unique<CapturingLogWriter>(lines_, std::initializer_list<std::string>{"critical"})) {}

    void SetUp() override {
        // The base class goes first, as the inserts below need its database.
        QueryDatabaseTest::SetUp();
        AddSite(7, "Updates__1", "http://sites.example/updates");
        AddSite(8, "Gone__1", "http://sites.example/gone", true);
        Execute(
            "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values "
            "(1, 0, '2024-01-01', 1), (2, 0, '2024-01-01', 1), (3, 1, '2024-01-01', 1)");
        Execute(
            "insert into USERINFO (UserID, Username, IsMaster, UserCreationTime, LastLoginTime, "
            "UnmanagedAssetPrivilege, ManyVersion) values (5, 'op', 0, '2024-01-01', '2024-01-01', 2, '\\x01')");
        Execute("insert into COMPUTER_ADMINISTRATORS (ComputerID, UserID, IsAdministerable) values (2, 5, 1)");
    }

    std::vector<std::string> Lines() {
        // Flushed first, so that lines still waiting in the log manager are counted too.
        LogManager::Instance().Flush();
        return lines_.Lines();
    }
    // The database's current mark. Range reads take it as their upper end; the reads by computer
    // exclude their bound and so get the mark plus one.
    std::uint64_t Mark() { return static_cast<std::uint64_t>(GetDatabaseTimestamp(Handle())); }

    // Declared before the registration, whose writer refers to it, so it is built first and
    // destroyed last.
    CapturedLines lines_;
    LogWriterRegistration registration_;
};

TEST_F(ResultQueriesTest, ActionResultsByRangeAndByComputer) {
    // Action 10 is live and 11 deleted; action 12, used below, has no flags row at all.
    Execute("insert into ACTION_FLAGS (ActionID, IsDeleted, ManyVersion) values (10, 0, '\\x01'), (11, 1, '\\x01')");
    // Of the five rows, the one of action 11 and the one of computer 3 should be filtered out of
    // the range read.
    Execute(
        "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber) "
        "values (1, 10, 1, 0, 3, 4, 1), (2, 10, 1, 0, 3, 5, 1), (1, 11, 1, 0, 0, 6, 1), "
        "(3, 10, 1, 0, 0, 7, 1), (1, 12, 1, 0, 0, 8, 1)");
    ActionRows all;
    // Starts from 0 to get all rows; the returned mark is the start of the later read of changes.
    const std::uint64_t last = GetChangedActionResults(Handle(), all, 0, 0);
    std::sort(all.rows.begin(), all.rows.end());
    EXPECT_EQ(all.rows, (std::vector<std::string>{"1/10/4", "1/12/8", "2/10/5"}))
        << "deleted computers and deleted actions are left out; a missing flag counts as not deleted";
    ActionRows admin;
    // User 5 may administer computer 2 only, so one of the three rows is left.
    GetChangedActionResults(Handle(), admin, 0, 5);
    EXPECT_EQ(admin.rows, (std::vector<std::string>{"2/10/5"}));

    // The update gives this row a new row version, so it alone lies after the first mark.
    Execute("update ACTIONRESULTS set State = 9 where ComputerID = 2");
    ActionRows changed;
    GetChangedActionResults(Handle(), changed, last, 0);
    EXPECT_EQ(changed.rows, (std::vector<std::string>{"2/10/9"}));

    ActionRows ofComputers;
    // The row of action 12, present in the range read, is missing here because the query joins the
    // flags table.
    GetActionResultsOfComputers(Handle(), ofComputers, Mark() + 1, {1, 2});
    EXPECT_EQ(ofComputers.rows, (std::vector<std::string>{"1/10/4", "2/10/9"})) << "only actions with a flags row";
    ActionRows none;
    GetActionResultsOfComputers(Handle(), none, 1, {1, 2});
    EXPECT_TRUE(none.rows.empty()) << "rows at or above the bound are not read";
}

TEST_F(ResultQueriesTest, PatchelResultsByRangeAndByComputer) {
    // The third row belongs to the deleted site and the fourth to the deleted computer, which
    // leaves two.
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, "
        "LastBecameNonRelevant, ReportNumber) values (7, 1, 1, 1, '2024-01-01', NULL, 1), "
        "(7, 2, 1, 0, NULL, '2023-05-06', 1), (8, 1, 1, 1, NULL, NULL, 1), (7, 1, 3, 1, NULL, NULL, 1)");
    PatchelRows changed;
    GetChangedPatchelResults(Handle(), changed, 0, Mark());
    std::sort(changed.rows.begin(), changed.rows.end());
    EXPECT_EQ(changed.rows, (std::vector<std::string>{"7/1/1/1/null", "7/2/1/0/2023"}));
    // Read a few rows at a time: the same rows, the last part full or not.
    Execute("insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) values (7, 3, 1, 1, 2)");
    Execute("insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) values (7, 4, 1, 0, 2)");
    // Taken once after the inserts, so that the reads compared below all cover the same range.
    const std::uint64_t mark = Mark();
    PatchelRows whole;
    GetChangedPatchelResults(Handle(), whole, 0, mark);
    std::sort(whole.rows.begin(), whole.rows.end());
    EXPECT_EQ(whole.rows.size(), 4u);
    // With four rows, parts of 1 and 2 end on a full part and need one more, empty fetch; parts of
    // 3 end on a short part of one row.
    for (const std::uint64_t partRows : {1u, 2u, 3u}) {
        PatchelRows parts;
        GetChangedPatchelResults(Handle(), parts, 0, mark, partRows);
        std::sort(parts.rows.begin(), parts.rows.end());
        EXPECT_EQ(parts.rows, whole.rows) << partRows << " rows a part";
    }
    PatchelRows later;
    GetChangedPatchelResults(Handle(), later, mark, Mark(), 1);
    EXPECT_TRUE(later.rows.empty()) << "nothing changed after the mark";

    PatchelRows ofComputer;
    // Computer 1 has five rows, and the one on the deleted site 8 is dropped.
    GetPatchelResultsOfComputers(Handle(), ofComputer, Mark() + 1, {1});
    EXPECT_EQ(ofComputer.rows.size(), 4u);
    PatchelRows none;
    // No computers means no query and no rows, not the rows of all computers.
    GetPatchelResultsOfComputers(Handle(), none, Mark() + 1, {});
    EXPECT_TRUE(none.rows.empty());
}

// The block fetch gives the rows of the plain read with the times as seconds
// taken as UTC (a fraction of a second dropped, NULL as 0), in blocks and
// parts of any size.
TEST_F(ResultQueriesTest, PatchelResultSecondsInBlocks) {
    // The times cover the edges: a fraction just under a second, a time before 1970, one past the
    // range of 32-bit seconds (2148595200 is above 2147483647), and NULLs.
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, "
        "LastBecameNonRelevant, ReportNumber) values (7, 1, 1, 1, '1970-01-02 00:00:00.999', NULL, "
        "'2024-01-01 12:30:05', 1), (7, 2, 1, 0, '1969-12-31 23:59:59', '2038-02-01 00:00:00', NULL, 1)");
    PatchelSecondsRows few;
    GetChangedPatchelResultSeconds(Handle(), few, 0, Mark());
    std::sort(few.rows.begin(), few.rows.end());
    // One day is 86400 seconds, with the .999 dropped; one second before 1970 gives -1.
    EXPECT_EQ(few.rows, (std::vector<std::string>{"7/1/1/1/86400/0/1704112205", "7/2/1/0/-1/2148595200/0"}));

    // More rows than a block and a part hold.
    Execute(
        "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) "
        "select 7, 100 + n, 1, n % 2, 1 from generate_series(1, 5000) n");
    // The range now holds 5002 rows: the two from above and 5000 generated ones.
    const std::uint64_t mark = Mark();
    PatchelRows plain;
    GetChangedPatchelResults(Handle(), plain, 0, mark);
    // Parts of 3000 give blocks of 2048 and 952 rows, then 2002 from the second part. The default
    // part holds all rows, as 2048, 2048 and 906. Both make three blocks.
    for (const std::uint64_t partRows : {std::uint64_t{3000}, kPatchelResultPartRows}) {
        PatchelSecondsRows many;
        GetChangedPatchelResultSeconds(Handle(), many, 0, mark, partRows);
        EXPECT_EQ(many.rows.size(), plain.rows.size()) << partRows << " rows a part";
        EXPECT_GE(many.blocks, 3) << "blocks of at most 2,048 rows";
    }
}

TEST_F(ResultQueriesTest, PropertyResultsWithLongTexts) {
    // The longest text that still comes with its row in the result set.
    const std::string exact(7936, 'x');
    // Two rows have a NULL text, both of computer 2: property 1 gets its long text in the next
    // insert, while property 3 has none for now.
    Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber) values (7, 20, 1, 1, 0, 0, 1, repeat('x', 7936), 1), "
        "(7, 20, 1, 2, 0, 1, 2, NULL, 1), (7, 20, 2, 1, 0, 0, 1, 'caf\u00e9 \"100%\"', 1), "
        "(7, 20, 1, 3, 0, 0, 1, 'deleted computer', 1), (7, 20, 3, 2, 0, 0, 1, NULL, 1)");
    Execute(
        "insert into LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) "
        "values (7, 20, 1, 2, repeat('y', 9000))");
    PropertyRows property;
    GetPropertyResultsOf(Handle(), 0, property, RetrievedPropertyID{7, 20, 1});
    // An assertion that stops the test, because the lines below index the rows.
    ASSERT_EQ(property.rows.size(), 2u);
    EXPECT_EQ(property.rows[0], "20/1/1=" + exact) << "a text of exactly 7936 characters comes in the result set";
    EXPECT_EQ(property.rows[1], "20/1/2=" + std::string(9000, 'y')) << "long texts come after the others";

    PropertyRows computer;
    // Computer 2 has two rows, both with long texts. Property 1 finds its text; property 3 does
    // not, so its row is dropped and one critical line is logged.
    GetPropertyResultsOf(Handle(), 5, computer, ComputerID{2});
    EXPECT_EQ(computer.rows.size(), 1u) << "a long text gone meanwhile drops its row";
    EXPECT_EQ(Lines().size(), 1u);
    PropertyRows notAdministered;
    // User 5 has no right to computer 1, which does have results, so nothing comes back.
    GetPropertyResultsOfComputers(Handle(), 5, notAdministered, {1});
    EXPECT_TRUE(notAdministered.rows.empty());

    // With its long text in place, the row that was dropped before is delivered.
    Execute(
        "insert into LONGQUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, ResultsText) "
        "values (7, 20, 3, 2, 'back')");
    PropertyRows changed;
    // The property key brings the row of computer 1 for property 2, and the computer key both rows
    // of computer 2. The row of property 1 on computer 1 matches neither key and stays out.
    GetChangedPropertyResults(Handle(), 0, changed, 0, Mark(), {RetrievedPropertyID{7, 20, 2}, ComputerID{2}});
    std::sort(changed.rows.begin(), changed.rows.end());
    EXPECT_EQ(changed.rows, (std::vector<std::string>{"20/1/2=" + std::string(9000, 'y'), "20/2/1=caf\xC3\xA9 \"100%\"",
                                                      "20/3/2=back"}));
    PropertyRows nothing;
    GetChangedPropertyResults(Handle(), 0, nothing, 0, Mark(), {});
    EXPECT_TRUE(nothing.rows.empty());
}

TEST_F(ResultQueriesTest, ActionSitePropertyMappings) {
    // Site 9 was formerly known as 44, so an object that names source site 44 must be mapped to
    // site 9.
    Execute(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion, OldSiteID) values (9, 'http://x/old', "
        "'Old__1', 'Old', '', '', '', '2024-01-01', 0, '\\x01', 44)");
    // Builds one field of the object's XML, the form in which the mapping query looks up its
    // values.
    const auto field = [](const char* name, const char* value) {
        return std::string("<Fields><Name>") + name + "</Name><Number>0</Number><Contents>" + value +
               "</Contents></Fields>";
    };
    // Object 30 names its source and is marked as an override, so only the first half of the query
    // finds it. Object 31 has no fields at all, which counts as no override, so only the second
    // half does.
    Execute(
        "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
        "Name, Fields) values (30, 0, '\\x01', 0, '2024-01-01', 'u', 5, 'copy', convert_to('<Object>" +
        field("SourceSiteID", "44") + field("SourceTemplateID", "12") + field("SourceQuestionID", "3") +
        field("IsPropertyOverride", "Yes") +
        "</Object>', 'UTF8')), (31, 0, '\\x01', 0, '2024-01-01', 'u', 5, "
        "'own', NULL)");
    // The latest version must equal the object's own, or the mapping query would pass the object
    // over.
    Execute(
        "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values "
        "('ActionSite', 30, 0, '\\x01', '\\x01'), ('ActionSite', 31, 0, '\\x01', '\\x01')");
    ActionSitePropertyMap mappings;
    std::uint64_t last = 0;
    GetActionSitePropertyMappings(Handle(), mappings, last);
    ASSERT_EQ(mappings.size(), 2u);
    EXPECT_EQ(mappings.at(30), (RetrievedPropertyID{9, 12, 3}));
    // An object without a source stands for itself: the action site, which is site 1 here, its own
    // ID, and property 1.
    EXPECT_EQ(mappings.at(31), (RetrievedPropertyID{1, 31, 1}));
    const std::uint64_t first = last;
    mappings.clear();
    // Starts again from the stored mark. Only the mark is checked, which must not move backwards;
    // the content of the map is left open because the lower end of the range is inclusive.
    GetActionSitePropertyMappings(Handle(), mappings, last);
    EXPECT_GE(last, first);
}

}  // namespace
