// The page frame in each output mode, its layout cookie, navigation, boxes,
// the help page, and that what a request names stays inside the attribute or
// script string it is written into.

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrameInternal.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// A server whose databases are still loading.
class LoadingGlobalState : public NoSessionsGlobalState {
public:
    // This answer alone makes the frame add the hidden warning box and the polling scripts; the
    // rest behaves like the state without sessions.
    bool AreAllDatabasesLoaded() override { return false; }
};

// Each test gets its own settings root, context and user, so errors, history and filters left by
// one test do not reach the next. FilterBox and Page build a fresh writer for each call, but calls
// within one test share the context, which the history and error tests depend on.
class FrameTest : public ::testing::Test {
protected:
    // The settings keys have to exist before Reload reads them. The configuration is one shared
    // instance, so without the reload it could still hold what an earlier test loaded.
    void SetUp() override {
        CreateWebReportsSettingsKeys("localhost");
        WebReportsConfiguration::Instance().Reload();
        context_.SetUser("ann", "key");
    }
    // Gives only what WriteActiveFilterBox writes. The output mode is taken from the same query,
    // so "ExportCSV=1" in the query is enough to test the CSV case.
    std::string FilterBox(const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        writer.SetOutputModeFromParameters(parameters);
        WriteActiveFilterBox(writer, parameters, context_);
        return output.Output();
    }
    // A whole page: the frame with a line of content, then its end.
    struct PageOptions {
        // The defaults describe an ordinary page: a title that needs escaping, no box of report
        // actions, not reached through a history link (-1), not recorded in the history, no layout
        // cookie, and the fixture's context when none is given. A test names just the options it
        // changes.
        std::string query;
        std::string title = "T<1>";
        std::int32_t actionMask = kActionNoBox;
        std::int32_t pageFlag = 0;
        std::int32_t historyIndex = -1;
        bool record = false;
        std::string cookie;
        WebReportsDataContext* context = nullptr;
    };
    // Writes the frame, a marker as content and the end of the page. No response head is written,
    // so the output starts with the page itself; the CSV test relies on that when it compares the
    // beginning.
    std::string Page(const PageOptions& options) {
        URLParameters parameters;
        parameters.ParseQueryString(options.query);
        CookieJar cookies;
        // An empty option adds no cookie at all, which is a different case from a cookie with too
        // few fields.
        if (!options.cookie.empty()) cookies.ParseCookieHeader("wruistyle=" + options.cookie);
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        writer.SetOutputModeFromParameters(parameters);
        JavaScriptIncludeList scripts;
        // The values are matched to PageStart's members by position, so a member added or moved
        // there changes what they mean here. The 7 is the help topic that the title bar's link
        // opens.
        PageStart start{writer,
                        options.context != nullptr ? options.context : &context_,
                        options.pageFlag,
                        &user_,
                        &cookies,
                        &parameters,
                        scripts,
                        "",
                        options.title,
                        7,
                        options.historyIndex,
                        options.actionMask,
                        options.record};
        WritePageBodyStart(start);
        writer.WriteText(Html::Literal("CONTENT"));
        writer.EndReportPage();
        return output.Output();
    }

    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    WebReportsDataContext context_{global_, nullptr};
    // The name contains markup to show that the frame escapes it. It is set apart from the plain
    // "ann" given to the context in SetUp.
    WebReportsUser user_ = WebReportsUser::ForNameAndAdmin("ann<b>", true);
};

bool Has(const std::string& page, const std::string& text) { return page.find(text) != std::string::npos; }

TEST_F(FrameTest, TheBaseAddressIsTheHeadsFirstElementEscaped) {
    // The first address passes through unchanged, its space included. The second tries to close
    // the attribute and the element; its quote and angle brackets must come out as entities.
    for (const auto& [base, expected] : {
             std::pair<std::string, std::string>{"http://web.example/Sites/a b/",
                                                 "<BASE href=\"http://web.example/Sites/a b/\" >"},
             {"http://x/\"><script>alert(1)</script>",
              "<BASE href=\"http://x/&quot;&gt;&lt;script&gt;alert(1)&lt;/script&gt;\" >"},
         }) {
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        JavaScriptIncludeList scripts;
        // User, cookies and parameters are null here: the start of a page can be written without
        // them.
        PageStart start{writer, &context_, 0, nullptr, nullptr, nullptr, scripts, "", "Title"};
        start.baseAddress = base;
        WritePageBodyStart(start);
        const std::string& page = output.Output();
        const std::size_t found = page.find(expected);
        ASSERT_NE(found, std::string::npos) << page;
        // A base address governs the relative addresses that follow it, so it has to come before
        // the other elements of the head.
        EXPECT_LT(found, page.find("<title>"));
        EXPECT_EQ(page.find("<script>alert"), std::string::npos);
    }
    MemoryClientWriter output;
    WebReportsHTML writer(output);
    JavaScriptIncludeList scripts;
    // The same page with baseAddress left at its default.
    WritePageBodyStart(PageStart{writer, &context_, 0, nullptr, nullptr, nullptr, scripts, "", "Title"});
    EXPECT_EQ(output.Output().find("<BASE"), std::string::npos) << "no base element without an address";
}

TEST_F(FrameTest, TheNormalPageHasTheWholeFrame) {
    const std::string page = Page({});
    // Each part is searched for separately, so their order is not checked. The last one does fix
    // the nesting: the content sits in the innermost element, and four closing tags end the frame
    // before the body closes.
    for (const char* part : {
             "<title>T&lt;1&gt; - Web Reports</title>",
             "<SCRIPT src=\"/JavaScript/headerjscript.js\"",
             "<body onload=\"OnBodyLoad();\" onresize=\"OnBodyResize();\"><div id=\"wr_bodyDiv\"><div "
             "id=\"wr_header\">",
             "<li><b>ann&lt;b&gt;</b> | ",
             "page=EditUserDefault\" class=\"wr_top_menu\">Preferences</a> | ",
             "id=\"wr_logout\"",
             "<div id=\"wr_version\">version 7.0.9.110</div>",
             "<div id=\"wr_leftbar\">",
             "id=\"wr_reportfavorites\"",
             "id=\"wr_reporthistory\"",
             "<div id=\"wr_togglebar\" onclick=\"ToggleLeftBar()\"",
             "<div id=\"wr_titlebar\">T&lt;1&gt; <a onclick=\"window.open('/webreports?page=Help&HelpID=7'",
             "<div id=\"wr_content\"><div id=\"wr_datapage\">CONTENT</div></div></div></div></body></html>",
         })
        EXPECT_TRUE(Has(page, part)) << part << "\n" << page;
    EXPECT_FALSE(Has(page, "wr_reportactions\"")) << "action flag 1 leaves the box out";
    EXPECT_FALSE(Has(page, "wr_warningbox")) << "every database is loaded";
    EXPECT_FALSE(Has(page, "Generated on"));
    EXPECT_FALSE(Has(page, "<b>ann<b>")) << "the user's name is escaped";
}

TEST_F(FrameTest, NavigationByTheUsersRights) {
    // The first argument is the administrator's right, the second the read-only restriction; the
    // three calls below cover one, the other and neither.
    const auto navigation = [](bool administrator, bool readOnly) {
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        WriteNavigation(writer, administrator, readOnly);
        return output.Output();
    };
    const std::string administrator = navigation(true, false);
    EXPECT_TRUE(Has(administrator,
                    "chart_16.gif\" alt=\"\"> <a href=\"/webreports?page=Main\" "
                    "class=\"wr_top_menu\">Overview</a> | "));
    // The last entry is followed by the end of the list and not by " | ". Which entry is last
    // depends on the rights: Database for an administrator, Users for others.
    EXPECT_TRUE(Has(administrator,
                    "dbicon.gif\" alt=\"\"> <a href=\"/webreports?page=Settings\" "
                    "class=\"wr_top_menu\">Database</a></ul>"));
    const std::string user = navigation(false, false);
    EXPECT_FALSE(Has(user, "Database"));
    EXPECT_TRUE(Has(user, ">Users</a></ul>"));
    EXPECT_TRUE(Has(user, ">Create</a>"));
    const std::string readOnly = navigation(false, true);
    EXPECT_FALSE(Has(readOnly, "Create"));
    EXPECT_FALSE(Has(readOnly, "Schedule"));
    // The separator shows that more entries follow Reports even though Create and Schedule are
    // gone.
    EXPECT_TRUE(Has(readOnly, ">Reports</a> | "));
}

TEST_F(FrameTest, TheLayoutCookie) {
    // A cookie value, texts the page must contain and texts it must not.
    struct Case {
        const char* cookie;
        std::vector<const char*> present, absent;
    };
    // In "1,0,1,1,x,400px" the first four fields show or hide the left bar, actions, favorites and
    // history, and the sixth is the height. The second case has an empty field, which is skipped
    // and not counted, so its height is still found. Three fields are too few and give an empty
    // style element. The last case puts markup in the height, which must come out escaped so that
    // it cannot end the style element.
    const std::vector<Case> cases = {
        {"1,0,1,1,x,400px",
         {"div#wr_leftbar { display: block; }\ndiv#wr_content { margin-left: 195px; }\n"
          "div#wr_togglebar { left: 195px; height: 400px; }\n",
          "div#wr_reportactions { display: none; }\ndiv#wr_reportfavorites { display: block; }\n"
          "div#wr_reporthistory { display: block; }\ndiv#wr_datapage { height: 400px; }\n"},
         {}},
        {"1,,0,1,1,x,400px", {"div#wr_reportactions { display: none; }", "height: 400px"}, {}},
        {"0,1,1,1,x,9px", {"div#wr_leftbar { display: none; }", "div#wr_titlediv { left: 23px;"}, {}},
        {"1,0,1", {"<style type=\"text/css\">\n<!--\n\n-->\n</style>"}, {"div#"}},
        {"1,1,1,1,x,1px}</style><script>alert(1)</script>",
         {"height: 1px}&lt;/style&gt;&lt;script&gt;alert(1)&lt;/script&gt;;"},
         {"<script>alert"}},
    };
    // The title and query stay at their defaults, so the cookie is all that differs between the
    // pages.
    for (const Case& c : cases) {
        const std::string page = Page({.cookie = c.cookie});
        for (const char* text : c.present) EXPECT_TRUE(Has(page, text)) << c.cookie << ": " << text << "\n" << page;
        for (const char* text : c.absent) EXPECT_FALSE(Has(page, text)) << c.cookie << ": " << text;
    }
    // Compare the cookie with too few fields above, which still gets an element without rules.
    EXPECT_FALSE(Has(Page({}), "<style")) << "no cookie, no style element";
}

TEST_F(FrameTest, ReducedFramesOfTheOtherOutputs) {
    // With an error waiting, a missing error box in the modes below is the frame's decision and
    // not a lack of anything to show.
    global_.SetBackgroundError("broken");
    const std::string printable = Page({.query = "PrintableVersion=1"});
    EXPECT_TRUE(Has(printable, "printable.css")) << printable;
    EXPECT_TRUE(Has(printable, "<body>T&lt;1&gt;<br />\n")) << printable;
    EXPECT_TRUE(Has(printable, "class=\"wr_errorbox\"")) << "errors show in the printable page";
    EXPECT_FALSE(Has(printable, "wr_header"));
    EXPECT_FALSE(Has(printable, "wr_leftbar"));
    // The time after "Generated on " changes from run to run, so the texts before and after it are
    // checked separately.
    EXPECT_TRUE(Has(printable, "CONTENT<br />\n<br />\nGenerated on ")) << printable;
    EXPECT_TRUE(Has(printable, "Version 7.0.9.110\n</body></html>")) << printable;

    const std::string simple = Page({.query = "SimpleOutput=1"});
    // The simple body is matched as a whole, up to the closing tags, so an extra box or a line
    // about when it was generated would fail here.
    EXPECT_TRUE(Has(simple, "<body><div id=\"wr_simpleBody\">T&lt;1&gt;<br />\nCONTENT</div></body></html>")) << simple;
    EXPECT_FALSE(Has(simple, "wr_errorbox")) << "the simple page leaves the boxes out";

    const std::string csv = Page({.query = "ExportCSV=1"});
    // Searching backwards from position 0 can only match at the very start, so this is a test for
    // a prefix. The title is a quoted field here and keeps its angle brackets, since CSV needs no
    // HTML escaping.
    EXPECT_EQ(csv.rfind("\"T<1>\"\n\nCONTENT\n\n\"Generated on ", 0), 0u) << csv;
    EXPECT_TRUE(Has(csv, "\"\n\nVersion 7.0.9.110\n")) << csv;
    EXPECT_FALSE(Has(csv, "<div"));

    const std::string settings = Page({.pageFlag = 3});
    EXPECT_FALSE(Has(settings, "wr_errorbox")) << "page flag 3 shows no error box";
}

TEST_F(FrameTest, WhileDatabasesLoadThePagePollsTheCache) {
    LoadingGlobalState loading;
    // Built on the loading state in place of the fixture's, and handed to Page through its context
    // option.
    WebReportsDataContext context(loading, nullptr);
    const std::string page = Page({.context = &context});
    EXPECT_TRUE(Has(page, "/JavaScript/CreateRequest.js"));
    EXPECT_TRUE(Has(page, "/JavaScript/UpdateCache.js"));
    // The box is in the page from the start but hidden.
    EXPECT_TRUE(Has(page, "<div id=\"wr_warningbox\" class=\"wr_warningbox\" style=\"display: none\">"));
    // The call stands directly before the content, so polling is started by the page itself.
    EXPECT_TRUE(Has(page, "UpdateCache();\n//-->\n</SCRIPT>CONTENT")) << page;
    // Page flag 3 leaves out the warning box even while databases are loading.
    EXPECT_FALSE(Has(Page({.pageFlag = 3, .context = &context}), "wr_warningbox"));
}

TEST_F(FrameTest, ListedErrorsShowTheBannerWithTheErrorPageLink) {
    // The starting point: without an error there is no banner, so the one below comes from the
    // failure set next.
    EXPECT_FALSE(Has(Page({}), "wr_errorbox"));
    // A background failure not shown yet goes into the list with the page.
    global_.SetBackgroundError("background <failure>");
    const std::string page = Page({});
    EXPECT_TRUE(Has(page, "<div class=\"wr_errorbox\"><b>Errors: </b><br />\nErrors have occurred.")) << page;
    EXPECT_TRUE(Has(page, "View <a href=\"/webreports?page=ViewErrors\">Error</a> page")) << page;
    EXPECT_FALSE(Has(page, "background")) << "the failure's text is the error page's";
    // Writing the page has moved the failure into the error list, where it stays. The next two
    // checks therefore run with an error listed and still expect no banner.
    EXPECT_FALSE(global_.HasNoErrors());
    // The page of the report itself (flag 3) and the other outputs show none.
    EXPECT_FALSE(Has(Page({.pageFlag = 3}), "wr_errorbox"));
    EXPECT_FALSE(Has(Page({.query = "ExportCSV=1"}), "wr_errorbox"));
    // Only emptying the list removes the banner from the normal page; showing it does not.
    global_.ClearErrors();
    EXPECT_FALSE(Has(Page({}), "wr_errorbox"));
}

// A background failure that only names its class is said in words: the
// error list names no class.
VNT_DECLARE_EXCEPTION(FrameTestUnlistedKind, DebuggableException);

TEST(BackgroundTextTest, AFailureIsSaidInWordsNeverByItsClass) {
    // Failures with the text each must give. An ExceptionPL is introduced as "threw exception",
    // the others as "threw STL exception". NotANumeral has words of its own, the kind declared
    // above falls back to the general sentence, and a standard exception keeps its message.
    const struct {
        std::exception_ptr failure;
        const char* text;
    } cases[] = {
        {std::make_exception_ptr(NotANumeral()), "Background thread threw STL exception: a whole number was expected"},
        {std::make_exception_ptr(FrameTestUnlistedKind()),
         "Background thread threw STL exception: an internal failure stopped it"},
        {std::make_exception_ptr(ExceptionPL("the site is gone")),
         "Background thread threw exception: the site is gone"},
        {std::make_exception_ptr(std::runtime_error("a plain text")),
         "Background thread threw STL exception: a plain text"},
    };
    for (const auto& c : cases) {
        const std::string text = ExceptionToBackgroundText(c.failure);
        EXPECT_EQ(text, c.text);
        // Some compilers begin the name of a type with "class ", so this would catch a raw type
        // name even if an expected text were changed to contain one.
        EXPECT_EQ(text.find("class "), std::string::npos) << text;
    }
}

TEST_F(FrameTest, TheCurrentReportBox) {
    // 0x7e is 126, that is 2 + 4 + 8 + 16 + 32 + 64: every action flag used here, without flag 1,
    // which would leave the box out.
    const std::string all = Page({.query = "page=X&q=1", .actionMask = 0x7e});
    const std::vector<PostedLink> links = ReadPostedLinks(all);
    std::map<std::string, std::string> queries;
    // Indexed by the link's text. A link that is missing reads as an empty query below and fails
    // its comparison.
    for (const PostedLink& link : links) queries[link.text] = link.Query();
    EXPECT_EQ(queries["Configure Report"], "EditReport=1&page=X&q=1");
    // Saving and e-mailing lead to another page, so the request's own page X moves to oldPage or
    // emailPage. The other links stay on page X and add one parameter.
    EXPECT_EQ(queries["Store Report"], "oldPage=X&page=SaveReport&q=1");
    EXPECT_EQ(queries["Export to CSV"], "ExportCSV=1&page=X&q=1");
    EXPECT_EQ(queries["Printable Version"], "PrintableVersion=1&page=X&q=1");
    EXPECT_EQ(queries["Email Report"], "emailPage=X&page=EmailReport&q=1");
    EXPECT_TRUE(Has(all,
                    "<SELECT name=\"FilterName\" SIZE=1 ID=\"FilterNameID\" onchange=\"SubmitFilterForm( "
                    "wrlink1, createfilterform, wrlink0 );\" class=\"wr_filterselect\">"))
        << all;
    // The form that creates a filter carries the current page as oldPage, just as the Store Report
    // link does.
    EXPECT_TRUE(Has(all,
                    "name=\"createfilterform\">\n<input type=hidden name=\"oldPage\" value=\"X\">"
                    "<input type=hidden name=\"page\" value=\"CreateFilter\">"))
        << all;
    // Choosing no filter submits an empty name; the label is escaped because it is written in
    // angle brackets.
    EXPECT_TRUE(Has(all, "<option value=\"\" class=\"wr_linkColor\">&lt;no filter&gt;</option>"));

    // The Overview's flags: filter, CSV, printable and e-mail; configure and
    // store greyed.
    const std::string overview = Page({.query = "page=Main", .actionMask = 114});
    EXPECT_TRUE(Has(overview, "<b class=\"wr_disabledmenu\">Configure Report</b>"));
    EXPECT_TRUE(Has(overview, "<b class=\"wr_disabledmenu\">Store Report</b>"));
    EXPECT_FALSE(PostedLinkQuery(overview, "Export to CSV").empty());

    // A read-only user sees neither configure nor store, but the others.
    user_.SetAdmin(false);
    user_.SetSetting("ReadOnlyUser", "1");
    // A mask of 0 enables no action but does not ask for the box to be left out either. So the box
    // is there with its entries greyed, and the two that a read-only user may not use are missing
    // altogether.
    const std::string readOnly = Page({.query = "page=X", .actionMask = 0});
    EXPECT_FALSE(Has(readOnly, "Configure Report"));
    EXPECT_FALSE(Has(readOnly, "Store Report"));
    EXPECT_TRUE(Has(readOnly, "<b class=\"wr_disabledmenu\">Filter Report</b>"));
    EXPECT_TRUE(Has(readOnly, "<b class=\"wr_disabledmenu\">Email Report</b>"));
}

TEST_F(FrameTest, TheRecentHistoryBox) {
    // The page is offered to the history and marked as the current one.
    const std::string first = Page({.query = "page=A&x=1", .record = true});
    EXPECT_TRUE(Has(first, "arrow.gif\" alt=\"\"> <b style=\"font-size: 0.9em\">T&lt;1&gt;</b>")) << first;
    // Clearing keeps the current request and adds one parameter to it; the ampersands are escaped
    // because the link stands in an attribute.
    EXPECT_TRUE(Has(first, "<a href=\"/webreports?page=A&amp;x=1&amp;ClearHistory=1\">[Clear History]</a>")) << first;
    // History entries are pages by their titles: each of these is another.
    Page({.query = "page=B", .title = "T<2>", .record = true});
    // An entry with an empty query, used below to check how its link is built.
    Page({.query = "", .title = "T<3>", .record = true});
    ASSERT_EQ(context_.GetHistoryCount(), 3);
    // The history keeps the plain title; only the box escapes it, once.
    EXPECT_EQ(context_.GetHistoryEntry(2).title, "T<1>");
    // Reached through history link 1: that entry is marked, none is added.
    const std::string again = Page({.query = "page=B", .title = "T<2>", .historyIndex = 1, .record = true});
    EXPECT_EQ(context_.GetHistoryCount(), 3);
    // Entry 0 was recorded with an empty query, so its index is the only parameter. Entry 2 keeps
    // its own query and has the index added at the end.
    EXPECT_TRUE(Has(again, "<a href=\"/webreports?navHistoryIndex=0\" class=\"wr_menu\">T&lt;3&gt;</a>")) << again;
    EXPECT_TRUE(Has(again, "<a href=\"/webreports?page=A&amp;x=1&amp;navHistoryIndex=2\" class=\"wr_menu\">")) << again;
    // The first and the last position are the same, so no second entry is marked as current.
    EXPECT_EQ(again.find("arrow.gif"), again.rfind("arrow.gif"));
    // With an empty request, ClearHistory has to follow the question mark directly, without an
    // ampersand.
    const std::string empty = Page({.query = "", .historyIndex = 0});
    EXPECT_TRUE(Has(empty, "<a href=\"/webreports?ClearHistory=1\">")) << empty;
}

TEST_F(FrameTest, TheCurrentFilterLineKeepsTheRequestsNameInItsScriptString) {
    // The script variable is written even when no filter is named, as an empty string; only the
    // visible line depends on an active filter.
    const std::string plain = FilterBox("page=CustomReport");
    EXPECT_NE(plain.find("g_current_filter = '';\n"), std::string::npos) << plain;
    EXPECT_EQ(plain.find("wr_filterbox"), std::string::npos) << "no active filter, no filter line";

    const std::string named = FilterBox("OldSavedFilterName=ann%2FMine");
    EXPECT_NE(named.find("g_current_filter = 'ann/Mine';\n"), std::string::npos) << named;

    // BuildQueryPair encodes the value, so parsing the query gives back exactly these characters,
    // line break included.
    const std::string hostile = FilterBox(BuildQueryPair("OldSavedFilterName", "a/';</script><script>alert(1)//\\\n"));
    EXPECT_EQ(hostile.find("</script><script>"), std::string::npos) << hostile;
    // In the script string the quote gets a backslash, "</" becomes "<\/", the backslash is
    // doubled and the line break becomes \n. The opening "<script>" may stay, because it cannot
    // end the script element it stands in.
    EXPECT_NE(hostile.find("g_current_filter = 'a/\\';<\\/script><script>alert(1)//\\\\\\n';"), std::string::npos)
        << hostile;

    // A filter is named by owner and name with a slash between them. A name without the slash is
    // refused with an exception and not shown as it is.
    EXPECT_THROW(FilterBox("OldSavedFilterName=no%20separator"), BadWebReportsFilterID);
    EXPECT_EQ(FilterBox("ExportCSV=1&OldSavedFilterName=ann%2FMine"), "") << "nothing in CSV output";
}

TEST_F(FrameTest, AnActiveReportFilterLinksToTheFilterEditor) {
    // Choosing a mode for the sites is enough to make the filter active; no site has to be listed.
    context_.GetReportFilter().GetSites().mode = kFilterInclude;
    ASSERT_TRUE(context_.GetReportFilter().IsActive());
    // The request has both a page and an older oldPage. In the link to the editor the current page
    // must replace the old value, so that the editor returns to this page and not to the one
    // before it.
    const std::string unsaved = FilterBox("page=CustomReport&oldPage=x&ReportID=%3Cb%3E");
    const std::size_t box = unsaved.find("<div id=\"wr_filterbox\">");
    ASSERT_NE(box, std::string::npos) << unsaved;
    // Searches from the box onwards, so the script written before it cannot satisfy or break the
    // checks on the link.
    const std::string line = unsaved.substr(box);
    EXPECT_NE(line.find("Active Filter: <b><a href=\"/webreports?"), std::string::npos) << line;
    EXPECT_NE(line.find("oldPage=CustomReport"), std::string::npos) << line;
    EXPECT_EQ(line.find("oldPage=x"), std::string::npos) << line;
    EXPECT_NE(line.find("page=CreateFilter"), std::string::npos) << line;
    EXPECT_NE(line.find("&lt;unsaved filter&gt;</a></b>"), std::string::npos) << line;

    // Owner and name change places for display: "<ann>/<i>Mine" is shown as "<i>Mine (<ann>)",
    // with both halves escaped.
    const std::string saved = FilterBox("page=CustomReport&OldSavedFilterName=%3Cann%3E%2F%3Ci%3EMine");
    EXPECT_NE(saved.find("&lt;i&gt;Mine (&lt;ann&gt;)</a>"), std::string::npos) << saved;
    EXPECT_EQ(saved.find("<i>", saved.find("wr_filterbox")), std::string::npos) << "markup only in the script string";
}

TEST_F(FrameTest, SearchBoxAndPatchelPrompts) {
    URLParameters parameters;
    // Name is also the search field's own parameter. The form carries the other parameters along
    // as hidden fields but must leave out the old Name, or it would be sent twice. The value of q
    // is a single quotation mark, to test the escaping of hidden values.
    parameters.ParseQueryString("page=X&Name=old&q=%22");
    MemoryClientWriter output;
    WebReportsHTML writer(output);
    WriteSearchBox(writer, parameters, "Name", Html::Literal("Name: "), "a\"b");
    const std::string box = output.Output();
    EXPECT_TRUE(Has(box, "<div id=\"wr_searchbox\"><form method=\"POST\" action=\"/webreports\" >")) << box;
    EXPECT_TRUE(Has(box, "Name: <input type=text name=\"Name\" size=\"20\" value=\"a&quot;b\" id=\"Name\">")) << box;
    EXPECT_TRUE(Has(box, "<input type=hidden name=\"q\" value=\"&quot;\">"));
    EXPECT_FALSE(Has(box, "value=\"old\""));
    // These outputs have no form. An empty search writes nothing, and a search that is set is
    // shown by its label.
    for (const char* mode : {"PrintableVersion=1", "ExportCSV=1"}) {
        MemoryClientWriter plain;
        WebReportsHTML plainWriter(plain);
        URLParameters modeParameters;
        modeParameters.ParseQueryString(mode);
        plainWriter.SetOutputModeFromParameters(modeParameters);
        // The mode comes from the writer, not from the parameters passed here. This call has to
        // leave the output empty, so what the next check finds was written by the second call.
        WriteSearchBox(plainWriter, parameters, "Name", Html::Literal("Name: "), "");
        EXPECT_EQ(plain.Output(), "") << mode;
        WriteSearchBox(plainWriter, parameters, "Name", Html::Literal("Name: "), "v");
        EXPECT_TRUE(Has(plain.Output(), "Name: ")) << mode;
    }

    MemoryClientWriter prompts;
    WebReportsHTML promptWriter(prompts);
    JavaScriptIncludeList scripts;
    // Further script for the page to run when a selection changes. In the site list it is added
    // after the call to ChangeSelect; in the Patchel list it stands alone.
    const AttributeScript more = "more();";
    WritePatchelSelectionPrompts(promptWriter, scripts, {"Site A", "Site B"},
                                 {"Sites", "siteID", "Patchels", "patchelID", more, true});
    const std::string text = prompts.Output();
    EXPECT_TRUE(Has(text,
                    "<p>Select the Patchel sites to include: <br />\n<SELECT name=\"Sites\" MULTIPLE SIZE=2 "
                    "ID=\"siteID\" onchange=\"ChangeSelect( 'siteID', 'patchelID', keyValueMap, completeList, "
                    "'');more();\">"))
        << text;
    // The Patchel list is written without any options, although two sites were passed in.
    EXPECT_TRUE(Has(text, "<SELECT name=\"Patchels\" MULTIPLE SIZE=25 ID=\"patchelID\" onchange=\"more();\"></SELECT>"))
        << text;
}

TEST_F(FrameTest, TheHelpPage) {
    // Serves the help page for a query with a new writer each time, so the results can be compared
    // as whole pages.
    const auto help = [&](const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        CookieJar cookies;
        PageContext context{writer, parameters, context_, 0, user_, cookies, ""};
        ServeHelpPage(context);
        return output.Output();
    };
    const std::string seven = help("HelpID=7");
    const std::string eight = help("HelpID=8");
    EXPECT_TRUE(Has(eight, "<title>Help - Web Reports</title>"));
    EXPECT_TRUE(Has(eight, "<body><div style=\"margin: 12px;\"><h3>Edit Filter</h3>"));
    // Compared from the end of the heading on, so the two topics may have different headings.
    EXPECT_EQ(seven.substr(seven.find("</h3>")), eight.substr(eight.find("</h3>"))) << "7 and 8 share one text";
    EXPECT_TRUE(Has(help("HelpID=5"), "<table border=\"0\">"));
    // A number without a topic, zero, a negative number and a text that is no number all end in
    // the same notice on a complete page; none of them throws.
    for (const char* query : {"HelpID=19", "HelpID=0", "HelpID=-1", "HelpID=x"}) {
        const std::string page = help(query);
        EXPECT_TRUE(Has(page, "<div style=\"margin: 12px;\">Help reference does not exist for this item at this time."))
            << query;
        EXPECT_FALSE(Has(page, "<h3>")) << query;
    }
    // Leaving HelpID out altogether is a different case: the message follows the head directly,
    // and neither a body nor the end of the page is written.
    const std::string none = help("");
    EXPECT_TRUE(Has(none, "</head>Could not locate reference.")) << none;
    EXPECT_FALSE(Has(none, "<body"));
    EXPECT_FALSE(Has(none, "</html>"));

    MemoryClientWriter output;
    WebReportsHTML writer(output);
    // Topic 0 stands for no help, so a caller can pass it on and gets nothing to show.
    EXPECT_TRUE(MakeHelpLink(writer, 0).IsEmpty());
    EXPECT_TRUE(Has(MakeHelpLink(writer, 3).Markup(), "HelpID=3', '_blank', 'width=400,height=250,"));
    EXPECT_TRUE(Has(MakeHelpLink(writer, 3).Markup(), ">[ ? ]</a>"));
    // The third argument replaces the usual "[ ? ]" as the text of the link; it is markup, so the
    // caller has to escape it first.
    EXPECT_TRUE(Has(MakeHelpLink(writer, 3, writer.Escaped("more")).Markup(), ">more</a>"));
    // The link opens its window by script, and none of these three outputs carries it.
    for (HTMLOutputMode mode : {kOutputCSV, kOutputSimple, kOutputPrintable}) {
        writer.SetOutputMode(mode);
        EXPECT_TRUE(MakeHelpLink(writer, 3).IsEmpty());
    }
}

TEST_F(FrameTest, ErrorPages) {
    MemoryClientWriter output;
    WebReportsHTML writer(output);
    // Nothing has been written yet, so the function has to supply the frame as well as the error
    // box.
    WriteErrorOnlyPage(writer, "it <broke>");
    const std::string page = output.Output();
    EXPECT_TRUE(Has(page, "<div class=\"wr_errorbox\">it &lt;broke&gt;</div>")) << page;
    EXPECT_TRUE(Has(page, ">Overview</a>"));
    EXPECT_FALSE(Has(page, ">Create</a>")) << "the navigation of a read-only user";
    EXPECT_TRUE(Has(page, "</div></div></div></body></html>")) << page;
    // A page that failed after its frame was written is ended once.
    MemoryClientWriter late;
    WebReportsHTML lateWriter(late);
    URLParameters parameters;
    CookieJar cookies;
    JavaScriptIncludeList scripts;
    // Brings the second writer to the point where a page has already begun, which is what the
    // error has to cope with here.
    lateWriter.WriteHTMLResponseHead();
    WritePageBodyStart(PageStart{lateWriter, &context_, 0, &user_, &cookies, &parameters, scripts, "", "Page"});
    // The frame is open, so the message goes into it and only the end of the page is added.
    WriteErrorOnlyPage(lateWriter, "late");
    EXPECT_TRUE(Has(late.Output(), "late</div>")) << late.Output();
    // Equal first and last positions show that no second page was started inside the first.
    EXPECT_EQ(late.Output().find("<html>"), late.Output().rfind("<html>"));
    // Four elements are closed here, as on an ordinary page with its content open, against the
    // three checked for the page that holds only an error.
    EXPECT_TRUE(Has(late.Output(), "</div></div></div></div></body></html>"));
}

}  // namespace
