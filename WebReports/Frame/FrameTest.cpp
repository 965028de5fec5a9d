// The frame's base element and the current-filter line: what the request
// names stays inside its attribute or script string, a malformed saved-filter
// name is refused, and the active-filter line links to the filter editor.

#include <gtest/gtest.h>

#include <string>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Context/NoSessionsGlobalState.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Filters/WebReportsFilter.h"
#include "WebReports/Frame/CurrentFilterBox.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/JavaScriptIncludeList.h"
#include "WebReports/Html/MemoryClientWriter.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Request/URLParameters.h"

namespace {

// Gives each test its own installation root, settings and data context.
class FrameTest : public ::testing::Test {
protected:
    // The members, root_ among them, are already constructed when this runs. The reload comes
    // after the keys are created so that the shared configuration instance reads them.
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        WebReportsConfiguration::Instance().Reload();
    }
    // Renders the box for a raw query string and returns everything written. The query also
    // selects the output mode. Calls within one test share context_, so a filter set there shows
    // up in later calls.
    std::string FilterBox(const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        writer.SetOutputModeFromParameters(parameters);
        WriteCurrentFilterBox(writer, parameters, context_);
        return output.Output();
    }

    // Members are built in this order and destroyed in reverse. context_ is given global_, so it
    // has to be declared after it.
    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
};

TEST_F(FrameTest, TheBaseAddressIsTheHeadsFirstElementEscaped) {
    // The first address shows that a space is left alone; the second tries to close the attribute
    // and the tag, and must come out as entities.
    for (const auto& [base, expected] : {
             std::pair<std::string, std::string>{"http://web.example/Sites/a b/",
                                                 "<BASE HREF=\"http://web.example/Sites/a b/\">"},
             {"http://x/\"><script>alert(1)</script>",
              "<BASE HREF=\"http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\">"},
         }) {
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        JavaScriptIncludeList scripts;
        PageStart start{writer, &context_, 0, nullptr, nullptr, nullptr, scripts, "", "Title"};
        start.baseAddress = base;
        WritePageBodyStart(start);
        const std::string& page = output.Output();
        const std::size_t found = page.find(expected);
        ASSERT_NE(found, std::string::npos) << page;
        // Accepts the title tag in either case, as only its position after the base element
        // matters.
        EXPECT_LT(found, page.find("<TITLE>") == std::string::npos ? page.find("<title>") : page.find("<TITLE>"));
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    }
    MemoryClientWriter output;
    WebReportsHTML writer(output);
    JavaScriptIncludeList scripts;
    // Here baseAddress is left at its default.
    WritePageBodyStart(PageStart{writer, &context_, 0, nullptr, nullptr, nullptr, scripts, "", "Title"});
    EXPECT_EQ(output.Output().find("<BASE"), std::string::npos) << "no base element without an address";
}

TEST_F(FrameTest, TheCurrentFilterLineKeepsTheRequestsNameInItsScriptString) {
    // The script variable is written even when the request names no filter, but then holds an
    // empty string.
    const std::string plain = FilterBox("page=CustomReport");
    EXPECT_NE(plain.find("g_current_filter = '';\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("wr_filterbox"), std::string::npos) << "no active filter, no filter line";

    const std::string named = FilterBox("OldSavedFilterName=ann%2FMine");
    EXPECT_NE(named.find("g_current_filter = 'ann/Mine';\n"), std::string::npos) << named;

    // Combines a quote, a closing script tag, a backslash and a newline. In the expected string
    // the quote gains a backslash, the slash of the closing tag is escaped, the backslash is
    // doubled and the newline becomes an escape. The opening script tag may stay, since it cannot
    // end the script element.
    const std::string hostile = FilterBox(BuildQueryPair("OldSavedFilterName", "a/';</script><script>alert(1)//\\\n"));
    EXPECT_EQ(hostile.find("</script><script>"), std::string::npos) << hostile;
    EXPECT_NE(hostile.find("g_current_filter = 'a/\\';<\\/script><script>alert(1)//\\\\\\n';"), std::string::npos)
        << hostile;

    // After decoding, the name contains no slash, so it cannot be split into its two parts.
    EXPECT_THROW(FilterBox("OldSavedFilterName=no%20separator"), BadWebReportsFilterID);
    // The name is valid this time, so the empty result comes from the CSV mode alone.
    EXPECT_EQ(FilterBox("ExportCSV=1&OldSavedFilterName=ann%2FMine"), "") << "nothing in CSV output";
}

TEST_F(FrameTest, AnActiveReportFilterLinksToTheFilterEditor) {
    // Setting the mode without adding a site is enough to make the filter active, which the
    // assertion confirms before the output is examined.
    context_.GetReportFilter().GetSites().mode = kFilterInclude;
    ASSERT_TRUE(context_.GetReportFilter().IsActive());
    // The page of the request must become the oldPage of the link, and the oldPage it brought
    // along must be dropped.
    const std::string unsaved = FilterBox("page=CustomReport&oldPage=x&ReportID=%3Cb%3E");
    const std::size_t box = unsaved.find("<div id=\"wr_filterbox\">");
    ASSERT_NE(box, std::string::npos) << unsaved;
    // Cuts off the script string, so the checks below apply to the visible line only.
    const std::string line = unsaved.substr(box);
    EXPECT_NE(line.find("Active Filter: <b><a href=\"/webreports?"), std::string::npos) << line;
    EXPECT_NE(line.find("oldPage=CustomReport"), std::string::npos) << line;
    EXPECT_EQ(line.find("oldPage=x"), std::string::npos) << line;
    EXPECT_NE(line.find("page=CreateFilter"), std::string::npos) << line;
    EXPECT_NE(line.find("&lt;unsaved filter&gt;</a></b>"), std::string::npos) << line;

    const std::string saved = FilterBox("page=CustomReport&OldSavedFilterName=%3Cann%3E%2F%3Ci%3EMine");
    // The part after the slash is shown first and the part before it follows in parentheses, both
    // escaped.
    EXPECT_NE(saved.find("&lt;i&gt;Mine (&lt;ann&gt;)</a>"), std::string::npos) << saved;
    // The search starts at the box because the script string ahead of it may contain the raw tag.
    EXPECT_EQ(saved.find("<i>", saved.find("wr_filterbox")), std::string::npos) << "markup only in the script string";
}

}  // namespace
