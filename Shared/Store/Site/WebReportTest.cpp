/*
 * Tests web reports from XML text to the refreshed store, and the store of dashboard values beside
 * it. The first tests call the parser, the type naming and the ID ordering directly and need no
 * database. The SiteContentStoresTest cases put files or rows into a test database, run a refresh
 * task synchronously and then read the store. The task fetches and its completion fills the store,
 * so the run has to come before the checks.
 */
#include "Store/Site/WebReport.h"

#include <gtest/gtest.h>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Store/Site/DashboardDataStore.h"
#include "Store/Site/WebReportStore.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

std::vector<WebReport> Parse(const std::string& document) { return ParseWebReportDocument(ConstData(document)); }

TEST(WebReport, DocumentsOfOneOrSeveralReports) {
    const std::vector<WebReport> one = Parse(
        "<VNTWebReport><Name> Weekly </Name><Type>ExternalReport</Type><Data>http://x</Data>"
        "<Description>d</Description><Source>s</Source></VNTWebReport>");
    ASSERT_EQ(one.size(), 1U);
    EXPECT_EQ(one[0].name, "Weekly");
    EXPECT_EQ(one[0].type, WebReport::kExternal);
    EXPECT_EQ(one[0].category, "External Report") << "a missing category is the type's name";
    EXPECT_EQ(one[0].data, "http://x");

    // The lower-case "customreport" matches no type, so the first report keeps the template type
    // it started with. The parser decodes the escaped ampersand before the handler stores the URL
    // parameters.
    const std::vector<WebReport> two = Parse(
        "<VNTWebReports><VNTWebReport><Name>a</Name><Type>customreport</Type></VNTWebReport>"
        "<VNTWebReport><Name>b</Name><Category>Mine</Category>"
        "<URLParameters>page=SaveReport&amp;oldPage=SingleComputerReport</URLParameters></VNTWebReport>"
        "</VNTWebReports>");
    ASSERT_EQ(two.size(), 2U);
    EXPECT_EQ(two[0].type, WebReport::kTemplate) << "the type is read in its exact case only";
    EXPECT_EQ(two[1].category, "Mine");
    EXPECT_EQ(two[1].urlParameters, "page=SaveReport&oldPage=SingleComputerReport");

    EXPECT_TRUE(Parse("<Other/>").empty()) << "another root without children is nothing";
    // An unknown root is tolerated but its children are not. The lines after this break the rules
    // at the other levels: a non-report in a list, an unknown field in a report, an element within
    // a field.
    EXPECT_THROW(Parse("<Other><Name/></Other>"), InvalidWebReportXMLFile);
    EXPECT_THROW(Parse("<VNTWebReports><Name/></VNTWebReports>"), InvalidWebReportXMLFile);
    EXPECT_THROW(Parse("<VNTWebReport><Color/></VNTWebReport>"), InvalidWebReportXMLFile);
    EXPECT_THROW(Parse("<VNTWebReport><Name><b/></Name></VNTWebReport>"), InvalidWebReportXMLFile);
}

TEST(WebReport, TypeNamesFollowThePage) {
    // Types 1 and 2 are named without looking at the parameters, 7 is no known type, and 0 is a
    // template report named after its page. The case "oldPage=X&page=VAReport" checks that "page="
    // does not match inside "oldPage=".
    const struct {
        std::int32_t type;
        const char* parameters;
        const char* name;
    } cases[] = {
        {1, "", "External Report"},
        {2, "", "Custom Report"},
        {7, "", "Unknown"},
        {0, "page=SaveReport&oldPage=SingleComputerReport", "Single Computer Status"},
        {0, "oldPage=X&page=VAReport", "Issue Assessment"},
        {0, "page=CreateNewReport2&ReportType=tl", "All Tasks"},
        {0, "page=PatchelHistoryReport&ReportType=zz", "Unknown"},
        {0, "page=Nothing", "Unknown"},
        {0, "", "Unknown"},
    };
    for (const auto& c : cases) {
        // Names the parameters of the failing case, as the cases share one check.
        SCOPED_TRACE(c.parameters);
        EXPECT_EQ(GetWebReportTypeName(c.type, c.parameters), c.name);
    }
    EXPECT_EQ(GetURLParameterValue("page=", "oldPage=X&page=Y"), "Y") << "the search is case-sensitive";
    EXPECT_EQ(GetURLParameterValue("page=", "a=1"), "");
}

TEST(WebReport, IdentitiesOrderSitesFirst) {
    const WebReportIDLess less;
    // Site 3 has the higher object number, 9 against 1, so the first check passes only if the site
    // is compared before the object.
    const WebReportID site3(3, 9, 1, true);
    const WebReportID site4(4, 1, 1, true);
    const WebReportID saved(std::nullopt, 1, std::nullopt, true);
    EXPECT_TRUE(less(site3, site4));
    EXPECT_TRUE(less(site4, saved));
    EXPECT_FALSE(less(saved, site3));
    EXPECT_FALSE(less(WebReportID(3, 9, 1, true), WebReportID(3, 9, 2, true))) << "the database takes no part";
    EXPECT_TRUE(less(WebReportID(1, 1, 1, true), WebReportID(-1, 1, 1, true))) << "sites compare unsigned";
}

// The site stores that read report files and dashboard values from a
// database with the server schema.
class SiteContentStoresTest : public QueryDatabaseTest {
protected:
    // CreateSiteFile is given a path, so the bytes go through a temporary file, which has to live
    // until that call returns.
    void AddReportFile(const std::string& name, const std::string& bytes) {
        TemporaryFile file;
        WriteBytesToFile(bytes, file.GetLocation());
        CreateSiteFile(*connection_, kActionSiteName, name, file.GetLocation());
    }
};

TEST_F(SiteContentStoresTest, WebReportsOfTheSitesSkipBrokenFiles) {
    CreateActionSiteRoot(*connection_, kActionSiteName);
    AddReportFile("a.vntwrpt", "<VNTWebReport><Name>A</Name><Type>CustomReport</Type></VNTWebReport>");
    // Three ways to fail: b has an unknown field, c ends before its report is closed, and d is not
    // XML. The good file e follows them to show that reading goes on.
    AddReportFile("b.vntwrpt", "<VNTWebReport><Color/></VNTWebReport>");
    AddReportFile("c.vntwrpt", "<VNTWebReport><Name>C</Name>");
    AddReportFile("d.vntwrpt", "not < xml &&& <<");
    AddReportFile("e.vntwrpt", "<VNTWebReport><Name>E</Name></VNTWebReport>");
    // A valid report whose name lacks the .vntwrpt ending, so it must not turn up in the store.
    AddReportFile("notes.txt", "<VNTWebReport><Name>N</Name></VNTWebReport>");

    CapturedLines log;
    // Registered before the refresh, or the lines it logs would be missed; log is declared first
    // so that it outlives the writer that fills it.
    LogWriterRegistration registration(
        std::make_unique<CapturingLogWriter>(log, std::initializer_list<std::string>{"debug"}));
    WebReportStore store;
    // 4 is the database number that has to come back in the report IDs below.
    RunTaskSynchronously(store.CreateRefreshTask(*connection_, 4));
    LogManager::Instance().Flush();
    std::vector<std::string> names;
    for (const auto& [id, report] : store.GetReports()) {
        names.push_back(report.name);
        EXPECT_EQ(id.Site, NullableID(1));
        EXPECT_EQ(id.DatabaseID, NullableID(4));
    }
    // The order comes from the map, which sorts reports of one site by object ID, so the check
    // also relies on file a having a lower one than file e.
    EXPECT_EQ(names, (std::vector<std::string>{"A", "E"})) << "broken files are skipped, the rest still read";
    // A lower bound: b and d account for a line each, and further debug lines do not disturb the
    // check.
    EXPECT_GE(log.Lines().size(), 2U);
}

TEST_F(SiteContentStoresTest, DashboardsHoldTheirPublicValues) {
    // The name limit stands in two dashboards with different values, to show that a look-up goes
    // by dashboard and name together; the secret row is the one marked private.
    Execute(
        "insert into DASHBOARDDATA (DashboardID, UserName, IsPrivate, Name, Value) values "
        "('Board', 'ann', 0, 'limit', '5'), ('Board', 'ann', 1, 'secret', 'x'), ('Other', 'ann', 0, 'limit', '6')");
    DashboardDataStore store;
    int signals = 0;
    store.GetChangedSignal().connect([&] { ++signals; });
    RunTaskSynchronously(store.CreateRefreshTask(*connection_));
    EXPECT_TRUE(store.IsLoaded());
    EXPECT_EQ(store.GetNamedValue("Board", "limit"), "5");
    EXPECT_EQ(store.GetNamedValue("Other", "limit"), "6");
    EXPECT_FALSE(store.HasNamedValue("board", "limit")) << "look-ups are exact";
    EXPECT_FALSE(store.HasNamedValue("Board", "secret")) << "private values are not read";
    EXPECT_THROW(store.GetNamedValue("Board", "LIMIT"), NoSuchNamedValue);
    // The data has not changed, yet the signal fires again; WebReportStore, in contrast, reports
    // no change when the same files come back.
    RunTaskSynchronously(store.CreateRefreshTask(*connection_));
    EXPECT_EQ(signals, 2) << "every completion fires";
}

}  // namespace
