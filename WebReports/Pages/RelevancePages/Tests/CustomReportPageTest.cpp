// The custom report page over a loaded session of a generated deployment and
// a reporting database of its own: stored and site custom reports inside the
// frame with their relevance instructions evaluated for the request, who may
// see another user's custom report, which identifier parameter wins, missing
// reports, and hostile parameter values through the whole request.

#include <gtest/gtest.h>

#include <chrono>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <thread>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Store/Site/WebReportStore.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Relevance/EngineLoadingInternal.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/RelevancePages/CustomReportPage.h"
#include "WebReports/Pages/RelevancePages/ProcessingInstructions.h"
#include "WebReports/Pages/RelevancePages/RelevancePages.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/PageLinksTestSupport.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/SandboxedFrameTestSupport.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/Dispatch.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

constexpr char kRefused[] = "You do not have privileges to view this report.";
constexpr char kNotCustom[] = "The selected report is not a custom report.";
constexpr char kNotFound[] = "The report could not be found.";
// A body without instructions: markup, entities, a script and an instruction
// of another target pass unchanged.
constexpr char kPlainBody[] =
    "<h1 class=\"x\">Weekly &amp; more</h1><script>var a = 1 < 2;</script><?php echo 1; ?>\n<p>end</p>";

class CustomReportPageTest : public SessionDeploymentTest {
protected:
    static void SetUpTestSuite() {
        SessionDeploymentTest::SetUpTestSuite();
        engineLoaded_ = WithLeakCheckPaused([] { return LoadEngineAndLibraries(); });
    }
    static void TearDownTestSuite() {
        UnloadEngineAndLibraries();
        SessionDeploymentTest::TearDownTestSuite();
    }

    void SetUp() override {
        SessionDeploymentTest::SetUp();
        if (HasFatalFailure()) return;
        ASSERT_TRUE(engineLoaded_) << "the engine beside the test program";
        TemporaryFile file;
        WriteBytesToFile(
            "<VNTWebReport><Name>Site &lt;report&gt;</Name><Type>CustomReport</Type>"
            "<Data>&lt;p&gt;From the site: &lt;?relevance 2 + 3?&gt;&lt;/p&gt;</Data></VNTWebReport>",
            file.GetLocation());
        // A site file of the action site, numbered past the generated objects.
        DatabaseObject report(CPropertiesRow(kActionSiteName, siteReport_, false, ManyVersion(), 0, ZonedTime(), "",
                                             kContentTypeFile, "site.vntwrpt"));
        report.SetFieldText("Name", ConstData(std::string("site.vntwrpt")));
        CreateObject(*connection_, report, file.GetLocation());
        StoreActionSiteMasthead();
        WebReportsConfiguration::Instance().Reload();
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        // The web reports of the sites come with the last refresh task.
        const WebReportStore& reports = state_->FindSession(0)->GetWebReportStore();
        for (int pass = 0; pass < 100000 && reports.GetReports().empty(); ++pass) {
            state_->ServiceForegroundTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(reports.GetReports().size(), 1u);

        WebReportsODBCDatabase& database = reporting_.GetDatabase();
        ASSERT_TRUE(database.AddUser("ann", "h", false));
        ASSERT_TRUE(database.AddUser("bob", "h", false));
        ASSERT_TRUE(database.AddUser("root", "h", true));
        AllowUsersToViewCustomReports(false);
    }
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    void AllowUsersToViewCustomReports(bool allow) {
        ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kWebReportsKeyPath),
                                        StringPL("AllowUserViewCustom"), StringPL(allow ? "1" : "0")));
        WebReportsConfiguration::Instance().Reload();
        ASSERT_EQ(WebReportsConfiguration::Instance().GetAllowUserViewCustom(), allow);
    }

    // Saves a report of the owner, its HTML the author's (the owner's, as
    // when the owner typed it in; "" for nobody's, as an import's); its number.
    std::int32_t Save(const std::string& name, const std::string& owner, const std::string& body,
                      std::int32_t type = WebReport::kCustom, bool isPublic = true,
                      std::optional<std::string> author = std::nullopt) {
        WebReport report;
        report.name = name;
        report.type = type;
        report.isPublic = isPublic;
        report.data = body;
        report.htmlAuthor = author.value_or(owner);
        SessionDataContext data(*state_, &reporting_.GetDatabase());
        reporting_.GetDatabase().GetStoredReportStore().AddReport(report, WebReportsUser::ForName(owner), data);
        return StoredReportNumber(report.id);
    }

    // The page for a query text, for the user (an administrator when named
    // "root"), over every database.
    std::string Serve(const std::string& query, const std::string& userName = "root", bool intoFile = false) {
        SessionDataContext data(*state_, &reporting_.GetDatabase());
        data.SetUser(userName, "key-" + userName);
        data.GetRestrictionFilter().GetDatabases().IncludeAll();
        data.GetReportFilter().GetDatabases().IncludeAll();
        data.PrepareVisibleSets();
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        URLParameters parameters;
        parameters.ParseQueryString("page=CustomReport&" + query);
        writer.SetOutputModeFromParameters(parameters);
        writer.SetOmitHTTPHead(intoFile);
        WebReportsUser user = WebReportsUser::ForNameAndAdmin(userName, userName == "root");
        CookieJar cookies;
        PageContext context{writer, parameters, data, 2, user, cookies, ""};
        ServeCustomReport(context);
        return output.Output();
    }
    std::string ServeNumber(std::int32_t number, const std::string& userName = "root") {
        return Serve("ReportID=" + std::to_string(number), userName);
    }

    // The content area of a framed page: after the title bar, before the tail.
    static std::string Content(const std::string& page) {
        const std::size_t start = page.find("<div id=\"wr_datapage\">");
        if (start == std::string::npos) return std::string();
        return page.substr(start);
    }

    // What the page shows of the report: the document of its sandboxed frame
    // when it has one, else the content area.
    static std::string Shown(const std::string& page) {
        return HoldsSandboxedFrame(page) ? SandboxedFrameDocument(page) : Content(page);
    }
    static bool IsSandboxed(const std::string& page) { return HoldsSandboxedFrame(page); }

    inline static bool engineLoaded_ = false;
    ReportingDatabaseFixture reporting_;
    std::unique_ptr<SessionGlobalState> state_;
    const std::uint32_t siteReport_ = 70;
};

TEST_F(CustomReportPageTest, ABodyWithoutInstructionsIsSentUnchangedInsideTheFrame) {
    const std::int32_t number = Save("Weekly <b>numbers</b>", "ann", kPlainBody);
    // Its author sees it as part of the page.
    const std::string page = ServeNumber(number, "ann");
    EXPECT_FALSE(IsSandboxed(page));
    const std::string content = Content(page);
    ASSERT_FALSE(content.empty()) << page;
    EXPECT_NE(content.find(std::string("g_current_filter = '';\n//-->\n</SCRIPT>") + kPlainBody +
                           "</div></div></div></div></body></html>"),
              std::string::npos)
        << "the filter line, the body, the page tail\n"
        << content;
    // The title is the report's name, escaped; the base address is the
    // report's files folder.
    EXPECT_NE(page.find("<div id=\"wr_titlebar\">Weekly &lt;b&gt;numbers&lt;/b&gt; "), std::string::npos) << page;
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    EXPECT_NE(page.find("<BASE href=\"" + configuration.GetHostURL() + "/" +
                        configuration.GetReportFilesPath().GetLeafName() + "/" + std::to_string(number) + "/\" >"),
              std::string::npos)
        << page;
    for (const char* script :
         {"/JavaScript/CreateRequest.js", "/JavaScript/EvaluateString.js", "/JavaScript/ToggleDisplay.js"})
        EXPECT_NE(page.find(script), std::string::npos) << script;
    // The report's actions post back to this page: the editor's hand-off
    // ("Configure Report") and the store of a copy name it.
    std::map<std::string, std::string> actions;
    for (const PostedLink& link : ReadPostedLinks(page)) actions[link.text] = link.Query();
    const std::string report = "ReportID=" + std::to_string(number);
    EXPECT_EQ(actions["Configure Report"], "EditReport=1&" + report + "&page=CustomReport");
    EXPECT_EQ(actions["Store Report"], report + "&oldPage=CustomReport&page=SaveReport");
    EXPECT_EQ(actions["Printable Version"], "PrintableVersion=1&" + report + "&page=CustomReport");
}

TEST_F(CustomReportPageTest, InstructionsAreEvaluatedForTheRequest) {
    const std::int32_t number = Save(
        "Counts", "root", "<p>Six times seven: <?relevance 6 * 7?>; <?Relevance \"a<b\"?>; <?relevance nonsense?></p>");
    const std::string content = Shown(ServeNumber(number, "ann"));
    EXPECT_NE(content.find("<p>Six times seven: 42; a&lt;b; "), std::string::npos) << content;
    EXPECT_EQ(content.find("?relevance"), std::string::npos) << "every instruction is replaced";
    EXPECT_EQ(content.find("nonsense?>"), std::string::npos);

    const std::int32_t unclosed = Save("Unclosed", "root", "<p><?relevance 1");
    EXPECT_THROW(ServeNumber(unclosed), UnclosedProcessingInstructionException);
}

TEST_F(CustomReportPageTest, WhoMaySeeAnotherUsersCustomReport) {
    const std::int32_t bobs = Save("Bob's", "bob", "<p>bob's body</p>");
    const std::int32_t bobsPrivate = Save("Bob's own", "bob", "<p>bob's own body</p>", WebReport::kCustom, false);
    const std::int32_t anns = Save("Ann's", "ann", "<p>ann's body</p>", WebReport::kCustom, false);
    const std::int32_t admins = Save("Root's", "root", "<p>root's body</p>");
    const std::int32_t adminsPrivate = Save("Root's own", "root", "<p>root's own body</p>", WebReport::kCustom, false);
    const std::int32_t orphan = Save("Orphan", "gone", "<p>orphan's body</p>");
    const std::int32_t bobsTemplate = Save("Bob's template", "bob", "", WebReport::kTemplate);
    const std::int32_t bobsPrivateTemplate = Save("Bob's own template", "bob", "", WebReport::kTemplate, false);
    struct Case {
        std::int32_t report;
        const char* user;
        bool allowed;
        const char* expected;
    };
    for (const Case& c : {
             Case{bobs, "ann", false, kRefused},
             Case{bobs, "ann", true, "<p>bob's body</p>"},
             // A private report stays its owner's even while users may view
             // each other's custom reports.
             Case{bobsPrivate, "ann", true, kRefused},
             Case{bobsPrivate, "bob", false, "<p>bob's own body</p>"},
             Case{bobsPrivate, "root", false, "<p>bob's own body</p>"},
             Case{anns, "ann", false, "<p>ann's body</p>"},
             Case{admins, "ann", false, "<p>root's body</p>"},
             Case{adminsPrivate, "ann", false, kRefused},
             Case{adminsPrivate, "ann", true, kRefused},
             Case{orphan, "ann", false, kRefused},
             Case{bobs, "root", false, "<p>bob's body</p>"},
             Case{bobsTemplate, "root", false, kNotCustom},
             Case{bobsTemplate, "ann", true, kNotCustom},
             Case{bobsTemplate, "ann", false, kRefused},
             Case{bobsPrivateTemplate, "ann", true, kRefused},
         }) {
        AllowUsersToViewCustomReports(c.allowed);
        const std::string page = ServeNumber(c.report, c.user);
        const std::string label = std::to_string(c.report) + " for " + c.user + (c.allowed ? " (users may view)" : "");
        EXPECT_NE(Shown(page).find(c.expected), std::string::npos) << label << "\n" << page;
        const bool refused = std::string(c.expected) == kRefused || std::string(c.expected) == kNotCustom;
        if (refused) {
            EXPECT_NE(page.find("<font color=\"red\">" + std::string(c.expected) + "</font>"), std::string::npos)
                << label;
            EXPECT_NE(page.find("<div id=\"wr_titlebar\">Single Custom Report "), std::string::npos) << label;
            EXPECT_EQ(page.find("body</p>"), std::string::npos) << label;
            EXPECT_EQ(page.find("<BASE"), std::string::npos) << label;
        }
    }
}

// A report's script never runs with another user's login: whoever did not
// write the report gets it sanitized (without its script) in a frame that
// the browser sandboxes into an origin of its own (no same-origin, no forms,
// no pop-ups), with the style sheet and base address of the page; its author
// gets it in the page, as written.
TEST_F(CustomReportPageTest, AnotherUsersReportRunsInASandboxedFrame) {
    const std::string body =
        "<script>parent.document.forms[0].submit()</script><p id=\"x\">a \"quoted\" &amp; more</p>";
    const std::int32_t anns = Save("Ann's", "ann", body);
    AllowUsersToViewCustomReports(true);
    struct Case {
        const char* viewer;
        bool sandboxed;
    };
    for (const Case& c : {Case{"root", true}, Case{"bob", true}, Case{"ann", false}, Case{"ANN", false}}) {
        const std::string page = ServeNumber(anns, c.viewer);
        EXPECT_EQ(IsSandboxed(page), c.sandboxed) << c.viewer << "\n" << page;
        EXPECT_EQ(Shown(page).find(body) != std::string::npos, !c.sandboxed) << c.viewer;
        if (!c.sandboxed) continue;
        EXPECT_NE(Shown(page).find("<p id=\"x\">a \"quoted\" &amp; more</p>"), std::string::npos) << c.viewer;
        EXPECT_EQ(Shown(page).find("parent.document"), std::string::npos) << c.viewer;
        // Nothing of the body is markup of the page itself.
        EXPECT_EQ(page.find("<script>parent."), std::string::npos) << c.viewer;
        EXPECT_EQ(page.find("<p id=\"x\">"), std::string::npos) << c.viewer;
        const std::string tag = SandboxedFrameTag(page);
        EXPECT_NE(tag.find("sandbox=\"allow-scripts allow-top-navigation-by-user-activation\""), std::string::npos)
            << tag;
        EXPECT_EQ(tag.find("allow-same-origin"), std::string::npos);
        EXPECT_EQ(tag.find("allow-forms"), std::string::npos);
        EXPECT_EQ(tag.find("allow-popups"), std::string::npos);
        const std::string document = Shown(page);
        const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
        // The frame's own policy first: loads from this server only.
        EXPECT_EQ(document.find("<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" "
                                "content=\"" +
                                SandboxedDocumentPolicy() +
                                "\">\n<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\n<base href=\"" +
                                configuration.GetHostURL() + "/" + configuration.GetReportFilesPath().GetLeafName() +
                                "/" + std::to_string(anns) + "/\">"),
                  0u)
            << document;
        // The report's scripts do not come along: nothing of it runs.
        EXPECT_EQ(document.find("<script src="), std::string::npos) << document;
        EXPECT_NE(document.find("parent.postMessage({wrFrameHeight:"), std::string::npos);
    }

    // A CSV export is a download, never a page: the body as it is. A page
    // rendered into a file (a mail, an archived run, its PDF) for a user
    // follows the page's rule: raw only for the author.
    const std::string csv = Serve("ExportCSV=1&ReportID=" + std::to_string(anns), "bob");
    EXPECT_FALSE(IsSandboxed(csv));
    EXPECT_TRUE(IsSandboxed(Serve("ReportID=" + std::to_string(anns), "bob", true)));
    EXPECT_TRUE(IsSandboxed(Serve("ReportID=" + std::to_string(anns), "root", true)));
    EXPECT_FALSE(IsSandboxed(Serve("ReportID=" + std::to_string(anns), "ann", true)));
    // A rename by an administrator leaves the HTML ann's; once he changed
    // it (the editor makes the HTML his then), it is his: raw for him alone.
    WebReportsODBCDatabase& database = reporting_.GetDatabase();
    WebReport changed = database.GetStoredReportStore().GetReport(anns);
    changed.name = "Ann's, renamed";
    database.GetStoredReportStore().UpdateReport(changed, WebReportsUser::ForNameAndAdmin("root", true));
    EXPECT_FALSE(IsSandboxed(ServeNumber(anns, "ann")));
    EXPECT_TRUE(IsSandboxed(ServeNumber(anns, "root")));
    changed.htmlAuthor = "root";
    database.GetStoredReportStore().UpdateReport(changed, WebReportsUser::ForNameAndAdmin("root", true));
    EXPECT_TRUE(IsSandboxed(ServeNumber(anns, "ann")));
    EXPECT_FALSE(IsSandboxed(ServeNumber(anns, "root")));
}

// Whose HTML it is travels with the HTML, not with the report: a copy that
// an administrator stored of ann's report is his report, its HTML still
// ann's; an imported report and one stored before authors were kept are
// nobody's, their owners' neither.
TEST_F(CustomReportPageTest, OnlyTheAuthorOfTheHTMLGetsItInThePage) {
    AllowUsersToViewCustomReports(true);
    const std::string body = "<script>parent.document.forms[0].submit()</script>";
    const std::int32_t copy = Save("Root's copy of ann's", "root", body, WebReport::kCustom, true, "ann");
    const std::int32_t imported = Save("Imported", "root", body, WebReport::kCustom, true, "");
    const std::int32_t legacy = Save("Stored before", "bob", body, WebReport::kCustom, true, "");
    struct Case {
        std::int32_t report;
        const char* viewer;
        bool sandboxed;
    };
    for (const Case& c :
         {Case{copy, "root", true}, Case{copy, "ann", false}, Case{copy, "bob", true}, Case{imported, "root", true},
          Case{imported, "ann", true}, Case{legacy, "bob", true}, Case{legacy, "root", true}}) {
        const std::string page = ServeNumber(c.report, c.viewer);
        EXPECT_EQ(IsSandboxed(page), c.sandboxed) << c.report << " for " << c.viewer << "\n" << page;
        if (c.sandboxed) {
            EXPECT_EQ(page.find("<script>parent."), std::string::npos);
        }
    }
}

// The link of a mail stands for its owner through a saved-report code, while
// the browser that follows it may be logged in as someone else: the owner's
// own report is sandboxed then, too.
TEST_F(CustomReportPageTest, AReportOpenedByAMailedCodeIsSandboxed) {
    InstallRelevancePages();
    const std::int32_t anns = Save("Ann's mailed", "ann", "<p>mailed body</p>");
    URLParameters stored;
    stored.ParseQueryString("page=CustomReport&ReportID=" + std::to_string(anns));
    const std::int64_t code = reporting_.GetDatabase().CreateMagicLogin(stored, "ann");
    MemoryClientWriter output;
    HandleWebReportsRequest(output, *state_, reporting_.GetDatabase(), "GET", "SavedReportCode=" + std::to_string(code),
                            "", 0x0a000001u, "", 0, "");
    EXPECT_TRUE(IsSandboxed(output.Output())) << output.Output();
    EXPECT_NE(Shown(output.Output()).find("<p>mailed body</p>"), std::string::npos);
}

TEST_F(CustomReportPageTest, CustomReportIDWinsAndMissingReportsAreSaid) {
    const std::int32_t first = Save("First", "root", "<p>first</p>");
    const std::int32_t second = Save("Second", "root", "<p>second</p>");
    const std::string both = Serve("ReportID=" + std::to_string(first) + "&CustomReportID=" + std::to_string(second));
    EXPECT_NE(both.find("<p>second</p>"), std::string::npos) << both;
    EXPECT_EQ(both.find("<p>first</p>"), std::string::npos);
    // The name form of an identifier.
    EXPECT_NE(Serve("CustomReportID=root%2FFirst%2F1").find("<p>first</p>"), std::string::npos);

    const std::string missing = ServeNumber(second + 100);
    EXPECT_NE(missing.find("<font color=\"red\">" + std::string(kNotFound) + "</font>"), std::string::npos) << missing;
    EXPECT_NE(missing.find("<div id=\"wr_titlebar\">Single Custom Report "), std::string::npos);
    EXPECT_EQ(missing.find("g_current_filter"), std::string::npos) << "no filter line without a report";

    EXPECT_THROW(Serve("ReportID="), NotANumeral);
    EXPECT_THROW(Serve(""), NotANumeral);
    EXPECT_THROW(Serve("CustomReportID=root%2FNone%2F1"), NoSuchReportID);
    EXPECT_THROW(Serve("CustomReportID=" + MakeObjectIdentifier("ActionSite (Main)", 999999)), NoSuchReportID);
}

TEST_F(CustomReportPageTest, ASitesCustomReportComesFromItsSession) {
    const std::string identifier = MakeObjectIdentifier("ActionSite (Main)", siteReport_);
    const std::string page = Serve("CustomReportID=" + identifier);
    // A site's report is nobody's own: always in the sandbox.
    EXPECT_TRUE(IsSandboxed(page));
    EXPECT_NE(Shown(page).find("<p>From the site: 5</p>"), std::string::npos) << page;
    EXPECT_NE(page.find("<div id=\"wr_titlebar\">Site &lt;report&gt; "), std::string::npos);
    // The base address of the page and of its frame is the report's folder
    // of the site's files, which this server serves with the page's rights.
    const std::string folder = WebReportsConfiguration::Instance().GetHostURL() +
                               "/PatchelFiles/ActionSite%20(Main)/reports/" + std::to_string(siteReport_) + "/";
    EXPECT_NE(page.find("<BASE href=\"" + folder + "\" >"), std::string::npos) << page;
    EXPECT_NE(page.find("&lt;base href=&quot;" + folder + "&quot;&gt;"), std::string::npos) << page;
    // Saved with no owner: refused to users unless they may view every one.
    EXPECT_NE(Serve("CustomReportID=" + identifier, "ann").find(kRefused), std::string::npos);
    AllowUsersToViewCustomReports(true);
    EXPECT_NE(Serve("CustomReportID=" + identifier, "ann").find("From the site: 5"), std::string::npos);
}

TEST_F(CustomReportPageTest, TheEditorTakesRequestsWithEditReport) {
    const std::int32_t number = Save("Editable", "root", "<p>body</p>");
    const std::string page = Serve("EditReport=1&ReportID=" + std::to_string(number));
    EXPECT_NE(page.find("This page is not available in this server."), std::string::npos) << page;
    EXPECT_EQ(page.find("<p>body</p>"), std::string::npos);

    InstallCustomReportEditor([](PageContext& context) {
        context.writer.WriteHTMLResponseHead();
        context.writer.WriteEscapedText("editor for " + context.parameters.GetValue("ReportID"));
    });
    EXPECT_NE(Serve("EditReport=1&ReportID=" + std::to_string(number)).find("editor for " + std::to_string(number)),
              std::string::npos);
    InstallCustomReportEditor(nullptr);
}

// Hostile values in the page's parameters, through the request entry with a
// logged-in administrator: the page or an error page, and nothing of the
// request or the report's name as markup.
TEST_F(CustomReportPageTest, HostileParametersAreShownEscaped) {
    InstallRelevancePages();
    const std::int32_t number = Save("<script>alert('name')</script>", "root", "<p>body</p>");
    reporting_.GetDatabase().CreateSession("root", CurrentTimeInSeconds() + 3600, "token-1");
    const std::string cookies = std::string(kLoginUserCookie) + "=root; " + kLoginSessionCookie + "=token-1";
    const std::string hostile[] = {"<script>alert(1)</script>",
                                   "\"><img src=x onerror=alert(1)>",
                                   "1' or '1'='1",
                                   "x/<b>x</b>/1",
                                   "%00%ff%",
                                   "99999999999999999999",
                                   std::string(100000, 'A'),
                                   "-1"};
    for (const char* name : {"CustomReportID", "ReportID", "navHistoryIndex", "OldSavedFilterName"}) {
        for (const std::string& value : hostile) {
            URLParameters parameters;
            parameters.AddValue("page", "CustomReport");
            if (std::string(name) != "ReportID") parameters.AddValue("ReportID", std::to_string(number));
            parameters.AddValue(name, value);
            MemoryClientWriter output;
            HandleWebReportsRequest(output, *state_, reporting_.GetDatabase(), "GET", parameters.ToQueryString(),
                                    cookies, 0x0a000001u, "", 0, "");
            const std::string& page = output.Output();
            const std::string label = std::string(name) + "=" + value.substr(0, 40);
            EXPECT_EQ(page.rfind("HTTP/1.", 0), 0u) << label;
            EXPECT_EQ(page.find("Please enter your username and password"), std::string::npos) << label;
            for (const char* markup : {"<script>alert(1)</script>", "<img src=x", "<b>x</b>"})
                EXPECT_EQ(page.find(markup), std::string::npos) << label << ": " << markup;
        }
    }
    // The report's name in the title, a value the page ignores, and a
    // saved-filter name that is not one, shown escaped.
    const std::string query = "page=CustomReport&ReportID=" + std::to_string(number);
    MemoryClientWriter shown;
    HandleWebReportsRequest(shown, *state_, reporting_.GetDatabase(), "GET", query + "&navHistoryIndex=%3Cb%3E",
                            cookies, 0x0a000001u, "", 0, "");
    EXPECT_NE(shown.Output().find("<p>body</p>"), std::string::npos) << shown.Output();
    EXPECT_FALSE(IsSandboxed(shown.Output())) << "root's own report";
    EXPECT_NE(shown.Output().find("&lt;script&gt;alert('name')&lt;/script&gt;"), std::string::npos);
    MemoryClientWriter filter;
    HandleWebReportsRequest(filter, *state_, reporting_.GetDatabase(), "GET",
                            query + "&OldSavedFilterName=%3Cimg%20src%3Dx%20onerror%3Dalert(1)%3E", cookies,
                            0x0a000001u, "", 0, "");
    EXPECT_NE(filter.Output().find("Incorrect WebReportsFilterID format: '&lt;img src=x onerror=alert(1)&gt;'"),
              std::string::npos)
        << filter.Output();
}

}  // namespace
