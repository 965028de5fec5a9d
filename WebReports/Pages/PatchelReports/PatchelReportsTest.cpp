// The Patchel pages over a generated deployment (twelve computers reporting
// the Patchels, tasks and baseline of an external site through the filling
// service's passes; one Patchel and one analysis hidden): the lists' rows
// and counts against the database, their sorting, paging and prefixes, the
// hidden items, the single Patchel, task and baseline pages, the actions of
// a Patchel and the Patchel progress report with its choosing and storing,
// restricted users and hostile parameters.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "Sharewell/Format/LocaleNumbers.h"
#include "Sharewell/Format/LocaleNumbersInternal.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Pages/ActionReports/ReportActionList.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

using namespace report_pages_test;

// The helpers are static and keep no state: each one reads the database or the page text it is
// given afresh. The tests share one deployment, and most expected figures come from a query at the
// time of the check, so they follow changes that another test made to the data.
class PatchelPagesTest : public ReportPagesTest {
protected:
    // This static function hides the one of the base class, and the test framework calls the one
    // it finds here, so the base's set-up has to be called explicitly. The page classes go into
    // the factory before it.
    static void SetUpTestSuite() {
        InstallPatchelReports();
        InstallActionReports();
        InstallAnalysisReports();
        ReportPagesTest::SetUpTestSuite();
    }

    // The relevant (or not relevant) results of an object on computers not
    // deleted (of the computers 1008 to 1011 only when bobOnly).
    static long long Results(std::uint32_t id, bool relevant, bool bobOnly = false) {
        // Relevant results are the affected computers, results no longer relevant the remediated
        // ones. The site is fixed to 2, so ids of other sites cannot be counted with this. The
        // restriction is a lower bound alone: it stands for the four computers as long as none
        // above 1011 reports.
        return D().Count(
            "select count(*) from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = 0 "
            "where r.SiteID = 2 and r.ID = " +
            std::to_string(id) + " and r.IsRelevant = " + (relevant ? "1" : "0") +
            (bobOnly ? " and r.ComputerID >= 1008" : ""));
    }
    // The cell texts (tags removed) of each table row of a page that links a
    // Patchel's page.
    static std::vector<std::vector<std::string>> PatchelRows(const std::string& page) {
        // The search works on a lower-case copy, so tags and links match however the page writes
        // them. The cell texts come back in lower case too, which does not matter to a caller that
        // compares numbers.
        std::string html = page;
        for (char& c : html) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        std::vector<std::vector<std::string>> rows;
        // Each search starts one character after the last row's start rather than after its end,
        // so the rows of a table nested in another row are found as well.
        for (std::size_t at = html.find("<tr"); at != std::string::npos; at = html.find("<tr", at + 1)) {
            const std::size_t end = html.find("</tr>", at);
            // A row without an end tag stops the scan, and the rows collected so far are returned.
            if (end == std::string::npos) break;
            const std::string row = html.substr(at, end - at);
            // Headings, paging controls and layout rows have no link to a Patchel's page and drop
            // out here.
            if (row.find("page=singlepatchelreport") == std::string::npos) continue;
            std::vector<std::string> cells;
            for (std::size_t cell = row.find("<td"); cell != std::string::npos; cell = row.find("<td", cell + 1)) {
                const std::size_t close = row.find("</td>", cell);
                std::string text;
                bool inTag = false;
                // The text starts after the cell tag's own closing bracket. The opening bracket is
                // tested before the append and the closing one after it, so neither gets into the
                // text: a cell holding a link around 12 gives "12". Entities stay as they are
                // written.
                for (std::size_t i = row.find('>', cell) + 1; i < close && i < row.size(); ++i) {
                    if (row[i] == '<') inTag = true;
                    if (!inTag) text += row[i];
                    if (row[i] == '>') inTag = false;
                }
                cells.push_back(text);
            }
            rows.push_back(cells);
        }
        return rows;
    }
    // Refreshes the session until the condition holds, at most ten times:
    // a refresh queued before a change may end before it reads the change.
    static bool RefreshUntil(const std::function<bool()>& holds) {
        // The refresh comes before the test of the condition, so a page from before the caller's
        // change is not judged without at least one refresh in between.
        for (int refresh = 0; refresh < 10; ++refresh) {
            D().Refresh();
            if (holds()) return true;
        }
        // The caller has to check this result: false means that ten refreshes did not bring the
        // change, and figures read after that would be the old ones.
        return false;
    }
    // Reads one column of the table in a CSV export whose heading row starts with the given head.
    // The column must be less than the table's width, as the index is not checked. The result is
    // empty both when the table has no rows and when no heading matches.
    static std::vector<std::string> Column(const std::string& csv, std::size_t column, const std::string& head) {
        std::vector<std::string> values;
        bool inTable = false;
        std::size_t width = 0;
        for (const std::vector<std::string>& row : CSVRows(csv)) {
            if (!inTable) {
                inTable = !row.empty() && row.front() == head;
                // The width is overwritten for each row before the table, so the value that
                // remains is the heading row's own.
                width = row.size();
                continue;
            }
            // A row of another width, such as a closing line, ends the table. Without this test
            // its cells would be read as values, or the index could lie outside the row.
            if (row.size() != width) break;
            values.push_back(row[column]);
        }
        return values;
    }
};

TEST_F(PatchelPagesTest, ListsShowTheirObjectsWithCountsFromTheDatabase) {
    // Exports are compared rather than pages where whole columns matter: the export is one plain
    // table without links or markup in the cells.
    const std::string csv = D().Render("page=CreateNewReport2&ReportType=tf&ExportCSV=1");
    const std::vector<std::string> ids = Column(csv, 2, "Name");
    // Patchels 1 to 14 and the second "Patchel 1"; not the hidden one.
    std::vector<std::string> expected;
    // The expected numbers are built in ascending order with the twin last, so its number has to
    // be greater than that of the last Patchel for the comparison to hold.
    for (std::uint32_t id = kFirstPatchel; id <= kLastPatchel; ++id) expected.push_back(std::to_string(id));
    expected.push_back(std::to_string(kTwinPatchel));
    // A copy is sorted, as the order of the export is needed below. The comparison is by number:
    // as texts, "10" would come before "2".
    std::vector<std::string> sorted = ids;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return std::stoul(a) < std::stoul(b); });
    EXPECT_EQ(sorted, expected) << csv;
    // The columns are read from the same export as the numbers, so entry i of each belongs to the
    // Patchel in entry i of the ids.
    const std::vector<std::string> affected = Column(csv, 3, "Name");
    const std::vector<std::string> remediated = Column(csv, 4, "Name");
    const std::vector<std::string> actions = Column(csv, 5, "Name");
    for (std::size_t i = 0; i < ids.size(); ++i) {
        const auto id = static_cast<std::uint32_t>(std::stoul(ids[i]));
        SCOPED_TRACE(ids[i]);
        EXPECT_EQ(std::stoll(affected[i]), Results(id, true));
        EXPECT_EQ(std::stoll(remediated[i]), Results(id, false));
        // Two Patchels have one action each and the others none, so an action counted for the
        // wrong Patchel shows up in two rows.
        EXPECT_EQ(actions[i], id == 1 || id == 2 ? "1" : "0") << "action 10 from Patchel 1, 11 from Patchel 2";
    }
    // The names sort first, as sort texts; "Patchel 1" twice keeps the
    // order of the identities (number, then site).
    const std::vector<std::string> names = Column(csv, 0, "Name");
    // Equal neighbours pass this check, which the two rows named "Patchel 1" need. The comparison
    // is the one for sort texts and not that of plain strings, which would put "Patchel 10" before
    // "Patchel 2" whatever the page's rule is.
    EXPECT_TRUE(std::is_sorted(names.begin(), names.end(),
                               [](const auto& a, const auto& b) { return CompareSortValues(a, b) < 0; }));

    // Relevant Patchels only, tasks, baselines.
    for (const std::string& id : Column(D().Render("page=CreateNewReport2&ReportType=rf&ExportCSV=1"), 2, "Name"))
        EXPECT_GT(Results(static_cast<std::uint32_t>(std::stoul(id)), true), 0) << id;
    // The lists are compared without sorting, so this also fixes the order: 17 comes before 18.
    EXPECT_EQ(Column(D().Render("page=CreateNewReport2&ReportType=tl&ExportCSV=1"), 2, "Name"),
              (std::vector<std::string>{"17", "18"}));
    EXPECT_EQ(Column(D().Render("page=CreateNewReport2&ReportType=bl&ExportCSV=1"), 2, "Name"),
              (std::vector<std::string>{"19"}));

    // A restricted user's counts cover its computers only.
    RenderOptions bob;
    // The restriction limits the computers, not the Patchels: the user gets as many rows as the
    // unrestricted one, with smaller or equal counts.
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const std::string bobs = D().Render("page=CreateNewReport2&ReportType=tf&ExportCSV=1", bob);
    const std::vector<std::string> bobIDs = Column(bobs, 2, "Name");
    const std::vector<std::string> bobAffected = Column(bobs, 3, "Name");
    // The loop below checks each row of the restricted list, so a list that came back short must
    // end the test here instead of passing with fewer checks.
    ASSERT_EQ(bobIDs.size(), ids.size());
    for (std::size_t i = 0; i < bobIDs.size(); ++i)
        EXPECT_EQ(std::stoll(bobAffected[i]), Results(static_cast<std::uint32_t>(std::stoul(bobIDs[i])), true, true));
}

TEST_F(PatchelPagesTest, ListsSortPageSearchAndEscape) {
    // Every column both ways, by the values the export shows.
    const auto number = [](const std::string& a, const std::string& b) { return std::stoll(a) < std::stoll(b); };
    // Names need the page's own text comparison and counts a numeric one: as texts, "9" would come
    // after "10".
    const auto text = [](const std::string& a, const std::string& b) { return CompareSortValues(a, b) < 0; };
    // The index is the column: the first two columns are texts, the other four numbers. A column
    // added to or moved in the list needs the same change here.
    const std::function<bool(const std::string&, const std::string&)> orders[] = {text,   text,   number,
                                                                                  number, number, number};
    for (int column = 0; column < 6; ++column) {
        // In the sort parameter the number after the dash is the direction, 1 for ascending and 0
        // for descending: "3-0" sorts by the affected count, greatest first.
        for (const int direction : {1, 0}) {
            SCOPED_TRACE(std::to_string(column) + "-" + std::to_string(direction));
            std::vector<std::string> values = Column(
                D().Render("page=CreateNewReport2&ReportType=tf&ExportCSV=1&SortColumn=" + std::to_string(column) +
                           "-" + std::to_string(direction) + "&ColumnSortOrder=-" + std::to_string(column)),
                static_cast<std::size_t>(column), "Name");
            // A descending column is turned round so that one ascending check serves both
            // directions. Rows with equal values are still in order after this.
            if (direction == 0) std::reverse(values.begin(), values.end());
            EXPECT_TRUE(std::is_sorted(values.begin(), values.end(), orders[column])) << testing::PrintToString(values);
        }
    }
    // The fields the user switched on; the severity by rank.
    RenderOptions fields;
    // The fields switched on add columns behind the six standing ones, numbered 0 to 5. The
    // severity is found at 8, which is why the request sorts by that column.
    fields.settings = {{"FPSource Severity", "1"}, {"FPCategory", "1"}, {"FPDownload Size", "1"}};
    const std::string withFields =
        D().Render("page=CreateNewReport2&ReportType=tf&ExportCSV=1&SortColumn=8-0&ColumnSortOrder=-8", fields);
    const std::vector<std::string> severities = Column(withFields, 8, "Name");
    // Reading the first element of an empty vector is undefined, so an export without rows has to
    // end the test here.
    ASSERT_FALSE(severities.empty()) << withFields;
    // The sort is descending, so "Critical" comes first by rank. Sorted as text it would come
    // after any severity that starts with a later letter.
    EXPECT_EQ(severities.front(), "Critical");
    EXPECT_NE(withFields.find("<no download>"), std::string::npos);

    // Prefixes: leading blanks and case do not count; a trailing blank does.
    const struct {
        // The prefixes are written as they stand in a URL: %20 is a blank, %3C and %3E are the
        // angle brackets. "patchel 1" also finds names that go on after the digit, while the same
        // text with a blank behind it finds none.
        const char* prefix;
        std::size_t rows;
    } prefixes[] = {{"%20%20PATCHEL%201", 6}, {"patchel%201%20", 0}, {"apply", 1}, {"%3Cscript%3E", 1}, {"zzz", 0}};
    for (const auto& c : prefixes)
        EXPECT_EQ(Column(D().Render(std::string("page=CreateNewReport2&ReportType=tf&ExportCSV=1&PatchelNameBegins=") +
                                    c.prefix),
                         2, "Name")
                      .size(),
                  c.rows)
            << c.prefix;
    // The search box gets the prefix back without its leading blanks and in lower case, so "
    // APply" returns as "apply".
    const std::string searched = D().Render("page=CreateNewReport2&ReportType=tf&PatchelNameBegins=%20%20APply");
    EXPECT_NE(searched.find("value=\"apply\""), std::string::npos) << "the cleaned prefix in the box";

    RenderOptions four;
    four.resultsPerPage = "4";
    // A page of rows counts the Patchels it shows: the same rows as the
    // export's and their counts from the database, by name and when sorted
    // by a count.
    for (const std::string order : {"", "&SortColumn=3-1&ColumnSortOrder=-3", "&SortColumn=3-0&ColumnSortOrder=-3",
                                    "&SortColumn=5-0&ColumnSortOrder=-5"}) {
        // Sorting by a count has to happen over the whole list before the page is cut out. Sorting
        // just the four rows of the page would give other Patchels than the export has at these
        // places.
        SCOPED_TRACE(order);
        const std::vector<std::string> all =
            Column(D().Render("page=CreateNewReport2&ReportType=tf&ExportCSV=1" + order), 2, "Name");
        const auto rows = PatchelRows(D().Render("page=CreateNewReport2&ReportType=tf&ResultPage=2" + order, four));
        // Fifteen Patchels at four a page make three full pages and a last one of three rows, so
        // page 2 has exactly four.
        ASSERT_EQ(rows.size(), 4U);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            ASSERT_GE(rows[i].size(), 6U);
            // Page 2 starts at the fifth row, so its row i is entry 4 + i of the full export: rows
            // 0 to 3 are entries 4 to 7.
            EXPECT_EQ(rows[i][2], all.at(4 + i));
            const auto id = static_cast<std::uint32_t>(std::stoul(rows[i][2]));
            EXPECT_EQ(std::stoll(rows[i][3]), Results(id, true)) << id;
            EXPECT_EQ(std::stoll(rows[i][4]), Results(id, false)) << id;
            EXPECT_EQ(rows[i][5], id == 1 || id == 2 ? "1" : "0") << id;
        }
    }
    const std::string page2 = D().Render("page=CreateNewReport2&ReportType=tf&ResultPage=2", four);
    EXPECT_NE(page2.find("(15 Patchels found. Displaying Patchels 5-8)"), std::string::npos) << page2;
    // The link to page 4 posts a form. If the list type were not among its fields, following the
    // link would lose the chosen list.
    EXPECT_NE(PostedLinkQuery(page2, "4").find("ReportType=tf"), std::string::npos) << "the search keeps the list";
    // A page number beyond the end is taken as the last page: 99 becomes 4, which starts at
    // Patchel 13 and ends at 15.
    const std::string last = D().Render("page=CreateNewReport2&ReportType=tf&ResultPage=99", four);
    EXPECT_NE(last.find("Displaying Patchels 13-15)"), std::string::npos);
    // The printable version has no form for going to another page, even when the request names
    // one.
    EXPECT_EQ(
        D().Render("page=CreateNewReport2&ReportType=tf&PrintableVersion=1&ResultPage=2", four).find("GotoPageForm"),
        std::string::npos);

    // The request carries markup in the report's name, and one Patchel has markup as its name, so
    // both sources of text are tested with one page.
    const std::string html = D().Render("page=CreateNewReport2&ReportType=tf&ReportName=%3Cb%3ET%3C%2Fb%3E");
    EXPECT_EQ(html.find("<script>alert('p3')</script>"), std::string::npos);
    // The absence of the raw script would also hold if the row were missing, so the escaped form
    // has to be found too.
    EXPECT_NE(html.find("&lt;script&gt;alert("), std::string::npos);
    EXPECT_EQ(html.find("<b>T</b>"), std::string::npos);
    EXPECT_NE(D().Render("page=CreateNewReport2&ReportType=zz").find("Report type 'zz' unknown."), std::string::npos);
}

TEST_F(PatchelPagesTest, HiddenItemsForAdministratorsOnly) {
    // All four tables are on one page. An empty one still prints its count, with the plural for
    // zero: "(0 Tasks found. )".
    const std::string page = D().Render("page=CreateNewReport2&ReportType=hf");
    EXPECT_NE(page.find("Hidden Patchel"), std::string::npos) << page;
    EXPECT_NE(page.find("Hidden Analysis"), std::string::npos);
    EXPECT_NE(page.find("(1 Patchel found."), std::string::npos);
    EXPECT_NE(page.find("(0 Tasks found. )"), std::string::npos);
    EXPECT_NE(page.find("(1 Baseline found."), std::string::npos);
    EXPECT_NE(page.find("Hidden Baseline"), std::string::npos);
    EXPECT_NE(page.find("(1 analysis found."), std::string::npos);
    EXPECT_NE(page.find("Not Activated"), std::string::npos);
    // The hidden Patchel is in no other list, its action in no count.
    EXPECT_EQ(D().Render("page=CreateNewReport2&ReportType=tf").find("Hidden Patchel"), std::string::npos);
    EXPECT_EQ(D().Render("page=CreateNewReport2&ReportType=rf").find("Hidden Patchel"), std::string::npos);
    EXPECT_EQ(D().Render("page=CreateNewReport2&ReportType=bl").find("Hidden Baseline"), std::string::npos);
    EXPECT_EQ(D().Render("page=CreateNewReport2&ReportType=il").find("Hidden Analysis"), std::string::npos);

    // This user differs from the default one by the missing administrator right, and the test
    // wants both the message and the absence of the hidden names: a refusal printed above the
    // tables would not do.
    RenderOptions plain;
    plain.userName = "viewer";
    plain.administrator = false;
    plain.loginKey = "key-viewer";
    const std::string refused = D().Render("page=CreateNewReport2&ReportType=hf", plain);
    EXPECT_NE(refused.find("You do not have permission to view the Hidden Items report."), std::string::npos);
    EXPECT_EQ(refused.find("Hidden Patchel"), std::string::npos);
}

// The four sections of Hidden Items page and sort each on its own: more
// hidden objects for the test's while (two Patchels, two tasks, the
// baseline, the idle analysis), one row a page.
TEST_F(PatchelPagesTest, HiddenItemsPageAndSortEachSectionOnItsOwn) {
    // Whether the page counts these hidden objects.
    const auto shows = [](const std::vector<std::string>& counts) {
        // The page is rendered once and all counts are looked up in it, so they come from the same
        // state. The texts given leave out the paging part behind "found."
        const std::string page = D().Render("page=CreateNewReport2&ReportType=hf");
        return std::all_of(counts.begin(), counts.end(),
                           [&](const std::string& count) { return page.find(count) != std::string::npos; });
    };
    // With the objects hidden from the start this makes three Patchels (1 + 2), two tasks (0 + 2),
    // two baselines (1 + 1) and two analyses (1 + 1), so at one row a page each section has at
    // least two pages.
    D().Execute(
        "insert into PATCHEL_VISIBILITY (SiteID, PatchelID, IsVisible) values (2, 13, 0), (2, 14, 0), (2, 17, 0), "
        "(2, 18, 0), (2, " +
        std::to_string(kBaseline) + ", 0), (2, " + std::to_string(kIdleAnalysis) + ", 0)");
    // A failed ASSERT returns from the test at once, so the restoring is done by a destructor,
    // which runs on that way out too. The object has to be created after the insert and before the
    // first ASSERT.
    struct ShownAgain {
        std::function<bool(const std::vector<std::string>&)> shows;
        ~ShownAgain() {
            // The rows are set to visible again rather than removed. Objects hidden from the start
            // are not in this list and stay hidden.
            D().Execute(
                "update PATCHEL_VISIBILITY set IsVisible = 1 where SiteID = 2 and PatchelID in (13, 14, 17, 18, " +
                std::to_string(kBaseline) + ", " + std::to_string(kIdleAnalysis) + ")");
            // The guard also waits until the session shows the old counts. Without that the next
            // test could still see these objects as hidden.
            EXPECT_TRUE(RefreshUntil([&] {
                return shows({"(1 Patchel found.", "(0 Tasks found.", "(1 Baseline found.", "(1 analysis found."});
            }));
        }
    } shownAgain{shows};
    // Everything below depends on the new counts, so the test stops if the session never takes
    // over the change.
    ASSERT_TRUE(RefreshUntil([&] {
        return shows({"(3 Patchels found.", "(2 Tasks found.", "(2 Baselines found.", "(2 analyses found."});
    }));
    // The text of one section: from its div to the next section's.
    const auto section = [](const std::string& page, const std::string& div) {
        // A missing section is reported here and gives an empty text, because ASSERT cannot be
        // used in a function that returns a value. The caller then stops on the empty list of
        // links.
        const std::size_t start = page.find("id=\"" + div + "\"");
        EXPECT_NE(start, std::string::npos) << div << page;
        if (start == std::string::npos) return std::string();
        // The search starts behind the section's own id. The last section has no successor and
        // runs to the end of the page. An element inside a section whose id began with "H" would
        // cut the section short.
        const std::size_t end = page.find("id=\"H", start + 1);
        return page.substr(start, end == std::string::npos ? std::string::npos : end - start);
    };
    RenderOptions onePerPage;
    onePerPage.resultsPerPage = "1";
    // Per section: its div, the page its rows link to, and per case the row
    // shown and the paging text.
    const struct {
        // The Patchel section uses the bare parameter names, and the others put their prefix in
        // front: SortColumn against TaskSortColumn.
        const char* division;
        const char* linkedPage;
        std::string prefix;  // of its sort and page parameters
    } divisions[] = {{"HFDiv", "SinglePatchelReport", ""},
                     {"HTDiv", "SingleTaskReport", "Task"},
                     {"HBDiv", "SingleBaselineReport", "Baseline"},
                     {"HADiv", "SingleAnalysisReport", "Analysis"}};
    using Shown = std::pair<std::string, std::string>;
    // These four are the first rows by name, the state of a section that the request does not
    // touch. "Hidden Patchel" sorts before "Patchel 13", and "Baseline of Fixes" before "Hidden
    // Baseline".
    const Shown patchel1{"Hidden Patchel", "(3 Patchels found. Displaying Patchel 1-1)"};
    const Shown task1{"Task 17", "(2 Tasks found. Displaying Task 1-1)"};
    const Shown baseline1{"Baseline of Fixes", "(2 Baselines found. Displaying Baseline 1-1)"};
    const Shown analysis1{"Hidden Analysis", "(2 analyses found. Displaying analysis 1-1)"};
    const struct {
        const char* query;
        // Most cases change one section and expect the first row in the other three. The last
        // changes all at once: names descending give Patchel 14, Patchel 13, Hidden Patchel, so
        // page 3 shows the hidden one, while the tasks stay ascending and page 2 shows Task 18.
        std::vector<Shown> sections;  // in the order of the divisions
    } cases[] = {
        {"", {patchel1, task1, baseline1, analysis1}},
        {"&ResultPage=2", {{"Patchel 13", "Displaying Patchel 2-2)"}, task1, baseline1, analysis1}},
        {"&TaskResultPage=2", {patchel1, {"Task 18", "Displaying Task 2-2)"}, baseline1, analysis1}},
        {"&BaselineResultPage=2", {patchel1, task1, {"Hidden Baseline", "Displaying Baseline 2-2)"}, analysis1}},
        {"&AnalysisResultPage=2", {patchel1, task1, baseline1, {"Idle Analysis", "Displaying analysis 2-2)"}}},
        {"&TaskSortColumn=0-0&TaskColumnSortOrder=-0",
         {patchel1, {"Task 18", "Displaying Task 1-1)"}, baseline1, analysis1}},
        {"&BaselineSortColumn=0-0&BaselineColumnSortOrder=-0",
         {patchel1, task1, {"Hidden Baseline", "Displaying Baseline 1-1)"}, analysis1}},
        {"&AnalysisSortColumn=0-0&AnalysisColumnSortOrder=-0",
         {patchel1, task1, baseline1, {"Idle Analysis", "Displaying analysis 1-1)"}}},
        {"&SortColumn=0-0&ColumnSortOrder=-0&ResultPage=3&TaskResultPage=2&BaselineSortColumn=0-0&"
         "BaselineColumnSortOrder=-0&BaselineResultPage=2&AnalysisResultPage=2",
         {{"Hidden Patchel", "Displaying Patchel 3-3)"},
          {"Task 18", "Displaying Task 2-2)"},
          {"Baseline of Fixes", "Displaying Baseline 2-2)"},
          {"Idle Analysis", "Displaying analysis 2-2)"}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        const std::string page = D().Render(std::string("page=CreateNewReport2&ReportType=hf") + c.query, onePerPage);
        for (std::size_t i = 0; i < std::size(divisions); ++i) {
            SCOPED_TRACE(divisions[i].division);
            const std::string text = section(page, divisions[i].division);
            // Each row links its name (and for Patchels, tasks and baselines
            // its number) to the object's page; one row a page.
            const std::vector<std::string> links = LinkTexts(text, divisions[i].linkedPage);
            // The first element is read next, so a section without links must stop the test.
            ASSERT_FALSE(links.empty()) << page;
            EXPECT_EQ(links.front(), c.sections[i].first) << text;
            // The name must be linked exactly once. The link on the object's number has another
            // text and does not count.
            EXPECT_EQ(std::count(links.begin(), links.end(), c.sections[i].first), 1) << text;
            EXPECT_NE(text.find(c.sections[i].second), std::string::npos) << text;
            // Its headings and paging controls post its own parameters (and
            // those of the request, which the first case has none of).
            for (const auto& other : divisions) {
                const bool own = other.prefix == divisions[i].prefix;
                // With parameters in the request a section may carry those of the others along, so
                // their absence can be checked in the first case alone. Its own parameters are
                // checked in each case.
                if (!own && *c.query != '\0') continue;
                // The text searched for includes the opening quote of the attribute, so the bare
                // "SortColumn" is not found inside "TaskSortColumn".
                for (const char* name : {"SortColumn", "ResultPage"})
                    EXPECT_EQ(text.find("name=\"" + other.prefix + name + "\"") != std::string::npos, own)
                        << other.prefix << name << "\n"
                        << text;
            }
        }
    }
}

TEST_F(PatchelPagesTest, SinglePatchelTaskAndActionsPages) {
    const std::string id = Encoded(D().PatchelIdentifier(1));
    const std::string page = D().Render("page=SinglePatchelReport&PatchelID=" + id);
    EXPECT_NE(page.find("Patchel &quot;Patchel 1&quot;"), std::string::npos) << page;
    // The text stops at "computer", so it fits both the singular and the plural.
    EXPECT_NE(page.find("(" + std::to_string(Results(1, true)) + " computer"), std::string::npos);
    EXPECT_NE(page.find("Time Detected"), std::string::npos);
    EXPECT_NE(page.find("Time Remediated"), std::string::npos);
    EXPECT_NE(page.find(">00-10</a>"), std::string::npos) << "the action from the Patchel";
    // The comment's markup has to arrive escaped: the italics tags show as text and do not format
    // the page.
    EXPECT_NE(page.find("patch &lt;i&gt;soon&lt;/i&gt;"), std::string::npos);
    EXPECT_EQ(page.find("gone"), std::string::npos) << "a deleted comment";
    EXPECT_NE(page.find(">visible<"), std::string::npos);
    // The bar shows the remediated computers as a share of all that reported a result: 3
    // remediated and 9 affected give 100 * 3 / 12 = "25.00%". The factor 100.0 comes first so that
    // the division is not one of integers. At least one result must exist.
    const double share = 100.0 * Results(1, false) / (Results(1, true) + Results(1, false));
    char bar[16];
    std::snprintf(bar, sizeof bar, "%.2f%%", share);
    EXPECT_NE(page.find(bar), std::string::npos) << bar;

    // The sections page apart.
    RenderOptions two;
    two.resultsPerPage = "2";
    // The page parameter belongs to the table of affected computers. At two rows a page the test
    // needs at least four affected computers for "3-4" and two remediated ones for "1-2".
    const std::string paged = D().Render("page=SinglePatchelReport&PatchelID=" + id + "&RCResultPage=2", two);
    EXPECT_NE(paged.find("Displaying computers 3-4)"), std::string::npos);
    EXPECT_NE(paged.find("Displaying computers 1-2)"), std::string::npos) << "the remediated table stays";

    const std::string task = D().Render("page=SingleTaskReport&TaskID=" + Encoded(D().PatchelIdentifier(kFirstTask)));
    EXPECT_NE(task.find("Task &quot;Task 17&quot;"), std::string::npos);
    EXPECT_NE(task.find(">00-12</a>"), std::string::npos);
    EXPECT_EQ(task.find("#1AE92D"), std::string::npos) << "no remediation bar for a task";
    // The task page reads its object from TaskID. A request with just PatchelID lacks a required
    // parameter and throws instead of showing the Patchel as a task.
    EXPECT_THROW(D().Render("page=SingleTaskReport&PatchelID=" + id), URLParameterNotFound);
    // A well-formed identifier that matches no Patchel gives a page with a message. An identifier
    // with an unknown site name, as in the next check, throws.
    EXPECT_NE(D().Render("page=SinglePatchelReport&PatchelID=" + Encoded(D().PatchelIdentifier(999)))
                  .find("This Patchel no longer exists in the database, or is being filtered out."),
              std::string::npos);
    EXPECT_THROW(D().Render("page=SinglePatchelReport&PatchelID=Nowhere%2F1"), std::exception);
    const std::string hostile =
        D().Render("page=SinglePatchelReport&PatchelID=" + Encoded(D().PatchelIdentifier(kHostilePatchel)));
    EXPECT_EQ(hostile.find("<script>alert('p3')"), std::string::npos);

    // The actions page takes its Patchel from the parameter "Patchel", not "PatchelID" as the
    // single page does.
    const std::string actions = D().Render("page=OpenActionsOnPatchel&ExportCSV=1&Patchel=" + id);
    EXPECT_EQ(Column(actions, 0, "Action ID"), (std::vector<std::string>{"00-10"})) << actions;
    const std::vector<std::vector<std::string>> rows = CSVRows(actions);
    // The heading row is looked up by its first cell, as other lines may come before it in the
    // export.
    const auto head =
        std::find_if(rows.begin(), rows.end(), [](const auto& r) { return !r.empty() && r[0] == "Action ID"; });
    // The iterator is dereferenced in the next check, which is not allowed at the end of the rows.
    ASSERT_NE(head, rows.end());
    EXPECT_EQ(*head, (std::vector<std::string>{"Action ID", "Status", "Database", "Reported", "Fixed", "Failed",
                                               "Operator", "Start Time"}));
}

TEST_F(PatchelPagesTest, BaselineComponentsAndSections) {
    const std::string page =
        D().Render("page=SingleBaselineReport&BaselineID=" + Encoded(D().PatchelIdentifier(kBaseline)));
    EXPECT_NE(page.find("Baseline &quot;Baseline of Fixes&quot;"), std::string::npos) << page;
    EXPECT_NE(page.find("Security &amp; Fixes"), std::string::npos);
    EXPECT_NE(page.find("Component Group 2"), std::string::npos);
    EXPECT_NE(page.find("id=\"ComponentDiv2\""), std::string::npos);
    // Component 1 (Patchel 1) counts the computers the baseline and it both
    // are relevant on.
    const long long both = D().Count(
        "select count(*) from PATCHELRESULTS b join PATCHELRESULTS p on p.ComputerID = b.ComputerID and p.SiteID = 2 "
        "and p.ID = 1 and p.IsRelevant = 1 where b.SiteID = 2 and b.ID = 19 and b.IsRelevant = 1");
    EXPECT_NE(page.find(std::to_string(both) + "/"), std::string::npos);
    // The component of an unknown site: every affected computer unknown.
    const long long affected = Results(kBaseline, true);
    // No result can exist for a component whose site is unknown, so both figures are 0, and the
    // whole affected count of the baseline appears as unknown.
    EXPECT_NE(page.find("0/0 (" + std::to_string(affected) + " unknown)"), std::string::npos);
    EXPECT_NE(page.find(">00-13</a>"), std::string::npos) << "the action from the baseline";
    EXPECT_EQ(page.find("VDiv"), std::string::npos) << "no visibility section";
    EXPECT_NE(D().Render("page=SingleBaselineReport&BaselineID=" + Encoded(D().PatchelIdentifier(998)))
                  .find("This Baseline no longer exists in the database, or is being filtered out."),
              std::string::npos);
}

TEST_F(PatchelPagesTest, ProgressChoosingStoringAndFigures) {
    // Patchel 1 is asked for twice, before and after Patchel 2, so the page has to drop the
    // repetition even when the two are not neighbours.
    const std::string query = "page=PatchelProgressReport&PatchelParam=" + Encoded(D().PatchelIdentifier(1)) +
                              "&PatchelParam=" + Encoded(D().PatchelIdentifier(2)) +
                              "&PatchelParam=" + Encoded(D().PatchelIdentifier(1));
    const std::string page = D().Render(query);
    for (const std::uint32_t id : {1U, 2U}) {
        // The total is the affected and the remediated computers together. Computers without a
        // result for the Patchel are not in it.
        const long long total = Results(id, true) + Results(id, false);
        EXPECT_NE(page.find(std::to_string(total) + " Computers Total."), std::string::npos) << id;
    }
    EXPECT_EQ(LinkTexts(page, "SinglePatchelReport"), (std::vector<std::string>{"Patchel 1", "Patchel 2"}))
        << "once each, by name";
    EXPECT_NE(page.find("Last refreshed: "), std::string::npos);
    EXPECT_NE(page.find("First detected: "), std::string::npos);
    // A request without any Patchel is no error: the page says that it found none.
    EXPECT_NE(D().Render("page=PatchelProgressReport").find("No Patchels found."), std::string::npos);
    // A restricted user's figures count its computers only.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    const std::string bobs = D().Render(query, bob);
    for (const std::uint32_t id : {1U, 2U}) {
        const long long total = Results(id, true, true) + Results(id, false, true);
        EXPECT_NE(bobs.find(std::to_string(total) + " Computers Total."), std::string::npos) << id;
    }

    // The figures over bob's four computers (1008 to 1011), from result
    // times set for the test: Patchel 13 relevant on three of them and no
    // longer on one; Patchel 14 remediated on two, after 3600 and 7200
    // seconds.
    constexpr std::int64_t kT0 = 1700000000;
    const auto at = [](std::int64_t seconds) {
        // Zero stands for "no such time" and becomes null. For the others, the time zone clause
        // turns the moment into a plain UTC timestamp, so the stored value does not depend on the
        // time zone of the database session.
        return seconds == 0 ? std::string("null") : "to_timestamp(" + std::to_string(seconds) + ") at time zone 'UTC'";
    };
    const auto setResult = [&](std::uint32_t patchel, std::uint32_t computer, bool relevant, std::int64_t first,
                               std::int64_t lastRelevant, std::int64_t lastNonRelevant) {
        // An update that matches no row changes nothing and reports no error, so the rows have to
        // exist already.
        D().Execute("update PATCHELRESULTS set IsRelevant = " + std::string(relevant ? "1" : "0") +
                    ", FirstBecameRelevant = " + at(first) + ", LastBecameRelevant = " + at(lastRelevant) +
                    ", LastBecameNonRelevant = " + at(lastNonRelevant) + " where SiteID = 2 and ID = " +
                    std::to_string(patchel) + " and ComputerID = " + std::to_string(computer));
    };
    // Two Patchels on four computers make eight rows. If one were missing, the figures below would
    // be off for no visible reason.
    ASSERT_EQ(D().Count("select count(*) from PATCHELRESULTS where SiteID = 2 and ID in (13, 14) and ComputerID "
                        "between 1008 and 1011"),
              8);
    // The earliest first detection is on the computer that no longer needs
    // the Patchel; 1009 became relevant again after a fix (not counted in
    // the mean).
    setResult(13, 1008, false, kT0, kT0, kT0 + 3600);
    // Counting this computer's earlier fix, 3500 seconds after detection, would make the mean
    // (3600 + 3500) / 2 = 3550 seconds, which is no longer one hour.
    setResult(13, 1009, true, kT0 + 500, kT0 + 9000, kT0 + 4000);
    setResult(13, 1010, true, kT0 + 1000, kT0 + 1000, 0);
    setResult(13, 1011, true, kT0 + 2000, kT0 + 2000, 0);
    // Two of four computers are remediated, which gives 50.00%. The mean is (3600 + 7200) / 2 =
    // 5400 seconds, one hour and 30 minutes.
    setResult(14, 1008, false, kT0 + 100, kT0 + 100, kT0 + 100 + 3600);
    setResult(14, 1009, false, kT0 + 100, kT0 + 100, kT0 + 100 + 7200);
    setResult(14, 1010, true, kT0 + 100, kT0 + 100, 0);
    setResult(14, 1011, true, kT0 + 100, kT0 + 100, 0);
    const std::string query13 = "page=PatchelProgressReport&PatchelParam=" + Encoded(D().PatchelIdentifier(13));
    // The wait looks at the restricted user's page, since the share of 1 in 4 holds for his four
    // computers.
    ASSERT_TRUE(RefreshUntil([&] { return D().Render(query13, bob).find("25.00%") != std::string::npos; }));
    const std::string figures =
        D().Render("page=PatchelProgressReport&PatchelParam=" + Encoded(D().PatchelIdentifier(13)) +
                       "&PatchelParam=" + Encoded(D().PatchelIdentifier(14)),
                   bob);
    // The Patchels appear by name, so the link of Patchel 14 divides the page. Cutting there keeps
    // a figure of one Patchel from satisfying a check meant for the other.
    const std::size_t second = figures.find(">Patchel 14</a>");
    ASSERT_NE(second, std::string::npos) << figures;
    const std::string thirteen = figures.substr(0, second);
    const std::string fourteen = figures.substr(second);
    EXPECT_NE(thirteen.find("4 Computers Total. "), std::string::npos) << thirteen;
    EXPECT_NE(thirteen.find("25.00%"), std::string::npos) << thirteen;
    EXPECT_NE(thirteen.find("First detected: " + FormatLongLocalDateTime(kT0)), std::string::npos) << thirteen;
    // The "<" at the end belongs to the check: without it, a text such as "1 hour, 30 minutes"
    // would pass as well.
    EXPECT_NE(thirteen.find("Mean time to remediate: 1 hour<"), std::string::npos) << thirteen;
    EXPECT_NE(fourteen.find("4 Computers Total. "), std::string::npos) << fourteen;
    EXPECT_NE(fourteen.find("50.00%"), std::string::npos) << fourteen;
    EXPECT_NE(fourteen.find("First detected: " + FormatLongLocalDateTime(kT0 + 100)), std::string::npos);
    EXPECT_NE(fourteen.find("Mean time to remediate: 1 hour, 30 minutes"), std::string::npos) << fourteen;
    // In another number format the percentage follows it.
    LocaleNumberFormat german;
    german.decimalSeparator = ",";
    german.thousandsSeparator = ".";
    // The number format is a shared setting that outlasts this request. It is put back before the
    // result is checked, so later pages are written in the usual format again.
    SetUserDefaultNumberFormat(german);
    const std::string germanFigures =
        D().Render("page=PatchelProgressReport&PatchelParam=" + Encoded(D().PatchelIdentifier(13)), bob);
    SetUserDefaultNumberFormat(EnglishUnitedStatesNumberFormat());
    EXPECT_NE(germanFigures.find("25,00%"), std::string::npos) << germanFigures;

    // A stored choice of the last Patchels acted upon: the newest actions'
    // sources among the visible Patchels (not tasks, baselines or hidden ones).
    const std::string stored = D().Render("page=PatchelProgressReport&PreviouslyStored=1&IncludeRecent=2");
    EXPECT_EQ(LinkTexts(stored, "SinglePatchelReport"), (std::vector<std::string>{"Patchel 1", "Patchel 2"})) << stored;

    // The form: the choice's arrays and the counts' errors.
    const std::string form = D().Render("page=CreateNewReport2&ReportType=fp&IncludeRecent=0");
    EXPECT_NE(form.find("Last Patchels acted upon must be an integer greater than 0."), std::string::npos) << form;
    EXPECT_NE(form.find("keyValueMap"), std::string::npos);
    // The parameter decodes to a quote, a semicolon and a closing script tag, which would end both
    // the string and the script if it were written unchanged.
    const std::string again = D().Render("page=PatchelProgressReport&EditReport=1&PatchelParam=%27%3B%3C%2Fscript%3E");
    EXPECT_EQ(again.find("';</script>"), std::string::npos) << "the carried choice is escaped in the script";

    // The storing step of the saved-report page.
    const auto store = [](PageContext& context) {
        ReportPatchelProgress report(context.writer, context.dataContext, context.parameters, context.user,
                                     context.cookies);
        report.PrintStoreChoice();
    };
    // Without the store parameter the step prints its question. With it, but without a chosen way,
    // it prints an error, as the next request shows.
    const std::string choose = D().RenderWith("page=SaveReport&oldPage=PatchelProgressReport", {}, store);
    EXPECT_NE(choose.find("Please select the way the report should be created on load:"), std::string::npos);
    const std::string none = D().RenderWith("page=SaveReport&oldPage=PatchelProgressReport&store=1", {}, store);
    EXPECT_NE(none.find("Method of storing the report was not selected!"), std::string::npos);
    // The choice is passed on as the rule, marked with PreviouslyStored and the count 3, and not
    // as a list of Patchels. The report can then work out the last Patchels acted upon each time
    // it opens.
    const std::string redirect = D().RenderWith(
        "page=SaveReport&oldPage=PatchelProgressReport&store=1&storeRecent=1&IncludeRecent=3&PatchelParam=x%2F1", {},
        store);
    EXPECT_NE(redirect.find("name=\"PreviouslyStored\" value=\"1\""), std::string::npos) << redirect;
    EXPECT_NE(redirect.find("name=\"IncludeRecent\" value=\"3\""), std::string::npos);
    // The Patchel in the request is dropped because the option to keep the chosen ones was not
    // selected. Carried along, it would be added to the recent ones when the stored report opens.
    EXPECT_EQ(redirect.find("name=\"PatchelParam\""), std::string::npos) << "without the chosen-Patchels option";
}

}  // namespace
