/*
 * Drives the router through its two entries: DispatchPage, for a user who is already known, and
 * HandleWebReportsRequest, for a whole request with cookies and a database connection. A test
 * installs what the router will look up (a page handler, a report class, the stored-report loader,
 * registry settings, the user's own settings), sends a query and searches the text that a
 * MemoryClientWriter collected. The page table, the configuration and the loader are not members
 * of the fixture, so tests that change them put some of them back at their end. The checks on
 * parameters for saving, logging and size are called directly, without a page around them.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/NoSessionsGlobalState.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/Router/DispatchInternal.h"
#include "WebReports/Web/Router/PageTable.h"
#include "WebReports/Web/Router/TemplateParameters.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// Has to match the router's sentence letter for letter. Some tests expect it to be absent, and
// those would go on passing if only the router's wording changed.
constexpr const char* kRefusal = "As a Read-Only user, you do not have sufficient permissions to access this page.";
// The answer for a name the page table knows but has no code for; a name it does not know gets
// "Unknown page" instead.
constexpr const char* kNotAvailable = "This page is not available in this server.";

// A report that only says which page built it.
class MarkerReport : public ReportBase {
public:
    MarkerReport(PageContext& context, std::string marker) : ReportBase(context), marker_(std::move(marker)) {}
    void PrintReport() override {
        // The head goes out before the text, as in the handlers the tests install. The writer and
        // the cookies are inherited from ReportBase, which was built from the page's context.
        writer.WriteResponseHead(cookies, "text/html");
        writer.WriteEscapedText(marker_);
    }

private:
    std::string marker_;
};

class RouterTest : public ReportingDatabaseTest {
protected:
    void SetUp() override {
        // The keys are written before the reload, which then loads them; a reload placed first
        // would miss them.
        CreateWebReportsSettingsKeys("localhost");
        WebReportsConfiguration::Instance().Reload();
        InstallRouterPages();
        user_.SetName("ann");
    }
    // The page a logged-in request with this query text gets.
    const std::string& Dispatch(const std::string& query) {
        URLParameters parameters;
        parameters.ParseQueryString(query);
        CookieJar cookies;
        // One writer serves all the calls of a test, and the caller gets a reference to its
        // output. The text of one call is therefore gone after the next; a test that needs it
        // longer has to copy it.
        client_.Clear();
        WebReportsHTML writer(client_);
        DispatchPage(writer, context_, parameters, user_, cookies, false);
        return client_.Output();
    }
    // The setting alone does not decide: with AllowReadOnlyUsers at 0 the same user is served like
    // any other.
    void MakeReadOnly() { user_.SetSetting("ReadOnlyUser", "1"); }
    // Whole requests (HandleWebReportsRequest) connect to the fixture's
    // reporting database through the settings.
    void ConnectRequestsToTheFixture() {
        TestDatabaseRole& role = fixture_.GetRole();
        // ASSERT_TRUE returns from the lambda only, so a failed write is reported as a failure but
        // the writes after it still run.
        const auto set = [](const char* name, const std::string& value) {
            ASSERT_TRUE(WriteRegistryString(HKEY_LOCAL_MACHINE, StringPL(kWebReportsDatabaseKeyPath), StringPL(name),
                                            StringPL(value)));
        };
        set("LocalDBDSN", EnsurePrivateDatabase().dsn);
        set("LocalDBDatabase", role.GetDatabase());
        set("Username", role.GetName());
        set("Password", role.GetPassword());
        // SetUp loaded the configuration before these values were written, so it has to be loaded
        // again for the requests to connect with them.
        WebReportsConfiguration::Instance().Reload();
    }

    // Declared first, so it is built before the other members of this class and destroyed after
    // them.
    TemporaryInstallationRoot root_;
    NoSessionsGlobalState global_;
    // Has to stay below global_, which it is built from. database_ belongs to the base fixture, so
    // it exists before these members and outlives them.
    WebReportsDataContext context_{global_, &database_};
    WebReportsUser user_;
    MemoryClientWriter client_;
};

TEST_F(RouterTest, UnknownPagesAreNamedEscaped) {
    // The name is decoded from the query first and escaped when it is written. One check wants the
    // escaped sentence, the other that the raw tag appears nowhere on the page.
    const std::string& page = Dispatch("page=%3Cscript%3Ealert(1)%3C%2Fscript%3E");
    EXPECT_NE(page.find("Unknown page: &lt;script&gt;alert(1)&lt;/script&gt;"), std::string::npos) << page;
    EXPECT_EQ(page.find("<script>alert"), std::string::npos);
}

TEST_F(RouterTest, PagesAndReportsWithoutTheirCodeAreNotAvailable) {
    EXPECT_NE(Dispatch("page=ViewErrors").find(kNotAvailable), std::string::npos);
    EXPECT_NE(Dispatch("page=SingleComputerReport").find(kNotAvailable), std::string::npos);
}

TEST_F(RouterTest, InstalledHandlersAndReportClassesServeTheirNames) {
    // The query carries no flag, so the number printed comes from the table's entry for the page:
    // 0 for this one, 3 for EditAllUsers below. Setting a handler leaves that entry's flag as it
    // is.
    PageTable::Instance().SetPageHandler("StoreStats", [](PageContext& page) {
        page.writer.WriteResponseHead(page.cookies, "text/html");
        page.writer.WriteEscapedText("stats page, flag " + std::to_string(page.pageFlag));
    });
    EXPECT_NE(Dispatch("page=StoreStats").find("stats page, flag 0"), std::string::npos);
    PageTable::Instance().SetPageHandler("EditAllUsers", [](PageContext& page) {
        page.writer.WriteResponseHead(page.cookies, "text/html");
        page.writer.WriteEscapedText("users page, flag " + std::to_string(page.pageFlag));
    });
    EXPECT_NE(Dispatch("page=EditAllUsers").find("users page, flag 3"), std::string::npos);
    // A handler can be set only for a name the table already has; it cannot add a page.
    EXPECT_THROW(PageTable::Instance().SetPageHandler("NoSuchPage", [](PageContext&) {}), ExceptionPL);

    // Report classes are installed under the class's name, not the page's: the query below asks
    // for SingleOperatorReport, and the table leads from there to ReportSingleOperator.
    InstallReportClass("ReportSingleOperator", [](PageContext& page, int editFormFlag) {
        return std::make_unique<MarkerReport>(page, "operator report " + std::to_string(editFormFlag));
    });
    EXPECT_NE(Dispatch("page=SingleOperatorReport").find("operator report 0"), std::string::npos);
}

TEST_F(RouterTest, ReadOnlyUsersAreRefusedPagesAndReportsThatChangeWhatIsStored) {
    InstallReportClass("ReportStoreReport",
                       [](PageContext& page, int) { return std::make_unique<MarkerReport>(page, "report stored"); });
    // The same request is served while the user may still write, which shows that the refusal
    // further down comes from the read-only setting and not from a missing report.
    EXPECT_NE(Dispatch("page=SaveReport").find("report stored"), std::string::npos);
    EXPECT_EQ(Dispatch("page=CreateNewReport").find(kRefusal), std::string::npos);

    MakeReadOnly();
    ASSERT_TRUE(user_.IsReadOnly());
    // Each refusal carries the page's own title.
    const std::pair<const char*, const char*> refused[] = {
        {"SaveReport", "Store Report"},
        {"CreateNewReport", "Create Report"},
        {"EvaluateRelevance", "Evaluate Relevance"},
        {"ZIV", "Evaluate Relevance"},
        {"SaveFilterPage", "Save Filter"},
        {"EditStoredReport", "Edit Report"},
        {"ScheduledActivity", "Scheduled Activities"},
        {"SingleScheduledActivity", "Single Scheduled Activity"},
    };
    for (const auto& [name, title] : refused) {
        const std::string& page = Dispatch(std::string("page=") + name);
        EXPECT_NE(page.find(kRefusal), std::string::npos) << name;
        // The refusal has to take the report's place: a page that carried both would mean that the
        // report had run.
        EXPECT_EQ(page.find("report stored"), std::string::npos) << name;
        EXPECT_NE(page.find(std::string("<title>") + title + " - Web Reports</title>"), std::string::npos)
            << name << ": " << page.substr(0, 600);
    }
    // The SOAP page answers read-only users with a fault of its own.
    EXPECT_EQ(Dispatch("page=EvaluateRelevanceSOAP").find(kRefusal), std::string::npos);

    // With read-only users switched off nobody is read-only.
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsKeyPath));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "AllowReadOnlyUsers", 0));
    WebReportsConfiguration::Instance().Reload();
    // The user's own ReadOnlyUser setting is still "1" here; only the server's switch has changed.
    EXPECT_NE(Dispatch("page=SaveReport").find("report stored"), std::string::npos);
    // Puts the switch back and loads it, since the configuration object is shared and keeps what
    // it loaded last.
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, "AllowReadOnlyUsers", 1));
    WebReportsConfiguration::Instance().Reload();
}

TEST_F(RouterTest, TheCreateReportPageNamesTheCurrentFilterAboveItsForm) {
    const std::string& page = Dispatch("page=CreateNewReport&OldSavedFilterName=ann%2FMine");
    // The slash arrives as %2F and has to stand decoded in the script. Its position is kept
    // because the assignment must come before the form in the page's text.
    const std::size_t filter = page.find("g_current_filter = 'ann/Mine';");
    ASSERT_NE(filter, std::string::npos) << page;
    EXPECT_LT(filter, page.find("name=\"createForm\""));
}

TEST_F(RouterTest, WithoutAPageTheUsersStartPageIsShown) {
    PageTable::Instance().SetPageHandler("Settings", [](PageContext& page) {
        page.writer.WriteResponseHead(page.cookies, "text/html");
        page.writer.WriteText(Html::Literal("settings page"));
    });
    user_.SetSetting("StartPage", "Settings");
    EXPECT_NE(Dispatch("").find("settings page"), std::string::npos);
    // No handler is set here for this page, so "not available" is the sign that the changed
    // setting was followed; the page shown before would mean that it was not.
    user_.SetSetting("StartPage", "Reports");
    EXPECT_NE(Dispatch("").find(kNotAvailable), std::string::npos);
}

TEST_F(RouterTest, SavedReportsComeThroughTheirLoader) {
    // No loader has been set by this test yet, and the answer is the same as for an id that a
    // loader does not know. The id is repeated on the page, so it has to come back escaped.
    const std::string& missing = Dispatch("page=Report&ReportID=%22%3E%3Cb%3E7");
    EXPECT_NE(missing.find("Could not find the report identified by: &quot;&gt;&lt;b&gt;7"), std::string::npos)
        << missing;

    // The loader has three outcomes. False means that there is no such report; true with a refusal
    // shows that reason instead of a report; true with a name and a urlText runs the urlText as
    // the page's query.
    SetStoredReportLoader(
        [](WebReportsDataContext&, WebReportsUser&, std::string_view id, StoredReportParameters& report) {
            if (id == "14") {
                // The reason is plain text with a raw tag in it: escaping it is the router's part,
                // not the loader's.
                report.refusal = "The parameter \"<b>x SortOrder\" is not one a report may carry.";
                return true;
            }
            if (id != "12") return false;
            report.name = "Mine";
            report.urlText = "page=StoreStats&Sort=1";
            return true;
        });
    PageTable::Instance().SetPageHandler("StoreStats", [](PageContext& page) {
        page.writer.WriteResponseHead(page.cookies, "text/html");
        // ReportName is not in the urlText above, so finding "Mine" here shows that the router
        // adds the loaded report's name to the parameters.
        page.writer.WriteEscapedText("stored report " + page.parameters.GetValueOrEmpty("ReportName"));
    });
    EXPECT_NE(Dispatch("page=Report&ReportID=12").find("stored report Mine"), std::string::npos);
    EXPECT_NE(Dispatch("page=Report&ReportID=13").find("Could not find the report identified by: 13"),
              std::string::npos);
    // A site's report the loader refused shows the reason, escaped.
    const std::string refused = Dispatch("page=Report&ReportID=14");
    EXPECT_NE(refused.find("The parameter &quot;&lt;b&gt;x SortOrder&quot; is not one a report may carry."),
              std::string::npos)
        << refused;
    // The loader is not part of the fixture and would otherwise stay set for the tests that run
    // after this one.
    SetStoredReportLoader(nullptr);
}

// Needs no fixture: both checks work on the query's text alone, without a user or a database.
TEST(TemplateParameters, ASavedOrSiteReportReCreatesAReportPageWithTheFormsParametersButNoSecret) {
    struct Case {
        const char* query;
        const char* forSave;
        const char* forSite;
    };
    // An empty text means accepted, and both checks agree on that in each case; only their wording
    // differs. For a forbidden parameter the site check gives the decoded name, so DB%20Password
    // is reported as "DB Password", while the save check does not say which one it was. A page
    // given twice is refused as unreadable, even with equal values, rather than one of the two
    // being picked.
    const Case cases[] = {
        {"", "", ""},
        {"page=CreateNewReport2&ReportType=sc&ColumnSortOrder=-1&SortColumn=1-1", "", ""},
        {"page=SaveReport", "The report page \"SaveReport\" cannot be saved.",
         "The report page \"SaveReport\" cannot be opened from a site's report."},
        {"ReportType=sc", "The report page \"\" cannot be saved.",
         "The report page \"\" cannot be opened from a site's report."},
        {"page=Main&page=Main", "The report's parameters cannot be read.",
         "The parameters of the report cannot be read."},
        // The filter forms name a property's parameters after it, whatever
        // its characters; an old sort parameter names its column so too.
        {"page=CreateNewReport2&ReportType=sc&PropertyFilter=Computer%20Name&Computer%20NameType=Include&"
         "Computer%20NameValues=SIM-1001",
         "", ""},
        {"page=CreateNewReport2&PropertyFilter=Relay%20Name%20of%20Client&Relay%20Name%20of%20ClientValues=r", "", ""},
        {"page=CreateNewReport2&%3Cb%3E%22%27%26%3DValues=x&Computer%20SortOrder=1", "", ""},
        {"page=Main&DB%20Password=x", "The report's parameters cannot be saved.",
         "The parameter \"DB Password\" is not one a report may carry."},
        {"page=Main&DBPassword=x", "The report's parameters cannot be saved.",
         "The parameter \"DBPassword\" is not one a report may carry."},
        {"page=Main&FormToken=ab", "The report's parameters cannot be saved.",
         "The parameter \"FormToken\" is not one a report may carry."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CheckTemplateParametersForSave(c.query), c.forSave) << c.query;
        EXPECT_EQ(CheckSiteReportParameters(c.query), c.forSite) << c.query;
    }
}

// The request parameters go to the "debug" log one by one, but never a
// password (a name holding "password" in any case) or a saved-report code.
TEST_F(RouterTest, TheParameterLogLeavesOutPasswordsAndSavedReportCodes) {
    CapturedLines captured;
    // Receives the lines of the "debug" log only, and has to be registered before the parsing
    // below, which writes them.
    LogWriterRegistration log(
        std::make_unique<CapturingLogWriter>(captured, std::initializer_list<std::string>{"debug"}));
    URLParameters parameters;
    ParseRequestParameters(context_,
                           "page=Main&Username=ann&Password=s3cret-one&NewPASSWORD2=s3cret-two&oldpassword=s3cret-three"
                           "&SavedReportCode=777123&savedreportcode=777456&Note=PassWord%20is%20not%20a%20name",
                           parameters, "", "reports.example.net");
    // The lines are read after the flush; one still on its way would be missed, and the checks for
    // absent text would then prove nothing.
    LogManager::Instance().Flush();
    const std::vector<std::string> lines = captured.Lines();
    const auto logged = [&lines](const std::string& text) {
        for (const std::string& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    EXPECT_TRUE(logged("page=Main"));
    EXPECT_TRUE(logged("Username=ann"));
    EXPECT_TRUE(logged("Note=PassWord is not a name")) << "only names are looked at";
    // Both names and values are looked for. The three passwords share their beginning, so one
    // entry covers them all. "Password=" does not match the Note line, which is allowed: its
    // "PassWord" has a capital W and no equals sign after it.
    for (const char* secret : {"s3cret", "777123", "777456", "Password=", "NewPASSWORD2", "oldpassword",
                               "SavedReportCode", "savedreportcode"}) {
        EXPECT_FALSE(logged(secret)) << secret;
    }
    EXPECT_TRUE(parameters.HasParameter("Password")) << "left out of the log, not out of the request";
}

// A request that fails on the reporting database marks it unconnected, and
// the next request connects again with the settings' connection string.
TEST_F(RouterTest, ARequestAfterADatabaseFailureConnectsAgain) {
    TestDatabaseRole& role = fixture_.GetRole();
    ConnectRequestsToTheFixture();
    // Each call has an output of its own but shares database_, so the state of the connection
    // carries over from one request to the next.
    const auto request = [&] {
        MemoryClientWriter output;
        HandleWebReportsRequest(output, global_, database_, "GET", "page=Main", "", 0x7f000001u, "", 0,
                                "reports.example.net");
        return output.Output();
    };
    const std::string before = request();
    ASSERT_TRUE(database_.IsConnected()) << before;

    role.TerminateSessions();  // the server ends the reporting database's connection
    // The lost connection comes to light only when this request uses it. The request is not
    // repeated on a new connection: it gets an error page and leaves the database marked
    // unconnected, which makes the next request connect.
    const std::string failed = request();
    // rfind with position 0 tests only the beginning of the text: 0 means that it starts with the
    // status line.
    EXPECT_EQ(failed.rfind("HTTP/1.", 0), 0u) << "an error page, not a broken answer: " << failed;
    EXPECT_FALSE(database_.IsConnected()) << failed;

    const std::string after = request();
    EXPECT_TRUE(database_.IsConnected()) << after;
    // Being connected again is not enough; the answer must also differ from the error page.
    EXPECT_NE(after, failed);
}

// A page that writes nothing for a request (a part it does not have) still
// answers: status 400 and a sentence, never a connection closed without a
// status line.
TEST_F(RouterTest, ARequestAPageAnswersWithNothingGets400) {
    ConnectRequestsToTheFixture();
    // The Overview's handler, standing for one that writes nothing.
    PageTable::Instance().SetPageHandler("Main", [](PageContext&) {});
    ASSERT_TRUE(database_.AddUser("ann", "h", false));
    // The user and the token have to be the same as in the cookies below, or the requests would
    // not count as ann's and would not reach the handlers as hers.
    database_.CreateSession("ann", 4102444800, "token-ann");
    const std::string cookies = std::string(kLoginUserCookie) + "=ann; " + kLoginSessionCookie + "=token-ann";
    MemoryClientWriter output;
    HandleWebReportsRequest(output, global_, database_, "GET", "page=Main&Partition=x", cookies, 0x7f000001u, "", 0,
                            "");
    EXPECT_EQ(output.Output().rfind("HTTP/1.0 400 Bad Request\r\n", 0), 0u) << output.Output();
    EXPECT_NE(output.Output().find("The request names nothing that this page shows."), std::string::npos);
    // A page that answers is left alone.
    MemoryClientWriter answered;
    // The counterpart: an answer that a page has written keeps its own status, and the 400 does
    // not replace it.
    HandleWebReportsRequest(answered, global_, database_, "GET", "page=CreateNewReport", cookies, 0x7f000001u, "", 0,
                            "");
    EXPECT_EQ(answered.Output().rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << answered.Output().substr(0, 300);
    // Takes the empty handler out of the shared page table, so that it does not answer for this
    // page in later tests.
    PageTable::Instance().SetPageHandler("Main", nullptr);
}

// What a request's parameters may hold: 64 KiB together, but for the one
// large input of the pages that take one; the same in the parsed parameters
// and in the body before it is parsed (decoded sizes, decoded names).
TEST_F(RouterTest, RequestParametersAreBoundedButForTheLargeInputOfTheirPage) {
    // Exactly as long as the limit, so that any name or second parameter beside it goes past the
    // limit.
    const std::string big(kLargestRequestParameters, 'x');
    std::string encoded;
    // Three characters that decode to one: encoded is 90000 characters long but counts as 30000.
    // Twice that (60000) is within the 65536 allowed although the raw text is 180000 long; three
    // times (90000) is past it.
    for (int i = 0; i < 30000; ++i) encoded += "%41";
    struct Case {
        std::string query;
        bool refused;
    };
    // The bound is on the sum: two values of 40000 are refused though each would fit alone. The
    // exemption belongs to one parameter of one page, so ImportReport may have a large xmlReport
    // but not a large ReportData, and SaveReport's other parameters stay bounded. Two page
    // parameters get no exemption. The name xml%52eport%00x decodes to xmlReport, a zero byte and
    // an x, and still counts as xmlReport.
    for (const Case& c :
         {Case{"page=CreateNewReport&pad=" + std::string(60000, 'x'), false},
          Case{"page=CreateNewReport&pad=" + big, true},
          Case{"page=CreateNewReport&a=" + std::string(40000, 'x') + "&b=" + std::string(40000, 'x'), true},
          Case{"page=ImportReport&xmlReport=" + big + big, false}, Case{"page=ImportReport&ReportData=" + big, true},
          Case{"page=EditStoredReport&ReportData=" + big + big, false},
          Case{"page=SaveReport&ReportData=" + big, false}, Case{"page=SaveReport&ReportData=x&pad=" + big, true},
          Case{"page=Main&ReportData=" + big, true}, Case{"page=ImportReport&page=Main&xmlReport=" + big, true},
          Case{"pa%67e=Import%52eport&xml%52eport%00x=" + big + big, false},
          Case{"page=CreateNewReport&pad=" + encoded + encoded, false},
          Case{"page=CreateNewReport&pad=" + encoded + encoded + encoded, true},
          Case{"page=" + big + "&pad=x", true}}) {
        URLParameters parameters;
        parameters.ParseQueryString(c.query);
        const std::string label = c.query.substr(0, 40);
        if (c.refused) {
            // The same query goes through both checks, as they have to agree: the one on the body
            // works on the raw text, before any parameter is copied out of it.
            EXPECT_THROW(CheckRequestParameterSizes(parameters), RequestTooLarge) << label;
            EXPECT_THROW(CheckFormDataSizes(c.query, "application/x-www-form-urlencoded"), RequestTooLarge) << label;
        } else {
            EXPECT_NO_THROW(CheckRequestParameterSizes(parameters)) << label;
            // With an empty content type the body is still checked as a form.
            EXPECT_NO_THROW(CheckFormDataSizes(c.query, "")) << label;
        }
    }
    // An upload: the file is the large input of the import page only.
    const auto upload = [&](const std::string& page) {
        // The B in the separators has to be the boundary named in the content type below. The
        // page's field stands before the file, whose content is twice the limit.
        return "--B\r\nContent-Disposition: form-data; name=\"page\"\r\n\r\n" + page +
               "\r\n--B\r\nContent-Disposition: form-data; name=\"xmlReport\"; filename=\"r.xml\"\r\n\r\n" + big + big +
               "\r\n--B--\r\n";
    };
    EXPECT_NO_THROW(CheckFormDataSizes(upload("ImportReport"), "multipart/form-data; boundary=B"));
    // The same upload but for the page's name, so the refusal can only come from Main having no
    // large input.
    EXPECT_THROW(CheckFormDataSizes(upload("Main"), "multipart/form-data; boundary=B"), RequestTooLarge);
}

}  // namespace
