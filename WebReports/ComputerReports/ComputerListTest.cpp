// "All Computers" over a loaded session of a generated deployment (eight
// computers reported through the filling service's passes): the sort
// parameters of the headings, the pages, the CSV export, the name prefix,
// and sort parameters that name no column.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "WebReports/ComputerReports/ReportComputerList.h"
#include "WebReports/Html/MemoryClientWriter.h"
#include "WebReports/Html/PageLinksTestSupport.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/ReportCore/ColumnSorting.h"
#include "WebReports/Request/Cookies.h"
#include "WebReports/Sessions/SessionDeploymentTest.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

struct Shown {
    std::vector<std::string> names;
    std::vector<std::uint32_t> ids;
    std::string page;
};

class ComputerListTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        if (HasFatalFailure()) return;
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
    }
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The page for a query of the Create Report page's answer.
    Shown Render(const std::string& query, const char* resultsPerPage = "100") {
        WebReportsDataContext context(*state_, nullptr);
        context.SetUser("admin", "key-1");
        context.GetRestrictionFilter().GetDatabases().IncludeAll();
        context.GetReportFilter().GetDatabases().IncludeAll();
        context.PrepareVisibleSets();
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        URLParameters parameters;
        parameters.ParseQueryString("page=CreateNewReport2&ReportType=sc&" + query);
        writer.SetOutputModeFromParameters(parameters);
        WebReportsUser user = WebReportsUser::ForName("admin");
        user.SetSetting("ResultsPerPage", resultsPerPage);
        CookieJar cookies;
        PageContext page{writer, parameters, context, 0, user, cookies, ""};
        ReportComputerList report(page);
        report.PrintReport();

        Shown shown;
        shown.page = client.Output();
        // Each row links the computer's name, then its ID, to its page.
        static const std::regex link("page=SingleComputerReport[^\"]*\" ?>([^<]*)</a>");
        bool name = true;
        for (auto it = std::sregex_iterator(shown.page.begin(), shown.page.end(), link); it != std::sregex_iterator();
             ++it, name = !name) {
            if (name)
                shown.names.push_back((*it)[1]);
            else
                shown.ids.push_back(static_cast<std::uint32_t>(std::stoul((*it)[1])));
        }
        return shown;
    }

    std::unique_ptr<SessionGlobalState> state_;
};

TEST_F(ComputerListTest, SortsByTheHeadingsParametersAndPages) {
    const Shown all = Render("");
    ASSERT_EQ(all.ids.size(), 8U) << all.page;
    EXPECT_NE(all.page.find("(8 computers found. Displaying computers 1-8)"), std::string::npos)
        << "one page of 100 rows";
    EXPECT_TRUE(std::is_sorted(all.names.begin(), all.names.end(), [](const std::string& a, const std::string& b) {
        return CompareSortValues(a, b) < 0;
    })) << "by name ascending without sort parameters";
    EXPECT_EQ(all.page.find("GotoPageForm"), std::string::npos) << "no paging for one page";

    // Computer ID descending, three rows a page, the second page.
    const Shown second =
        Render("SortColumn=1-0&ColumnSortOrder=-1&ResultPage=2&Username=admin&Password=secret-pw", "3");
    EXPECT_EQ(second.page.find("secret-pw"), std::string::npos) << "a posted login in no link or form";
    EXPECT_EQ(second.page.find("Username="), std::string::npos);
    EXPECT_EQ(second.ids, (std::vector<std::uint32_t>{1004, 1003, 1002})) << second.page;
    EXPECT_NE(second.page.find("(8 computers found. Displaying computers 4-6)"), std::string::npos);
    EXPECT_NE(second.page.find("<font size=\"5\">2</font>"), std::string::npos) << "the page shown";
    EXPECT_EQ(PostedLinkQuery(second.page, "1"),
              "ColumnSortOrder=-1&ReportType=sc&ResultPage=1&SortColumn=1-0&page=CreateNewReport2");
    EXPECT_EQ(PostedLinkQuery(second.page, "3"),
              "ColumnSortOrder=-1&ReportType=sc&ResultPage=3&SortColumn=1-0&page=CreateNewReport2");
    EXPECT_NE(second.page.find("GotoPageForm"), std::string::npos);
    // The ID heading (the primary column, descending) now offers ascending.
    EXPECT_EQ(PostedLinkQuery(second.page, "Computer ID"),
              "ColumnSortOrder=-1&ReportType=sc&ResultPage=2&SortColumn=1-1&page=CreateNewReport2")
        << second.page;

    // A page beyond the last shows the last; the CSV export shows every row.
    EXPECT_EQ(Render("SortColumn=1-1&ColumnSortOrder=-1&ResultPage=99", "3").ids,
              (std::vector<std::uint32_t>{1006, 1007}));
    const Shown csv = Render("SortColumn=1-1&ColumnSortOrder=-1&ResultPage=2&ExportCSV=1", "3");
    EXPECT_EQ(csv.page.find("GotoPageForm"), std::string::npos);
    EXPECT_NE(csv.page.find("1007"), std::string::npos);
    EXPECT_NE(csv.page.find("1000"), std::string::npos);
}

TEST_F(ComputerListTest, PrefixesAndColumnsThatDoNotExist) {
    const Shown all = Render("SortColumn=1-1&ColumnSortOrder=-1");
    ASSERT_EQ(all.ids.size(), 8U);
    const std::string first = all.names.front();
    ASSERT_FALSE(first.empty());
    const Shown prefixed = Render("ComputerNameBegins=%20" + first);
    EXPECT_FALSE(prefixed.ids.empty());
    EXPECT_NE(std::find(prefixed.ids.begin(), prefixed.ids.end(), 1000U), prefixed.ids.end());

    const Shown hostile = Render("ComputerNameBegins=%3Cscript%3E");
    EXPECT_TRUE(hostile.ids.empty());
    EXPECT_NE(hostile.page.find("(0 computers found. )"), std::string::npos);
    EXPECT_EQ(hostile.page.find("<script>"), std::string::npos);

    // A key for a column the table does not have is skipped: the walk's
    // order (database, then ID) stays.
    const Shown unknown = Render("SortColumn=9-0&ColumnSortOrder=-9");
    EXPECT_EQ(unknown.ids, (std::vector<std::uint32_t>{1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007}));
    EXPECT_THROW(Render("SortColumn=1-0"), ExceptionPL) << "Column sort order undefined...";
}

}  // namespace
