// The action pages over a generated deployment (twelve computers reported
// through the filling service's passes, signed actions of the action site):
// the Action Summary's rows and counts against the database, its form, its
// filters, sorting and paging; the single action page and the multiple
// action group; a restricted user; hostile parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/Numerals.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/ActionReports/ReportActionList.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"

namespace {

using namespace report_pages_test;

class ActionPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallActionReports();
        ReportPagesTest::SetUpTestSuite();
    }

    // The action IDs the page's rows link to, in order.
    static std::vector<std::string> ActionIDs(const std::string& page) { return LinkTexts(page, "SingleActionReport"); }

    // The results an action has on computers not deleted, of the computers
    // on which it is relevant (state 0 is "not relevant": such a computer
    // is not reporting on an action that does not target it), of the
    // computers 1008 to 1011 only when bobOnly.
    static long long Reported(std::uint32_t action, bool bobOnly = false) {
        return D().Count(
            "select count(*) from ACTIONRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and "
            "c.IsDeleted = 0 where r.State <> 0 and r.ActionID = " +
            std::to_string(action) + (bobOnly ? " and r.ComputerID >= 1008" : ""));
    }
    // Results shown as "Fixed" (states 3 and 24).
    static long long Fixed(std::uint32_t action) {
        return D().Count("select count(*) from ACTIONRESULTS where State in (3, 24) and ActionID = " +
                         std::to_string(action));
    }
};

// The CSV rows of the action table: the row that holds "Action ID" and the
// rows after it.
std::vector<std::vector<std::string>> ActionTable(const std::string& csv) {
    std::vector<std::vector<std::string>> table;
    for (const std::vector<std::string>& row : CSVRows(csv)) {
        if (table.empty() && (row.empty() || row.front() != "Action ID")) continue;
        if (!table.empty() && row.size() != table.front().size()) break;
        table.push_back(row);
    }
    return table;
}

TEST_F(ActionPagesTest, SummaryRowsAndCountsMatchTheDatabase) {
    const std::string csv = D().Render("page=ActionSummaryReport&ActionColumn=Fixed&ActionColumn=Failed&ExportCSV=1");
    const auto table = ActionTable(csv);
    ASSERT_FALSE(table.empty()) << csv;
    EXPECT_EQ(table.front(),
              (std::vector<std::string>{"Action ID", "Name", "Database", "Status", "Source Type", "Sitename",
                                        "Reported", "Fixed", "Failed", "Operator", "Start Time"}));
    std::map<std::string, std::vector<std::string>> byName;
    for (std::size_t i = 1; i < table.size(); ++i) byName[table[i][1]] = table[i];
    // Every top-level action with an issuer and a result, group members and
    // the group itself not among them.
    EXPECT_EQ(byName.size(), 7U) << csv;
    const struct {
        const char* name;
        std::uint32_t id;
        const char* sourceType;
        const char* operatorName;
    } expected[] = {
        {"Deploy Patchel One", 10, "Patchel", "admin"},
        {"<b>Deploy</b> 'Two' & more", 11, "Patchel", "admin"},
        {"Run Task", 12, "Task", "admin"},
        {"Apply Baseline", 13, "Baseline", "bob"},
        {"Custom Action", 14, "Custom", "admin"},
    };
    for (const auto& action : expected) {
        SCOPED_TRACE(action.name);
        ASSERT_EQ(byName.count(action.name), 1U);
        const std::vector<std::string>& row = byName[action.name];
        EXPECT_EQ(row[2], "Main");
        EXPECT_EQ(row[3], "Open");
        EXPECT_EQ(row[4], action.sourceType);
        EXPECT_EQ(row[6], std::to_string(Reported(action.id)));
        EXPECT_EQ(row[7], std::to_string(Fixed(action.id)));
        EXPECT_EQ(row[9], action.operatorName);
    }
    EXPECT_EQ(byName["Custom Action"][5], "ActionSite") << "one database";
    EXPECT_EQ(byName["Deploy Patchel One"][5], D().ExternalSiteName());
}

}  // namespace

namespace {

// The rows' values of one column as the CSV export shows them.
std::vector<std::string> Column(const std::vector<std::vector<std::string>>& table, std::size_t column) {
    std::vector<std::string> values;
    for (std::size_t i = 1; i < table.size(); ++i) values.push_back(table[i][column]);
    return values;
}

long long Number(const std::string& text) { return std::stoll(text); }

TEST_F(ActionPagesTest, EveryColumnSortsBothWays) {
    // The comparison each column sorts by, on the texts the export shows.
    using Less = std::function<bool(const std::string&, const std::string&)>;
    const Less byText = [](const std::string& a, const std::string& b) { return CompareSortValues(a, b) < 0; };
    const Less byNumber = [](const std::string& a, const std::string& b) { return Number(a) < Number(b); };
    const Less byActionID = [](const std::string& a, const std::string& b) {
        return Number(a.substr(a.find('-') + 1)) < Number(b.substr(b.find('-') + 1));
    };
    const Less bySite = [](const std::string& a, const std::string& b) {
        // An action of the action site sorts under its database.
        const auto key = [](const std::string& text) { return text == "ActionSite" ? "ActionSite (Main)" : text; };
        return CompareSortValues(key(a), key(b)) < 0;
    };
    const Less columns[] = {byActionID, byText,   byText,   byText, byText, bySite,
                            byNumber,   byNumber, byNumber, byText, byText};
    for (std::size_t column = 0; column < std::size(columns); ++column) {
        for (const int direction : {1, 0}) {
            SCOPED_TRACE("column " + std::to_string(column) + " direction " + std::to_string(direction));
            const std::string position = std::to_string(column);
            const auto table = ActionTable(D().Render(
                "page=ActionSummaryReport&ActionColumn=Fixed&ActionColumn=Failed&ExportCSV=1&SortColumn=" + position +
                "-" + std::to_string(direction) + "&ColumnSortOrder=-" + position));
            ASSERT_EQ(table.size(), 8U);
            std::vector<std::string> values = Column(table, column);
            if (direction == 0) std::reverse(values.begin(), values.end());
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), columns[column]))
                << testing::PrintToString(values);
        }
    }
    // Equal keys keep the walk's order (action ID): the two "Open" rows first.
    const auto byStatus =
        ActionTable(D().Render("page=ActionSummaryReport&ExportCSV=1&SortColumn=3-1&ColumnSortOrder=-3"));
    EXPECT_EQ(Column(byStatus, 0).front(), "00-10");
    // A key beyond the table's columns is skipped; without keys the first
    // column ascending.
    EXPECT_EQ(
        Column(ActionTable(D().Render("page=ActionSummaryReport&ExportCSV=1&SortColumn=40-0&ColumnSortOrder=-40")), 0),
        Column(ActionTable(D().Render("page=ActionSummaryReport&ExportCSV=1")), 0));
}

// Markup as the text a browser shows: the entities the writer makes read
// back as their characters.
std::string HtmlText(std::string markup) {
    const std::pair<const char*, const char*> entities[] = {
        {"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&nbsp;", " "}, {"&amp;", "&"}};
    for (const auto& [entity, character] : entities)
        for (std::size_t at = markup.find(entity); at != std::string::npos; at = markup.find(entity, at + 1))
            markup.replace(at, std::string(entity).size(), character);
    return markup;
}

TEST_F(ActionPagesTest, OperatorsNamesAndRestrictedUsers) {
    const struct {
        const char* query;
        std::vector<std::string> ids;
        const char* heading;
    } cases[] = {
        {"ActionUser=bob", {"00-13"}, "by bob"},
        {"ActionUser=&ActionUser=bob", {"00-13"}, "by all Operators"},
        {"ActionNameBegins=%20%20deploy", {"00-10", "00-18"}, "by all Operators"},
        {"ActionNameBegins=DEPLOY", {"00-10", "00-18"}, "by all Operators"},
        {"ActionNameBegins=%3Cb%3E", {"00-11"}, "by all Operators"},
        {"ActionUser=nobody", {}, "by nobody"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string csv = D().Render(std::string("page=ActionSummaryReport&ExportCSV=1&") + c.query);
        EXPECT_EQ(Column(ActionTable(csv), 0), c.ids);
        EXPECT_NE(csv.find(c.heading), std::string::npos);
    }
    // The heading shows an operator's name as it is: escaped once in the
    // page, so the text the browser shows is the name.
    const std::string page = D().Render("page=ActionSummaryReport&ActionUser=A%26B&ActionUser=C%3CD");
    const std::size_t start = page.find("<h4>by ");
    ASSERT_NE(start, std::string::npos) << page;
    const std::size_t end = page.find("</h4>", start);
    EXPECT_EQ(page.substr(start + 4, end - start - 4), "by A&amp;B, C&lt;D");
    EXPECT_EQ(HtmlText(page.substr(start + 4, end - start - 4)), "by A&B, C<D");
    // A user restricted to bob's computers sees the actions' results there only.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const auto table = ActionTable(D().Render("page=ActionSummaryReport&ExportCSV=1", bob));
    ASSERT_FALSE(table.empty());
    for (std::size_t i = 1; i < table.size(); ++i) {
        const std::string id = table[i][0].substr(3);
        EXPECT_EQ(Number(table[i][6]), Reported(static_cast<std::uint32_t>(std::stoul(id)), true)) << id;
    }
}

TEST_F(ActionPagesTest, PagesOutputModesAndHostileParameters) {
    RenderOptions three;
    three.resultsPerPage = "3";
    const std::string second = D().Render("page=ActionSummaryReport&ResultPage=2", three);
    EXPECT_EQ(ActionIDs(second), (std::vector<std::string>{"00-13", "00-14", "00-17"})) << second;
    EXPECT_NE(second.find("(7 actions found. Displaying actions 4-6)"), std::string::npos);
    EXPECT_NE(PostedLinkQuery(second, "3").find("ResultPage=3"), std::string::npos);
    EXPECT_EQ(ActionIDs(D().Render("page=ActionSummaryReport&ResultPage=99", three)),
              (std::vector<std::string>{"00-18"}))
        << "beyond the last page: the last";
    EXPECT_EQ(ActionIDs(D().Render("page=ActionSummaryReport&ResultPage=-4", three)).front(), "00-10");
    for (const char* mode : {"PrintableVersion=1", "Enlarge=1"}) {
        const std::string all = D().Render(std::string("page=ActionSummaryReport&ResultPage=2&") + mode, three);
        EXPECT_EQ(all.find("GotoPageForm"), std::string::npos) << mode;
        EXPECT_NE(all.find("00-10"), std::string::npos) << mode;
        EXPECT_NE(all.find("00-18"), std::string::npos) << mode;
    }

    // Values of a request or a database in the page are escaped.
    const std::string hostile = D().Render(
        "page=ActionSummaryReport&ActionColumn=%3Cscript%3Ex%3C%2Fscript%3E&ActionUser=%22%3E%3Cimg%20src%3Dx%3E&"
        "ActionNameBegins=%27%3E%3Cscript%3E&ReportName=%3Cb%3Eme%3C%2Fb%3E");
    EXPECT_EQ(hostile.find("<script>x</script>"), std::string::npos);
    EXPECT_EQ(hostile.find("<img src=x>"), std::string::npos);
    EXPECT_EQ(hostile.find("'><script>"), std::string::npos);
    EXPECT_EQ(hostile.find("<b>me</b>"), std::string::npos);
    const std::string names = D().Render("page=ActionSummaryReport");
    EXPECT_EQ(names.find("<b>Deploy</b>"), std::string::npos);
    EXPECT_NE(names.find("&lt;b&gt;Deploy&lt;/b&gt;"), std::string::npos);
}

TEST_F(ActionPagesTest, TheFormChoosesOperatorsAndStatuses) {
    const std::string first = D().Render("page=CreateNewReport2&ReportType=as");
    EXPECT_NE(first.find("Create Action Summary"), std::string::npos);
    EXPECT_NE(first.find("name=\"page\" value=\"ActionSummaryReport\""), std::string::npos);
    // "Fixed" and "Failed" are checked, ALL is selected, both operators offered.
    EXPECT_NE(first.find("<input type=checkbox checked name=\"ActionColumn\" value=\"Fixed\">"), std::string::npos)
        << first;
    EXPECT_NE(first.find("<input type=checkbox checked name=\"ActionColumn\" value=\"Failed\">"), std::string::npos);
    EXPECT_NE(first.find("<option value=\"\" selected >ALL"), std::string::npos);
    EXPECT_NE(first.find("<option value=\"admin\">admin</option>"), std::string::npos);
    EXPECT_NE(first.find("<option value=\"bob\">bob</option>"), std::string::npos);
    const std::size_t form = first.find("name=\"page\" value=\"ActionSummaryReport\"");
    EXPECT_EQ(first.substr(form, first.find("</form>", form) - form).find("ReportType"), std::string::npos)
        << "not carried on";

    const std::string again = D().Render("page=ActionSummaryReport&EditReport=1&ActionUser=bob&ActionColumn=Failed");
    EXPECT_NE(again.find("<option value=\"bob\" selected >bob</option>"), std::string::npos) << again;
    EXPECT_NE(again.find("<option value=\"\">ALL"), std::string::npos);
    EXPECT_NE(again.find("<input type=checkbox checked name=\"ActionColumn\" value=\"Failed\">"), std::string::npos);
    EXPECT_NE(again.find("<input type=checkbox name=\"ActionColumn\" value=\"Fixed\">"), std::string::npos);

    // A user who sees no action with a result gets no form.
    RenderOptions none;
    none.restrict = [](WebReportsDataContext& context) {
        context.GetRestrictionFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Client Administrators", std::string("nobody")), true);
    };
    none.loginKey = "key-none";
    const std::string empty = D().Render("page=CreateNewReport2&ReportType=as", none);
    EXPECT_NE(empty.find("No actions have been performed."), std::string::npos);
    EXPECT_EQ(empty.find("name=\"ActionUser\""), std::string::npos);
}

}  // namespace

namespace {

// The computer IDs the page's computer table links to (each row links the
// name, then the ID).
std::vector<std::string> ComputerIDs(const std::string& page) {
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < links.size(); i += 2) ids.push_back(links[i]);
    return ids;
}

TEST_F(ActionPagesTest, SingleActionFactsComputersAndComments) {
    const std::string page = D().Render("page=SingleActionReport&ActionID=Main%2F10");
    EXPECT_NE(page.find("Action &quot;Deploy Patchel One&quot;"), std::string::npos) << page;
    EXPECT_NE(page.find("<b>Source Type:</b>"), std::string::npos);
    EXPECT_NE(page.find("page=SingleOperatorReport"), std::string::npos);
    // The source's information box links the Patchel (a task's its task
    // page); a custom action has none.
    const std::vector<std::string> source = LinkTexts(page, "SinglePatchelReport");
    EXPECT_NE(std::find(source.begin(), source.end(), "Patchel 1"), source.end());
    EXPECT_FALSE(LinkTexts(D().Render("page=SingleActionReport&ActionID=Main%2F12"), "SingleTaskReport").empty());
    const std::string custom = D().Render("page=SingleActionReport&ActionID=Main%2F14");
    EXPECT_TRUE(LinkTexts(custom, "SinglePatchelReport").empty());
    EXPECT_TRUE(LinkTexts(custom, "SingleTaskReport").empty());
    const std::vector<std::string> computers = ComputerIDs(page);
    EXPECT_EQ(static_cast<long long>(computers.size()), Reported(10));
    EXPECT_EQ(computers, D().QueryColumn("select r.ComputerID from ACTIONRESULTS r where r.ActionID = 10 and "
                                         "r.State <> 0 order by (select rtrim(ResultsText, E'\\n') from "
                                         "QUESTIONRESULTS q where q.ComputerID = r.ComputerID and q.SiteID = 1 and "
                                         "q.AnalysisID = 1 and q.PropertyID = 1)"))
        << "by computer name";
    // The comments that are not deleted, the operators in byte order.
    EXPECT_NE(page.find("(2 comments found."), std::string::npos);
    EXPECT_EQ(page.find("withdrawn"), std::string::npos);
    EXPECT_NE(page.find("looks &lt;b&gt;good&lt;/b&gt;"), std::string::npos);
    const std::string byOperator =
        D().Render("page=SingleActionReport&ActionID=Main%2F10&CommentSortColumn=0-1&CommentColumnSortOrder=-0");
    EXPECT_LT(byOperator.find(">Zed</a>"), byOperator.find(">ann</a>")) << "upper case first";
    const std::string byTime =
        D().Render("page=SingleActionReport&ActionID=Main%2F10&CommentSortColumn=1-0&CommentColumnSortOrder=-1");
    EXPECT_LT(byTime.find(">ann</a>"), byTime.find(">Zed</a>")) << "newest first";

    // The two tables page apart.
    RenderOptions two;
    two.resultsPerPage = "2";
    const std::string paged = D().Render("page=SingleActionReport&ActionID=Main%2F10&ResultPage=2", two);
    EXPECT_EQ(ComputerIDs(paged), std::vector<std::string>(computers.begin() + 2, computers.begin() + 4));
    const std::string commentLink = PostedLinkQuery(paged, "1");
    EXPECT_NE(commentLink.find("ResultPage=1"), std::string::npos);

    // A restricted user sees the computers it may see; with none, the page
    // says so and shows no table.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const std::vector<std::string> bobs = ComputerIDs(D().Render("page=SingleActionReport&ActionID=Main%2F10", bob));
    EXPECT_EQ(static_cast<long long>(bobs.size()), Reported(10, true));
    for (const std::string& id : bobs) EXPECT_GE(std::stoul(id), kFirstBobComputer);
    RenderOptions none;
    none.restrict = [](WebReportsDataContext& context) {
        context.GetRestrictionFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Client Administrators", std::string("nobody")), true);
    };
    none.loginKey = "key-none";
    const std::string empty = D().Render("page=SingleActionReport&ActionID=Main%2F10", none);
    EXPECT_NE(empty.find("There are no computers associated with Action 10."), std::string::npos);
    EXPECT_EQ(empty.find("RDiv"), std::string::npos);
}

TEST_F(ActionPagesTest, GroupsMissingActionsAndHostileIdentifiers) {
    const std::string group = D().Render("page=SingleActionReport&ActionID=Main%2F17&ExportCSV=1");
    EXPECT_NE(group.find("Multiple Action Group"), std::string::npos) << group;
    const auto table = ActionTable(group);
    ASSERT_FALSE(table.empty());
    EXPECT_EQ(table.front(), (std::vector<std::string>{"Action ID", "Name", "Database", "Status", "Reported", "Fixed",
                                                       "Failed", "Operator", "Start Time"}));
    EXPECT_EQ(Column(table, 0), (std::vector<std::string>{"00-15", "00-16"}));
    EXPECT_EQ(Number(table[1][4]), Reported(15));
    EXPECT_EQ(Number(table[1][5]), Fixed(15));
    const auto chosen =
        ActionTable(D().Render("page=SingleActionReport&ActionID=Main%2F17&ExportCSV=1&ActionColumn=Running"));
    ASSERT_FALSE(chosen.empty());
    EXPECT_EQ(chosen.front()[5], "Running");
    EXPECT_EQ(chosen.front().size(), 8U);

    for (const char* missing : {"Main%2F999", "Other%2F10"}) {
        const std::string page = D().Render(std::string("page=SingleActionReport&ActionID=") + missing);
        EXPECT_NE(page.find("The action could not be found, or the Patchel is being filtered out."), std::string::npos)
            << missing;
    }
    EXPECT_THROW(D().Render("page=SingleActionReport"), URLParameterNotFound);
    EXPECT_THROW(D().Render("page=SingleActionReport&ActionID=%3Cscript%3E"), ExceptionPL);
    EXPECT_THROW(D().Render("page=SingleActionReport&ActionID=Main%2F1%3Cb%3E"), NotANumeral);
    const std::string markup = D().Render("page=SingleActionReport&ActionID=Main%2F11");
    EXPECT_EQ(markup.find("<b>Deploy</b>"), std::string::npos);
    EXPECT_NE(markup.find("Action &quot;&lt;b&gt;Deploy&lt;/b&gt;"), std::string::npos);
}

}  // namespace
