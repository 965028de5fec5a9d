// The Overview page over a loaded session of a generated deployment (eight
// computers through the filling service's passes): the full page in each
// output mode, its statistics, the section pages with their data tables, and
// the data shaping of its charts.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/Overview/OverviewDataInternal.h"
#include "WebReports/Pages/Overview/OverviewPageInternal.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// Gives each test its own loaded session state. Render builds a fresh context, writer and
// parameter set over it for each page, so one request's settings do not leak into the next.
class OverviewTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A failed assertion in the base class ends only the base's SetUp, so without this check
        // the code below would go on with a half-built deployment.
        if (HasFatalFailure()) return;
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
    }
    void TearDown() override {
        // The state was built on the base class's configuration, so it goes first, before the base
        // takes its own parts down.
        state_.reset();
        SessionDeploymentTest::TearDown();
    }
    // A context as a request of an administrator would have it. All databases are included in both
    // filters before PrepareVisibleSets is called.
    std::unique_ptr<WebReportsDataContext> Context() {
        auto context = std::make_unique<WebReportsDataContext>(*state_, nullptr);
        context->SetUser("admin", "key-1");
        context->GetRestrictionFilter().GetDatabases().IncludeAll();
        context->GetReportFilter().GetDatabases().IncludeAll();
        context->PrepareVisibleSets();
        return context;
    }
    // Serves one page from its query string and returns everything written to the client, response
    // head included. It uses the overload that reads the real clock.
    std::string Render(const std::string& query, bool filtered = false) {
        std::unique_ptr<WebReportsDataContext> context = Context();
        // Setting the mode alone, with no site named, is enough for the page to treat the report
        // filter as active.
        if (filtered) context->GetReportFilter().GetSites().mode = kFilterInclude;
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        URLParameters parameters;
        parameters.ParseQueryString(query);
        writer.SetOutputModeFromParameters(parameters);
        WebReportsUser user = WebReportsUser::ForNameAndAdmin("admin", true);
        CookieJar cookies;
        PageContext page{writer, parameters, *context, 1, user, cookies, ""};
        ServeOverviewPage(page);
        return client.Output();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    std::unique_ptr<SessionGlobalState> state_;
};

TEST_F(OverviewTest, TheFullPage) {
    const std::string page = Render("page=Main");
    for (const char* part : {
             "<title>Overview - Web Reports</title>",
             "<SCRIPT src=\"/JavaScript/swfobject.js\"",
             "Computer Vulnerability Status",
             "8 Computers Total",
             "new SWFObject(\"/charts/PieChartFixedSize.swf\", \"CVFlash\", 450, 400, 9);",
             "Total Number Of Computers: </td>",
             "ReportType=sc&page=CreateNewReport2\" >8</a>",
             "Top 10 Critical / Important Issues Detected",
             "<u><b>Patch Completion</b></u>",
         })
        EXPECT_TRUE(Has(page, part)) << part;
    // The Overview's box offers filter, CSV, printable and e-mail only.
    EXPECT_TRUE(Has(page, "<b class=\"wr_disabledmenu\">Configure Report</b>"));
    EXPECT_TRUE(Has(page, "Total Number of Computers")) << "the computer history has today's count";
    EXPECT_TRUE(Has(page, "new SWFObject(\"/charts/TimeLineChartWithSelect.swf\", \"CTFlash\""));

    // A restricting report filter leaves the two history charts out.
    const std::string filtered = Render("page=Main", true);
    // The filter is the one difference from the page above, so the missing charts can be put down
    // to it.
    EXPECT_FALSE(Has(filtered, "CTFlash"));
    EXPECT_FALSE(Has(filtered, "TIFlash"));
}

TEST_F(OverviewTest, OtherOutputModes) {
    const std::string csv = Render("page=Main&ExportCSV=1");
    // Not a single tag may remain, neither from the charts nor from links around the counts.
    EXPECT_FALSE(Has(csv, "<"));
    EXPECT_FALSE(Has(csv, "SWFObject"));
    // The count is a plain number here, where the normal page wraps the same 8 in a link.
    EXPECT_TRUE(Has(csv, "\"Total Number Of Computers: \",8,")) << csv;
    const std::string printable = Render("page=Main&PrintableVersion=1");
    EXPECT_TRUE(Has(printable, "printable.css"));
    EXPECT_FALSE(Has(printable, "[Export to CSV]"));
    EXPECT_TRUE(Has(printable, "Generated on "));
}

TEST_F(OverviewTest, SectionPages) {
    const std::string computers = Render("page=Main&Partition=CT&graphDetails=1&TimePeriod=Day");
    EXPECT_TRUE(Has(computers, "<h2>Total Number Of Computers</h2>")) << computers;
    EXPECT_TRUE(Has(computers, "<div id=\"wr_simpleBody\">") || Has(computers, "<body>"));
    EXPECT_TRUE(Has(computers, "<u><b>Time</b></u>"));
    EXPECT_TRUE(Has(computers, "[Export to CSV]"));
    const std::string week = Render("page=Main&Partition=CT&graphDetails=1&TimePeriod=Week");
    EXPECT_TRUE(Has(week, "<u><b>Total</b></u>"));

    const std::string csv = Render("page=Main&Partition=CV&graphDetails=1&ExportCSV=1");
    // Skips the response head, which ends at the first empty line, and compares the whole body, so
    // an extra heading or link would fail too. None of the eight computers has a finding, hence
    // eight under "None".
    EXPECT_EQ(csv.substr(csv.find("\r\n\r\n") + 4),
              "\"Severity\",\"Count\"\n\"Critical\",0\n\"Important\",0\n\"Moderate\",0\n\"Low\",0\n"
              "\"Unclassified\",0\n\"None\",8\n")
        << csv;
    EXPECT_EQ(Render("page=Main&Partition=XX"), "") << "an unknown section writes nothing";
    // Period names are matched by case: "Day" is known, "day" throws.
    EXPECT_THROW(Render("page=Main&Partition=TI&graphDetails=1&TimePeriod=day"), ExceptionPL);
}

TEST_F(OverviewTest, StatisticsCountWhatTheUserSees) {
    std::unique_ptr<WebReportsDataContext> context = Context();
    EXPECT_EQ(CountComputers(*context), 8);
    ComputerSeverityMap severities;
    CollectComputerSeverities(*context, severities);
    WebReportsGraphNodeList nodes;
    std::int32_t counters[6];
    // The total handed in is 10, not the 8 computers that exist, to show that "None" is worked out
    // from the given total: 10 less the sum of the five severity counts.
    CreateVulnerabilityNodes(CountComputerSeverities(severities), 10, nodes, counters);
    std::int32_t named = 0;
    for (int i = 0; i < 5; ++i) named += counters[i];
    EXPECT_EQ(counters[5], 10 - named);
    ASSERT_EQ(nodes.Size(), 6u);
    // The nodes follow the index order, from Unclassified at 0 to "None" at 5, unlike the data
    // table, which starts with Critical.
    EXPECT_EQ(nodes.At(0)->GetLabel(), "Unclassified");
    EXPECT_EQ(nodes.At(5)->GetLabel(), "None");
}

TEST(OverviewData, PeriodsAndSeverities) {
    EXPECT_EQ(GetTimePeriodInterval("Day"), kOneHour);
    EXPECT_EQ(GetTimePeriodInterval("Month"), kOneDay);
    EXPECT_EQ(GetTimePeriodInterval("Year"), kOneWeek);
    EXPECT_THROW(GetTimePeriodInterval("day"), ExceptionPL);
    EXPECT_EQ(LabelModeOfInterval(kOneHour), 1);
    EXPECT_EQ(LabelModeOfInterval(kOneWeek), 2);
    EXPECT_EQ(LabelModeOfInterval(kOneHour * 2), 0);
    ZonedTime start;
    // An unknown period does not throw here, as it does in GetTimePeriodInterval; the start comes
    // out as the default time.
    GetTimePeriodStart("Decade", start, GetCurrentInstant());
    EXPECT_EQ(start, ZonedTime());
    EXPECT_EQ(SeverityIndex("Critical"), 4);
    // SeverityIndex respects case and gives 0, the place of Unclassified, for whatever it does not
    // know. ClassifySeverityValues below accepts any case.
    EXPECT_EQ(SeverityIndex("critical"), 0);
    EXPECT_EQ(SeverityIndex("High"), 0);

    // Values of the four severities in any case stay; the rest is Unclassified.
    WebReportsGraphNodeList nodes;
    WebReportsGraphNodeTime node(ZonedTime::FromInstant(GetCurrentInstant(), 0), 0);
    node.SetValue("critical", 2);
    node.SetValue("", 1);
    node.SetValue("High", 4);
    nodes.AddTimeNode(node);
    WebReportsGraphNodeTime zero(ZonedTime::FromInstant(GetCurrentInstant(), 0), 0);
    zero.SetValue("Low", 0);
    nodes.AddTimeNode(zero);
    nodes.BuildView();
    ClassifySeverityValues(nodes, 0);
    EXPECT_EQ(nodes.At(0)->GetValue("critical"), 2);
    // The value under the empty name and the one under "High" are summed, 1 + 4 = 5. "critical"
    // keeps its own spelling as its key.
    EXPECT_EQ(nodes.At(0)->GetValue("Unclassified"), 5);
    EXPECT_TRUE(nodes.At(1)->HasValue("Low"));
    // With nothing to sum up no "Unclassified" is added, so readers of a node must ask HasValue
    // first; a severity whose value is 0 still stays.
    EXPECT_FALSE(nodes.At(1)->HasValue("Unclassified"));

    // Remediation counts only where there is something.
    PatchelCountMap relevant, notRelevant;
    AddPatchelResultCounts(VNTPatchelID{1, 2}, 3, 0, relevant, notRelevant);
    // The extra parentheses keep the macro from splitting its arguments at the comma inside the
    // braces.
    EXPECT_EQ(relevant[(VNTPatchelID{1, 2})], 3u);
    // Asked with count, because operator[] would itself add the entry whose absence is tested.
    EXPECT_EQ(notRelevant.count(VNTPatchelID{1, 2}), 0u);
}

}  // namespace
