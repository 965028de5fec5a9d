// The refresh pages over a real global state: a generated deployment in the
// registry list, before and after its first load, beside a disabled one.

#include "WebReports/Pages/RefreshPages/RefreshPagesInternal.h"

#include <gtest/gtest.h>

#include "WebReports/Base/Request/Cookies.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Html/MemoryClientWriter.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// Runs the handlers against a real SessionGlobalState with one usable database, "Main", and one
// disabled, "Off". After SetUp the state is connected but nothing has been loaded, which the first
// half of the test depends on.
class RefreshPagesTest : public SessionDeploymentTest {
protected:
    void SetUp() override {
        SessionDeploymentTest::SetUp();
        // A fatal failure in the base class only leaves its own SetUp, so it has to be checked
        // here before going on.
        if (HasFatalFailure()) return;
        Register(Good("Main"));
        RemoteDatabaseEntry off = Entry("Off", "unused");
        off.disabled = true;
        Register(off);
        // Created after both databases are registered, so that the state finds them in the
        // configuration.
        state_ = std::make_unique<SessionGlobalState>(configuration_);
        ASSERT_TRUE(state_->ConnectRemote(state_->EnumerateRemoteDatabases()));
    }
    void TearDown() override {
        // The state is released before the base class takes down the deployment it works on.
        state_.reset();
        SessionDeploymentTest::TearDown();
    }

    // Runs one handler with a fresh context and writer and returns the whole response, headers
    // included. Both filters include all databases, so only the disabled flag can keep one from
    // being shown.
    std::string Render(void (*page)(PageContext&), const char* query) {
        WebReportsDataContext data(*state_, nullptr);
        data.GetRestrictionFilter().GetDatabases().IncludeAll();
        data.GetReportFilter().GetDatabases().IncludeAll();
        URLParameters parameters;
        parameters.ParseQueryString(query);
        MemoryClientWriter client;
        WebReportsHTML writer(client);
        PageContext context{writer, parameters, data, 0, user_, cookies_, ""};
        page(context);
        return client.Output();
    }

    std::unique_ptr<SessionGlobalState> state_;
    WebReportsUser user_ = WebReportsUser::ForName("ann");
    CookieJar cookies_;
};

TEST_F(RefreshPagesTest, TellTheLoadUntilItIsDoneThenHandTheWindowBack) {
    // Connected, not yet loaded: the first store still loading is named.
    std::string text = Render(ServeRefreshStoreOnly, "page=RefreshStoreOnly");
    // The text is expected in its escaped form: quotes become &quot; and the second of the two
    // spaces after the full stop becomes &nbsp;. The user cache is named because it stands first
    // in the loading order.
    EXPECT_NE(text.find("Database &quot;Main&quot; refreshing user cache. &nbsp;This page will update when the "
                        "refresh completes..."),
              std::string::npos)
        << text;
    EXPECT_EQ(text.find("Off"), std::string::npos) << "a disabled database is shown nowhere";

    // The parameter decodes to a script tag, which the page has to carry into the frame address
    // without writing it as markup.
    std::string outer = Render(ServeRefreshStore, "page=RefreshStore&x=%3Cscript%3E");
    EXPECT_NE(outer.find("height=\"265\""), std::string::npos) << "one database switched on: 230 + 35";
    EXPECT_NE(outer.find("name=\"frame1\""), std::string::npos);
    EXPECT_NE(outer.find("name=\"frame2\""), std::string::npos);
    EXPECT_NE(outer.find("RefreshFrame=1"), std::string::npos);
    EXPECT_EQ(outer.find("<script>"), std::string::npos) << "parameters are escaped";

    std::string frame = Render(ServeRefreshStore, "page=RefreshStore&RefreshFrame=1");
    EXPECT_NE(frame.find("switchBuffer(); loadRefresh(3);"), std::string::npos);
    EXPECT_NE(frame.find("Initial computer cache refresh..."), std::string::npos);
    EXPECT_EQ(frame.find("Done!"), std::string::npos);
    // The self-submitting form must not appear while a store is still loading.
    EXPECT_EQ(frame.find("autoForm"), std::string::npos);
    std::string stopped = Render(ServeRefreshStore, "page=RefreshStore&RefreshFrame=1&RefreshDone=1");
    EXPECT_EQ(stopped.find("loadRefresh(3)"), std::string::npos) << "with RefreshDone the frame does not reload";

    // From here on the same state is loaded, and the requests made above are repeated to get the
    // finished answers.
    state_->ServiceForegroundTasks();
    LoadAll(*state_);
    text = Render(ServeRefreshStoreOnly, "page=RefreshStoreOnly");
    // The body starts after the blank line that ends the headers, 4 characters past the match.
    // Comparing the whole rest shows that no markup follows the "1".
    EXPECT_EQ(text.substr(text.find("\r\n\r\n") + 4), "1") << "everything loaded: exactly 1";
    frame = Render(ServeRefreshStore, "page=RefreshStore&RefreshFrame=1");
    // The same frame request now gives the form: it submits on load, carries "RefreshDone" and
    // targets the whole window.
    EXPECT_NE(frame.find("document.autoForm.submit()"), std::string::npos) << frame;
    EXPECT_NE(frame.find("name=\"RefreshDone\""), std::string::npos);
    EXPECT_NE(frame.find("target=\"_top\""), std::string::npos);
}

}  // namespace
