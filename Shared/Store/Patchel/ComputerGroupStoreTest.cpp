/*
 * Drives the store through recomputations with three known computers, 1 to 3, and groups fed in as
 * action site objects. Change hands the objects to the Patchel store and then recomputes;
 * relevance has to be set before that, since Recompute reads it as it runs. The count of changed
 * signals shows whether a pass altered anything.
 */
#include "Store/Patchel/ComputerGroupStore.h"

#include <gtest/gtest.h>

#include <map>

#include "Sharewell/Files/TestFolder.h"
#include "Store/Patchel/TestContentStores.h"

namespace {

// The relevance the result times would report: set by the test.
class TestRelevance : public RelevantComputers {
public:
    explicit TestRelevance(ComputerIndex& index) : index_(index) {}
    const ComputerGroupMembership* GetRelevantComputers(const VNTPatchelID& patchel) const override {
        auto found = sets_.find(patchel);
        return found == sets_.end() ? nullptr : &found->second;
    }
    void Set(const VNTPatchelID& patchel, const std::set<ComputerID>& computers) {
        ComputerGroupMembership set(index_, true);
        set.Assign(computers);
        sets_.insert_or_assign(patchel, set);
    }

private:
    ComputerIndex& index_;
    std::map<VNTPatchelID, ComputerGroupMembership> sets_;
};

// An automatic group carries the evaluation field and ignores `members`; a manual one carries them
// as targeted computer IDs.
DatabaseObject Group(std::uint32_t id, const std::string& name, const std::set<ComputerID>& members,
                     bool automatic = false) {
    DatabaseObject object;
    object.SetSiteID(1);
    object.Sitename = "ActionSite";
    object.ID = id;
    object.IsPatchel = true;
    object.Name = name;
    object.AddField("Patchel Type", 0, "ComputerGroup");
    if (automatic) {
        object.AddField("EvaluateMembershipOnClient", 0, "TRUE");
    } else {
        TargetingFields targeting;
        targeting.SetComputerIDs(members);
        targeting.Write(object);
    }
    return object;
}

class ComputerGroupStoreTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        content_ = std::make_unique<TestContentStores>(Location(), Location());
        // The computers must be known before a recomputation, as manual members missing from the
        // computer store are dropped.
        computers_.ProcessRefreshProgress({{1, Instant()}, {2, Instant()}, {3, Instant()}}, {});
        relevance_ = std::make_unique<TestRelevance>(computers_.GetComputerIndex());
        store_ = std::make_unique<ComputerGroupStore>(content_->patchels, *relevance_, computers_, content_->masthead);
        store_->GetChangedSignal().connect([this] { ++signals_; });
    }
    // The fixture connects no signal to Recompute, so it is called by hand once the Patchel store
    // has the objects.
    void Change(const std::vector<DatabaseObject>& objects) {
        DatabaseObjectMap map;
        for (const DatabaseObject& object : objects) map.insert_or_assign(GetObjectKey(object), object);
        content_->patchels.ProcessActionSiteChanged(map);
        store_->Recompute();
    }

    std::unique_ptr<TestContentStores> content_;
    ComputerStore computers_;
    std::unique_ptr<TestRelevance> relevance_;
    // Holds references to the objects above, so it is declared after them and destroyed before
    // them.
    std::unique_ptr<ComputerGroupStore> store_;
    int signals_ = 0;
};

// Nothing is stored or removed, so loading alone raises no signal. An unknown group has an empty
// member set, but asking for its record throws.
TEST_F(ComputerGroupStoreTest, TheFirstRecomputationWithoutGroupsLoadsQuietly) {
    store_->Recompute();
    EXPECT_TRUE(store_->IsLoaded());
    EXPECT_EQ(signals_, 0);
    EXPECT_EQ(store_->GetMembers(VNTPatchelID{1, 5}).Size(), 0U);
    EXPECT_THROW(store_->GetGroup(VNTPatchelID{1, 5}), NoSuchComputerGroupID);
}

TEST_F(ComputerGroupStoreTest, ManualAndAutomaticGroupsAndTheGroupsOfEachComputer) {
    const VNTPatchelID manual{1, 10};
    const VNTPatchelID automatic{1, 11};
    relevance_->Set(automatic, {2, 3});
    Change({Group(10, "Servers", {1, 2, 99}), Group(11, "Laptops", {}, true)});
    // Both groups were stored in one pass, which signals once.
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(store_->GetMembers(manual).ToSet(), (std::set<ComputerID>{1, 2})) << "unknown computers are left out";
    EXPECT_EQ(store_->GetMembers(automatic).ToSet(), (std::set<ComputerID>{2, 3}));
    EXPECT_TRUE(store_->IsMember(2, manual));
    EXPECT_TRUE(store_->IsMember(2, automatic));
    EXPECT_FALSE(store_->IsMember(3, manual));
    EXPECT_EQ(store_->GetGroup(manual).Name, "Servers");
    EXPECT_EQ(store_->GetGroup(manual).SiteName, "actionsite");
    EXPECT_FALSE(store_->GetGroup(manual).Automatic);
    EXPECT_TRUE(store_->GetGroup(automatic).Automatic);

    // Unchanged members keep the record as it was, even with a new name.
    Change({Group(10, "Renamed", {1, 2})});
    // Group 11 was not passed this time but is still current, so neither member set differs and
    // the count stays at 1.
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(store_->GetGroup(manual).Name, "Servers");

    // Computer 3 leaves every group and keeps an empty entry.
    relevance_->Set(automatic, {2});
    // Only the relevance changed, so there is no object to pass: group 11 goes from {2, 3} to {2},
    // which counts as a change.
    store_->Recompute();
    EXPECT_EQ(signals_, 2);
    ASSERT_EQ(store_->GetGroupsOfComputers().count(3), 1U);
    EXPECT_TRUE(store_->GetGroupsOfComputers().at(3).empty());

    // A group that goes leaves every set.
    DatabaseObject trashed = Group(11, "Laptops", {}, true);
    // With this parent the object is no longer among the current groups, so the pass removes group
    // 11 and signals although no remaining group's members changed.
    trashed.ParentID = 1;
    Change({trashed});
    EXPECT_EQ(signals_, 3);
    EXPECT_FALSE(store_->IsMember(2, automatic));
    EXPECT_THROW(store_->GetGroup(automatic), NoSuchComputerGroupID);
    EXPECT_TRUE(store_->IsMember(2, manual));
}

}  // namespace
