/*
 * Tests the VNT_ views and the functions that feed them against one small deployment. SetUp writes
 * the schema, the identity row, the sites, the objects and the relevance results, in that order,
 * with at least one object, site or computer for each reason a row should be hidden. Each test
 * then reads the views through Rows, which joins the rows into one string, so an unexpected extra
 * row fails the comparison as surely as a missing one. Tests that change the data do so after
 * SetUp, on their own schema.
 */
#include <gtest/gtest.h>

#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

// Returns an SQL expression, not a value, so callers must insert it without quotes around it.
// Names and contents are not escaped; they must be free of quotes and of characters special to
// XML.
std::string Fields(const std::vector<std::pair<std::string, std::string>>& fields) {
    std::string xml;
    for (const auto& [name, value] : fields) {
        xml += "<Field><Name>" + name + "</Name><Number>0</Number><Contents>" + value + "</Contents></Field>";
    }
    return "convert_to('" + xml + "', 'UTF8')";
}

// A small deployment: the action site (site 1) with a Patchel, a trashed
// Patchel, a task and an analysis; a subscribed site (2) and an unsubscribed
// one (3) with one Patchel each; two computers, one deleted.
class DatabaseSchemaViewsTest : public SchemaDatabaseTest {
protected:
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
        Execute(
            "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
            "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values "
            "(1, 'http://a', 'ActionSite', 'ActionSite', '', '', '', now(), 0, '\\x'),"
            "(2, 'http://b', 'Shop__4', 'Shop', '', '', '', now(), 0, '\\x'),"
            "(3, 'http://c', 'Gone__2', 'Gone', '', '', '', now(), 1, '\\x')");
        // Objects 10 to 12 are all stored with IsPatchel 1; the "Patchel Type" field makes 12 show
        // up as a task and not as a Patchel. The parent 1 puts 11 in the trash.
        LocalObject(10, 1, 0, 0, Fields({{"Category", "Security"}, {"Source", "Vendor"}}), "Local Patchel");
        LocalObject(11, 1, 1, 0, Fields({}), "Trashed Patchel");
        LocalObject(12, 1, 0, 0, Fields({{"Patchel Type", "Task"}}), "Local Task");
        LocalObject(13, 0, 0, 5, Fields({{"Patchel Type", "Analysis"}}), "Disk Space");
        ExternalObject("Shop__4", 20, Fields({{"Source Severity", "High"}}), "Shop Patchel");
        ExternalObject("Gone__2", 30, Fields({}), "Gone Patchel");
        Execute(
            "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) values (100, 0, now(), 1), "
            "(101, 1, now(), 1)");
        // Only 10, 12 and 20 on computer 100 should count as live: 101 is deleted, 11 is in the
        // trash and 30 belongs to the unsubscribed site. The last row is not relevant at all.
        for (const char* result :
             {"(1, 10, 100, 1, 1)", "(1, 10, 101, 1, 1)", "(1, 11, 100, 1, 1)", "(1, 12, 100, 1, 1)",
              "(2, 20, 100, 1, 1)", "(3, 30, 100, 1, 1)", "(2, 20, 101, 0, 1)"}) {
            Execute(
                std::string("insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, ReportNumber) values ") +
                result);
        }
    }
    void LocalObject(int id, int isPatchel, int parent, int contentType, const std::string& fields,
                     const std::string& name) {
        // The name is put between quotes here, but "fields" goes in as it is because it is already
        // an expression from Fields.
        Execute(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
            "Name, Fields) values (" +
            std::to_string(id) + ", " + std::to_string(isPatchel) + ", '\\x01', " + std::to_string(parent) +
            ", now(), 'op', " + std::to_string(contentType) + ", '" + name + "', " + fields + ")");
        // An older version that must not show.
        Execute(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
            "Name, Fields) values (" +
            std::to_string(id) + ", " + std::to_string(isPatchel) +
            ", '\\x00', 0, "
            "now(), 'op', " +
            std::to_string(contentType) + ", 'old', " + fields + ")");
        // The values go in by column position. The first version, 01, is the latest one, and it is
        // what makes the views pick the row above over the one named 'old'.
        Execute("insert into VERSIONS values ('ActionSite', " + std::to_string(id) + ", " + std::to_string(isPatchel) +
                ", '\\x01', '\\x00')");
    }
    // The site is given by its decorated name, such as 'Shop__4', which has to match Sitename in
    // SITENAMEMAP. There is one version only, so it is both the latest and the first.
    void ExternalObject(const std::string& site, int id, const std::string& fields, const std::string& name) {
        Execute(
            "insert into EXTERNAL_OBJECT_DEFS (Sitename, ID, IsPatchel, Version, ParentID, CreationTime, UserName, "
            "ContentType, Name, Fields) values ('" +
            site + "', " + std::to_string(id) +
            ", 1, '\\x01', 0, now(), "
            "'op', 0, '" +
            name + "', " + fields + ")");
        Execute("insert into VERSIONS values ('" + site + "', " + std::to_string(id) + ", 1, '\\x01', '\\x01')");
    }
    std::string Rows(const std::string& sql) {
        std::string all;
        // Rows are joined in query order, so a query that can return several rows needs an "order
        // by" for a stable result.
        for (const auto& row : QueryColumn(sql)) all += (all.empty() ? "" : ";") + row;
        return all;
    }
};

TEST_F(DatabaseSchemaViewsTest, ObjectViewsShowCurrentObjectsOutsideTheTrash) {
    // The view gives the undecorated site name, Shop, whereas VNT_OBJECT_DEFS further down gives
    // Shop__4.
    EXPECT_EQ(Rows("select Sitename || '/' || ID || '/' || Name from VNT_PATCHELS order by ID"),
              "ActionSite/10/Local Patchel;Shop/20/Shop Patchel");
    EXPECT_EQ(Rows("select Sitename || '/' || ID from VNT_TASKS"), "ActionSite/12");
    EXPECT_EQ(Rows("select Sitename || '/' || ID from VNT_ANALYSES"), "ActionSite/13");
    EXPECT_EQ(Rows("select count(*) from VNT_BASELINES"), "0");
    // Each field of an object's XML becomes a row of its own, so object 10 appears twice.
    EXPECT_EQ(Rows("select Sitename || '/' || ID || '/' || PropertyName || '=' || PropertyValue from "
                   "VNT_PATCHEL_PROPERTIES order by ID, PropertyName"),
              "ActionSite/10/Category=Security;ActionSite/10/Source=Vendor;Shop/20/Source Severity=High");
    // Every current object, trash and unsubscribed sites included.
    EXPECT_EQ(Rows("select Sitename || '/' || ID || '/' || Name from VNT_OBJECT_DEFS order by ID"),
              "ActionSite/10/Local Patchel;ActionSite/11/Trashed Patchel;ActionSite/12/Local Task;"
              "ActionSite/13/Disk Space;Shop__4/20/Shop Patchel;Gone__2/30/Gone Patchel");
    // The version is the number after the double underscore: Shop__4 gives 4, and a name without
    // such a suffix gives 0. The unsubscribed site is left out.
    EXPECT_EQ(Rows("select Sitename || '=' || Version from VNT_SITEVERSIONS order by 1"), "ActionSite=0;Shop=4");
}

TEST_F(DatabaseSchemaViewsTest, RelevanceViewsShowLiveResults) {
    EXPECT_EQ(Rows("select Sitename || '/' || ID || '/' || ComputerID || '/' || encode(Version, 'hex') from "
                   "VNT_RELEVANT_PATCHELS order by ID"),
              "ActionSite/10/100/01;Shop/20/100/01");
    EXPECT_EQ(Rows("select ID || '/' || ComputerID from VNT_RELEVANT_TASKS"), "12/100");
    // Object 10 stops being relevant, with the time recorded, to show that the history view keeps
    // results the live view would drop.
    Execute("update PATCHELRESULTS set IsRelevant = 0, LastBecameNonRelevant = now() where ID = 10");
    // Object 20 never stopped being relevant, so its time is still null and the last part reads
    // false.
    EXPECT_EQ(Rows("select ID || '/' || ComputerID || '/' || (LastBecameNonRelevant is not null) from "
                   "VNT_RELEVANT_PATCHEL_HISTORY order by ID"),
              "10/100/true;20/100/false");
}

TEST_F(DatabaseSchemaViewsTest, HistoricalCountsSampleRelevantPatchelsBySeverity) {
    Execute("select update_historical_counts()");
    // The "High" comes from object 20's "Source Severity" field. Objects without that field are
    // counted under a null severity, which the query turns into 'none'.
    EXPECT_EQ(Rows("select coalesce(Severity, 'none') || '=' || RelevantPatchels from HISTORICAL_PATCHEL_COUNTS "
                   "order by 1"),
              "High=1;none=2");
    // Computer 101 is marked deleted, so one computer remains.
    EXPECT_EQ(Rows("select ComputerCount from HISTORICAL_COMPUTER_COUNTS"), "1");
    // All rows of one run carry the same time, which lets them be read as a single sample.
    EXPECT_EQ(Rows("select count(distinct Time) from HISTORICAL_PATCHEL_COUNTS"), "1");
    // A Patchel made invisible is no longer counted.
    Execute("select update_patchel_visibility(2, 20, 0::smallint)");
    // Clears the first run's rows, so the query below reads the second run alone and a leftover
    // "High" cannot be mistaken for a new one.
    Execute("delete from HISTORICAL_PATCHEL_COUNTS");
    Execute("select update_historical_counts()");
    EXPECT_EQ(Rows("select coalesce(Severity, 'none') || '=' || RelevantPatchels from HISTORICAL_PATCHEL_COUNTS"),
              "none=2");
}

TEST_F(DatabaseSchemaViewsTest, ColumnHeadingsAndActions) {
    // The text is NULL for computer 100 because its value is put in LONGQUESTIONRESULTS instead.
    // The other two rows must not show: one is from the deleted computer, the other has a
    // different PropertyID.
    Execute(
        "insert into QUESTIONRESULTS (SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, "
        "ResultsCount, ResultsText, ReportNumber) values (1, 13, 1, 100, 0, 0, 1, NULL, 1), "
        "(1, 13, 1, 101, 0, 0, 1, 'gone', 1), (1, 13, 2, 100, 0, 0, 1, 'other property', 1)");
    Execute("insert into LONGQUESTIONRESULTS values (1, 13, 1, 100, repeat('x', 9000))");
    // The long value is cut: of 9000 characters the view returns the first 7936. The name is that
    // of analysis 13.
    EXPECT_EQ(Rows("select ComputerID || '/' || Name || '/' || length(Value) || '/' || IsFailure from "
                   "VNT_COLUMN_HEADINGS"),
              "100/Disk Space/7936/0");

    // Three actions that differ in one respect each: 50 is complete, 51 names no source Patchel,
    // and 52 is like 50 but is deleted below.
    for (const auto& [id, fields] : std::vector<std::pair<int, std::string>>{
             {50, Fields({{"SourcePatchelId", "10"}, {"SourceSiteName", "ActionSite"}})},
             {51, Fields({{"SourceSiteName", "ActionSite"}})},
             {52, Fields({{"SourcePatchelId", "10"}, {"SourceSiteName", "ActionSite"}})}}) {
        Execute(
            "insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name, Fields) "
            "values (" +
            std::to_string(id) + ", '\\x01', 0, '2010-01-01', 'op', 7, 'Fix', " + fields + ")");
        Execute("insert into VERSIONS values ('ActionSite', " + std::to_string(id) + ", 0, '\\x01', '\\x01')");
        Execute("select action_create(" + std::to_string(id) + ")");
        Execute(
            "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, "
            "ReportNumber) values (100, " +
            std::to_string(id) + ", 0, 0, 0, 3, 1), (101, " + std::to_string(id) + ", 0, 0, 0, 3, 1)");
    }
    // Deletes the action after its results are in, so those results still exist when the view is
    // read.
    Execute("select action_delete(52)");
    Execute("insert into ACTIONSTATESTRINGS values (3, 'Fixed')");
    // One row is left of six: action 50 on computer 100. Its start time is the definition's
    // creation time, its Patchel comes from the "SourcePatchelId" field, and state 3 is shown
    // through ACTIONSTATESTRINGS as 'Fixed'.
    EXPECT_EQ(Rows("select ActionID || '/' || ComputerID || '/' || Name || '/' || Username || '/' || StartTime || '/' "
                   "|| PatchelID || '/' || Sitename || '/' || ActionStatus from VNT_ACTIONS"),
              "50/100/Fix/op/2010-01-01 00:00:00/10/ActionSite/Fixed");
    // The definitions view does not apply those filters: it lists the deleted action and the one
    // without a source Patchel too.
    EXPECT_EQ(Rows("select string_agg(ID::text, ',' order by ID) from VNT_ACTION_DEFS"), "50,51,52");
}

}  // namespace
