/*
 * Runs the store's refresh against a test database and checks what reaches the store, the site
 * index and the two change signals. Each test alters database rows, calls Refresh, then compares
 * signal counts with the store's contents. The signing deployment is shared by the suite, while
 * the store, index and counters belong to the fixture and start fresh for each test.
 */
#include "Store/Site/SiteRefresh.h"

#include <gtest/gtest.h>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Queries/Sites/SiteWritesInternal.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Store/Site/TestDeployment.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

// The site store refreshed from a database with the server schema: the
// action site (ID 1) with the deployment's masthead, and the publisher's
// site subscribed by the deployment.
class SiteRefreshTest : public QueryDatabaseTest {
protected:
    // One deployment serves the whole suite, so its certificate hierarchies are generated once and
    // not for each test.
    static void SetUpTestSuite() { deployment_ = new TestDeployment(); }
    static void TearDownTestSuite() { delete deployment_; }

    // The action site's masthead goes in twice because the refresh uses both copies: the admin
    // field is loaded as the action site's masthead, and the row's own text is verified like any
    // other site's. The signals are connected before the first refresh, so its signal is counted
    // too.
    void SetUp() override {
        QueryDatabaseTest::SetUp();
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.LongText(deployment_->ActionSiteMasthead());
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = 1");
        SetAdminField(*connection_, "Masthead", deployment_->ActionSiteMasthead());
        store_.GetSitesChangedSignal().connect([this] { ++changes_; });
        store_.GetVisibilityChangedSignal().connect([this] { ++visibilityChanges_; });
    }

    void Subscribe() {
        SubscribeSite(*connection_, 5, TestDeployment::kPublisherURL, "Updates", deployment_->SiteMasthead(),
                      deployment_->SubscriptionAction(TestDeployment::kPublisherURL), "", "");
    }
    void Refresh() { RunTaskSynchronously(store_.CreateRefreshTask(*connection_)); }

    static TestDeployment* deployment_;
    ActionSiteMastheadItem masthead_;
    SiteIndex index_;
    // The store keeps references to the two members above it, so they must stay declared first:
    // they are then built before it and destroyed after it.
    VNTSiteStore store_{masthead_, index_};
    int changes_ = 0;
    int visibilityChanges_ = 0;
};

TestDeployment* SiteRefreshTest::deployment_ = nullptr;

TEST_F(SiteRefreshTest, LoadsWholeThenSeesSubscriptionsAndVisibilityChange) {
    Refresh();
    EXPECT_TRUE(masthead_.IsLoaded());
    EXPECT_EQ(store_.GetSiteMap().size(), 1U);
    EXPECT_TRUE(store_.GetSite(1).IsActionSite());
    EXPECT_EQ(changes_, 1);
    // The first refresh brings empty visibility to a store whose visibility is already empty, so
    // SetSiteVisibility finds no difference and does not signal.
    EXPECT_EQ(visibilityChanges_, 0) << "nobody sees anything yet, as before";

    Subscribe();
    UpdateExternalSiteVisibility(*connection_, 5, "jane", false, true);
    Refresh();
    ASSERT_TRUE(store_.HasSite(5)) << (store_.GetSiteErrors().count(5) ? store_.GetSiteErrors().at(5) : "");
    EXPECT_EQ(store_.GetSite(5).Name, "Updates");
    EXPECT_EQ(store_.GetSite(5).GatherURL, TestDeployment::kPublisherURL);
    // The merged map grew from 1 site to 2, which is enough for a second signal.
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(visibilityChanges_, 1);
    EXPECT_EQ(store_.GetUsersWithVisibility(5), std::set<std::string>{"jane"});
    EXPECT_EQ(index_.GetSiteIDForURL(ConstData(std::string(TestDeployment::kPublisherURL))), 5);

    Refresh();
    EXPECT_EQ(changes_, 2) << "nothing changed";
    EXPECT_EQ(visibilityChanges_, 1);

    UnsubscribeSite(*connection_, TestDeployment::kPublisherURL,
                    deployment_->SubscriptionAction(TestDeployment::kPublisherURL, false));
    Refresh();
    EXPECT_FALSE(store_.HasSite(5));
    EXPECT_EQ(changes_, 3);
    // The sites signal came from the map shrinking from 2 sites to 1, but SiteIndex has no
    // removal, so the name of site 5 still resolves.
    EXPECT_EQ(index_.GetSiteName(5), "Updates") << "the index remembers every site seen";
}

// The subscription is signed by the publisher's site certificate instead of the deployment's. The
// site's masthead is the genuine one, so the failure comes from the action check in VerifySite.
TEST_F(SiteRefreshTest, ASiteWhoseSubscriptionIsForgedStaysOut) {
    SubscribeSite(*connection_, 5, TestDeployment::kPublisherURL, "Updates", deployment_->SiteMasthead(),
                  deployment_->Publisher().Sign(
                      std::string("Subject: Subscribe to Site ") + TestDeployment::kPublisherURL + "\r\n\r\nx\r\n",
                      deployment_->Publisher().Site()),
                  "", "");
    Refresh();
    EXPECT_FALSE(store_.HasSite(5));
    ASSERT_EQ(store_.GetSiteErrors().count(5), 1U);
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the underlying error text open.
    EXPECT_EQ(store_.GetSiteErrors().at(5).rfind("The site subscription action could not be verified: ", 0), 0U);
}

}  // namespace
