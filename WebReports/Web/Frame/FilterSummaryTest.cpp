// The filter summary part by part, its blocks collapsed by the user's
// setting, its ids prefixed by the filter's identifier, its values escaped,
// plain lines in CSV; and the percentage bar.

#include "WebReports/Web/Frame/FilterSummaryInternal.h"

#include <gtest/gtest.h>

#include <string>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Members are built in the order they are declared and destroyed in reverse, so the installation
// root stands before everything that may read settings, the global state before the context that
// refers to it, and the client before its writer. Keep that order when adding a member.
class FilterSummaryTest : public ::testing::Test {
protected:
    // Owner and name together form the identifier "ann/f1", which the tests expect at the start of
    // element ids such as "ann/f1DatabaseFilterDiv".
    FilterSummaryTest() { filter_.SetOwnerAndName("ann", "f1"); }
    // Sets the mode on each call, so a CSV description does not carry over into a later call that
    // relies on the default. The result is the returned markup; nothing is read from client_.
    std::string Describe(HTMLOutputMode mode = kOutputNormal) {
        writer_.SetOutputMode(mode);
        return DescribeFilter(writer_, scripts_, context_, user_, filter_).Markup();
    }
    static bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

    TemporaryInstallationRoot root_;
    // With no database sessions, no database, Patchel or group can be looked up by name, which is
    // why the tests below expect placeholders in place of names.
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
    WebReportsUser user_ = WebReportsUser::ForName("ann");
    JavaScriptIncludeList scripts_;
    MemoryClientWriter client_;
    WebReportsHTML writer_{client_};
    WebReportsFilter filter_;
};

TEST_F(FilterSummaryTest, AnInactiveFilterSaysNothing) { EXPECT_EQ(Describe(), ""); }

TEST_F(FilterSummaryTest, Databases) {
    // Active with no database included is a state of its own: the heading appears with a message
    // under it, while the inactive filter above gives an empty string.
    filter_.GetDatabases().SetActive(true);
    const std::string none = Describe();
    EXPECT_TRUE(Has(none, "<b>Filtered on database:</b>")) << none;
    EXPECT_TRUE(Has(none, "id=\"ann/f1DatabaseFilterDiv\" style=\"display: inline\""));
    EXPECT_TRUE(Has(none, "No valid databases enabled.")) << none;
    // No session has database 7, so its line is the placeholder "<unknown>". The placeholder is
    // escaped like a real name, hence the entities in the expected text.
    filter_.GetDatabases().Include(7);
    EXPECT_TRUE(Has(Describe(), "&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&nbsp;&lt;unknown&gt;<br />\n")) << Describe();
}

TEST_F(FilterSummaryTest, SitesPropertiesAndPatchelPartsAreEscapedAndCollapsible) {
    filter_.GetSites().mode = kFilterExclude;
    // The site's name is itself markup. The headings continue "<b>" with other words, so "<b>site"
    // could only come from a value written unescaped.
    filter_.GetSites().values = {"<b>site</b>"};
    filter_.GetComputers().properties.Add(PropertyCondition("OS", std::string("Linux <6>")), kFilterInclude);
    filter_.GetComputers().properties.Add(PropertyCondition("Owner", std::string()), kFilterExclude);
    filter_.GetPatchels().AddCategory("Security & <Updates>", true);
    // The fields are day, month and year: {1, 2, 2024} is 1 February. With only the end set, the
    // text is "Before" and the date.
    filter_.GetPatchels().SetReleaseEnd(Date{1, 2, 2024}, true);
    filter_.GetPatchels().AddCommentCondition("x'y", false, kCommentContains);
    const std::string text = Describe();
    EXPECT_TRUE(Has(text, "<b>Exclude sites: </b>")) << text;
    EXPECT_TRUE(Has(text, "id=\"ExcludeSiteFilterDiv\""));
    EXPECT_TRUE(Has(text, "id=\"ExcludeSiteFilterImg\""));
    EXPECT_TRUE(Has(text, "&lt;b&gt;site&lt;/b&gt;"));
    EXPECT_FALSE(Has(text, "<b>site"));
    EXPECT_TRUE(Has(text, "Include property 'OS': ")) << text;
    // The number at the end tells the property blocks apart, counting on from the include
    // condition (0) to the exclude condition (1).
    EXPECT_TRUE(Has(text, "id=\"ann/f1PropertyFilterDiv0\""));
    EXPECT_TRUE(Has(text, "id=\"ann/f1PropertyFilterDiv1\""));
    EXPECT_TRUE(Has(text, "Linux &lt;6&gt;"));
    EXPECT_TRUE(Has(text, "&lt;no value&gt;")) << "an empty value";
    EXPECT_TRUE(Has(text, "Include Patchel categories: "));
    EXPECT_TRUE(Has(text, "id=\"ann/f1IncludePatchel categoriesFilter\""));
    EXPECT_TRUE(Has(text, "Security &amp; &lt;Updates&gt;"));
    EXPECT_TRUE(Has(text, "Before Thu, 01 Feb 2024")) << text;
    // A comment condition has no list of values, so it is one bold line without a block to
    // collapse. The apostrophe stays as it is in text.
    EXPECT_TRUE(Has(text, "<b>Exclude Patchels where comment contains 'x'y'</b><br />\n")) << text;

    // Adding a start to the end set above turns "Before" into a range, both dates joined by a
    // dash.
    filter_.GetPatchels().SetReleaseStart(Date{5, 1, 2023}, true);
    EXPECT_TRUE(Has(Describe(), "Thu, 05 Jan 2023&nbsp;&mdash;&nbsp;Thu, 01 Feb 2024")) << Describe();

    // The same filter is described again, now with the setting. The checks cover the whole text,
    // so a single block left expanded, or a single minus image, fails them.
    user_.SetSetting("MinimizeFilter", "1");
    const std::string collapsed = Describe();
    EXPECT_FALSE(Has(collapsed, "display: inline"));
    EXPECT_TRUE(Has(collapsed, "plus.bmp"));
    EXPECT_FALSE(Has(collapsed, "minus.bmp"));
}

TEST_F(FilterSummaryTest, ComputersPatchelsAndGroups) {
    filter_.GetComputers().lastReportTime = LastReportTimeCondition(3600, -1);
    filter_.GetComputers().adPaths.Add("OU=<x>", kFilterInclude);
    filter_.GetPatchels().AddID(PatchelIdentity(1, 5), false);
    filter_.GetComputers().groups.mode = kFilterInclude;
    filter_.GetComputers().groups.values = {"db/Site/9"};
    const std::string text = Describe();
    EXPECT_TRUE(Has(text, "<b>Last report time is less than")) << text;
    EXPECT_TRUE(Has(text, "<b>Include Active Directory Path: OU=&lt;x&gt;</b><br />\n"));
    EXPECT_TRUE(Has(text, "Exclude Patchels: "));
    EXPECT_TRUE(Has(text, "id=\"ann/f1ExcludePatchelFilter\""));
    EXPECT_TRUE(Has(text, "Include Computer Group: "));
    // The Patchel no database knows and the group of a site no session has.
    const std::size_t first = text.find("&lt;undefined&gt;");
    ASSERT_NE(first, std::string::npos);
    // The first placeholder must come before the group heading and the last one after it. This
    // shows that the Patchel part and the group part each wrote one, which a plain search for the
    // text could not tell.
    EXPECT_LT(first, text.find("Include Computer Group: "));
    EXPECT_GT(text.rfind("&lt;undefined&gt;"), text.find("Include Computer Group: "));
    // A group value is divided at its slashes, as in "db/Site/9". A value without a slash makes
    // the description throw instead of printing something partial.
    filter_.GetComputers().groups.values = {"no separator"};
    EXPECT_THROW(Describe(), ExceptionPL);
}

TEST_F(FilterSummaryTest, CSVIsPlainLines) {
    filter_.GetSites().mode = kFilterInclude;
    filter_.GetSites().values = {"A"};
    filter_.GetComputers().properties.Add(PropertyCondition("OS", std::string("L")), kFilterInclude);
    const std::string text = Describe(kOutputCSV);
    // A single "<" would mean that a tag or an HTML placeholder got into the export.
    EXPECT_FALSE(Has(text, "<")) << text;
    EXPECT_TRUE(Has(text, "Include sites: \n")) << text;
    EXPECT_TRUE(Has(text, "      \"L\"\n")) << text;
}

// A reported value or a date reaches a CSV export as a quoted field, a
// formula as the formula of its text: a spreadsheet runs neither.
TEST_F(FilterSummaryTest, CSVValuesAreFieldsAndFormulasStayTexts) {
    filter_.GetComputers().properties.Add(PropertyCondition("Owner", std::string("=HYPERLINK(\"x\")")), kFilterInclude);
    PatchelConditions& patchels = filter_.GetPatchels();
    patchels.releaseDateMode = kFilterInclude;
    patchels.releaseStart = Date{2, 1, 2026};
    patchels.releaseEnd = Date{4, 3, 2026};
    const std::string csv = Describe(kOutputCSV);
    // The value is quoted twice. As a formula of its text, =HYPERLINK("x") becomes
    // ="=HYPERLINK(""x"")"; as a CSV field that is wrapped in quotes and each inner quote doubled
    // again, which gives four quotes on each side of the x.
    EXPECT_TRUE(Has(csv, "      \"=\"\"=HYPERLINK(\"\"\"\"x\"\"\"\")\"\"\"\n")) << csv;
    // No ampersand means no HTML entity: the range's "&nbsp;&mdash;&nbsp;" has to become a plain "
    // - " here, while the page below keeps the entities.
    EXPECT_FALSE(Has(csv, "&")) << csv;
    EXPECT_TRUE(Has(csv, " - ")) << csv;
    const std::string page = Describe();
    EXPECT_TRUE(Has(page, "=HYPERLINK(&quot;x&quot;)")) << page;
    EXPECT_TRUE(Has(page, "&nbsp;&mdash;&nbsp;")) << page;
}

TEST_F(FilterSummaryTest, PercentageBars) {
    // The expected cells for one fraction. Where greyCell is false, greyText is not looked at.
    struct Case {
        double fraction;
        int width;
        const char* barCell;
        bool greyCell;
        const char* greyText;
    };
    // At 0 there is no coloured cell and at 1 no grey one. 5.00% does not fit inside its bar and
    // moves to the grey cell, while 8.00% fits and leaves that cell empty. 0.004 would round to no
    // width, so the bar is kept at 1% and the text still says 0.40%.
    const Case cases[] = {
        {0.0, 70, "<td  align=\"left\" >0.00%</td>", false, ""},
        {1.0, 70, "<td width=\"100%\" bgcolor=#1AE92D align=\"right\" >100.00%</td>", false, ""},
        {0.05, 70, "<td width=\"5%\" bgcolor=#1AE92D>&nbsp;</td>", true, "<td>5.00%</td>"},
        {0.08, 70, "<td width=\"8%\" bgcolor=#1AE92D align=\"right\" >8.00%</td>", true, "<td></td>"},
        {0.004, 70, "<td width=\"1%\" bgcolor=#1AE92D>&nbsp;</td>", true, "<td>0.40%</td>"},
    };
    for (const Case& c : cases) {
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        WritePercentageBar(writer, c.fraction, Html(), c.width, "#1AE92D");
        const std::string& bar = client.Output();
        EXPECT_TRUE(Has(bar, c.barCell)) << c.fraction << "\n" << bar;
        if (c.greyCell) {
            EXPECT_TRUE(Has(bar, c.greyText)) << c.fraction << "\n" << bar;
        }
        // The outer cell takes the requested 70% of the row whatever the fraction is; the widths
        // in the table above are shares of this inner table.
        EXPECT_TRUE(Has(bar, "<td width=\"70%\"><table width=\"100%\" border=\"0\" bgcolor=#d0d0d0>"));
    }
    MemoryClientWriter client;
    WebReportsHTML writer(client);
    WriteCompletionBar(writer, 0.5);
    EXPECT_TRUE(Has(client.Output(), "HelpID=12")) << client.Output();
    writer.SetOutputMode(kOutputCSV);
    // Drops the bar written in normal mode, so the empty output below speaks for the CSV call
    // alone.
    client.Clear();
    WriteCompletionBar(writer, 0.5);
    EXPECT_EQ(client.Output(), "");
}

}  // namespace
