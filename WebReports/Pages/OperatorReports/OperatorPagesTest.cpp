// The operator pages over the report pages' deployment: the operators with
// their counts against SQL on the same database, sorting, the name prefix
// and a restricted user; the single operator page's sections, an operator
// named in other letter case, one of no database, and the comment table.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/OperatorReports/OperatorReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

class OperatorPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallComputerReports();
        InstallOperatorReports();
        ReportPagesTest::SetUpTestSuite();
    }
};

// The cells of the operator table's CSV rows by operator name.
std::map<std::string, std::vector<std::string>> OperatorRows(const std::string& csv) {
    std::map<std::string, std::vector<std::string>> rows;
    for (const auto& row : CSVRows(csv))
        if (row.size() == 9 && row[1] == "Main") rows[row[0]] = row;
    return rows;
}

TEST_F(OperatorPagesTest, AllOperatorsWithTheirCounts) {
    const auto rows = OperatorRows(D().Render("page=CreateNewReport2&ReportType=ao&ExportCSV=1"));
    ASSERT_EQ(rows.size(), 3U) << "admin, bob and Carol";
    const auto administered = [](const char* name) {
        return D().Count(
            "select count(*) from QUESTIONRESULTS where SiteID = 1 and AnalysisID = 2 and PropertyID = 1 and "
            "IsFailure = 0 and exists (select 1 from regexp_split_to_table(rtrim(ResultsText, E'\\n'), E'\\n') v "
            "where lower(v) = lower('" +
            std::string(name) + "'))");
    };
    // A master operator administers every computer; a plain one those that
    // name it. Deployed actions: the operator's reportable actions with a
    // result.
    EXPECT_EQ(rows.at("admin")[7], std::to_string(kComputerCount));
    EXPECT_EQ(rows.at("admin")[2], "Master Operator");
    EXPECT_EQ(rows.at("bob")[7], std::to_string(administered("bob")));
    EXPECT_EQ(rows.at("bob")[2], "Operator");
    EXPECT_EQ(rows.at("bob")[8], std::to_string(D().Count("select count(distinct ActionID) from ACTIONRESULTS where "
                                                          "ActionID = 13")))
        << "bob issued the baseline's action";
    EXPECT_EQ(rows.at("Carol")[4], "<none>") << "never logged in";
    EXPECT_EQ(rows.at("Carol")[7], "0");
    // E-mail address and custom content from the masthead's operator list;
    // an operator it does not list has neither.
    EXPECT_EQ(rows.at("Carol")[6], "Carol <carol@example.org>");
    EXPECT_EQ(rows.at("bob")[6], "");
    EXPECT_NE(rows.at("Carol")[5], rows.at("bob")[5]);
    const std::string html = D().Render("page=CreateNewReport2&ReportType=ao");
    EXPECT_NE(html.find("Carol &lt;carol@example.org&gt;"), std::string::npos);
    EXPECT_EQ(html.find("<carol@example.org>"), std::string::npos);
    // Sorted by administrable computers, most first; a prefix respects case.
    const std::vector<std::string> names = LinkTexts(
        D().Render("page=CreateNewReport2&ReportType=ao&SortColumn=7-0&ColumnSortOrder=-7"), "SingleOperatorReport");
    ASSERT_EQ(names.size(), 3U);
    EXPECT_EQ(names.front(), "admin");
    EXPECT_EQ(names.back(), "Carol");
    EXPECT_EQ(LinkTexts(D().Render("page=CreateNewReport2&ReportType=ao&OperatorNameBegins=b"), "SingleOperatorReport"),
              (std::vector<std::string>{"bob"}));
    EXPECT_TRUE(
        LinkTexts(D().Render("page=CreateNewReport2&ReportType=ao&OperatorNameBegins=B"), "SingleOperatorReport")
            .empty());
    // A restricted user's counts come from its own computers.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.administrator = false;
    bob.loginKey = "key-bob";
    const auto restricted = OperatorRows(D().Render("page=CreateNewReport2&ReportType=ao&ExportCSV=1", bob));
    EXPECT_EQ(restricted.at("admin")[7], "4");
    EXPECT_EQ(restricted.at("bob")[7], "4");
}

TEST_F(OperatorPagesTest, OneOperatorsComputersActionsContentAndComments) {
    EXPECT_NE(D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/carol"))
                  .find("Carol &lt;carol@example.org&gt;"),
              std::string::npos)
        << "the single operator page's e-mail row";
    const std::string page = D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/BOB"));
    EXPECT_NE(page.find("Operator &quot;bob&quot;"), std::string::npos) << "the stored spelling";
    for (const char* section : {"ACDiv", "DADiv", "CPDiv", "CTDiv", "CMDiv"})
        EXPECT_NE(page.find(std::string("id=\"") + section + "\""), std::string::npos) << section;
    std::vector<std::string> computers;
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    for (std::size_t i = 1; i < links.size(); i += 2) computers.push_back(links[i]);
    std::sort(computers.begin(), computers.end());
    EXPECT_EQ(computers, (std::vector<std::string>{"1008", "1009", "1010", "1011"})) << "the computers naming bob";
    EXPECT_NE(page.find("Apply Baseline"), std::string::npos) << "bob's action";
    EXPECT_EQ(page.find("Deploy Patchel One"), std::string::npos) << "admin's";
    EXPECT_NE(page.find("(1 comment found."), std::string::npos) << "bob's comment on a computer";
    EXPECT_NE(page.find("bob was here"), std::string::npos);
    EXPECT_EQ(page.find("gone"), std::string::npos) << "a deleted comment";

    // admin: every computer, its comments of every kind, hostile text escaped.
    const std::string admin = D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/admin"));
    EXPECT_NE(admin.find("(" + std::to_string(kComputerCount) + " computers found."), std::string::npos);
    EXPECT_EQ(admin.find("<img src=x"), std::string::npos);
    EXPECT_NE(admin.find("&lt;img src=x onerror=alert(1)&gt;"), std::string::npos);
    const std::vector<std::vector<std::string>> csv =
        CSVRows(D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/admin") +
                           "&ExportCSV=1&"
                           "CommentSortColumn=0-1&CommentColumnSortOrder=-0"));
    std::vector<std::string> kinds;
    for (const auto& row : csv)
        if (row.size() == 5 && (row[0] == "Computer" || row[0] == "Action" || row[0] == "Patchel"))
            kinds.push_back(row[0]);
    EXPECT_EQ(kinds.size(), static_cast<std::size_t>(D().Count(
                                "select (select count(*) from COMPUTER_COMMENTS where lower(Username) = 'admin' and "
                                "IsDeleted = 0) + (select count(*) from ACTION_COMMENTS where lower(Username) = "
                                "'admin' and IsDeleted = 0)")))
        << "by type, the computers' and actions' comments";
    EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end(), [](const std::string& a, const std::string& b) {
        return (a == "Action" ? 1 : 3) < (b == "Action" ? 1 : 3);
    }));

    EXPECT_NE(D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Nope/bob"))
                  .find("Operator &quot;bob&quot; not found."),
              std::string::npos);
    EXPECT_NE(D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/<nobody>"))
                  .find("Operator &quot;&lt;nobody&gt;&quot; not found."),
              std::string::npos);
    EXPECT_THROW(D().Render("page=SingleOperatorReport&OperatorID=nobody"), ExceptionPL);
    EXPECT_THROW(D().Render("page=SingleOperatorReport"), URLParameterNotFound);
}

TEST_F(OperatorPagesTest, EachSectionPagesByItsOwnParameterAndTheIdentifierSplitsAtItsLastSlash) {
    // One row a page: the second page of comments, the first of the others.
    RenderOptions onePerPage;
    onePerPage.resultsPerPage = "1";
    const std::string page = D().Render(
        "page=SingleOperatorReport&OperatorID=" + Encoded("Main/admin") + "&CommentResultPage=2", onePerPage);
    EXPECT_NE(page.find("Displaying comment 2-2)"), std::string::npos);
    EXPECT_NE(page.find("Displaying computer 1-1)"), std::string::npos);
    // A database name may hold "/", an operator name may not: "Main/x" is
    // no database.
    EXPECT_NE(D().Render("page=SingleOperatorReport&OperatorID=" + Encoded("Main/x/admin"))
                  .find("Operator &quot;admin&quot; not found."),
              std::string::npos);
}

TEST_F(OperatorPagesTest, NoPageKeepsTheSessionsHeldAfterItsWalks) {
    // A hold left behind would keep the background thread from adding or
    // dropping a database session until the request ended.
    const std::vector<std::string> queries = {
        "page=CreateNewReport2&ReportType=sc",
        "page=CreateNewReport2&ReportType=cg",
        "page=ComputerListReport&RetrievedProperty=Tag&RetrievedValue=alpha",
        "page=SingleComputerReport&ComputerName=" + Encoded("Main/1000"),
        "page=CreateNewReport2&ReportType=ao",
        "page=SingleOperatorReport&OperatorID=" + Encoded("Main/admin"),
        "page=RelevantComputerListReport&Patchel=" + Encoded(D().PatchelIdentifier(1))};
    for (const std::string& query : queries) {
        EXPECT_FALSE(D().PageLeavesSessionsHeld(query)) << query;
    }
}

}  // namespace
