// The Patchel description page over two loaded sessions of a generated
// deployment: a plain description of the action site with relevance
// instructions (evaluated by the engine for the request), MIME-part anchors
// and include comments, a structured analysis without its actions section,
// Patchels the request cannot see, and malformed identifiers.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Configuration/WebReportsConfiguration.h"
#include "WebReports/Html/MemoryClientWriter.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Relevance/EngineLoadingInternal.h"
#include "WebReports/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/RelevancePages/PatchelDescriptionPage.h"
#include "WebReports/ReportCore/PageContext.h"
#include "WebReports/Request/Cookies.h"
#include "WebReports/Request/ObjectIdentifiers.h"
#include "WebReports/Request/URLParameters.h"
#include "WebReports/Sessions/SessionDataContext.h"
#include "WebReports/Sessions/SessionDeploymentTest.h"
#include "WebReports/Sessions/WebReportsSession.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Each piece tests one rule: a relevance instruction to evaluate, a PHP instruction to leave
// alone, a quoted cid anchor with text, an unquoted empty one, an ordinary link to keep, and an
// include comment to replace.
constexpr char kPlainBody[] =
    "<p>Seven times six: <?relevance 7 * 6?>; <?php echo 1; ?></p>"
    "<A HREF=\"cid:run\">Run it</A><a href=cid:x></a><a href=\"http://example.net/\">kept</a>"
    "<!--#include file=\"note.html\"-->";

// Loads the engine once for the whole suite, but builds the objects, the session state and the
// include file anew for each test. Tests call Serve with an identifier and check the text it
// returns.
class PatchelDescriptionPageTest : public SessionDeploymentTest {
protected:
    static void SetUpTestSuite() {
        SessionDeploymentTest::SetUpTestSuite();
        // The build links the engine and the core inspector library beside
        // this test program.
        engineLoaded_ = WithLeakCheckPaused([] { return LoadEngineAndLibraries(); });
    }
    static void TearDownTestSuite() {
        // Undoes the set-up in reverse order, the engine before the deployment.
        UnloadEngineAndLibraries();
        SessionDeploymentTest::TearDownTestSuite();
    }

    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal failure in the base SetUp only returns from that function, so without this check
        // the code below would go on with a deployment that is not ready.
        if (HasFatalFailure()) return;
        ASSERT_TRUE(engineLoaded_) << "the engine beside the test program";
        // Object 60 has a Body and no Message, and its name holds characters that are special in
        // HTML.
        DatabaseObject plain(
            CPropertiesRow(kActionSiteName, 60, true, ManyVersion(), 0, ZonedTime(), "", 0, "Plain <one> & more"));
        plain.SetFieldText("Body", ConstData(std::string(kPlainBody)));
        CreateObject(*connection_, plain);
        // Object 61 has a type and a Message but no Body, so its page has to be put together from
        // fields.
        DatabaseObject analysis(
            CPropertiesRow(kActionSiteName, 61, true, ManyVersion(), 0, ZonedTime(), "", 0, "An analysis"));
        analysis.SetFieldText("Patchel Type", ConstData(std::string("Analysis")));
        analysis.SetFieldText("Message", ConstData(std::string("<b>what it reads</b>")));
        CreateObject(*connection_, analysis);
        StoreActionSiteMasthead();
        WebReportsConfiguration::Instance().Reload();
        // The state is made after the objects and the masthead are stored, so that the load below
        // finds them.
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        // The site can be looked up by name only once LoadAll has filled the site store.
        actionSite_ = state_->FindSession(0)->GetSiteStore().FindSiteIDByName(kActionSiteName);
        // The site's include file, in the site's folder of the session.
        const FileLocation folder = state_->FindSession(0)->GetSiteFolder(actionSite_);
        // The stream below does not create folders, and a failed open would go unnoticed until the
        // include is missing from the page.
        std::filesystem::create_directories(folder.GetSystemPath());
        std::ofstream(folder.GetSystemPath() + "/note.html") << "<i>included</i>";
    }
    void TearDown() override {
        // The sessions have to go before the base class takes down the deployment they work on.
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The page for a PatchelID value, for a login that sees every database.
    std::string Serve(const std::string& identifier) {
        SessionDataContext data(*state_, nullptr);
        data.SetUser("admin", "key-1");
        data.GetRestrictionFilter().GetDatabases().IncludeAll();
        data.GetReportFilter().GetDatabases().IncludeAll();
        // Has to follow the user and both filters, from which the visible sets are worked out.
        data.PrepareVisibleSets();
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        URLParameters parameters;
        parameters.AddValue("page", "PatchelDescription");
        parameters.AddValue("PatchelID", identifier);
        WebReportsUser user;
        CookieJar cookies;
        PageContext context{writer, parameters, data, 2, user, cookies, ""};
        ServePatchelDescription(context);
        return output.Output();
    }
    // The site part joins the action site's name with "Main", the name the database was connected
    // under, so 60 stands for the plain object on that site.
    std::string Identifier(std::int32_t id) { return MakeObjectIdentifier("ActionSite (Main)", id); }

    inline static bool engineLoaded_ = false;
    std::unique_ptr<SessionGlobalState> state_;
    SiteID actionSite_ = 0;
};

TEST_F(PatchelDescriptionPageTest, PlainDescriptionWithInstructionsAnchorsAndIncludes) {
    const std::string page = Serve(Identifier(60));
    // Other output may come before the document, so the comparison starts at its first tag. The
    // assertion also keeps substr from being called with npos, which would throw.
    const std::size_t body = page.find("<HTML><HEAD>");
    ASSERT_NE(body, std::string::npos) << page;
    const std::string document = page.substr(body);
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    // Compares the document to its last character, so stray output fails too. From kPlainBody, 7 *
    // 6 becomes 42, the PHP instruction stays, "Run it" loses its opening tag but keeps the
    // closing one, the empty anchor vanishes, and the include comment turns into the text of
    // note.html.
    EXPECT_EQ(document,
              "<HTML><HEAD><link rel=\"stylesheet\" type=\"text/css\" href=\"" + configuration.GetStylesURL() +
                  "patchel.css\"><BASE HREF=\"" + configuration.GetHostURL() +
                  "/\"><TITLE>Web Reports</TITLE>\n<SCRIPT src=\"/EvaluateString.js\" language=\"JavaScript\" "
                  "type=\"text/javascript\"></SCRIPT></HEAD>"
                  "<p>Seven times six: 42; <?php echo 1; ?></p>Run it</A><a href=\"http://example.net/\">kept</a>"
                  "<i>included</i></HTML>")
        << "the action site's base is the host; a cid anchor loses its tag, an empty one disappears";
}

TEST_F(PatchelDescriptionPageTest, AnAnalysisShowsNoActionsSection) {
    const std::string page = Serve(Identifier(61));
    EXPECT_NE(page.find("<b>what it reads</b>"), std::string::npos) << page;
    EXPECT_NE(page.find("An analysis"), std::string::npos);
    // A section left out must not leave its empty wrapper behind.
    EXPECT_EQ(page.find("<div class=\"section\"></div>"), std::string::npos) << page;
    // The footer shows that the page was written on past the place of the missing section.
    EXPECT_NE(page.find("<div class=\"PatchelFooter\">"), std::string::npos);
}

TEST_F(PatchelDescriptionPageTest, UnknownOrMalformedIdentifiers) {
    // A Patchel the data does not show: only the error box, no document.
    const std::string missing = Serve(Identifier(999));
    EXPECT_NE(missing.find("Could not find the Patchel requested, description will not be printed."), std::string::npos)
        << missing;
    EXPECT_EQ(missing.find("<HTML><HEAD>"), std::string::npos);
    // A site that no session has, and identifiers that are not one.
    EXPECT_THROW(Serve(MakeObjectIdentifier("<script>", 60)), NoSuchSite);
    // The first has a known site but no number after the slash, the second no slash at all.
    // Whichever exception type comes is accepted.
    EXPECT_ANY_THROW(Serve("ActionSite (Main)/x"));
    EXPECT_ANY_THROW(Serve("no separator"));
}

}  // namespace
