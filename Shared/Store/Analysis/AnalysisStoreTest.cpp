/*
 * Checks how activations find their analysis and how the store files, replaces and ranks them. The
 * helpers build action-site objects and pack them into a change map like the one the store's slot
 * receives. The fixture offers one known site, 5, reachable by URL or by old ID 1005, so a test
 * can steer an activation towards or away from it by its fields. A signal counter shows how often
 * listeners are told.
 */
#include "Store/Analysis/AnalysisStore.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "Sharewell/Base/Numerals.h"

namespace {

using Fields = std::vector<std::pair<std::string, std::string>>;

const char kUpdatesURL[] = "http://sites.example/cgi-bin/vngather.exe/updates";

// Makes an object that passes the store's filter through its ID and content type 6. Passing 1 as
// the parent puts it in the trash, which makes it a deactivation.
DatabaseObject Activation(std::uint32_t id, const Fields& fields, std::int32_t parent = 0,
                          const std::string& name = "Activation") {
    DatabaseObject object;
    object.SetSiteID(1);
    object.Sitename = "ActionSite";
    object.ID = id;
    object.ContentType = 6;
    object.ParentID = parent;
    object.Name = name;
    object.UserName = "jane";
    for (const auto& [field, value] : fields) object.AddField(field, 0, value);
    return object;
}

// Objects are keyed as the database keys them, so of two with the same key the later one remains.
DatabaseObjectMap Changes(const std::vector<DatabaseObject>& objects) {
    DatabaseObjectMap map;
    for (const DatabaseObject& object : objects) map.insert_or_assign(GetObjectKey(object), object);
    return map;
}

// Site 5 is known by its gather URL and by its old ID 1005.
class AnalysisStoreTest : public testing::Test {
protected:
    void SetUp() override {
        SiteRecordMap rows;
        rows[5].OldSiteID = 1005;
        rows[5].UndecoratedName = "Updates";
        rows[5].SiteURL = kUpdatesURL;
        // The store already exists at this point. It sees the new site because it refers to the
        // index and holds no copy of it.
        sites_.AddSites(rows);
        store_.GetChangedSignal().connect([this] { ++signals_; });
    }

    // Must be declared before store_, which binds a reference to it on construction and must not
    // outlive it.
    SiteIndex sites_;
    AnalysisStore store_{sites_};
    int signals_ = 0;
};

TEST_F(AnalysisStoreTest, ActivationsNameTheirAnalysisByURLThenOldSiteID) {
    // Site ID 77 is unknown. In the first case the answer 5 can thus come only from the URL, and
    // in the second the URL is unknown, so only 1005 can lead to 5. In the last case patchel 2
    // replaces the earlier 1.
    const struct {
        const char* name;
        Fields fields;
        std::pair<SiteID, std::int32_t> expected;
    } cases[] = {
        {"by URL", {{"SourceSiteURL", kUpdatesURL}, {"SourceSiteID", "77"}, {"SourcePatchelID", "40"}}, {5, 40}},
        {"by old ID",
         {{"SourceSiteURL", "http://elsewhere/x"}, {"SourceSiteID", "1005"}, {"SourcePatchelID", "41"}},
         {5, 41}},
        {"unknown site", {{"SourceSiteID", "77"}, {"SourcePatchelID", "41"}}, {-1, -1}},
        {"no analysis", {{"SourceSiteURL", kUpdatesURL}}, {-1, -1}},
        {"later field wins", {{"SourcePatchelID", "1"}, {"SourceSiteID", "1005"}, {"SourcePatchelID", "2"}}, {5, 2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(AnalysisActivation(Activation(3, c.fields)).GetAnalysisID(sites_), c.expected);
    }
    // The bad number already fails in the constructor, before any lookup of the site.
    EXPECT_THROW(AnalysisActivation(Activation(3, {{"SourcePatchelID", "x"}})), NotANumeral);
}

TEST_F(AnalysisStoreTest, UnresolvedActivationsAreDroppedButTheHeartbeat) {
    // Neither object names an analysis: 3 gives an unknown site and no patchel, and 4 has no
    // fields at all. Only the name saves 4, as the heartbeat, and it stays out of the index by ID.
    store_.UpdateAnalysisActivationMap(
        Changes({Activation(3, {{"SourceSiteID", "77"}}), Activation(4, {}, 0, "Heartbeat Analysis")}));
    EXPECT_EQ(signals_, 1);
    EXPECT_FALSE(store_.HasActivation(3));
    EXPECT_FALSE(store_.HasActivation(4));
    EXPECT_EQ(store_.GetHeartbeatActivation().GetID(), 4U);
    EXPECT_THROW(store_.GetActivation(4), NoSuchAnalysisActivationID);

    store_.UpdateAnalysisActivationMap({});
    EXPECT_EQ(signals_, 2) << "the signal fires also when nothing matched";
}

TEST_F(AnalysisStoreTest, ADeactivationReplacesTheRecord) {
    const Fields source{{"SourceSiteURL", kUpdatesURL}, {"SourcePatchelID", "40"}};
    store_.UpdateAnalysisActivationMap(Changes({Activation(3, source)}));
    EXPECT_TRUE(store_.GetActivation(3).IsActive());
    EXPECT_EQ(store_.GetActivation(3).GetActivatedBy(), "jane");
    EXPECT_TRUE(store_.IsAnalysisActive(VNTPatchelID{5, 40}));

    // The same ID arrives with parent 1. The record is replaced and not removed, so 3 is still
    // found and, as the only activation, still stands for the analysis although it is inactive.
    store_.UpdateAnalysisActivationMap(Changes({Activation(3, source, 1)}));
    EXPECT_TRUE(store_.HasActivation(3));
    EXPECT_FALSE(store_.GetActivation(3).IsActive());
    EXPECT_FALSE(store_.IsAnalysisActive(VNTPatchelID{5, 40}));
    EXPECT_EQ(store_.GetActivationForAnalysis(VNTPatchelID{5, 40}), 3U);
    // An analysis without activations gives 0, which serves as "none".
    EXPECT_EQ(store_.GetActivationForAnalysis(VNTPatchelID{5, 99}), 0U) << "never activated";
}

TEST_F(AnalysisStoreTest, AGlobalActiveActivationStandsForTheAnalysis) {
    const Fields source{{"SourceSiteURL", kUpdatesURL}, {"SourcePatchelID", "40"}};
    Fields operatorSite = source;
    operatorSite.emplace_back("IsOperatorSite", "Yes");
    // Visited in the order 5, 7, 9: the inactive 5 is taken first, 7 replaces it as the first
    // active one, and 9 replaces 7 because it is not from an operator site.
    store_.UpdateAnalysisActivationMap(
        Changes({Activation(5, source, 1), Activation(7, operatorSite), Activation(9, source)}));
    EXPECT_EQ(store_.GetActivationForAnalysis(VNTPatchelID{5, 40}), 9U);

    // A fresh store is needed because activations are never removed, so 9 would stay in the
    // fixture's store.
    AnalysisStore withoutGlobal(sites_);
    withoutGlobal.UpdateAnalysisActivationMap(Changes({Activation(5, source, 1), Activation(7, operatorSite)}));
    // Without 9, the active 7 from an operator site is kept over the inactive 5, although both are
    // still listed for the analysis.
    EXPECT_EQ(withoutGlobal.GetActivationForAnalysis(VNTPatchelID{5, 40}), 7U);
    EXPECT_EQ(withoutGlobal.GetActivationsOfAnalysis(VNTPatchelID{5, 40}), (AnalysisActivationIDs{5, 7}));
    EXPECT_GT(withoutGlobal.EstimateMemoryUse(), 0U);
}

}  // namespace
