// The issue pages over a generated deployment (twelve computers reporting
// the Patchels of an external site through the filling service's passes):
// the Issue Assessment's counts per Patchel and per grouping value against
// the database, the tree's rows in normal and flat output, paging by leaf
// rows, the form; the Issue Compliance's groups, deployment share, day
// checks and hidden computers; restricted users and hostile parameters.

#include <gtest/gtest.h>

#include <cctype>
#include <string>
#include <vector>

#include "WebReports/IssueReports/IssueCountTree.h"
#include "WebReports/IssueReports/IssueReports.h"
#include "WebReports/PatchelReports/PatchelReports.h"
#include "WebReports/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Text/DateTimeTexts.h"

namespace {

using namespace report_pages_test;

// Expected numbers come mostly from SQL counts over the database the pages read, so they follow
// whatever share of the computers the fill makes relevant.
class IssuePagesTest : public ReportPagesTest {
protected:
    // This static function hides the base's of the same name, so the base's set-up runs only
    // through the explicit call at the end. The report classes are installed ahead of it.
    static void SetUpTestSuite() {
        InstallIssueReports();
        InstallPatchelReports();
        ReportPagesTest::SetUpTestSuite();
    }
    // Gives one PatchelParam per ID, each led by an ampersand, so the result can only be appended
    // to a query that already has a parameter: Chosen({1, 2}) adds two, an empty list nothing.
    static std::string Chosen(std::initializer_list<std::uint32_t> ids) {
        std::string query;
        for (const std::uint32_t id : ids) query += "&PatchelParam=" + Encoded(D().PatchelIdentifier(id));
        return query;
    }
    // Leaves out results of deleted computers. The condition is pasted behind an "and" and may use
    // the aliases r and c; one with a top-level "or" would need its own parentheses, and "true"
    // counts every result of the Patchel.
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
            // The first row with fewer than two fields ends the table, so text after it is not
            // read as data. Without the heading row the result is an empty table, not an error.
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
        // The share is cut to a whole number, not rounded: 2 remediated of 3 is 200 / 3, shown as
        // 66%. A Patchel without results is expected to show 0%, which also avoids a division by
        // zero here.
        EXPECT_EQ(row[4],
                  std::to_string(affected + remediated == 0 ? 0 : remediated * 100 / (affected + remediated)) + "%");
    }
    // By the client administrators: every computer names admin (and the
    // master operators are added), the last four bob as well; then by
    // database.
    const auto grouped = Table(D().Render(
        "page=VAReport&ExportCSV=1&PrimaryRetrievedProperties=Client%20Administrators&IncludeDB=1" + Chosen({1})));
    // Counts are not negative, so a missing grouping row leaves -1 and fails the comparison below.
    long long bobAffected = -1;
    long long adminAll = -1;
    for (const auto& row : grouped) {
        // Two grouping values stand between the name and the counts, so affected moves from field
        // 1 to 3 and the total from 3 to 5. Shorter rows are passed over before those fields are
        // read.
        if (row.size() < 7) continue;
        if (row[1] == "bob" && row[2] == "Main") bobAffected = std::stoll(row[3]);
        if (row[1] == "admin" && row[2] == "Main") adminAll = std::stoll(row[5]);
    }
    // Bob's computers are those with IDs from 1008 on, so his row must hold just their results,
    // while admin's total covers every result of the Patchel.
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

TEST_F(IssuePagesTest, AssessmentPagesByLeafRowsAndSortsChildren) {
    RenderOptions one;
    one.resultsPerPage = "1";
    // Two leaf rows (admin and bob) under one Patchel: the second page
    // repeats the Patchel's row before its second leaf.
    const std::string query = "page=VAReport&PrimaryRetrievedProperties=Client%20Administrators" + Chosen({1});
    const std::string second = D().Render(query + "&ResultPage=2", one);
    EXPECT_NE(second.find(">Patchel 1</a>"), std::string::npos);
    EXPECT_NE(second.find(">bob<"), std::string::npos) << second;
    EXPECT_EQ(second.find("summarizeCell>admin<"), std::string::npos) << second;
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
    // EditReport turns the result page back into its form, filled from the request. The site
    // filter decodes to text that starts with a quote; in the script's string literal it needs a
    // backslash, or it would end the literal there.
    const std::string again =
        D().Render("page=VAReport&EditReport=1&PatchelSiteFilter=%27%29%3Balert%281%29%3B%2F%2F&ShowTotalCounts=1");
    EXPECT_NE(again.find("preselectSites['\\');alert(1);//'] = 1;"), std::string::npos) << again;
    EXPECT_EQ(again.find("['');alert"), std::string::npos);
    EXPECT_NE(again.find("<input type=checkbox checked name=\"ShowTotalCounts\""), std::string::npos);
}

TEST_F(IssuePagesTest, ComplianceGroupsComputersByTimeRelevant) {
    const std::string query = "page=VCReport&firstDay=7&secondDay=30" + Chosen({1});
    const std::string page = D().Render(query);
    // These three counts split the Patchel's results without overlap, in the page's own order of
    // tests: a result with no first start is unknown whether relevant or not, and only then does
    // relevance decide.
    const long long remediated = Results(1, "r.IsRelevant = 0 and r.FirstBecameRelevant is not null");
    const long long unknown = Results(1, "r.FirstBecameRelevant is null");
    // Relevance began with the fill, so under the real clock these computers are expected in the
    // group below 7 days.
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
    // Unknown computers count as deployed, as only the relevant ones are subtracted: with 12
    // results of which 3 are relevant the share is 75.00%. The format must match the page's, since
    // the texts are compared.
    std::snprintf(share, sizeof share, "%.02f%%", total == 0 ? 0.0 : 100.0 * (total - recent) / total);
    EXPECT_NE(page.find(share), std::string::npos) << share;
    EXPECT_EQ(page.find("Ambiguous values"), std::string::npos);

    // Left-out days are read as empty texts, whose number 0 differs from the defaults 7 and 30
    // then used, so the page names the values it took.
    EXPECT_NE(D().Render("page=VCReport" + Chosen({1})).find("Ambiguous values for primary and secondary days."),
              std::string::npos);
    EXPECT_NE(D().Render("page=VCReport&firstDay=30&secondDay=7" + Chosen({1}))
                  .find("The primary number of days must be less than the secondary number of days."),
              std::string::npos);
    EXPECT_NE(D().Render("page=VCReport&firstDay=-1&secondDay=7" + Chosen({1}))
                  .find("Both day values must be integers between 0 and 10,000."),
              std::string::npos);
    // With a first bound of 0 the first group would need a negative age, so computers relevant
    // since the fill fall into the span from 0 to 1 day.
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
    // The newest computer is exactly 30 days old under this clock and the others at least as old.
    // An age equal to the bound counts as over it, so the two younger groups are empty. The clock
    // is declared before the object that installs it and so outlives it.
    ManualReportsClock clock(latest + 30 * 86400);
    const ScopedReportsClock installed(clock);
    const std::string over = D().Render(query);
    EXPECT_NE(over.find("Over 30 days relevant"), std::string::npos);
    EXPECT_EQ(over.find("7 - 30 days relevant"), std::string::npos);
    EXPECT_EQ(over.find("Less than 7 days relevant"), std::string::npos);
    EXPECT_NE(over.find(share), std::string::npos) << "the share does not depend on the time";
    // One second less makes the newest computer 29 days, 23:59:59 old, which is still below the
    // secondary bound.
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
    // A computer's row links to it twice, by name and by ID, so only texts that begin with a digit
    // are kept. The emptiness test must come before text[0], and the cast keeps isdigit from
    // getting a negative value, for which it is undefined.
    const auto computerIDs = [](const std::string& page) {
        std::vector<std::uint32_t> ids;
        for (const std::string& text : LinkTexts(page, "SingleComputerReport")) {
            if (!text.empty() && std::isdigit(static_cast<unsigned char>(text[0]))) ids.push_back(std::stoul(text));
        }
        return ids;
    };
    // A computer with results for both Patchels counts twice. The default page size has to hold
    // the pairs together for the check that follows.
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
    // Adding 2 before dividing by 3 rounds up: 22 pairs give 24 / 3 = 8 pages, 21 give 23 / 3 = 7.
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
        // The column's position from 0, then 1 for ascending or 0 for descending: "2-1" is the
        // Patchel ID column upwards.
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
        // Rows are told apart by their number of fields: six for a Patchel and for the Patchels'
        // heading, four for a computer and for the computers' heading, which has "ID" as its third
        // field.
        if (row.size() == 6 && row[0] != "Patchel Name") patchelRows.push_back(row);
        if (row.size() == 4 && row[0] == " " && row[2] != "ID") ++computerRows;
    }
    ASSERT_EQ(patchelRows.size(), 2U);
    EXPECT_EQ(patchelRows[0][4], std::to_string(Results(1, "true")));
    EXPECT_EQ(patchelRows[1][4], std::to_string(Results(2, "true")));
    EXPECT_EQ(computerRows, static_cast<std::size_t>(pairs));

    EXPECT_THROW(D().Render("page=VCReport&PatchelParam=no-separator"), std::exception);
    // The text is no number, so the page works with its default day, yet still carries the
    // request's own text in a form field, where the angle brackets must appear as entities.
    const std::string hostile = D().Render("page=VCReport&firstDay=%3Cb%3E&secondDay=30" + Chosen({1}));
    EXPECT_NE(hostile.find("name=\"firstDay\" value=\"&lt;b&gt;\""), std::string::npos);
    EXPECT_EQ(hostile.find("value=\"<b>"), std::string::npos);
}

}  // namespace
