// The property pages over the report pages' deployment: the value counts
// of "Tag" (values of every kind over twelve computers whose reports went
// through the filling service's passes) against SQL on the same database,
// the limit, paging, CSV and a restricted user; the computer properties
// report grouped by values, database and group, with counts only, without
// undefined results and in CSV; the forms.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Pages/ComputerReports/ReportComputerList.h"
#include "WebReports/Pages/PropertyReports/PropertyReports.h"
#include "WebReports/Pages/ReportPagesTesting/ReportPagesDeployment.h"

namespace {

using namespace report_pages_test;

class PropertyPagesTest : public ReportPagesTest {
protected:
    static void SetUpTestSuite() {
        InstallComputerReports();
        InstallPropertyReports();
        ReportPagesTest::SetUpTestSuite();
    }
    // How many visible computers hold a value of Tag (ASCII case ignored).
    static long long TagCount(const std::string& value) {
        return D().Count(
            "select count(*) from QUESTIONRESULTS q where q.SiteID = 1 and q.PropertyID = 1 and q.AnalysisID = " +
            std::to_string(kTagProperty) +
            " and q.IsFailure = 0 and exists (select 1 from regexp_split_to_table(rtrim(q.ResultsText, E'\\n'), "
            "E'\\n') "
            "v where lower(v) = lower('" +
            value + "'))");
    }
};

// The value table of the CSV export: value to count.
std::map<std::string, std::string> CountsOf(const std::string& csv) {
    std::map<std::string, std::string> counts;
    for (const auto& row : CSVRows(csv))
        if (row.size() == 3 && row[1] != "Count") counts[row[0]] = row[1];
    return counts;
}

TEST_F(PropertyPagesTest, ValueCountsOfAPropertyAgainstTheDatabase) {
    const std::string base = "page=RetrievedPropertiesReport&RetrievedProperties=Tag&GraphRetrievedPropertiesType=none";
    const std::map<std::string, std::string> counts = CountsOf(D().Render(base + "&ExportCSV=1"));
    const std::string tag =
        "select count(*) from QUESTIONRESULTS where SiteID = 1 and PropertyID = 1 and AnalysisID = " +
        std::to_string(kTagProperty);
    const struct {
        std::string shown;
        long long expected;
    } cases[] = {
        {"alpha", TagCount("alpha")},  // "alpha" and "Alpha", one computer with two values
        {"beta", TagCount("beta")},
        {"9", TagCount("9")},
        {"10", TagCount("10")},
        {"<error>", D().Count(tag + " and IsFailure = 1")},
        {"<none>", D().Count(tag + " and ResultsCount = 0")},
        {"<not reported>", kComputerCount - D().Count(tag)},
        {kHostileTag, 1},
        {std::string(kLongTagLength, 'L'), 1},
    };
    for (const auto& c : cases) {
        const auto found = counts.find(c.shown);
        ASSERT_NE(found, counts.end()) << c.shown.substr(0, 20);
        EXPECT_EQ(found->second, std::to_string(c.expected)) << c.shown.substr(0, 20);
    }
    EXPECT_EQ(counts.size(), std::size(cases)) << "no other value";

    // The normal page: values in value order, the markup escaped, each value
    // and count linked to its computers; the share of each.
    const std::string page = D().Render(base);
    EXPECT_EQ(page.find(kHostileTag), std::string::npos);
    EXPECT_NE(page.find("&lt;b onmouseover="), std::string::npos);
    EXPECT_NE(page.find("(9 results found. 12 computers counted. Displaying top 9 results.)"), std::string::npos)
        << page;
    EXPECT_NE(page.find("25.00%"), std::string::npos) << "alpha on 3 of 12";
    const std::vector<std::string> values = LinkTexts(page, "ComputerListReport");
    const auto at = [&values](const std::string& value) {
        return std::find(values.begin(), values.end(), value) - values.begin();
    };
    EXPECT_LT(at("alpha"), at("9")) << "texts before numbers";
    EXPECT_LT(at("9"), at("10")) << "numbers as numbers";
    // Counts descending.
    const std::string byCount = D().Render(base + "&SortColumn=1-0&ColumnSortOrder=-1");
    EXPECT_EQ(LinkTexts(byCount, "ComputerListReport")[0], "alpha");

    // The limit: three values first, the rest paged two a page.
    RenderOptions two;
    two.resultsPerPage = "2";
    const std::string limited = D().Render(base + "&GraphLimit=3&ResultPage=2", two);
    EXPECT_NE(limited.find("(9 results found. Displaying results 6-7)"), std::string::npos) << limited;
    EXPECT_EQ(LinkTexts(limited, "ComputerListReport").size(), 10U) << "three values and two more, value and count";
    EXPECT_NE(limited.find("GotoPageForm"), std::string::npos);
    // A limit below 1 sends the user back to the form.
    const std::string redirect = D().Render(base + "&GraphLimit=0");
    EXPECT_NE(redirect.find("302"), std::string::npos);
    EXPECT_NE(redirect.find("ErrorMsg=badlimit"), std::string::npos);
    EXPECT_NE(redirect.find("EditReport=1"), std::string::npos);
    EXPECT_NE(D().Render("page=RetrievedPropertiesReport&GraphRetrievedPropertiesType=pie")
                  .find("No retrieved property selected."),
              std::string::npos);
    EXPECT_THROW(D().Render("page=RetrievedPropertiesReport&RetrievedProperties=Tag"), URLParameterNotFound);
    // Client settings are shown decoded.
    EXPECT_NE(D().Render("page=RetrievedPropertiesReport&RetrievedProperties=Client%20Settings&"
                         "GraphRetrievedPropertiesType=none")
                  .find(">name=value one</a>"),
              std::string::npos);
    // A restricted user counts its own computers.
    RenderOptions bob;
    bob.restrict = RestrictToBob;
    bob.userName = "restricted";
    bob.loginKey = "key-bob";
    EXPECT_EQ(CountsOf(D().Render(base + "&ExportCSV=1", bob)),
              (std::map<std::string, std::string>{{"9", "2"}, {"10", "1"}, {"beta", "1"}}));
}

// How often a text occurs in a page.
std::size_t Occurrences(const std::string& page, const std::string& text) {
    std::size_t count = 0;
    for (std::size_t at = page.find(text); at != std::string::npos; at = page.find(text, at + text.size())) ++count;
    return count;
}

TEST_F(PropertyPagesTest, TheChartOfTheFirstValuesAndItsLegend) {
    // Counts descending: alpha 3, then the others; the limit 3 charts three
    // values and sums the other six as "Other".
    const std::string base = "page=RetrievedPropertiesReport&RetrievedProperties=Tag&SortColumn=1-0&ColumnSortOrder=-1";
    const std::map<std::string, std::string> counts =
        CountsOf(D().Render(base + "&GraphRetrievedPropertiesType=none&ExportCSV=1"));
    long long total = 0;
    for (const auto& [value, count] : counts) total += std::stoll(count);
    const std::string pie = D().Render(base + "&GraphRetrievedPropertiesType=pie&GraphLimit=3");
    EXPECT_NE(pie.find("new SWFObject(\"/charts/PieChart.swf\", \"rpPieGraphFlash\", 300, 300, 9);"), std::string::npos)
        << pie;
    EXPECT_EQ(Occurrences(pie, "{category:"), 4U) << "three values and Other";
    EXPECT_NE(pie.find("{category:'alpha', count:3}"), std::string::npos);
    EXPECT_NE(pie.find("{category:'Other', count:" + std::to_string(total - 3 - 2 - 2)), std::string::npos)
        << "the six values after alpha and the two next ones";
    EXPECT_EQ(pie.find(kHostileTag), std::string::npos) << "the hostile value only escaped in the script";
    EXPECT_EQ(Occurrences(pie, "<td bgcolor=#"), 4U) << "a legend entry per slice";
    EXPECT_NE(pie.find("<b>Other</b>"), std::string::npos);
    EXPECT_NE(pie.find("colspan=3"), std::string::npos) << "the table follows";

    // All nine values under the limit: no Other slice, no legend entry for it.
    const std::string all = D().Render(base + "&GraphRetrievedPropertiesType=pie&GraphLimit=9");
    EXPECT_EQ(Occurrences(all, "{category:"), 9U);
    EXPECT_EQ(all.find("<b>Other</b>"), std::string::npos);
    EXPECT_EQ(all.find("{category:'Other'"), std::string::npos);
    EXPECT_EQ(Occurrences(all, "<td bgcolor=#"), 9U);

    // The palette of the request colours slices and legend in turn; a text
    // that is no colour never reaches an attribute.
    const std::string coloured =
        D().Render(base + "&GraphRetrievedPropertiesType=pie&GraphLimit=3&paletteSize=2&color0=%23FF0000&color1=" +
                   Encoded("\" onclick=\"stolen()"));
    EXPECT_NE(coloured.find("sorpPieGraph"), std::string::npos);
    EXPECT_EQ(Occurrences(coloured, "<td bgcolor=#ff0000>"), 2U) << "entries 0 and 2";
    EXPECT_NE(coloured.find("addVariable(\"color0\", \"0xff0000\")"), std::string::npos);
    EXPECT_EQ(coloured.find("onclick=\"stolen()"), std::string::npos);

    // Bars: three times as wide, no legend; enlarged: the large size and no
    // table.
    const std::string bars = D().Render(base + "&GraphRetrievedPropertiesType=bar&GraphLimit=3");
    EXPECT_NE(bars.find("\"/charts/CategoryColumnChart.swf\", \"rpBarGraphFlash\", 900, 300, 9);"), std::string::npos);
    EXPECT_NE(bars.find("addVariable(\"categoryName\", \"Tag\")"), std::string::npos);
    EXPECT_EQ(bars.find("<td bgcolor=#"), std::string::npos);
    const std::string enlarged = D().Render(base + "&GraphRetrievedPropertiesType=bar&GraphLimit=3&Enlarge=1");
    EXPECT_NE(enlarged.find("\"rpBarGraphFlash\", 1800, 600, 9);"), std::string::npos);
    EXPECT_EQ(enlarged.find("colspan=3"), std::string::npos) << "no table";

    // No chart for "none", for a user who turned charts off, nor in CSV.
    RenderOptions noCharts;
    noCharts.settings["DisableGraph"] = "1";
    for (const std::string& page : {D().Render(base + "&GraphRetrievedPropertiesType=none"),
                                    D().Render(base + "&GraphRetrievedPropertiesType=pie", noCharts),
                                    D().Render(base + "&GraphRetrievedPropertiesType=pie&ExportCSV=1")}) {
        EXPECT_EQ(page.find("SWFObject"), std::string::npos);
        EXPECT_EQ(page.find("<b>Other</b>"), std::string::npos);
    }

    // The form shows the palette's colours.
    const std::string form = D().Render(
        "page=RetrievedPropertiesReport&EditReport=1&paletteSize=1&color0=%2301aBcD&RetrievedProperties=Tag");
    EXPECT_NE(form.find("value=\"#01abcd\""), std::string::npos) << form;
    EXPECT_NE(form.find("style=\"background-color:#01abcd\""), std::string::npos);
    EXPECT_NE(form.find("function UpdateCellColor"), std::string::npos);
}

TEST_F(PropertyPagesTest, TheFormsOfferTheProperties) {
    const std::string form = D().Render("page=CreateNewReport2&ReportType=cs");
    EXPECT_NE(form.find("value=\"RetrievedPropertiesReport\""), std::string::npos);
    EXPECT_NE(form.find(">Tag</option>"), std::string::npos) << form;
    EXPECT_EQ(form.find(">Computer Name</option>"), std::string::npos) << "never offered";
    EXPECT_NE(form.find("<optgroup label=\"Global Properties\">"), std::string::npos);
    EXPECT_NE(form.find("name=\"GraphLimit\""), std::string::npos);
    const std::string properties = D().Render("page=CreateNewReport2&ReportType=cl");
    EXPECT_NE(properties.find("name=\"PrimaryRetrievedProperties\""), std::string::npos);
    EXPECT_NE(properties.find("name=\"SummarizeRetrievedProperties\""), std::string::npos);
    EXPECT_NE(properties.find("Hide undefined results"), std::string::npos);
    // The form again with the report's choices.
    const std::string reopened = D().Render(
        "page=RetrievedPropertiesList&EditReport=1&PrimaryRetrievedProperties=Tag&"
        "SecondaryRetrievedProperties=&TertiaryRetrievedProperties=&HideComputers=1");
    EXPECT_NE(reopened.find(" selected >Tag</option>"), std::string::npos) << reopened;
}

TEST_F(PropertyPagesTest, ComputerPropertiesGroupedByValuesDatabaseAndGroup) {
    const std::string base = "page=RetrievedPropertiesList&SecondaryRetrievedProperties=&TertiaryRetrievedProperties=";
    const std::string byTag = D().Render(base + "&PrimaryRetrievedProperties=Tag");
    // Two spellings of one value are two groups; a computer with two values
    // is in both of theirs.
    EXPECT_NE(byTag.find(">alpha</td>"), std::string::npos) << byTag;
    EXPECT_NE(byTag.find(">Alpha</td>"), std::string::npos);
    EXPECT_NE(byTag.find(">&lt;error&gt;</td>"), std::string::npos);
    EXPECT_NE(byTag.find(">&lt;none&gt;</td>"), std::string::npos);
    EXPECT_EQ(byTag.find(kHostileTag), std::string::npos);
    EXPECT_EQ(LinkTexts(byTag, "SingleComputerReport").size(), 13U) << "twelve computers, one of them twice";
    // Undefined results left out.
    const std::string filtered = D().Render(base + "&PrimaryRetrievedProperties=Tag&FilterErrors=1");
    EXPECT_EQ(filtered.find(">&lt;error&gt;</td>"), std::string::npos);
    EXPECT_EQ(filtered.find(">&lt;none&gt;</td>"), std::string::npos);
    EXPECT_EQ(LinkTexts(filtered, "SingleComputerReport").size(), 10U) << "nor the computer without a result";
    // Counts only.
    const std::string counts = D().Render(base + "&PrimaryRetrievedProperties=Tag&HideComputers=1");
    EXPECT_TRUE(LinkTexts(counts, "SingleComputerReport").empty());
    EXPECT_NE(counts.find("(2 computers found. )"), std::string::npos) << "alpha: 1000 and 1005";
    // By database and computer group: the group's members under its name.
    const std::string groups = D().Render(base + "&PrimaryRetrievedProperties=&IncludeDB=1&IncludeGroup=1");
    EXPECT_NE(groups.find(">Main</td>"), std::string::npos);
    EXPECT_NE(groups.find("Group &lt;Twenty&gt; &amp; &quot;Co&quot;"), std::string::npos) << groups;
    const long long members =
        D().Count("select count(*) from PATCHELRESULTS where SiteID = 2 and ID = " + std::to_string(kComputerGroup) +
                  " and IsRelevant = 1");
    EXPECT_EQ(static_cast<long long>(LinkTexts(groups, "SingleComputerReport").size()), members);
    // A summarised property: the values per computer, joined in CSV; the
    // groups' keys lead every CSV line.
    const std::vector<std::vector<std::string>> csv =
        CSVRows(D().Render(base + "&PrimaryRetrievedProperties=Tag&SummarizeRetrievedProperties=Tag&ExportCSV=1"));
    bool joined = false;
    for (const auto& row : csv)
        if (row.size() == 3 && row[0] == "beta" && row[1] == kHostileComputerName) joined = row[2] == "alpha; beta";
    EXPECT_TRUE(joined) << "the computer with two values, its name in the CSV as it is";
    // Patchels as counts per computer.
    const std::string issues =
        D().Render(base + "&PrimaryRetrievedProperties=&ShowPatchels=1&HidePatchels=1&SummarizeRetrievedProperties=");
    EXPECT_NE(issues.find("issues found. )"), std::string::npos);
    EXPECT_THROW(D().Render("page=RetrievedPropertiesList&PrimaryRetrievedProperties=Tag"), URLParameterNotFound);
}

TEST_F(PropertyPagesTest, NoPageKeepsTheSessionsHeldAfterItsWalks) {
    for (const char* query :
         {"page=RetrievedPropertiesReport&RetrievedProperties=Tag&GraphRetrievedPropertiesType=pie",
          "page=CreateNewReport2&ReportType=cs", "page=CreateNewReport2&ReportType=cl",
          "page=RetrievedPropertiesList&PrimaryRetrievedProperties=Tag&SecondaryRetrievedProperties=&"
          "TertiaryRetrievedProperties="}) {
        EXPECT_FALSE(D().PageLeavesSessionsHeld(query)) << query;
    }
}

// The same database connected a second time under another name: every
// computer is there twice, under the same computer numbers, and counts twice.
class PropertyPagesOverTwoDatabasesTest : public PropertyPagesTest {
protected:
    static void SetUpTestSuite() {
        PropertyPagesTest::SetUpTestSuite();
        D().ConnectCopy("Copy", true);
    }
};

TEST_F(PropertyPagesOverTwoDatabasesTest, ComputersNumberedAlikeInTwoDatabasesCountApart) {
    const std::map<std::string, std::string> counts =
        CountsOf(D().Render("page=RetrievedPropertiesReport&RetrievedProperties=Tag&GraphRetrievedPropertiesType=none&"
                            "ExportCSV=1"));
    const std::string tag =
        "select count(*) from QUESTIONRESULTS where SiteID = 1 and PropertyID = 1 and AnalysisID = " +
        std::to_string(kTagProperty);
    const struct {
        std::string shown;
        long long expected;
    } cases[] = {
        {"alpha", 2 * TagCount("alpha")},
        {"beta", 2 * TagCount("beta")},
        {"<not reported>", 2 * (kComputerCount - D().Count(tag))},
    };
    for (const auto& c : cases) {
        const auto found = counts.find(c.shown);
        ASSERT_NE(found, counts.end()) << c.shown;
        EXPECT_EQ(found->second, std::to_string(c.expected)) << c.shown;
    }
}

}  // namespace
