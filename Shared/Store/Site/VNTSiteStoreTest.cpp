/*
 * Checks how a site store turns refreshed database rows into its site map, its signals and its URL
 * index. The tests build rows from a shared deployment, hand them to ProcessRefreshComplete
 * through Refresh, then read the store back together with the lists and counters that the
 * connected signals filled. A refresh is compared with what the previous one left, so the order of
 * Refresh calls inside a test matters, and recorded signals are cleared where a later step must be
 * judged alone. Further cases cover rows that fail verification, a masthead that does not load,
 * and look-ups.
 */
#include "Store/Site/VNTSiteStore.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Store/Site/TestDeployment.h"

namespace {

// Serves as the changed gather URL of site 5 in one test and as a URL the index does not know in
// another.
const char kToolsURL[] = "http://sites.example/cgi-bin/vngather.exe/tools";

class VNTSiteStoreTest : public testing::Test {
protected:
    // Shared by the whole suite instead of built per test; the tests work on copies of its rows,
    // so a change to a row does not reach the next test.
    static void SetUpTestSuite() { deployment_ = new TestDeployment(); }
    static void TearDownTestSuite() { delete deployment_; }

    void SetUp() override {
        // Signals are written down as name:number, for example "Updates:17", so content, count and
        // order can be checked in one vector comparison.
        store_.GetGatherProgressSignal().connect([this](const VNTSite& site, const GatherProgress& progress) {
            progress_.push_back(site.Name + ":" + std::to_string(progress.LoadedPatchelCount));
        });
        store_.GetSiteInstanceChangedSignal().connect(
            [this](const VNTSite& site) { instances_.push_back(site.Name + ":" + std::to_string(site.NameInstance)); });
        store_.GetSitesChangedSignal().connect([this] { ++changes_; });
        store_.GetVisibilityChangedSignal().connect([this] { ++visibilityChanges_; });
    }

    // The const key makes the pair the value type of a map, which lets tests list rows in braces
    // when they call Refresh.
    static std::pair<const SiteID, SiteRecord> ActionSiteRow(const std::string& name = "actionsite") {
        return {1, deployment_->ActionSiteRow(name)};
    }
    // UpdatesRow(5, 2, 3) is instance 2 with suffix 3, a case in which newer content is being
    // gathered; the fixed count 17 is what the progress signal then shows.
    static std::pair<const SiteID, SiteRecord> UpdatesRow(SiteID id, std::uint32_t instance,
                                                          std::uint32_t highest = 0) {
        SiteRecord row = deployment_->PublishedSiteRow(id, "Updates", instance);
        row.ContentNameSuffix = highest;
        row.PatchelCount = 17;
        return {id, row};
    }
    void Refresh(const SiteRecordMap& rows) { store_.ProcessRefreshComplete(rows, deployment_->ActionSiteMasthead()); }

    static TestDeployment* deployment_;

    // Declared before store_, which is built from both, so they exist before it and are destroyed
    // after it.
    ActionSiteMastheadItem actionSite_;
    SiteIndex index_;
    VNTSiteStore store_{actionSite_, index_};
    std::vector<std::string> progress_;
    std::vector<std::string> instances_;
    int changes_ = 0;
    int visibilityChanges_ = 0;
};

TestDeployment* VNTSiteStoreTest::deployment_ = nullptr;
TEST_F(VNTSiteStoreTest, NewSitesAnnounceGatheringAndInstancesButTheActionSiteNeither) {
    auto gathering = UpdatesRow(5, 0);
    Refresh({ActionSiteRow(), gathering});
    EXPECT_TRUE(actionSite_.IsLoaded());
    EXPECT_EQ(progress_, std::vector<std::string>{"Updates:17"});
    EXPECT_TRUE(instances_.empty());
    // Two new sites in one refresh still give one change signal.
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(store_.GetSiteMap().size(), 2U);

    progress_.clear();
    // The instance rises from 0 to 3 and equals the suffix, so the instance is announced and no
    // gathering is.
    Refresh({ActionSiteRow(), UpdatesRow(5, 3, 3)});
    EXPECT_TRUE(progress_.empty());
    EXPECT_EQ(instances_, std::vector<std::string>{"Updates:3"});
    EXPECT_EQ(changes_, 2);

    // Instance 2 stored, the row says 2 with newer content gathered: only
    // the gathering is announced.
    Refresh({ActionSiteRow(), UpdatesRow(5, 2)});
    // The refresh above took the instance from 3 back to 2; whatever it announced is dropped so
    // that the checks below see the last refresh alone.
    instances_.clear();
    progress_.clear();
    Refresh({ActionSiteRow(), UpdatesRow(5, 2, 3)});
    EXPECT_EQ(progress_, std::vector<std::string>{"Updates:17"});
    EXPECT_TRUE(instances_.empty());
}

TEST_F(VNTSiteStoreTest, ANewSiteWithAnInstanceAnnouncesIt) {
    Refresh({ActionSiteRow(), UpdatesRow(5, 3, 3)});
    EXPECT_EQ(instances_, std::vector<std::string>{"Updates:3"});
    EXPECT_TRUE(progress_.empty());
}

TEST_F(VNTSiteStoreTest, OnlyTheChangeTestReplacesTheMap) {
    Refresh({ActionSiteRow(), UpdatesRow(5, 2)});
    ASSERT_EQ(changes_, 1);

    // The row differs from the stored site just in its URL, so the map is not replaced and site 5
    // keeps the gather URL of the first refresh.
    auto moved = UpdatesRow(5, 2);
    moved.second.SiteURL = kToolsURL;
    Refresh({ActionSiteRow(), moved});
    EXPECT_EQ(changes_, 1) << "a changed gather URL alone is no change";
    EXPECT_EQ(store_.GetSite(5).GatherURL, TestDeployment::kPublisherURL);

    // The map still holds two sites, so comparing sizes would miss this change; the IDs have to be
    // compared.
    Refresh({ActionSiteRow(), UpdatesRow(6, 2)});
    EXPECT_EQ(changes_, 2) << "same count, another site";
    EXPECT_FALSE(store_.HasSite(5));
    EXPECT_TRUE(store_.HasSite(6));
}

TEST_F(VNTSiteStoreTest, SitesThatFailVerificationAreLeftOutWithTheirError) {
    auto subscribed = UpdatesRow(5, 2);
    subscribed.second.SubscribeSMIME = deployment_->SubscriptionAction(TestDeployment::kPublisherURL);
    auto badMasthead = UpdatesRow(6, 1);
    badMasthead.second.UndecoratedName = "Broken";
    badMasthead.second.Masthead = "not a masthead";
    auto badAction = UpdatesRow(7, 1);
    badAction.second.UndecoratedName = "Forged";
    // The masthead of this row is left intact, so the rejection comes from the action check and
    // the error carries the action's text.
    badAction.second.UnsubscribeSMIME = deployment_->Publisher().Sign(
        std::string("Subject: Unsubscribe from Site ") + TestDeployment::kPublisherURL + "\r\n\r\nx\r\n",
        deployment_->Publisher().Site());
    Refresh({ActionSiteRow(), subscribed, badMasthead, badAction});

    EXPECT_TRUE(store_.HasSite(1)) << "no actions: the masthead alone verifies it";
    EXPECT_TRUE(store_.HasSite(5));
    EXPECT_FALSE(store_.HasSite(6));
    EXPECT_FALSE(store_.HasSite(7));
    const auto& errors = store_.GetSiteErrors();
    ASSERT_EQ(errors.size(), 2U);
    // rfind with position 0 can match only at the start, so this tests the prefix and leaves the
    // detail after it open.
    EXPECT_EQ(errors.at(6).rfind("The site masthead could not be verified: ", 0), 0U) << errors.at(6);
    EXPECT_EQ(errors.at(7).rfind("The site subscription action could not be verified: ", 0), 0U) << errors.at(7);

    // The error stays after the site verifies, until it is cleared.
    Refresh({ActionSiteRow(), UpdatesRow(6, 1)});
    EXPECT_TRUE(store_.HasSite(6));
    EXPECT_EQ(store_.GetSiteErrors().count(6), 1U);
    store_.ClearSiteError(6);
    EXPECT_EQ(store_.GetSiteErrors().count(6), 0U);
}

TEST_F(VNTSiteStoreTest, AnActionSiteMastheadThatDoesNotLoadKeepsTheSites) {
    Refresh({ActionSiteRow(), UpdatesRow(5, 2)});
    SiteRecordMap rows;
    // The row is a good one, so the masthead text is the cause of the throw, and the missing site
    // 6 shows that the rows were not applied despite the failure.
    rows[6] = UpdatesRow(6, 2).second;
    EXPECT_ANY_THROW(store_.ProcessRefreshComplete(rows, "not a masthead"));
    EXPECT_TRUE(store_.HasSite(5));
    EXPECT_FALSE(store_.HasSite(6));
}

TEST_F(VNTSiteStoreTest, LookupsByNameURLAndVisibility) {
    Refresh({ActionSiteRow("ActionSite"), UpdatesRow(5, 0)});
    EXPECT_EQ(store_.FindSiteIDByName("ACTIONSITE"), 1);
    EXPECT_THROW(store_.FindSiteIDByName("Nothing"), NoSuchSite);
    EXPECT_EQ(store_.GetGatherURLLastSegment(5), "updates");
    EXPECT_EQ(store_.GetSite(5).GetDatabaseSiteName(), "Updates__0");
    EXPECT_EQ(store_.GetSite(1).GetDatabaseSiteName(), "ActionSite");

    EXPECT_TRUE(store_.GetUsersWithVisibility(5).empty());
    EXPECT_TRUE(store_.GetSiteReaders().empty()) << "the look-up adds no entry";
    store_.SetSiteVisibility({5}, {{5, {"jane"}}});
    EXPECT_EQ(visibilityChanges_, 1);
    store_.SetSiteVisibility({5}, {{5, {"JANE"}}});
    EXPECT_EQ(visibilityChanges_, 1) << "user names compare ignoring case";
    // The users are the same as before; the emptied first argument alone counts as a change.
    store_.SetSiteVisibility({}, {{5, {"jane"}}});
    EXPECT_EQ(visibilityChanges_, 2);
    EXPECT_EQ(store_.GetUsersWithVisibility(5), std::set<std::string>{"jane"});

    // The test writes nothing to index_ itself: the refresh filled it through the store. The
    // deployment URL and the CustomSite_Tools and opsite7 URLs resolve to the action site, 1,
    // while an unknown or malformed URL is reported as not found instead of throwing.
    EXPECT_EQ(index_.GetSiteIDForURL(ConstData(std::string(TestDeployment::kDeploymentURL))), 1);
    EXPECT_EQ(index_.GetSiteIDForURL(ConstData(std::string("http://server:52311/cgi-bin/vngather.exe/"
                                                           "CustomSite_Tools"))),
              1);
    EXPECT_EQ(index_.GetSiteIDForURL(ConstData(std::string("http://server:52311/cgi-bin/vngather.exe/opsite7"))), 1);
    EXPECT_FALSE(index_.HasSiteForURL(ConstData(std::string(kToolsURL))));
    EXPECT_FALSE(index_.HasSiteForURL(ConstData(std::string("not a url"))));
    EXPECT_EQ(index_.TranslateOldSiteID(1005), 5);
    EXPECT_EQ(index_.GetSiteName(5), "Updates");
    EXPECT_THROW(index_.GetSiteName(9), NoSuchSiteID);
}

}  // namespace
