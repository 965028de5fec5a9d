/*
 * Runs the schema's stored functions against a test database and compares the rows they leave or
 * return, mostly as text joined with slashes. Every test starts on a fresh schema with server ID
 * 0. Reads either query the tables or call a fetch_ function, often with a range of row versions.
 * Such a range runs from 0, or from one past an earlier mark, up to a mark taken after the writes
 * it should cover, so the order of writes and marks decides what a test sees.
 */
#include <gtest/gtest.h>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"

namespace {

class DatabaseSchemaProceduresTest : public SchemaDatabaseTest {
protected:
    // The base class comes first because the later steps use its connection. With server ID 0
    // generated IDs start at 1 and ManyVersion is a single 4-byte counter.
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        WriteFreshSchema();
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
    }
    // Joins the rows of a one-column query with semicolons, so that one comparison checks values,
    // count and order. No rows give an empty text. Where the order matters the query needs its own
    // order by.
    std::string Rows(const std::string& sql) {
        std::string all;
        for (const auto& row : QueryColumn(sql)) all += (all.empty() ? "" : ";") + row;
        return all;
    }
    // The end of a range is inclusive, so the following range starts at mark + 1; that way no
    // change is read twice or missed.
    long long Mark() { return std::stoll(QueryText("select database_timestamp()")); }
};

// Each step reports the same result again, so the expected text shows which dates a transition
// moves. The second report repeats relevant and changes only the report number; the third sets
// LastBecameNonRelevant; the fourth moves LastBecameRelevant to 2020-01-04 while
// FirstBecameRelevant stays at 2020-01-01.
TEST_F(DatabaseSchemaProceduresTest, PatchelResultsKeepTheirRelevanceHistory) {
    struct Step {
        int relevant;
        const char* time;
        const char* expected;  // IsRelevant/First/LastRelevant/LastNonRelevant/ReportNumber
    };
    const Step steps[] = {
        {1, "2020-01-01", "1/2020-01-01/2020-01-01/-/1"},
        {1, "2020-01-02", "1/2020-01-01/2020-01-01/-/2"},
        {0, "2020-01-03", "0/2020-01-01/2020-01-01/2020-01-03/3"},
        {1, "2020-01-04", "1/2020-01-01/2020-01-04/2020-01-03/4"},
    };
    int report = 0;
    for (const auto& step : steps) {
        ++report;
        // The cast is needed because an integer literal does not match a smallint parameter by
        // itself. Unquoted function names fold to lower case, so their spelling here may vary.
        Execute("select update_patchelResults(1, 10, 100, " + std::to_string(step.relevant) + "::smallint, '" +
                step.time + "', " + std::to_string(report) + ")");
        EXPECT_EQ(QueryText("select IsRelevant || '/' || coalesce(FirstBecameRelevant::date::text, '-') || '/' || "
                            "coalesce(LastBecameRelevant::date::text, '-') || '/' || "
                            "coalesce(LastBecameNonRelevant::date::text, '-') || '/' || ReportNumber "
                            "from PATCHELRESULTS where ID = 10"),
                  step.expected)
            << step.time;
    }
    // A result first reported as not relevant has had no transition, so all three dates stay NULL.
    Execute("select update_patchelresults(1, 11, 100, 0::smallint, '2020-01-01', 1)");
    EXPECT_EQ(QueryText("select count(*) from PATCHELRESULTS where ID = 11 and FirstBecameRelevant is null and "
                        "LastBecameRelevant is null and LastBecameNonRelevant is null"),
              "1");
}

TEST_F(DatabaseSchemaProceduresTest, ComputersActionsAndQuestions) {
    Execute("select update_computers(100, '2020-01-01', 5)");
    Execute("select delete_computer(100)");
    EXPECT_EQ(QueryText("select IsDeleted from COMPUTERS"), "1");
    // A new report from a deleted computer brings its row back: IsDeleted returns to 0 and the
    // report number moves to 6.
    Execute("select update_computers(100, '2020-01-02', 6)");
    EXPECT_EQ(QueryText("select IsDeleted || '/' || ReportNumber || '/' || LastReportTime::date from COMPUTERS"),
              "0/6/2020-01-02");

    // This function only updates: without an earlier result it adds no row. Once
    // update_actionResults has created the row, the next call sets State to 0, LineNumber to 9 and
    // ReportNumber to 2.
    Execute("select update_nonRelevantActionResults(100, 7, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, 1)");
    EXPECT_EQ(QueryText("select count(*) from ACTIONRESULTS"), "0");
    Execute(
        "select update_actionResults(100, 7, '2020-01-01', NULL, 1::smallint, 2::smallint, 3::smallint, "
        "4::smallint, 1)");
    Execute("select update_nonRelevantActionResults(100, 7, NULL, NULL, 0::smallint, 0::smallint, 9::smallint, 2)");
    EXPECT_EQ(QueryText("select State || '/' || LineNumber || '/' || ReportNumber from ACTIONRESULTS"), "0/9/2");

    // At 7937 characters the text is kept out of ResultsText, which stays NULL, and is read
    // through fetch_longquestionresult; the later short text goes into the column again.
    const std::string longText(7937, 'x');
    Execute("select update_questionResults(1, 2, 3, 100, 0::smallint, 0::smallint, 1, '" + longText + "', 1)");
    EXPECT_EQ(QueryText("select coalesce(ResultsText, 'NULL') from QUESTIONRESULTS"), "NULL");
    EXPECT_EQ(QueryText("select length(ResultsText) from fetch_longquestionresult(1, 2, 3, 100)"), "7937");
    Execute("select update_questionresults(1, 2, 3, 100, 0::smallint, 1::smallint, 2, 'short', 2)");
    EXPECT_EQ(QueryText("select ResultsText || '/' || IsPlural || '/' || ResultsCount from QUESTIONRESULTS"),
              "short/1/2");

    Execute("select update_computerAdministrators(100, 5)");
    Execute("update COMPUTER_ADMINISTRATORS set IsAdministerable = 0");
    Execute("select update_computerAdministrators(100, 5)");
    EXPECT_EQ(QueryText("select count(*) || '/' || min(IsAdministerable) from COMPUTER_ADMINISTRATORS"), "1/1");
}

TEST_F(DatabaseSchemaProceduresTest, AFullRefreshRetiresOnlyResultsUpToTheCutOff) {
    Execute("select update_computers(100, '2020-01-01', 42)");
    Execute("select update_patchelresults(1, 10, 100, 1::smallint, '2020-01-01', 1)");
    Execute("select update_patchelresults(1, 11, 100, 1::smallint, '2020-01-01', 1)");
    // The cut-off is the Sequence of result 11, so 10 and 11 lie at or below it and 12, written
    // afterwards, lies above. The first two become not relevant and take report number 42 from the
    // computer's row; 12 keeps its own report number 1.
    const long long cutOff = std::stoll(QueryText("select Sequence from PATCHELRESULTS where ID = 11"));
    Execute("select update_patchelresults(1, 12, 100, 1::smallint, '2020-01-01', 1)");
    Execute("select update_stalePatchelResultsOnFullRefresh(100, " + std::to_string(cutOff) + ")");
    EXPECT_EQ(Rows("select ID || '/' || IsRelevant || '/' || ReportNumber || '/' || (LastBecameNonRelevant is not "
                   "null) from PATCHELRESULTS order by ID"),
              "10/0/42/true;11/0/42/true;12/1/1/false");
}

TEST_F(DatabaseSchemaProceduresTest, FetchesReturnExactlyTheRowsChangedInTheRange) {
    // Site 1 is subscribed and site 3 has IsDeleted set, so result 30 on site 3 serves as the row
    // that fetches must leave out even though it is relevant.
    Execute(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values "
        "(1, 'http://a', 'ActionSite', 'ActionSite', '', '', '', now(), 0, '\\x'),"
        "(3, 'http://c', 'Gone__2', 'Gone', '', '', '', now(), 1, '\\x')");
    Execute("select update_computers(100, '2020-01-01', 1)");
    Execute("select update_computers(101, '2020-01-01', 1)");
    Execute("select delete_computer(101)");
    Execute("select update_patchelresults(1, 10, 100, 1::smallint, '2020-01-01', 1)");
    Execute("select update_patchelresults(1, 11, 100, 0::smallint, '2020-01-01', 1)");
    Execute("select update_patchelresults(3, 30, 100, 1::smallint, '2020-01-01', 1)");
    const long long first = Mark();

    // A full load leaves out deleted computers, not-relevant results and
    // unsubscribed sites.
    EXPECT_EQ(
        Rows("select ComputerID || '/' || IsDeleted from fetch_computersMaster(0, " + std::to_string(first) + ")"),
        "100/0");
    EXPECT_EQ(Rows("select ID || '/' || IsRelevant from fetch_patchelresultsMaster(0, " + std::to_string(first) + ")"),
              "10/1");
    // This fetch keeps results that are not relevant, so 11 appears here, but still leaves out 30
    // of the unsubscribed site.
    EXPECT_EQ(Rows("select ID || '/' || IsRelevant from fetch_patchelresultsWebReports(0, " + std::to_string(first) +
                   ") order by ID"),
              "10/1;11/0");

    // A delta load: only what changed after the first mark, deletions included.
    Execute("select update_patchelresults(1, 10, 100, 0::smallint, '2020-01-02', 2)");
    Execute("select update_computers(102, '2020-01-01', 1)");
    Execute("select delete_computer(100)");
    const long long second = Mark();
    const std::string range = std::to_string(first + 1) + ", " + std::to_string(second);
    EXPECT_EQ(Rows("select ComputerID || '/' || IsDeleted from fetch_computersMaster(" + range + ") order by 1"),
              "100/1;102/0");
    EXPECT_EQ(Rows("select count(*) from fetch_patchelresultsMaster(" + range + ")"), "0");  // computer 100 deleted
    EXPECT_EQ(Rows("select count(*) from fetch_computersMaster(" + std::to_string(second + 1) + ", " +
                   std::to_string(Mark()) + ")"),
              "0");
}

TEST_F(DatabaseSchemaProceduresTest, OperatorsSeeTheirComputersAndLoseWithdrawnOnes) {
    Execute("select update_computers(100, '2020-01-01', 1)");
    Execute("select update_computers(101, '2020-01-01', 1)");
    Execute("select update_computerAdministrators(100, 5)");
    Execute("select update_computerAdministrators(101, 5)");
    const long long first = Mark();
    EXPECT_EQ(Rows("select ComputerID || '/' || IsDeleted from fetch_computersAdmin(0, " + std::to_string(first) +
                   ", 5) order by 1"),
              "100/0;101/0");
    EXPECT_EQ(Rows("select count(*) from fetch_computersAdmin(0, " + std::to_string(first) + ", 6)"), "0");
    // Only the assignment row changes, not the computer itself, yet the delta must report 101,
    // marked as deleted for operator 5, so that a reader can drop it.
    Execute("update COMPUTER_ADMINISTRATORS set IsAdministerable = 0 where ComputerID = 101");
    EXPECT_EQ(Rows("select ComputerID || '/' || IsDeleted from fetch_computersAdmin(" + std::to_string(first + 1) +
                   ", " + std::to_string(Mark()) + ", 5)"),
              "101/1");
}

TEST_F(DatabaseSchemaProceduresTest, AWriterHeldOpenDuringTheReadIsNotSkipped) {
    Execute("select update_computers(100, '2020-01-01', 1)");
    Execute("select update_computers(101, '2020-01-01', 1)");
    const long long start = Mark();

    // The open transaction needs a connection of its own, since the fixture's connection must
    // commit and read meanwhile. The writer changes computer 100 without committing, so no other
    // session can see the change yet.
    auto writer = role_->Connect();
    ExecuteSQLStatement(writer->GetODBCHandle(), "begin");
    ExecuteSQLStatement(writer->GetODBCHandle(), "select update_computers(100, '2020-02-01', 2)");
    // A later writer commits first.
    Execute("select update_computers(101, '2020-02-01', 2)");

    // Taken while the writer is still open. If the mark passed the version of the uncommitted row,
    // the next range would start beyond it and the change to 100 would never be read.
    const long long during = Mark();
    // string_agg gives a single row even for an empty range; its NULL is compared as empty text.
    const std::string seen = Rows("select string_agg(ComputerID::text, ',') from fetch_computersMaster(" +
                                  std::to_string(start + 1) + ", " + std::to_string(during) + ")");
    ExecuteSQLStatement(writer->GetODBCHandle(), "commit");
    // Two outcomes are accepted: the mark stays below both changes, so the first range is empty
    // and the second has 100,101, or the first range has 101 and the second 100.
    const std::string after = Rows(
        "select string_agg(ComputerID::text, ',' order by ComputerID) from "
        "fetch_computersMaster(" +
        std::to_string(during + 1) + ", " + std::to_string(Mark()) + ")");
    // Every change is read exactly once, in one range or the next.
    EXPECT_TRUE((seen == "" && after == "100,101") || (seen == "101" && after == "100")) << seen << " | " << after;
}

TEST_F(DatabaseSchemaProceduresTest, PropertyResultsFollowExclusionsAndSessionTables) {
    Execute("select update_computers(100, '2020-01-01', 1)");
    Execute("select update_questionresults(1, 2, 3, 100, 0::smallint, 0::smallint, 1, 'a', 1)");
    Execute("select update_questionresults(1, 2, 4, 100, 0::smallint, 0::smallint, 1, 'b', 1)");
    EXPECT_EQ(Rows("select PropertyID || '=' || ResultsText from fetch_propertyResultsOfComputer(100, 0) order by 1"),
              "3=a;4=b");
    // An exclusion hides property 3 from reads by computer and by property, while its stored
    // result remains; property 4 is unaffected.
    Execute("select update_property_results_exclusions(1, 2, 3, 1::smallint)");
    EXPECT_EQ(Rows("select PropertyID from fetch_propertyResultsOfComputer(100, 0)"), "4");
    EXPECT_EQ(Rows("select count(*) from fetch_propertyResultsOfProperty(1, 2, 3, 0)"), "0");
    EXPECT_EQ(Rows("select ResultsText from fetch_propertyResultsOfProperty(1, 2, 4, 0)"), "b");
    // An operator without rights on the computer sees nothing.
    EXPECT_EQ(Rows("select count(*) from fetch_propertyResultsOfProperty(1, 2, 4, 9)"), "0");

    // The changes fetch takes its selection from these temporary tables, which belong to the
    // session, so they must exist on the same connection before anything is added or fetched.
    Execute(
        "create temp table PROPERTY_RESULTS_PROPERTIES (SiteID int, AnalysisID int, PropertyID int, "
        "primary key (SiteID, AnalysisID, PropertyID))");
    Execute("create temp table PROPERTY_RESULTS_COMPUTERS (ComputerID int primary key)");
    Execute("select addSessionPropertyResultsProperty(1, 2, 3)");
    const long long mark = Mark();
    // Property 3 is the only one selected and is still excluded, so even the full range is empty.
    EXPECT_EQ(Rows("select count(*) from fetch_propertyResultsChanges(0, " + std::to_string(mark) + ", 0)"), "0");
    // Including the property again gives its results new row versions.
    Execute("select update_property_results_exclusions(1, 2, 3, 0::smallint)");
    EXPECT_EQ(Rows("select PropertyID || '=' || ResultsText from fetch_propertyResultsChanges(" +
                   std::to_string(mark + 1) + ", " + std::to_string(Mark()) + ", 0)"),
              "3=a");
    // Selecting computer 100 adds its property 4 to the selection by property; property 3 matches
    // both and is counted once, which gives 2.
    Execute("select addSessionPropertyResultsComputer(100)");
    EXPECT_EQ(Rows("select count(*) from fetch_propertyResultsChanges(0, " + std::to_string(Mark()) + ", 0)"), "2");
}

TEST_F(DatabaseSchemaProceduresTest, ContentProceduresMarkTheirWrites) {
    Execute("select site_subscribe(7, 'http://Shop', 'Shop', 'm', 's', 'u', NULL)");
    // The version becomes a suffix, so Sitename reads Shop__12. The URL is then matched in any
    // case; unsubscribing empties SubscribeSMIME and stores the new text, which is why the two
    // columns together read only bye.
    Execute("select site_updateVersion(7, 12)");
    Execute("select site_unsubscribe('HTTP://SHOP', 'bye')");
    EXPECT_EQ(QueryText("select Sitename || '/' || IsDeleted || '/' || SubscribeSMIME || UnsubscribeSMIME || '/' || "
                        "encode(ManyVersion, 'hex') from SITENAMEMAP"),
              "Shop__12/1/bye/00000002");
    // The URL decides which site this is: ID 8 and the name Other are not taken over, and row 7 is
    // revived with its name unchanged.
    Execute("select site_subscribe(8, 'http://shop', 'Other', 'm2', 's2', 'u2', NULL)");
    EXPECT_EQ(QueryText("select SiteID || '/' || Sitename || '/' || IsDeleted from SITENAMEMAP"), "7/Shop__12/0");
    Execute("select site_unsubscribe('http://unknown', 'x')");
    EXPECT_EQ(QueryText("select count(*) from SITENAMEMAP"), "1");

    Execute("select update_userinfo('Op', 0::smallint, now()::timestamp, 0::smallint, 0::smallint, NULL, NULL)");
    const std::string userID = QueryText("select UserID from USERINFO");
    // The name matches in any case, so the second call keeps the UserID and sets IsMaster in the
    // same row.
    Execute("select update_userinfo('OP', 1::smallint, now()::timestamp, 0::smallint, 0::smallint, NULL, NULL)");
    EXPECT_EQ(QueryText("select UserID || '/' || IsMaster from USERINFO"), userID + "/1");
    Execute("select certificates_addCertificate('\\x01', 's', 'i', 1, 'op', '\\xaa')");
    Execute("select certificates_addCertificate('\\x02', 's', 'i', 2, 'op', '\\xbb')");
    EXPECT_EQ(QueryText("select encode(PublisherCertSHA1Hash, 'hex') from USERINFO"), "01");
    EXPECT_EQ(QueryText("select count(*) from CERTIFICATES"), "2");

    Execute("select update_dashboarddata('d', 'someone', 0::smallint, 'n', '\\x01')");
    EXPECT_EQ(QueryText("select '[' || UserName || ']' from DASHBOARDDATA"), "[]");
    EXPECT_EQ(QueryText("select insert_unmanagedassetSource('scan')"), "1");
    EXPECT_EQ(QueryText("select insert_unmanagedassetAsset(1, 0)"), "1");
    // An update that passes NULL for every value still counts as a write and raises the counter to
    // 2.
    Execute("select update_unmanagedassetAsset(1, NULL, NULL, NULL)");
    EXPECT_EQ(QueryText("select encode(ManyVersion, 'hex') from UNMANAGEDASSET_ASSETS"), "00000002");
}

TEST_F(DatabaseSchemaProceduresTest, ConsoleDataUpserts) {
    // Server ID 3 changes two layouts: generated IDs start at 3 * 16777216 + 1 = 50331649, and
    // ManyVersion grows to four 4-byte counters with this server's in the last group.
    Execute("update DBINFO set ServerID = 3");
    Execute("select update_custom_sites('Mine', 5, '2020-01-01', 1::smallint, 'desc', NULL)");
    // NULL arguments keep the stored values: the creator 5, the readable flag and the description
    // survive, while the date and IsDeleted take the new values.
    Execute("select update_custom_sites('MINE', NULL, '2021-01-01', NULL, NULL, 1::smallint)");
    EXPECT_EQ(QueryText("select CreatorUserID || '/' || CreationDate::date || '/' || IsGloballyReadable || '/' || "
                        "SiteDescription || '/' || IsDeleted || '/' || encode(ManyVersion, 'hex') from CUSTOM_SITES"),
              "5/2021-01-01/1/desc/1/000000000000000000000000"
              "00000002");
    Execute("select update_custom_site_readers('Mine', 7, 1::smallint)");
    EXPECT_EQ(QueryText("select IsDeleted from CUSTOM_SITE_READERS"), "0");  // a new reader takes the default
    Execute("select update_custom_site_readers('mine', 7, 1::smallint)");
    EXPECT_EQ(QueryText("select IsDeleted from CUSTOM_SITE_READERS"), "1");
    Execute("select insert_custom_site_writers('Mine', 7, 1::smallint, 1, NULL, 'cert', NULL)");
    Execute("select insert_custom_site_writers('Mine', 7, 1::smallint, 2, 3, 'cert2', 'more')");
    EXPECT_EQ(QueryText("select count(*) || '/' || max(ServerID) || '/' || max(AuthorizingMasterOperatorID) || '/' || "
                        "max(Certificate) from CUSTOM_SITE_WRITERS"),
              "1/3/2/cert2");
    // A new row here starts visible despite the 0 passed; the second call, which finds the row,
    // applies it.
    Execute("select update_external_site_visibility(4, 'op', 0::smallint, 0::smallint)");
    EXPECT_EQ(QueryText("select IsVisible from EXTERNAL_SITE_VISIBILITY"), "1");
    Execute("select update_external_site_visibility(4, 'OP', 0::smallint, 0::smallint)");
    EXPECT_EQ(QueryText("select count(*) || '/' || max(IsVisible) from EXTERNAL_SITE_VISIBILITY"), "1/0");
    Execute("select update_patchel_visibility(1, 2, 0::smallint)");
    Execute("select update_user_patchel_visibility('op', 1, 2, 1::smallint)");
    Execute("select update_user_patchel_visibility('Op', 1, 2, 0::smallint)");
    EXPECT_EQ(QueryText("select count(*) || '/' || max(IsVisible) from USER_PATCHEL_VISIBILITY"), "1/0");

    Execute("select certificates_addCertificate('\\x01', 's', 'i', 1, NULL, '\\xaa')");
    Execute("select certificates_updateRevocations('\\x01', '\\xbb')");
    EXPECT_EQ(QueryText("select encode(Revocations, 'hex') from CERTIFICATES"), "bb");
    Execute("select certificates_addSupportingCertificate(1::smallint, 'tag', '\\x01')");
    Execute("select certificates_addSupportingCertificate(1::smallint, 'TAG', '\\x01')");
    EXPECT_EQ(QueryText("select count(*) from SITE_SUPPORTING_CERTIFICATES"), "1");

    Execute("select action_create(9)");
    // Unlike the upserts, creating the same action twice fails. The failed call is not counted:
    // create, delete and undelete leave the counter at 3.
    EXPECT_THROW(Execute("select action_create(9)"), ODBCException);
    Execute("select action_delete(9)");
    Execute("select undelete_action(9)");
    EXPECT_EQ(QueryText("select IsDeleted || '/' || encode(ManyVersion, 'hex') from ACTION_FLAGS"),
              "0/00000000000000000000000000000003");

    const std::string asset = QueryText("select insert_unmanagedassetAsset(" +
                                        QueryText("select insert_unmanagedassetSource('scan')") + ", 1)");
    const std::string field = QueryText("select insert_unmanagedassetFieldType('Owner', 1::smallint, 0::smallint)");
    EXPECT_EQ(field, std::to_string(3 * 16777216 + 1));
    Execute("select update_unmanagedassetFields(" + asset + ", " + field + ", 'alice', 0::smallint)");
    // NULL keeps the contents alice while the flag marks the field deleted.
    Execute("select update_unmanagedassetFields(" + asset + ", " + field + ", NULL, 1::smallint)");
    EXPECT_EQ(QueryText("select FieldContents || '/' || IsDeleted from UNMANAGEDASSET_FIELDS"), "alice/1");
    Execute("select update_unmanagedassetFieldsTypes(" + field + ", 'Holder', 0::smallint, 1::smallint)");
    EXPECT_EQ(QueryText("select FieldName || IsFilterable || IsEditable from UNMANAGEDASSET_FIELDS_TYPES"), "Holder01");
    EXPECT_EQ(QueryText("select insert_namedfilter('op', 1::smallint, 'f', '\\x00')"),
              std::to_string(3 * 16777216 + 1));
    EXPECT_EQ(QueryText("select insert_visualizationpreset('op', 1::smallint, 'v', '\\x00')"),
              std::to_string(3 * 16777216 + 1));
    Execute("select insert_dashboarddata('d', 'op', 1::smallint, 'n', '\\x00')");
    Execute("select update_dashboarddata('d', 'op', 1::smallint, 'n', '\\x01')");
    EXPECT_EQ(QueryText("select count(*) || '/' || string_agg(encode(Value, 'hex'), ',') from DASHBOARDDATA"), "1/01");
}

TEST_F(DatabaseSchemaProceduresTest, ActionAndObjectFetchesReturnCurrentVersions) {
    Execute(
        "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
        "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values "
        "(-7, 'http://a', 'ActionSite', 'ActionSite', '', '', '', now(), 0, '\\x')");
    // Two versions of each action are stored, and the VERSIONS row names 02 as the current one, so
    // a fetch must return the name a02 and not a01.
    for (int id : {1, 2, 3}) {
        for (const char* version : {"01", "02"}) {
            Execute(
                "insert into ACTION_DEFS (ID, Version, ParentID, CreationTime, UserName, ContentType, Name) values (" +
                std::to_string(id) + ", '\\x" + version + "', 0, now(), 'op', 7, 'a" + version + "')");
        }
        Execute("insert into VERSIONS values ('ActionSite', " + std::to_string(id) + ", 0, '\\x02', '\\x01')");
    }
    Execute("select action_create(1)");
    Execute("select action_create(2)");
    Execute("select action_delete(2)");  // 3 has no flag row at all
    // Of these content types only 7, the one the actions above use, is left out by
    // fetch_local_objects; 10, 11 and 13 come back.
    for (const auto& [id, type] : std::vector<std::pair<int, int>>{{10, 0}, {11, 5}, {12, 7}, {13, 6}}) {
        Execute(
            "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
            "Name) values (" +
            std::to_string(id) + ", 1, '\\x01', 0, now(), 'op', " + std::to_string(type) + ", 'o')");
        Execute("insert into VERSIONS values ('ActionSite', " + std::to_string(id) + ", 1, '\\x01', '\\x01')");
    }
    const std::string all = "0, " + std::to_string(Mark());
    // Action 2 is deleted and 3 has no flag row; both are left out here, unlike in the results
    // below, where 3 counts as live.
    EXPECT_EQ(Rows("select SiteID || '/' || ID || '/' || Name || '/' || UserName from fetch_actions(" + all + ")"),
              "-7/1/a02/op");
    EXPECT_EQ(Rows("select ID from fetch_local_objects(" + all + ") order by ID"), "10;11;13");
    Execute("select update_actionResults(100, 1, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, 3::smallint, 1)");
    Execute("select update_actionResults(100, 2, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, 3::smallint, 1)");
    Execute("select update_actionResults(100, 3, NULL, NULL, 0::smallint, 0::smallint, 0::smallint, 3::smallint, 1)");
    Execute("select update_computers(100, now()::timestamp, 1)");
    // Results of a deleted action never come back; an action without a flag counts as live.
    EXPECT_EQ(Rows("select ActionID from fetch_actionresultsMaster(0, " + std::to_string(Mark()) + ") order by 1"),
              "1;3");
    EXPECT_EQ(Rows("select count(*) from fetch_actionresultsAdmin(0, " + std::to_string(Mark()) + ", 5)"), "0");
    // Granting the computer to operator 5 makes the two live results visible, those of actions 1
    // and 3.
    Execute("select update_computerAdministrators(100, 5)");
    EXPECT_EQ(Rows("select count(*) from fetch_actionresultsAdmin(0, " + std::to_string(Mark()) + ", 5)"), "2");
}

}  // namespace
