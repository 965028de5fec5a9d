// The analysis pages over a generated deployment (twelve computers
// reporting an analysis of three properties through the filling service's
// passes; a global activation by a master operator, a local one by another
// operator, an analysis never activated and a hidden one): the rows of All
// Analyses, the computers with a value, the single analysis page's value
// counts and the analysis computers' property columns against the
// database, local activations and restricted users narrowing the
// computers, sorting, paging and hostile values.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Pages/AnalysisReports/AnalysisReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

// The expected results come from SQL run directly on the result tables, so a page is checked
// against the data and not against a copied list. The queries are fixed to analysis 100 of site 2,
// the one AnalysisQuery points the pages at through kAnalysis; changing one side means changing
// the other.
class AnalysisPagesTest : public ReportPagesTest {
protected:
    // This static hides the base class's function of the same name, and gtest calls the one found
    // on this class. The call to the base is therefore needed, or the deployment setup there would
    // not run for this suite.
    static void SetUpTestSuite() {
        InstallAnalysisReports();
        ReportPagesTest::SetUpTestSuite();
    }

    // The computers on which the analysis is relevant whose first value of
    // property 1 is the value, by computer ID.
    static std::vector<std::string> ComputersWithValue(const std::string& value, const std::string& extra = "") {
        // Line feeds at the end of the stored text are trimmed, because the value passed in comes
        // without them. "extra" is appended to the where clause and so must start with " and". The
        // result is compared with ComputerIDs, which sorts as text, so both orders have to agree;
        // they do for IDs of equal length such as 1005 and 1012.
        return D().QueryColumn(
            "select r.ComputerID from PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = r.ComputerID and "
            "q.SiteID = 2 and q.AnalysisID = 100 and q.PropertyID = 1 where r.SiteID = 2 and r.ID = 100 and "
            "r.IsRelevant = 1 and q.IsFailure = 0 and rtrim(q.ResultsText, E'\\n') = '" +
            value + "'" + extra + " order by r.ComputerID");
    }
    // The most frequent value of property 1 among those computers.
    static std::string CommonValue() {
        // Ties in the count are broken by the value itself, so repeated calls return the same
        // value and a query built from it fits the expectation built from it.
        return D().QueryText(
            "select rtrim(q.ResultsText, E'\\n') from PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = "
            "r.ComputerID and q.SiteID = 2 and q.AnalysisID = 100 and q.PropertyID = 1 where r.SiteID = 2 and r.ID "
            "= 100 and r.IsRelevant = 1 and q.IsFailure = 0 group by 1 order by count(*) desc, 1 limit 1");
    }
    // An activation of -1 names no particular activation; the tests use it for the view over the
    // globally activated analysis and for the analysis that was never activated.
    static std::string AnalysisQuery(std::int32_t activation) {
        // WithValue is used just for its URL encoding: the one-letter name makes the prefix "x="
        // two characters long, and substr(2) cuts it off. A longer dummy name would need a larger
        // offset. The string starts with "&", so it can be appended to any page query.
        return "&AnalysisID=" + URLParameter::WithValue("x", D().PatchelIdentifier(kAnalysis)).ToQueryPart().substr(2) +
               "&AnalysisDB=Main&AnalysisInteger=" + std::to_string(activation);
    }
    // The values of property n among the computers the analysis is relevant
    // on ("extra" narrows the computers), with their counts, ordered by value.
    static std::vector<std::pair<std::string, std::string>> ValueCounts(int property, const std::string& extra = "") {
        // The inner "distinct" is over computer and value, so a computer reporting one value twice
        // counts once for it, while two different values count once each: (1005, a), (1005, a),
        // (1005, b) gives "a|1" and "b|1". Failed results are left out.
        const std::vector<std::string> rows = D().QueryColumn(
            "select v || '|' || count(*) from (select distinct q.ComputerID, rtrim(q.ResultsText, E'\\n') as v from "
            "PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = r.ComputerID and q.SiteID = 2 and q.AnalysisID "
            "= "
            "100 and q.PropertyID = " +
            std::to_string(property) + " where r.SiteID = 2 and r.ID = 100 and r.IsRelevant = 1 and q.IsFailure = 0" +
            extra + ") d group by v order by v");
        std::vector<std::pair<std::string, std::string>> counts;
        for (const std::string& row : rows) {
            // The split is at the last bar because the value may contain bars itself, while the
            // count cannot: "a|b|3" becomes "a|b" and "3".
            const std::size_t bar = row.rfind('|');
            counts.emplace_back(row.substr(0, bar), row.substr(bar + 1));
        }
        return counts;
    }
};

// The computer IDs of the computer table (each row links its name, then
// its ID), sorted.
std::vector<std::string> ComputerIDs(const std::string& page) {
    // The texts alternate between name and ID, so the loop starts at 1 and steps by 2: {"A",
    // "1005", "B", "1006"} gives 1005 and 1006. On a page that links the name alone this pairing
    // does not hold, and a single row gives an empty list.
    const std::vector<std::string> links = LinkTexts(page, "SingleComputerReport");
    std::vector<std::string> ids;
    for (std::size_t i = 1; i < links.size(); i += 2) ids.push_back(links[i]);
    // Sorting takes the page's row order out of the comparison, so callers check which computers
    // are shown and not how they are ordered.
    std::sort(ids.begin(), ids.end());
    return ids;
}

TEST_F(AnalysisPagesTest, AllAnalysesShowsTheActivationsThatCount) {
    const std::string page = D().Render("page=CreateNewReport2&ReportType=il");
    // The global activation stands alone for its analysis; the analysis never
    // activated has its "Not Activated" row; the hidden one is left out.
    EXPECT_EQ(LinkTexts(page, "SingleAnalysisReport"), (std::vector<std::string>{"Idle Analysis", "Results Analysis"}))
        << page;
    // The opening bracket is part of the search text, so a count that merely ends in 2, such as
    // 12, does not match.
    EXPECT_NE(page.find("(2 analyses found."), std::string::npos);
    EXPECT_NE(page.find("Activated Globally"), std::string::npos);
    EXPECT_NE(page.find("Not Activated"), std::string::npos);
    EXPECT_EQ(page.find("Hidden Analysis"), std::string::npos);
    // The row's link has to carry the global activation's number, which shows which of the two
    // activations was chosen for the row.
    EXPECT_NE(page.find("AnalysisInteger=" + std::to_string(kGlobalActivation)), std::string::npos);

    // The search cases show that leading spaces and letter case are ignored and that the text must
    // match from the start of the name: "  RES" finds "Results Analysis", "xres" finds nothing.
    // SortColumn is column, dash, direction, with 1 ascending and 0 descending, so "0-0" puts
    // Results before Idle. ColumnSortOrder names the same column after a dash.
    const struct {
        const char* query;
        std::vector<std::string> names;
    } cases[] = {
        {"&AnalysisBeginsWith=%20%20RES", {"Results Analysis"}},
        {"&AnalysisBeginsWith=xres", {}},
        {"&SortColumn=0-0&ColumnSortOrder=-0", {"Results Analysis", "Idle Analysis"}},
        {"&SortColumn=4-1&ColumnSortOrder=-4", {"Idle Analysis", "Results Analysis"}},
        {"&SortColumn=5-0&ColumnSortOrder=-5", {"Idle Analysis", "Results Analysis"}},
        {"&SortColumn=3-1&ColumnSortOrder=-3", {"Idle Analysis", "Results Analysis"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(
            LinkTexts(D().Render(std::string("page=CreateNewReport2&ReportType=il") + c.query), "SingleAnalysisReport"),
            c.names);
    }
    // With one row a page, page 2 holds the second name in the default order.
    RenderOptions one;
    one.resultsPerPage = "1";
    const std::string second = D().Render("page=CreateNewReport2&ReportType=il&ResultPage=2", one);
    EXPECT_EQ(LinkTexts(second, "SingleAnalysisReport"), (std::vector<std::string>{"Results Analysis"}));
    // The CSV request repeats page 2 and the one-row limit, yet both analyses must appear: the
    // export ignores paging.
    const std::string csv = D().Render("page=CreateNewReport2&ReportType=il&ResultPage=2&ExportCSV=1", one);
    EXPECT_NE(csv.find("\"Idle Analysis\""), std::string::npos);
    EXPECT_NE(csv.find("\"Results Analysis\""), std::string::npos);
    // The search text decodes to a script tag, and the page must not contain it in raw form
    // wherever it repeats the text.
    const std::string hostile = D().Render("page=CreateNewReport2&ReportType=il&AnalysisBeginsWith=%3Cscript%3E");
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
}

TEST_F(AnalysisPagesTest, ComputersWithAValueMatchTheDatabase) {
    // The value is read from the generated data and not written into the test, so the test does
    // not depend on which values the generator produced.
    const std::string value = CommonValue();
    const std::string query = "page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" +
                              URLParameter::WithValue("x", value).ToQueryPart().substr(2);
    const std::string page = D().Render(query + AnalysisQuery(-1));
    EXPECT_NE(page.find("Computers with \"Result One\" value of \"" + value + "\""), std::string::npos) << page;
    EXPECT_EQ(ComputerIDs(page), ComputersWithValue(value));
    // Without this check, an empty page and an empty query result would agree and the comparison
    // above would prove nothing.
    EXPECT_FALSE(ComputersWithValue(value).empty());

    // The local activation of bob counts only the computers bob administers.
    const std::string local = D().Render(query + AnalysisQuery(static_cast<std::int32_t>(kLocalActivation)));
    EXPECT_EQ(ComputerIDs(local), ComputersWithValue(value, " and r.ComputerID >= 1008"));

    // A value in another case, a prefix nobody has, an unknown property.
    std::string upper = value;
    // The cast to unsigned char is required because toupper is undefined for negative char values.
    // The upper-cased value must find no computers, which shows that values are matched by exact
    // case, unlike the name search on All Analyses.
    for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    EXPECT_TRUE(ComputerIDs(D().Render("page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" +
                                       URLParameter::WithValue("x", upper).ToQueryPart().substr(2) + AnalysisQuery(-1)))
                    .empty());
    EXPECT_TRUE(ComputerIDs(D().Render(query + "&ComputerNameBegins=zzz" + AnalysisQuery(-1))).empty());
    EXPECT_TRUE(ComputerIDs(D().Render("page=AnalysisComputerList&RetrievedProperty=Nothing&RetrievedValue=" +
                                       URLParameter::WithValue("x", value).ToQueryPart().substr(2) + AnalysisQuery(-1)))
                    .empty());

    // RetrievedValue is present but empty here, which is accepted: the page renders and shows an
    // escaped "<no value>" placeholder in italics in place of the missing text.
    const std::string empty =
        D().Render("page=AnalysisComputerList&RetrievedProperty=Result%20One&RetrievedValue=" + AnalysisQuery(-1));
    EXPECT_NE(empty.find("<i>&lt;no value&gt;</i>"), std::string::npos);
    const std::string hostile = D().Render(
        "page=AnalysisComputerList&RetrievedProperty=%3Cb%3Ep&RetrievedValue=%22%3E%3Cscript%3E" + AnalysisQuery(-1));
    EXPECT_EQ(hostile.find("<script>"), std::string::npos);
    EXPECT_EQ(hostile.find("<b>p"), std::string::npos);
    // A missing RetrievedProperty throws, whereas an unknown property name, as tested above, gives
    // an ordinary page with no computers.
    EXPECT_THROW(D().Render("page=AnalysisComputerList&RetrievedValue=x" + AnalysisQuery(-1)), URLParameterNotFound);
}

// The value rows of each value table of a CSV answer of the single
// analysis page, by property name.
std::map<std::string, std::vector<std::vector<std::string>>> ValueTables(const std::string& csv) {
    // The parser is a small state machine: a two-field row starting with "Result " selects the
    // table, and three-field rows are added to it until the comments begin. The match is
    // case-sensitive, so values starting with a lower-case "result " are not taken for headings.
    std::map<std::string, std::vector<std::vector<std::string>>> tables;
    std::string current;
    for (const std::vector<std::string>& row : CSVRows(csv)) {
        if (row.size() == 2 && row[0].rfind("Result ", 0) == 0) current = row[0];
        // Three-field rows count only while a table is open, so those before the first table are
        // skipped. "Operator" is excluded here because the line that closes the table runs after
        // this one.
        if (row.size() == 3 && !current.empty() && !row[0].empty() && row[0] != "Operator")
            tables[current].push_back(row);
        // Clearing the name keeps three-field rows after the comments' heading from being counted
        // as values of the last property.
        if (!row.empty() && row[0] == "Operator") current.clear();  // the comments' heading
    }
    return tables;
}

TEST_F(AnalysisPagesTest, SingleAnalysisCountsEveryValueOfEachProperty) {
    const char* const names[] = {"Result One", "Result Two", "Result Three"};
    struct Case {
        const char* label;
        std::int32_t activation;
        bool restricted;
        const char* computers;  // the SQL condition on the counted computers
    };
    // The last two cases arrive at the same computers by different routes, one through the
    // activation's operator and the other through the viewing user's rights, so they share one SQL
    // condition.
    const Case cases[] = {
        {"global activation", -1, false, ""},
        {"local activation of bob", static_cast<std::int32_t>(kLocalActivation), false, " and r.ComputerID >= 1008"},
        {"restricted user", -1, true, " and r.ComputerID >= 1008"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        RenderOptions options;
        if (c.restricted) {
            options.restrict = RestrictToBob;
            options.loginKey = "key-bob";
        }
        const std::string csv =
            D().Render("page=SingleAnalysisReport&ExportCSV=1" + AnalysisQuery(c.activation), options);
        const auto tables = ValueTables(csv);
        // This is the denominator of the percentages. It counts the computers the analysis is
        // relevant on, including those whose result failed, while ValueCounts leaves failures out,
        // so the shares in a table need not add up to 100%.
        const long long computers =
            D().Count("select count(*) from PATCHELRESULTS r where r.SiteID = 2 and r.ID = 100 and r.IsRelevant = 1" +
                      std::string(c.computers));
        // The check stops the test before the count is used as a divisor below.
        ASSERT_GT(computers, 0);
        for (int n = 0; n < 3; ++n) {
            SCOPED_TRACE(names[n]);
            const auto found = tables.find(names[n]);
            ASSERT_NE(found, tables.end()) << csv;
            std::vector<std::pair<std::string, std::string>> shown;
            for (const auto& row : found->second) {
                shown.emplace_back(row[0], row[1]);
                // The share is compared as text, so the calculation is done in float, multiplying
                // before dividing, to round in one fixed way. For 5 of 12 computers it is 500 / 12
                // = 41.666…, printed as "41.67%". The widening to double is for the variadic call.
                char percent[32];
                std::snprintf(percent, sizeof percent, "%.02f%%",
                              static_cast<double>(static_cast<float>(std::stoll(row[1])) * 100.0F /
                                                  static_cast<float>(computers)));
                EXPECT_EQ(row[2], percent);
            }
            // Sorting the shown rows by value makes them comparable with the SQL order and leaves
            // the table's own order to the sorting test.
            std::sort(shown.begin(), shown.end());
            EXPECT_EQ(shown, ValueCounts(n + 1, c.computers));
        }
        const std::string page = D().Render("page=SingleAnalysisReport" + AnalysisQuery(c.activation), options);
        EXPECT_NE(page.find(std::to_string(computers) + " computers counted.)"), std::string::npos);
        EXPECT_NE(page.find("page=SingleAnalysisComputerListReport"), std::string::npos) << "View Computers";
    }

    // A value links the computers with it; the comments are listed.
    const std::string page = D().Render("page=SingleAnalysisReport" + AnalysisQuery(-1));
    const std::string first = ValueCounts(1).front().first;
    EXPECT_NE(page.find("page=AnalysisComputerList&RetrievedProperty="), std::string::npos);
    // The link must carry the value in its URL-encoded form, built the same way as the test's own
    // queries, so that following it finds the same value again.
    EXPECT_NE(page.find("RetrievedValue=" + URLParameter::WithValue("x", first).ToQueryPart().substr(2)),
              std::string::npos);
    EXPECT_NE(page.find("analysis note"), std::string::npos);
    EXPECT_EQ(page.find("0ResultPage="), std::string::npos) << "links carry no table's own parameters";

    // An analysis never activated: the box and nothing more.
    const std::string idle =
        D().Render("page=SingleAnalysisReport&AnalysisID=" +
                   URLParameter::WithValue("x", D().PatchelIdentifier(kIdleAnalysis)).ToQueryPart().substr(2) +
                   "&AnalysisDB=Main&AnalysisInteger=-1");
    EXPECT_NE(idle.find("Not Activated"), std::string::npos);
    EXPECT_EQ(idle.find("View Computers"), std::string::npos);
    EXPECT_EQ(idle.find("RDiv"), std::string::npos);
    EXPECT_EQ(D().Render("page=SingleAnalysisReport&ExportCSV=1" + AnalysisQuery(-1)).find("View Computers"),
              std::string::npos);
}

TEST_F(AnalysisPagesTest, SingleAnalysisTablesSortAndPageOnTheirOwn) {
    // The value texts of all tables, in order (each value links its
    // computers twice: its text, then its count).
    const auto values = [](const std::string& page) {
        // Both the value and its count link to the computer list, so the texts alternate like
        // "result a", "3". Keeping those that start with "result " drops the counts.
        std::vector<std::string> texts;
        for (const std::string& text : LinkTexts(page, "AnalysisComputerList")) {
            if (text.rfind("result ", 0) == 0) texts.push_back(text);
        }
        return texts;
    };
    const std::string query = "page=SingleAnalysisReport" + AnalysisQuery(-1);
    // Descending by value in the first table only.
    const std::string sorted = D().Render(query + "&0SortColumn=0-0&0ColumnSortOrder=-0");
    const std::vector<std::string> all = values(sorted);
    const auto one = ValueCounts(1);
    const auto two = ValueCounts(2);
    // The slices below cut one flat list by the tables' expected sizes, so the total must be right
    // first; a missing value would shift rows into the wrong table, or an iterator past the end.
    ASSERT_EQ(all.size(), one.size() + two.size() + ValueCounts(3).size());
    std::vector<std::string> firstTable(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(one.size()));
    std::vector<std::string> expected;
    for (const auto& [value, count] : one) expected.push_back(value);
    // The expected order uses CompareSortValues because the order SQL returned need not be the one
    // this comparison gives.
    std::sort(expected.begin(), expected.end(),
              [](const std::string& a, const std::string& b) { return CompareSortValues(a, b) > 0; });
    EXPECT_EQ(firstTable, expected);
    std::vector<std::string> secondTable(all.begin() + static_cast<std::ptrdiff_t>(one.size()),
                                         all.begin() + static_cast<std::ptrdiff_t>(one.size() + two.size()));
    // The comparison is strictly "less", as is_sorted requires, so neighbours that compare equal
    // still pass.
    EXPECT_TRUE(std::is_sorted(secondTable.begin(), secondTable.end(), [](const std::string& a, const std::string& b) {
        return CompareSortValues(a, b) < 0;
    })) << "the second table keeps its order";

    // Two rows a page: the second table's page 2 leaves the first on page 1.
    RenderOptions two_rows;
    // With two rows a page, the flat list holds the first table's rows 1 and 2 at positions 0 and
    // 1, then the second table's page 2. Position 2 is therefore the second table's third value,
    // two[2]. This needs at least two values in the first table and four in the second, which the
    // size check covers only as a total.
    two_rows.resultsPerPage = "2";
    const std::vector<std::string> paged = values(D().Render(query + "&1ResultPage=2", two_rows));
    ASSERT_GE(paged.size(), 4U);
    EXPECT_EQ(paged[0], one[0].first);
    EXPECT_EQ(paged[2], two[2].first);
    // Every value in printable and CSV output.
    const std::string printable = D().Render(query + "&PrintableVersion=1", two_rows);
    for (const auto& [value, count] : one) EXPECT_NE(printable.find(">" + value + "<"), std::string::npos) << value;
    std::size_t rows = 0;
    for (const auto& [name, table] : ValueTables(D().Render(query + "&ExportCSV=1", two_rows))) rows += table.size();
    EXPECT_EQ(rows, all.size());
    // A hostile identifier.
    EXPECT_THROW(D().Render("page=SingleAnalysisReport&AnalysisID=%3Cscript%3E&AnalysisDB=Main"), std::exception);
    const std::string unknown =
        D().Render("page=SingleAnalysisReport&AnalysisID=%3Cscript%3E%2F100&AnalysisDB=%3Cb%3E&AnalysisInteger=-1");
    EXPECT_EQ(unknown.find("<script>"), std::string::npos);
    EXPECT_EQ(unknown.find("RDiv"), std::string::npos);
}

// The rows of the analysis computers page's CSV answer after its heading
// row.
std::vector<std::vector<std::string>> ComputerRows(const std::string& csv) {
    std::vector<std::vector<std::string>> rows;
    bool inTable = false;
    for (const std::vector<std::string>& row : CSVRows(csv)) {
        if (!inTable) {
            // Rows up to and including the heading are dropped. If the heading is absent, the
            // result is empty, which the callers notice through their size checks.
            inTable = !row.empty() && row[0] == "Computer Name";
            continue;
        }
        // A row with fewer than two fields marks the end of the table, so whatever follows it in
        // the export is not read as a computer.
        if (row.size() < 2) break;
        rows.push_back(row);
    }
    return rows;
}

TEST_F(AnalysisPagesTest, AnalysisComputersShowEveryPropertyColumn) {
    const std::string query = "page=SingleAnalysisComputerListReport&ExportCSV=1" + AnalysisQuery(-1);
    const auto rows = ComputerRows(D().Render(query));
    const std::vector<std::string> ids = D().QueryColumn(
        "select ComputerID from PATCHELRESULTS where SiteID = 2 and ID = 100 and IsRelevant = 1 order by ComputerID");
    // The later checks index rows and compare row counts against these IDs, so a wrong total ends
    // the test here.
    ASSERT_EQ(rows.size(), ids.size());
    // Each property column against the database, both ways.
    for (int n = 1; n <= 3; ++n) {
        for (const int direction : {1, 0}) {
            SCOPED_TRACE(std::to_string(n) + "-" + std::to_string(direction));
            // Here values are neither made distinct nor filtered for failures: there is one entry
            // per stored result, against one shown row per computer. The lists can match only if
            // each relevant computer has one result for the property.
            std::vector<std::string> expected = D().QueryColumn(
                "select rtrim(q.ResultsText, E'\\n') from PATCHELRESULTS r join QUESTIONRESULTS q on q.ComputerID = "
                "r.ComputerID and q.SiteID = 2 and q.AnalysisID = 100 and q.PropertyID = " +
                std::to_string(n) + " where r.SiteID = 2 and r.ID = 100 and r.IsRelevant = 1");
            std::sort(expected.begin(), expected.end(), [&](const std::string& a, const std::string& b) {
                return direction == 1 ? CompareSortValues(a, b) < 0 : CompareSortValues(a, b) > 0;
            });
            std::vector<std::string> shown;
            // Column 0 is the computer name, so property n is both sort column n and field n of
            // the row. Only the values are compared, so the order of computers sharing a value
            // does not matter.
            for (const auto& row :
                 ComputerRows(D().Render(query + "&SortColumn=" + std::to_string(n) + "-" + std::to_string(direction) +
                                         "&ColumnSortOrder=-" + std::to_string(n))))
                shown.push_back(row[static_cast<std::size_t>(n)]);
            EXPECT_EQ(shown, expected);
        }
    }
    // A first sort column past the last drops the sort: by name.
    const auto byName = ComputerRows(D().Render(query + "&SortColumn=9-0&ColumnSortOrder=-9"));
    EXPECT_EQ(byName, rows);

    // A custom column of the action site's "Tag": two values with ";" (a
    // line break in HTML), twice when asked twice; bob's computers only for
    // a restricted user.
    const auto tagged = ComputerRows(D().Render(query + "&CustomProperties=Tag&CustomProperties=Tag"));
    ASSERT_EQ(tagged.size(), ids.size());
    for (const auto& row : tagged) {
        // Six fields are the name, the three properties and the two requested Tag columns, which
        // are fields 4 and 5. A repeated property is thus not merged into one column.
        ASSERT_EQ(row.size(), 6U);
        EXPECT_EQ(row[4], row[5]);
    }
    EXPECT_EQ(tagged[0][4], "alpha;beta") << "computer 1005 sorts first by its name";
    const std::string html =
        D().Render("page=SingleAnalysisComputerListReport&CustomProperties=Tag" + AnalysisQuery(-1));
    // Each value is a link of its own, with the separator and the line break outside it, unlike
    // the CSV field that joins the values with ";".
    EXPECT_NE(html.find(">alpha</a>;<br />"), std::string::npos) << html;
    EXPECT_NE(html.find("Set Global Property Columns"), std::string::npos);
    EXPECT_NE(html.find("page=SingleAnalysisReport"), std::string::npos) << "View Results";
    // ShowPropertyUI=1 switches to the form for choosing columns, where the property already in
    // the query must come back as selected.
    const std::string form =
        D().Render("page=SingleAnalysisComputerListReport&ShowPropertyUI=1&CustomProperties=Tag" + AnalysisQuery(-1));
    EXPECT_NE(form.find("name=\"CustomProperties\""), std::string::npos);
    EXPECT_NE(form.find("selected"), std::string::npos);

    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.loginKey = "key-bob";
    // The name check alone would pass for an empty table, so the count that follows is needed to
    // show that the restricted user still sees the computers from 1008 on.
    for (const auto& row : ComputerRows(D().Render(query, bob))) EXPECT_EQ(row[0].rfind("SIM-10", 0), 0U) << row[0];
    EXPECT_EQ(ComputerRows(D().Render(query, bob)).size(),
              static_cast<std::size_t>(D().Count("select count(*) from PATCHELRESULTS where SiteID = 2 and ID = 100 "
                                                 "and IsRelevant = 1 and ComputerID >= 1008")));

    // Pages of one row; the hostile computer's name escaped.
    RenderOptions one;
    one.resultsPerPage = "1";
    const std::string second =
        D().Render("page=SingleAnalysisComputerListReport&ResultPage=2" + AnalysisQuery(-1), one);
    // Each row has one link here, and ComputerIDs starts reading at the second, so a single row
    // yields no IDs. The next check confirms that the row is there.
    EXPECT_EQ(ComputerIDs(second).size(), 0U) << "rows link the name only";
    EXPECT_EQ(LinkTexts(second, "SingleComputerReport").size(), 1U);
    const std::string first = D().Render("page=SingleAnalysisComputerListReport" + AnalysisQuery(-1));
    EXPECT_EQ(first.find(kHostileComputerName), std::string::npos);
    // Finding the escaped name proves that the computer is on the page; without it, the absence of
    // the raw name could simply mean that the row was not shown.
    EXPECT_NE(first.find("&lt;script&gt;alert('c')&lt;/script&gt;"), std::string::npos);
}

}  // namespace
