// The issue pages over a generated deployment (twelve computers reporting
// the Patchels of an external site through the filling service's passes):
// the Issue Assessment's counts per Patchel and per grouping value against
// the database, the tree's rows in normal and flat output, paging by leaf
// rows, the form; the Issue Compliance's groups, deployment share, day
// checks and hidden computers; the relevant issue history against the
// stored counts and the Patchel history against the results' relevance
// times; restricted users and hostile parameters.

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/IssueReports/HistoryGraphs.h"
#include "WebReports/Pages/IssueReports/IssueCountTree.h"
#include "WebReports/Pages/IssueReports/IssueCountTreeInternal.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

using namespace report_pages_test;

class IssuePagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallIssueReports();
        InstallPatchelReports();
        ReportPagesTest::SetUpTestSuite();
    }
    static std::string Chosen(std::initializer_list<std::uint32_t> ids) {
        std::string query;
        for (const std::uint32_t id : ids) query += "&PatchelParam=" + Encoded(D().PatchelIdentifier(id));
        return query;
    }
    static long long Results(std::uint32_t id, const std::string& condition) {
        return D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = 0 "
            "where r.SiteID = 2 and r.ID = " +
            std::to_string(id) + " and " + condition);
    }
    // The CSV rows after the heading row (which starts with "Patchel Name").
    static std::vector<std::vector<std::string>> Table(const std::string& csv) {
        std::vector<std::vector<std::string>> rows;
        bool inTable = false;
        for (const std::vector<std::string>& row : CSVRows(csv)) {
            if (!inTable) {
                inTable = !row.empty() && row.front() == "Patchel Name";
                continue;
            }
            if (row.size() < 2) break;
            rows.push_back(row);
        }
        return rows;
    }
};

TEST_F(IssuePagesTest, AssessmentCountsEachPatchelAndGroupingValue) {
    const auto rows = Table(D().Render("page=VAReport&ExportCSV=1" + Chosen({1, 2})));
    ASSERT_EQ(rows.size(), 2U);
    for (const auto& row : rows) {
        const std::uint32_t id = row[0] == "Patchel 1" ? 1 : 2;
        SCOPED_TRACE(row[0]);
        const long long affected = Results(id, "r.IsRelevant = 1");
        const long long remediated = Results(id, "r.IsRelevant = 0");
        EXPECT_EQ(std::stoll(row[1]), affected);
        EXPECT_EQ(std::stoll(row[2]), remediated);
        EXPECT_EQ(std::stoll(row[3]), affected + remediated);
        EXPECT_EQ(row[4],
                  std::to_string(affected + remediated == 0 ? 0 : remediated * 100 / (affected + remediated)) + "%");
    }
    // By the client administrators: every computer names admin (and the
    // master operators are added), the last four bob as well; then by
    // database.
    const auto grouped = Table(D().Render(
        "page=VAReport&ExportCSV=1&PrimaryRetrievedProperties=Client%20Administrators&IncludeDB=1" + Chosen({1})));
    long long bobAffected = -1;
    long long adminAll = -1;
    for (const auto& row : grouped) {
        if (row.size() < 7) continue;
        if (row[1] == "bob" && row[2] == "Main") bobAffected = std::stoll(row[3]);
        if (row[1] == "admin" && row[2] == "Main") adminAll = std::stoll(row[5]);
    }
    EXPECT_EQ(bobAffected, Results(1, "r.IsRelevant = 1 and r.ComputerID >= 1008"));
    EXPECT_EQ(adminAll, Results(1, "true"));

    // The normal page: the Patchel row, its count line, indented values;
    // count links carry the path's filter.
    const std::string page =
        D().Render("page=VAReport&PrimaryRetrievedProperties=Client%20Administrators&IncludeDB=1" + Chosen({1}));
    EXPECT_NE(page.find("results found."), std::string::npos) << page;
    EXPECT_NE(page.find("Client%20AdministratorsValues=bob"), std::string::npos);
    EXPECT_NE(page.find("Database=Main"), std::string::npos);
    // A restricted user's counts.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const auto bobs = Table(D().Render("page=VAReport&ExportCSV=1" + Chosen({1}), bob));
    ASSERT_EQ(bobs.size(), 1U);
    EXPECT_EQ(std::stoll(bobs[0][1]), Results(1, "r.IsRelevant = 1 and r.ComputerID >= 1008"));

    EXPECT_NE(D().Render("page=VAReport").find("No Patchels selected or the Patchels no longer exist."),
              std::string::npos);
    EXPECT_THROW(D().Render("page=VAReport&PatchelParam=%3Cscript%3E"), std::exception);
    EXPECT_TRUE(Table(D().Render("page=VAReport&ExportCSV=1" + Chosen({kFirstTask}))).empty()) << "tasks are left out";
}

// Computers whose grouping property failed count under "<error>", those
// without a value under "<none>"; a chosen Patchel without any result still
// has its row, all counts 0.
TEST_F(IssuePagesTest, AssessmentGroupsFailedAndEmptyResultsAndKeepsPatchelsWithoutResults) {
    const auto rows = Table(D().Render("page=VAReport&ExportCSV=1&PrimaryRetrievedProperties=Tag" + Chosen({1})));
    std::map<std::string, std::vector<std::string>> byValue;
    for (const auto& row : rows) {
        ASSERT_EQ(row.size(), 6U) << ::testing::PrintToString(row);
        EXPECT_EQ(row[0], "Patchel 1");
        byValue[row[1]] = row;
    }
    struct Case {
        const char* group;
        const char* computers;  // the computers counted under it
    };
    // 1003 reported Tag as failed, 1004 with no value, 1007 not at all.
    const Case cases[] = {{"<error>", "r.ComputerID = 1003"}, {"<none>", "r.ComputerID in (1004, 1007)"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.group);
        const long long affected = Results(1, std::string(c.computers) + " and r.IsRelevant = 1");
        const long long remediated = Results(1, std::string(c.computers) + " and r.IsRelevant = 0");
        ASSERT_GT(affected + remediated, 0) << "the deployment gives the group a computer";
        ASSERT_EQ(byValue.count(c.group), 1U) << ::testing::PrintToString(rows);
        const std::vector<std::string>& row = byValue[c.group];
        EXPECT_EQ(row[2], std::to_string(affected));
        EXPECT_EQ(row[3], std::to_string(remediated));
        EXPECT_EQ(row[4], std::to_string(affected + remediated));
        EXPECT_EQ(row[5], std::to_string(remediated * 100 / (affected + remediated)) + "%");
    }
    // The failed result is no value of its own.
    EXPECT_EQ(byValue.count("boom"), 0U);

    // Every Patchel of the deployment has results; a user who sees none of
    // the computers sees Patchel 1 without any.
    RenderOptions nobody;
    nobody.restrict = [](WebReportsDataContext& context) {
        context.GetRestrictionFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Client Administrators", std::string("nobody")), true);
    };
    nobody.loginKey = "key-nobody";
    const auto empty = Table(D().Render("page=VAReport&ExportCSV=1" + Chosen({1}), nobody));
    ASSERT_EQ(empty.size(), 1U);
    EXPECT_EQ(empty[0], (std::vector<std::string>{"Patchel 1", "0", "0", "0", "0%"}));
}

// The assessment's tree is kept per state and view: asked again it walks no
// result, a restricted user has a tree of its own, and a changed result
// reaches the counts after a refresh.
TEST_F(IssuePagesTest, AssessmentKeepsItsCountsUntilTheDataChanges) {
    const std::string query = "page=VAReport&ExportCSV=1&IncludeDB=1" + Chosen({1, 2});
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    // Per Patchel and database: affected, remediated.
    const auto counts = [&](const RenderOptions& options) {
        std::map<std::string, std::pair<long long, long long>> found;
        for (const auto& row : Table(D().Render(query, options)))
            if (row.size() >= 4) found[row[0]] = {std::stoll(row[2]), std::stoll(row[3])};
        return found;
    };
    const auto expected = [&](bool bobOnly) {
        const std::string restriction = bobOnly ? " and r.ComputerID >= 1008" : "";
        std::map<std::string, std::pair<long long, long long>> counted;
        for (const std::uint32_t id : {1U, 2U})
            counted["Patchel " + std::to_string(id)] = {Results(id, "r.IsRelevant = 1" + restriction),
                                                        Results(id, "r.IsRelevant = 0" + restriction)};
        return counted;
    };
    EXPECT_EQ(counts({}), expected(false));
    EXPECT_EQ(counts(bob), expected(true));
    // (The first pages loaded the property results the restriction reads.)
    counts({});
    counts(bob);
    const IssueCountTreeCounts before = GetIssueCountTreeCounts();
    EXPECT_EQ(counts({}), expected(false));
    EXPECT_EQ(counts(bob), expected(true));
    EXPECT_EQ(GetIssueCountTreeCounts().made, before.made) << "nothing changed: no result walked again";
    EXPECT_EQ(GetIssueCountTreeCounts().served, before.served + 2);

    D().Execute(
        "update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where SiteID = 2 and ID = 1 and "
        "ComputerID in (1001, 1009)");
    D().Refresh();
    EXPECT_EQ(counts({}), expected(false));
    EXPECT_EQ(counts(bob), expected(true));
    D().Execute(
        "update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where SiteID = 2 and ID = 1 and "
        "ComputerID in (1001, 1009)");
    D().Refresh();
    EXPECT_EQ(counts({}), expected(false));
}

// The leaf rows of two Patchels paged three a page: every page starts with
// the row of the Patchel it is in (repeated when the page starts inside
// it) and its count line, and the pages together show every leaf row of
// the flat output once, in its order.
TEST_F(IssuePagesTest, AssessmentPagesAcrossPatchels) {
    const std::string query = "page=VAReport&PrimaryRetrievedProperties=Client%20Administrators" + Chosen({1, 2});
    std::vector<std::string> expected;
    for (const auto& row : Table(D().Render(query + "&ExportCSV=1")))
        if (row.size() >= 2 && !row[1].empty() && row[1] != " ") expected.push_back(row[0] + "/" + row[1]);
    ASSERT_GE(expected.size(), 3U) << "leaf rows under both Patchels";
    RenderOptions three;
    three.resultsPerPage = "3";
    std::vector<std::string> shown;
    const std::size_t pages = (expected.size() + 2) / 3;
    for (std::size_t page = 1; page <= pages; ++page) {
        SCOPED_TRACE(page);
        const std::string html = D().Render(query + "&ResultPage=" + std::to_string(page), three);
        const std::string leaf = "wr_retrievedPropertySummarizeCell>";
        std::string patchel;
        std::size_t leaves = 0;
        for (std::size_t at = 0; at < html.size();) {
            const std::size_t link = html.find(">Patchel ", at);
            const std::size_t value = html.find(leaf, at);
            if (link == std::string::npos && value == std::string::npos) break;
            if (link < value) {
                const std::size_t end = html.find("</a>", link);
                ASSERT_NE(end, std::string::npos);
                patchel = html.substr(link + 1, end - link - 1);
                if (leaves == 0) {
                    EXPECT_NE(html.find("results found.", end), std::string::npos) << "the Patchel's count line";
                }
                at = end;
                continue;
            }
            EXPECT_FALSE(patchel.empty()) << "a leaf row under its Patchel's row";
            const std::size_t end = html.find('<', value);
            ASSERT_NE(end, std::string::npos);
            shown.push_back(patchel + "/" + html.substr(value + leaf.size(), end - value - leaf.size()));
            ++leaves;
            // Past the row's other summary cells.
            at = html.find("</tr>", end);
            if (at == std::string::npos) break;
        }
        EXPECT_EQ(leaves, page < pages ? 3U : expected.size() - 3 * (pages - 1));
    }
    EXPECT_EQ(shown, expected);
}

TEST_F(IssuePagesTest, AssessmentPagesByLeafRowsAndSortsChildren) {
    RenderOptions one;
    one.resultsPerPage = "1";
    // Two leaf rows (admin and bob) under one Patchel: the second page
    // repeats the Patchel's row before its second leaf.
    const std::string query = "page=VAReport&PrimaryRetrievedProperties=Client%20Administrators" + Chosen({1});
    const std::string second = D().Render(query + "&ResultPage=2", one);
    EXPECT_NE(second.find(">Patchel 1</a>"), std::string::npos);
    EXPECT_NE(second.find(">bob<"), std::string::npos) << second;
    EXPECT_EQ(second.find("wr_retrievedPropertySummarizeCell>admin<"), std::string::npos) << second;
    // Values sorted descending: bob first.
    const auto descending = Table(D().Render(query + "&ExportCSV=1&SortColumn=1-0&ColumnSortOrder=-1"));
    ASSERT_GE(descending.size(), 2U);
    EXPECT_EQ(descending[0][1], "bob");

    // The form offers the Patchels with results and the properties.
    const std::string form = D().Render("page=CreateNewReport2&ReportType=va");
    EXPECT_NE(form.find("keyValueMap"), std::string::npos);
    EXPECT_NE(form.find("PrimaryRetrievedProperties"), std::string::npos);
    EXPECT_NE(form.find("name=\"page\" value=\"VAReport\""), std::string::npos);
    EXPECT_NE(form.find("Patchel 1"), std::string::npos);
    EXPECT_EQ(form.find("Hidden Patchel"), std::string::npos) << "the hidden Patchel is not offered";
    const std::string again =
        D().Render("page=VAReport&EditReport=1&PatchelSiteFilter=%27%29%3Balert%281%29%3B%2F%2F&ShowTotalCounts=1");
    EXPECT_NE(again.find("preselectSites['\\');alert(1);//'] = 1;"), std::string::npos) << again;
    EXPECT_EQ(again.find("['');alert"), std::string::npos);
    EXPECT_NE(again.find("<input type=checkbox checked name=\"ShowTotalCounts\""), std::string::npos);
}

TEST_F(IssuePagesTest, ComplianceGroupsComputersByTimeRelevant) {
    const std::string query = "page=VCReport&firstDay=7&secondDay=30" + Chosen({1});
    const std::string page = D().Render(query);
    const long long remediated = Results(1, "r.IsRelevant = 0 and r.FirstBecameRelevant is not null");
    const long long unknown = Results(1, "r.FirstBecameRelevant is null");
    const long long recent = Results(1, "r.IsRelevant = 1 and r.FirstBecameRelevant is not null");
    if (remediated > 0) {
        EXPECT_NE(page.find("Remediated"), std::string::npos);
    }
    if (recent > 0) {
        EXPECT_NE(page.find("Less than 7 days relevant"), std::string::npos) << page;
    }
    if (unknown > 0) {
        EXPECT_NE(page.find(">Unknown<"), std::string::npos);
    }
    EXPECT_NE(page.find("(" + std::to_string(remediated + unknown + recent) + " issue"), std::string::npos);
    const long long total = remediated + unknown + recent;
    char share[32];
    std::snprintf(share, sizeof share, "%.02f%%", total == 0 ? 0.0 : 100.0 * (total - recent) / total);
    EXPECT_NE(page.find(share), std::string::npos) << share;
    EXPECT_EQ(page.find("Ambiguous values"), std::string::npos);

    EXPECT_NE(D().Render("page=VCReport" + Chosen({1})).find("Ambiguous values for primary and secondary days."),
              std::string::npos);
    EXPECT_NE(D().Render("page=VCReport&firstDay=30&secondDay=7" + Chosen({1}))
                  .find("The primary number of days must be less than the secondary number of days."),
              std::string::npos);
    EXPECT_NE(D().Render("page=VCReport&firstDay=-1&secondDay=7" + Chosen({1}))
                  .find("Both day values must be integers between 0 and 10,000."),
              std::string::npos);
    const std::string days = D().Render("page=VCReport&firstDay=0&secondDay=1" + Chosen({1}));
    EXPECT_EQ(days.find("Less than 0 days relevant"), std::string::npos) << "an empty group has no heading";
    EXPECT_NE(days.find("0 - 1 day relevant"), std::string::npos) << "relevant since the fill: 0 days";
    ASSERT_GT(recent, 0);

    // The latest start of relevance among Patchel 1's relevant computers
    // (the later of first and last became relevant): exactly the secondary
    // days after it that computer is in the over group, a second earlier in
    // the middle one.
    const long long latest = D().Count(
        "select max(floor(extract(epoch from greatest(r.FirstBecameRelevant, "
        "coalesce(r.LastBecameRelevant, r.FirstBecameRelevant))))::bigint) from PATCHELRESULTS r "
        "join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = 0 "
        "where r.SiteID = 2 and r.ID = 1 and r.IsRelevant = 1 and r.FirstBecameRelevant is not null");
    ManualReportsClock clock(latest + 30 * 86400);
    const ScopedReportsClock installed(clock);
    const std::string over = D().Render(query);
    EXPECT_NE(over.find("Over 30 days relevant"), std::string::npos);
    EXPECT_EQ(over.find("7 - 30 days relevant"), std::string::npos);
    EXPECT_EQ(over.find("Less than 7 days relevant"), std::string::npos);
    EXPECT_NE(over.find(share), std::string::npos) << "the share does not depend on the time";
    clock.AdvanceSeconds(-1);
    EXPECT_NE(D().Render(query).find("7 - 30 days relevant"), std::string::npos);
    clock.SetSeconds(latest + 86400);
    EXPECT_NE(D().Render("page=VCReport&firstDay=0&secondDay=1" + Chosen({1})).find("Over 1 day relevant"),
              std::string::npos);
    const std::string hidden = D().Render(query + "&HideComputers=1");
    EXPECT_EQ(hidden.find("page=SingleComputerReport"), std::string::npos);
    EXPECT_EQ(hidden.find("GotoPageForm"), std::string::npos);
    EXPECT_NE(D().Render("page=VCReport&firstDay=7&secondDay=30").find("No Patchels found."), std::string::npos);

    const std::string form = D().Render("page=CreateNewReport2&ReportType=vc");
    EXPECT_NE(form.find("name=\"firstDay\""), std::string::npos);
    EXPECT_NE(form.find("Hide individual computers"), std::string::npos);
    EXPECT_EQ(form.find("Hidden Patchel"), std::string::npos) << "the hidden Patchel is not offered";
}

TEST_F(IssuePagesTest, ComplianceHonoursRestrictionPagingAndSorting) {
    const std::string query = "page=VCReport&firstDay=7&secondDay=30" + Chosen({1, 2});
    const auto computerIDs = [](const std::string& page) {
        std::vector<std::uint32_t> ids;
        for (const std::string& text : LinkTexts(page, "SingleComputerReport")) {
            if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) ids.push_back(std::stoul(text));
        }
        return ids;
    };
    const long long pairs = Results(1, "true") + Results(2, "true");
    EXPECT_EQ(computerIDs(D().Render(query)).size(), static_cast<std::size_t>(pairs));

    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const std::string restricted = D().Render(query, bob);
    const auto bobs = computerIDs(restricted);
    EXPECT_EQ(bobs.size(),
              static_cast<std::size_t>(Results(1, "r.ComputerID >= 1008") + Results(2, "r.ComputerID >= 1008")));
    for (const std::uint32_t id : bobs) EXPECT_GE(id, kFirstBobComputer);
    EXPECT_NE(restricted.find("(" + std::to_string(bobs.size()) + " issue"), std::string::npos);

    // Pages of three computer rows: every computer once over all pages.
    RenderOptions three;
    three.resultsPerPage = "3";
    std::vector<std::uint32_t> paged;
    for (int page = 1; page <= (pairs + 2) / 3; ++page) {
        const auto ids = computerIDs(D().Render(query + "&ResultPage=" + std::to_string(page), three));
        EXPECT_LE(ids.size(), 3U);
        paged.insert(paged.end(), ids.begin(), ids.end());
    }
    EXPECT_EQ(paged.size(), static_cast<std::size_t>(pairs));
    const std::string last = "&ResultPage=" + std::to_string((pairs + 2) / 3);
    EXPECT_EQ(computerIDs(D().Render(query + "&ResultPage=" + std::to_string((pairs + 2) / 3 + 1), three)),
              computerIDs(D().Render(query + last, three)))
        << "a page past the end shows the last";

    // Sorted by Patchel ID both ways; CSV holds the Patchel rows.
    struct Case {
        const char* order;
        const char* first;
    };
    for (const Case& c : {Case{"2-1", "Patchel 1"}, Case{"2-0", "Patchel 2"}}) {
        SCOPED_TRACE(c.order);
        const auto names =
            LinkTexts(D().Render(query + "&SortColumn=" + c.order + "&ColumnSortOrder=-2"), "SinglePatchelReport");
        ASSERT_FALSE(names.empty());
        EXPECT_EQ(names.front(), c.first);
    }
    // The CSV: a Patchel row of six fields, then each group's heading and
    // its computers (an empty first field).
    std::vector<std::vector<std::string>> patchelRows;
    std::size_t computerRows = 0;
    for (const auto& row : CSVRows(D().Render(query + "&ExportCSV=1"))) {
        if (row.size() == 6 && row[0] != "Patchel Name") patchelRows.push_back(row);
        if (row.size() == 4 && row[0] == " " && row[2] != "ID") ++computerRows;
    }
    ASSERT_EQ(patchelRows.size(), 2U);
    EXPECT_EQ(patchelRows[0][4], std::to_string(Results(1, "true")));
    EXPECT_EQ(patchelRows[1][4], std::to_string(Results(2, "true")));
    EXPECT_EQ(computerRows, static_cast<std::size_t>(pairs));

    EXPECT_THROW(D().Render("page=VCReport&PatchelParam=no-separator"), std::exception);
    const std::string hostile = D().Render("page=VCReport&firstDay=%3Cb%3E&secondDay=30" + Chosen({1}));
    EXPECT_NE(hostile.find("name=\"firstDay\" value=\"&lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(hostile.find("value=\"<b>"), std::string::npos);
}

// ---- Histories ----

// The rows of a data-point table in CSV output: those after the heading row
// that starts with the first heading.
std::vector<std::vector<std::string>> DataPoints(const std::string& csv, const std::string& firstHeading) {
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    for (const std::vector<std::string>& row : CSVRows(csv)) {
        if (!inTable) {
            inTable = !row.empty() && row.front() == firstHeading;
            continue;
        }
        if (row.size() < 3) break;
        rows.push_back(row);
    }
    return rows;
}

// The relevant issue samples with a computer count at the same time, by
// local hour (the test machine's offset is a whole number of hours): the
// bucket's text, the means of the relevant Patchels and of the computers.
std::vector<std::tuple<std::string, double, double>> HourlySamples(Deployment& deployment) {
    const std::string rows = deployment.QueryText(
        "select string_agg(h || ';' || rf || ';' || tc, '|' order by h) from ("
        "select to_char(date_trunc('hour', p.Time + make_interval(secs => " +
        std::to_string(GetLocalUTCOffset()) +
        ")), 'YYYY-MM-DD HH24:MI') h, avg(p.rf) rf, avg(c.ComputerCount) tc from "
        "(select Time, sum(RelevantPatchels) rf from HISTORICAL_PATCHEL_COUNTS group by Time) p "
        "join HISTORICAL_COMPUTER_COUNTS c on c.Time = p.Time group by 1) buckets");
    std::vector<std::tuple<std::string, double, double>> samples;
    std::size_t position = 0;
    while (position < rows.size()) {
        std::size_t bar = rows.find('|', position);
        if (bar == std::string::npos) bar = rows.size();
        const std::string row = rows.substr(position, bar - position);
        const std::size_t a = row.find(';');
        const std::size_t b = row.find(';', a + 1);
        samples.emplace_back(row.substr(0, a), std::stod(row.substr(a + 1, b - a - 1)), std::stod(row.substr(b + 1)));
        position = bar + 1;
    }
    return samples;
}

TEST_F(IssuePagesTest, RelevantIssueHistoryMatchesTheStoredCounts) {
    const auto expected = HourlySamples(D());
    ASSERT_GE(expected.size(), 4U);
    const auto rows = DataPoints(D().Render("page=PatchelHistoryReport&ReportType=fh&ExportCSV=1"), "Relevant Issues");
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const auto& [hour, relevant, computers] = expected[i];
        SCOPED_TRACE(hour);
        EXPECT_EQ(rows[i][0], std::to_string(static_cast<long long>(relevant)));
        EXPECT_EQ(rows[i][1], std::to_string(static_cast<long long>(computers)));
        EXPECT_EQ(rows[i][2], hour);
        EXPECT_EQ(rows[i][3], "Main");
    }
    // The average page divides per bucket; a bucket without computers says so.
    const auto average =
        DataPoints(D().Render("page=PatchelHistoryReport&ReportType=af&ExportCSV=1"), "Relevant Patchels per Computer");
    ASSERT_EQ(average.size(), expected.size());
    bool sawEmpty = false;
    for (std::size_t i = 0; i < average.size(); ++i) {
        const auto& [hour, relevant, computers] = expected[i];
        char text[64];
        std::snprintf(text, sizeof text, "%.02f", computers == 0 ? 0.0 : relevant / computers);
        EXPECT_EQ(average[i][0], computers == 0 ? "(No computers for this time)" : std::string(text)) << hour;
        sawEmpty |= computers == 0;
    }
    EXPECT_TRUE(sawEmpty);

    // Grouping: by day the labels are dates; an unknown value groups by hour.
    const auto daily =
        DataPoints(D().Render("page=PatchelHistoryReport&ReportType=fh&GroupTime=day&ExportCSV=1"), "Relevant Issues");
    ASSERT_FALSE(daily.empty());
    for (const auto& row : daily) EXPECT_EQ(row[2].size(), 10U) << row[2];
    EXPECT_LT(daily.size(), expected.size());
    EXPECT_EQ(DataPoints(D().Render("page=PatchelHistoryReport&ReportType=fh&GroupTime=%3Cmonth%3E&ExportCSV=1"),
                         "Relevant Issues")
                  .size(),
              expected.size());
}

TEST_F(IssuePagesTest, RelevantIssueHistoryPeriodsChecksAndOutput) {
    const auto expected = HourlySamples(D());
    const std::string first = std::get<0>(expected.front());
    // The first sample's own minute: both bounds inclusive.
    const std::string firstMinute = D().QueryText(
        "select to_char(min(p.Time) + make_interval(secs => " + std::to_string(GetLocalUTCOffset()) +
        "), 'YYYY-MM-DD HH24:MI') from HISTORICAL_PATCHEL_COUNTS p join HISTORICAL_COMPUTER_COUNTS c on c.Time = "
        "p.Time");
    const std::string once = "page=PatchelHistoryReport&ReportType=fh&StartDate=" + Encoded(firstMinute) +
                             "&EndDate=" + Encoded(firstMinute);
    EXPECT_EQ(DataPoints(D().Render(once + "&ExportCSV=1"), "Relevant Issues").size(), 1U);
    const std::string onlyEnd =
        D().Render("page=PatchelHistoryReport&ReportType=fh&EndDate=" + Encoded(std::get<0>(expected[1])));
    EXPECT_NE(onlyEnd.find("From " + firstMinute + " to " + std::get<0>(expected[1])), std::string::npos) << onlyEnd;

    // Reversed texts are refused before they are read; a month 0 does not
    // parse; the missing report type is an error.
    const std::string reversed =
        D().Render("page=PatchelHistoryReport&ReportType=fh&StartDate=2008-05-02&EndDate=2008-05-01%2010:00");
    EXPECT_NE(reversed.find("The ending date must come after the beginning date."), std::string::npos);
    EXPECT_THROW(D().Render("page=PatchelHistoryReport&ReportType=fh&StartDate=2008-00-10"), ExceptionPL);
    EXPECT_THROW(D().Render("page=PatchelHistoryReport&ReportType=fh&StartDate=%3Cscript%3E-1-1"), ExceptionPL);
    EXPECT_THROW(D().Render("page=PatchelHistoryReport"), std::exception);

    // Charts: on by default, off for a user who disabled them, alone when
    // enlarged.
    const std::string normal = D().Render("page=PatchelHistoryReport&ReportType=fh");
    EXPECT_NE(normal.find("swfobject.js"), std::string::npos);
    EXPECT_NE(normal.find("TimeLineChart.swf"), std::string::npos);
    EXPECT_NE(normal.find("data points"), std::string::npos);
    RenderOptions noCharts;
    noCharts.settings["DisableGraph"] = "1";
    const std::string plain = D().Render("page=PatchelHistoryReport&ReportType=fh", noCharts);
    EXPECT_EQ(plain.find("swfobject.js"), std::string::npos);
    EXPECT_EQ(plain.find("TimeLineChart.swf"), std::string::npos);
    EXPECT_NE(plain.find("data points"), std::string::npos);
    const std::string enlarged = D().Render("page=PatchelHistoryReport&ReportType=fh&Enlarge=1");
    EXPECT_NE(enlarged.find("TimeLineChart.swf"), std::string::npos);
    EXPECT_EQ(enlarged.find("data points"), std::string::npos);

    // Pages of two data points.
    RenderOptions two;
    two.resultsPerPage = "2";
    const std::string paged = D().Render("page=PatchelHistoryReport&ReportType=fh&ResultPage=2", two);
    EXPECT_NE(paged.find(std::get<0>(expected[2])), std::string::npos);
    EXPECT_EQ(paged.find(">" + std::get<0>(expected[0]) + "<"), std::string::npos);

    // A restricted user is refused: the counts cover whole databases.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const std::string restricted = D().Render("page=PatchelHistoryReport&ReportType=fh", bob);
    EXPECT_NE(restricted.find("You do not have sufficient privileges to view this report."), std::string::npos);
    EXPECT_EQ(restricted.find("data points"), std::string::npos);

    // The form offers every sample's minute, preselects what it was given
    // and escapes a hostile grouping.
    const std::string form = D().Render("page=CreateNewReport2&ReportType=af");
    EXPECT_NE(form.find("Create Average Relevant Issue History"), std::string::npos);
    EXPECT_NE(form.find("<option value=\"" + firstMinute + "\""), std::string::npos);
    EXPECT_NE(form.find("id=\"hour\""), std::string::npos);
    const std::string edit = D().Render(
        "page=PatchelHistoryReport&ReportType=fh&EditReport=1&GroupTime=week&StartDate=" + Encoded(firstMinute) +
        "&Hostile=%3Cb%3E");
    EXPECT_NE(edit.find("<input type=\"radio\" checked name=\"GroupTime\" value=\"week\""), std::string::npos);
    EXPECT_NE(edit.find("value=\"" + firstMinute + "\" selected"), std::string::npos);
    EXPECT_NE(edit.find("value=\"&lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(edit.find("value=\"<b>"), std::string::npos);
}

// The totals of the Patchel history for result records, grouped by hour.
struct TotalRow {
    std::string label;
    int affected;
    int regressed;
    bool operator==(const TotalRow&) const = default;
};
std::ostream& operator<<(std::ostream& out, const TotalRow& row) {
    return out << row.label << " " << row.affected << "/" << row.regressed;
}

// Seconds of a local time on 2026-03-02.
std::int32_t At(int hour, int minute) {
    ZonedTime time;
    time.year = 2026;
    time.month = 3;
    time.day = 2;
    time.hour = hour;
    time.minute = minute;
    time.offset = GetLocalUTCOffset();
    return static_cast<std::int32_t>(ZonedTimeToSeconds(time));
}

std::vector<TotalRow> HourlyTotals(const std::vector<PatchelComputerPair>& records) {
    PatchelComputerPairs pairs;
    pairs[VNTPatchelID{2, 1}] = records;
    WebReportsGraphNodeList changes;
    CollectPatchelStateChanges(0, pairs, changes);
    changes.SortByTime();
    WebReportsGraphNodeList grouped;
    GroupByTimeInterval(changes, kOneHour, grouped, kGraphSum, 0);
    WebReportsGraphNodeList totals;
    MakeRunningTotals(grouped, ZonedTime{}, ZonedTime{}, 0, totals);
    std::vector<TotalRow> rows;
    for (std::size_t i = 0; i < totals.Size(); ++i) {
        const WebReportsGraphNode& node = *totals.At(i);
        rows.push_back({node.GetKeyText().substr(11), static_cast<int>(node.GetValue(kAffectedKey)),
                        static_cast<int>(node.GetValue(kRegressedKey))});
    }
    return rows;
}

PatchelComputerPair Record(bool relevant, std::int32_t first, std::int32_t last, std::int32_t remediated) {
    PatchelComputerPair pair;
    pair.relevant = relevant;
    pair.firstBecameRelevant = first;
    pair.lastBecameRelevant = last;
    pair.lastBecameNonrelevant = remediated;
    return pair;
}

TEST(PatchelHistoryTotals, FirstAndLastRelevanceMakeAffectedAndRegressedCounts) {
    struct Case {
        const char* name;
        std::vector<PatchelComputerPair> records;
        std::vector<TotalRow> totals;
    };
    const Case cases[] = {
        {"relevant once, still", {Record(true, At(10, 15), At(10, 15), 0)}, {{"10:00", 1, 0}}},
        {"relevant once, remediated",
         {Record(false, At(10, 15), At(10, 15), At(12, 40))},
         {{"10:00", 1, 0}, {"12:00", 0, 0}}},
        {"remediated, then regressed",
         {Record(true, At(8, 0), At(11, 0), At(9, 30))},
         {{"08:00", 0, 1}, {"09:00", 0, 0}, {"11:00", 1, 0}}},
        {"regressed, then remediated",
         {Record(false, At(8, 0), At(11, 0), At(14, 0))},
         {{"08:00", 0, 1}, {"11:00", 1, 0}, {"14:00", 0, 0}}},
        {"a total never falls below 0",
         {Record(false, At(10, 0), At(10, 0), At(9, 0))},
         {{"09:00", 0, 0}, {"10:00", 1, 0}}},
        {"no first relevance: nothing", {Record(true, 0, At(10, 0), 0)}, {}},
        {"two computers in one hour",
         {Record(true, At(10, 5), At(10, 5), 0), Record(true, At(10, 50), At(10, 50), 0)},
         {{"10:00", 2, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HourlyTotals(c.records), c.totals);
    }
    // Bounds: changes before the start count in the first total shown.
    PatchelComputerPairs pairs;
    pairs[VNTPatchelID{2, 1}] = {Record(true, At(8, 0), At(8, 0), 0), Record(true, At(11, 0), At(11, 0), 0)};
    WebReportsGraphNodeList changes;
    CollectPatchelStateChanges(0, pairs, changes);
    changes.SortByTime();
    WebReportsGraphNodeList totals;
    MakeRunningTotals(changes, ZonedTimeFromSeconds(At(9, 0)), ZonedTime{}, 0, totals);
    ASSERT_EQ(totals.Size(), 1U);
    EXPECT_EQ(totals.At(0)->GetValue(kAffectedKey), 2);
}

TEST_F(IssuePagesTest, PatchelHistoryFollowsTheResultsRelevanceTimes) {
    // The net changes of every result with a first and last relevance (no
    // total falls below 0 when the times are in order).
    const auto netTotals = [](const std::string& where) {
        const std::string condition =
            "r.SiteID = 2 and r.ID in (1, 2) and r.FirstBecameRelevant is not null and r.LastBecameRelevant is not "
            "null and " +
            where;
        const long long affected = D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and "
            "c.IsDeleted = 0 where " +
            condition +
            " and ((r.FirstBecameRelevant = r.LastBecameRelevant and r.LastBecameNonRelevant is null) or "
            "(r.FirstBecameRelevant <> r.LastBecameRelevant and (r.IsRelevant = 1 or "
            "r.LastBecameNonRelevant is null)))");
        const long long regressed = D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = "
            "0 where " +
            condition +
            " and r.FirstBecameRelevant <> r.LastBecameRelevant and r.IsRelevant = 1 and r.LastBecameNonRelevant is "
            "null");
        return std::pair{std::to_string(affected), std::to_string(regressed)};
    };
    const std::string query = "page=SinglePatchelHistoryReport&GroupInterval=hour" + Chosen({1, 2});
    const auto rows = DataPoints(D().Render(query + "&ExportCSV=1"), "Affected Computers");
    ASSERT_FALSE(rows.empty());
    const auto [affected, regressed] = netTotals("true");
    EXPECT_EQ(rows.back()[0], affected);
    EXPECT_EQ(rows.back()[1], regressed);
    const long long hours = D().Count(
        "select count(distinct to_char(t + make_interval(secs => " + std::to_string(GetLocalUTCOffset()) +
        "), 'YYYY-MM-DD HH24') ) from (select FirstBecameRelevant t from PATCHELRESULTS r where SiteID = 2 and ID in "
        "(1, 2) and LastBecameRelevant is not null union all select LastBecameRelevant from PATCHELRESULTS where "
        "SiteID = 2 and ID in (1, 2) and FirstBecameRelevant is not null union all select LastBecameNonRelevant from "
        "PATCHELRESULTS where SiteID = 2 and ID in (1, 2) and FirstBecameRelevant is not null and LastBecameRelevant "
        "is not null and LastBecameNonRelevant is not null) changes");
    EXPECT_EQ(static_cast<long long>(rows.size()), hours);

    // The page: chart, chooser offering every bucket, the chosen Patchels.
    const std::string page = D().Render(query);
    EXPECT_NE(page.find("TimeAreaChart.swf"), std::string::npos);
    EXPECT_NE(page.find("name=\"StartTime\""), std::string::npos);
    EXPECT_NE(page.find(">Patchel 1<"), std::string::npos);
    EXPECT_NE(page.find(">Patchel 2<"), std::string::npos);
    RenderOptions noCharts;
    noCharts.settings["DisableGraph"] = "1";
    const std::string plain = D().Render(query, noCharts);
    EXPECT_EQ(plain.find("TimeAreaChart.swf"), std::string::npos);
    EXPECT_NE(plain.find("swfobject.js"), std::string::npos);

    // A restricted user's totals count its computers only.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const auto bobRows = DataPoints(D().Render(query + "&ExportCSV=1", bob), "Affected Computers");
    ASSERT_FALSE(bobRows.empty());
    const auto [bobAffected, bobRegressed] = netTotals("r.ComputerID >= 1008");
    EXPECT_EQ(bobRows.back()[0], bobAffected);
    EXPECT_EQ(bobRows.back()[1], bobRegressed);

    // Periods: a start after the data leaves the table empty and the chooser
    // full; an end before the start is said and dropped.
    const std::string late = D().Render(query + "&StartTime=2999-01-01%2000:00");
    EXPECT_NE(late.find("From 2999-01-01 00:00"), std::string::npos);
    EXPECT_NE(late.find("<option value=\"" + rows.front()[2] + "\""), std::string::npos);
    EXPECT_TRUE(
        DataPoints(D().Render(query + "&StartTime=2999-01-01%2000:00&ExportCSV=1"), "Affected Computers").empty());
    const std::string reversed = D().Render(query + "&StartTime=2000-01-02&EndTime=2000-01-01");
    EXPECT_NE(reversed.find("Start date must be before the end date."), std::string::npos);
    EXPECT_NE(reversed.find("From 2000-01-02 to 2000-01-01"), std::string::npos);
    EXPECT_THROW(D().Render(query + "&StartTime=2008-00-10"), ExceptionPL);

    // Unknown sites and Patchels are left out; with none left there is no data.
    const std::string none = D().Render("page=SinglePatchelHistoryReport&PatchelParam=" + Encoded("<b>No Site</b>/1") +
                                        "&PatchelParam=" + Encoded(D().PatchelIdentifier(999)));
    EXPECT_NE(none.find("No information for this Patchel."), std::string::npos);
    EXPECT_EQ(none.find("<b>No Site"), std::string::npos);

    // The form offers the Patchels with a result and keeps a choice.
    const std::string form = D().Render("page=CreateNewReport2&ReportType=ft");
    EXPECT_NE(form.find("Create Patchel History"), std::string::npos);
    EXPECT_NE(form.find("name=\"FTForm\""), std::string::npos);
    EXPECT_NE(form.find("<input type=\"radio\" checked name=\"GroupInterval\" value=\"day\""), std::string::npos);
    const std::string edit = D().Render(query + "&EditReport=1");
    EXPECT_NE(edit.find("<input type=\"radio\" checked name=\"GroupInterval\" value=\"hour\""), std::string::npos);
    EXPECT_NE(edit.find("preselectPatchels"), std::string::npos);
}

// The history tables' cells of one data point: relevant Patchels per
// computer to two places, a text for a time without computers, and a
// series the point lacks refused.
TEST(HistoryTableCells, RelevantPatchelsPerComputer) {
    TemporaryInstallationRoot root;
    NoSessionsGlobalState global;
    WebReportsDataContext context{global, nullptr};
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    const URLParameters parameters;
    const ReportColumnList columns = GraphNodeColumns().Choose({ColumnKind::kRelevantPerComputer});
    const ReportTableContext table{writer, parameters, context, "", columns};
    const auto cell = [&](std::map<std::string, double> values) {
        const auto node = std::make_shared<WebReportsGraphNode>("d", "d");
        for (const auto& [series, value] : values) node->SetValue(series, value);
        return GraphNodeColumns().Cell(table, node, columns.At(0));
    };
    EXPECT_EQ(cell({{kRelevantPatchelsKey, 7}, {kTotalComputersKey, 2}}).Markup(), "3.50");
    EXPECT_EQ(cell({{kRelevantPatchelsKey, 7}, {kTotalComputersKey, 0}}).Markup(), "(No computers for this time)");
    EXPECT_THROW(cell({}), ExceptionPL);
}

}  // namespace
