// The Patchel description page over two loaded sessions of a generated
// deployment: a plain description of the action site with relevance
// instructions (evaluated by the engine for the request), MIME-part anchors
// and include comments, a structured analysis without its actions section,
// Patchels the request cannot see, and malformed identifiers; the page holds
// the description only in a sandboxed frame.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Relevance/EngineLoadingInternal.h"
#include "WebReports/Base/Relevance/Tests/LeakCheckPause.h"
#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/RelevancePages/PatchelDescriptionPage.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/SandboxedFrame.h"
#include "WebReports/Web/Html/SandboxedFrameInternal.h"
#include "WebReports/Web/Html/SandboxedFrameTestSupport.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

constexpr char kPlainBody[] =
    "<p>Seven times six: <?relevance 7 * 6?>; <?php echo 1; ?></p>"
    "<A HREF=\"cid:run\">Run it</A><a href=cid:x></a><a href=\"http://example.net/\">kept</a>"
    "<!--#include file=\"note.html\"-->";

class PatchelDescriptionPageTest : public SessionDeploymentTest {
protected:
    static void SetUpTestSuite() {
        SessionDeploymentTest::SetUpTestSuite();
        // The build links the engine and the core inspector library beside
        // this test program.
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
        DatabaseObject plain(
            CPropertiesRow(kActionSiteName, 60, true, ManyVersion(), 0, ZonedTime(), "", 0, "Plain <one> & more"));
        plain.SetFieldText("Body", ConstData(std::string(kPlainBody)));
        CreateObject(*connection_, plain);
        DatabaseObject analysis(
            CPropertiesRow(kActionSiteName, 61, true, ManyVersion(), 0, ZonedTime(), "", 0, "An analysis"));
        analysis.SetFieldText("Patchel Type", ConstData(std::string("Analysis")));
        analysis.SetFieldText("Message", ConstData(std::string("<b>what it reads</b>")));
        CreateObject(*connection_, analysis);
        StoreActionSiteMasthead();
        WebReportsConfiguration::Instance().Reload();
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectDatabase(Good("Main"), false));
        state_->ServiceForegroundTasks();
        LoadAll(*state_);
        actionSite_ = state_->FindSession(0)->GetSiteStore().FindSiteIDByName(kActionSiteName);
        // The site's include file, in the site's folder of the session.
        const FileLocation folder = state_->FindSession(0)->GetSiteFolder(actionSite_);
        std::filesystem::create_directories(folder.GetSystemPath());
        std::ofstream(folder.GetSystemPath() + "/note.html") << "<i>included</i>";
    }
    void TearDown() override {
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // The page for a PatchelID value, for a login that sees every database.
    std::string Serve(const std::string& identifier, const std::string& host = "") {
        SessionDataContext data(*state_, nullptr);
        data.SetUser("admin", "key-1");
        data.GetRestrictionFilter().GetDatabases().IncludeAll();
        data.GetReportFilter().GetDatabases().IncludeAll();
        data.PrepareVisibleSets();
        MemoryClientWriter output;
        WebReportsHTML writer(output);
        URLParameters parameters;
        parameters.AddValue("page", "PatchelDescription");
        parameters.AddValue("PatchelID", identifier);
        parameters.SetHost(host);
        WebReportsUser user;
        CookieJar cookies;
        PageContext context{writer, parameters, data, 2, user, cookies, ""};
        ServePatchelDescription(context);
        return output.Output();
    }
    std::string Identifier(std::int32_t id) { return MakeObjectIdentifier("ActionSite (Main)", id); }

    inline static bool engineLoaded_ = false;
    std::unique_ptr<SessionGlobalState> state_;
    SiteID actionSite_ = 0;
};

// The description is the site's content: the page holds it only in a
// sandboxed frame, whose document brings the site's base address, the style
// sheet and script of descriptions, and the description with its relevance
// answers.
TEST_F(PatchelDescriptionPageTest, PlainDescriptionWithInstructionsAnchorsAndIncludes) {
    const std::string page = Serve(Identifier(60));
    ASSERT_TRUE(HoldsSandboxedFrame(page)) << page;
    EXPECT_NE(page.find("<title>Plain &lt;one&gt; &amp; more - Web Reports</title>"), std::string::npos) << page;
    EXPECT_EQ(page.find("<p>Seven times six"), std::string::npos) << "nothing of the site is markup of the page";
    const WebReportsConfiguration& configuration = WebReportsConfiguration::Instance();
    EXPECT_EQ(SandboxedFrameDocument(page),
              "<!DOCTYPE html>\n<html><head>\n<meta http-equiv=\"Content-Security-Policy\" content=\"" +
                  SandboxedDocumentPolicy() +
                  "\">\n<meta http-equiv=\"x-dns-prefetch-control\" content=\"off\">\n"
                  "<base href=\"" +
                  configuration.GetHostURL() + "/\">\n<link rel=\"stylesheet\" href=\"" + configuration.GetStylesURL() +
                  "patchel.css\" type=\"text/css\">\n</head><body>\n"
                  "<p>Seven times six: 42; </p>Run it<a title=\"http://example.net/\">kept (http://example.net/)</a>"
                  "<i>included</i>\n" +
                  SandboxedFrameDocument(page).substr(SandboxedFrameDocument(page).find("<script>(function(){")))
        << "the action site's base is the host; a cid anchor loses its tag, an empty one disappears";
    EXPECT_EQ(SandboxedFrameTag(page).find("allow-same-origin"), std::string::npos);
    // The site's files as the browser reached the server (the frame loads
    // from that server only), the host escaped.
    const std::string hosted = SandboxedFrameDocument(Serve(Identifier(60), "reports.example.net:8080"));
    EXPECT_NE(hosted.find("<base href=\"" + configuration.GetHostScheme() + "://reports.example.net:8080/\">"),
              std::string::npos)
        << hosted;
    const std::string hostile = Serve(Identifier(60), "x\"><script>alert(1)</script>");
    EXPECT_EQ(SandboxedFrameDocument(hostile).find("<script>alert(1)"), std::string::npos) << hostile;
    EXPECT_EQ(hostile.find("<script>alert(1)"), std::string::npos);
}

TEST_F(PatchelDescriptionPageTest, AnAnalysisShowsNoActionsSection) {
    const std::string page = SandboxedFrameDocument(Serve(Identifier(61)));
    EXPECT_NE(page.find("<b>what it reads</b>"), std::string::npos) << page;
    EXPECT_NE(page.find("An analysis"), std::string::npos);
    EXPECT_EQ(page.find("<div class=\"section\"></div>"), std::string::npos) << page;
    EXPECT_NE(page.find("<div class=\"PatchelFooter\">"), std::string::npos);
}

TEST_F(PatchelDescriptionPageTest, UnknownOrMalformedIdentifiers) {
    // A Patchel the data does not show: only the error box, no document.
    const std::string missing = Serve(Identifier(999));
    EXPECT_NE(missing.find("Could not find the Patchel requested, description will not be printed."), std::string::npos)
        << missing;
    EXPECT_FALSE(HoldsSandboxedFrame(missing));
    // A site that no session has, and identifiers that are not one.
    EXPECT_THROW(Serve(MakeObjectIdentifier("<script>", 60)), NoSuchSite);
    EXPECT_ANY_THROW(Serve("ActionSite (Main)/x"));
    EXPECT_ANY_THROW(Serve("no separator"));
}

}  // namespace
