#include "Store/Patchel/PatchelStore.h"

#include <gtest/gtest.h>

#include "Sharewell/Files/TestFolder.h"
#include "Store/Site/TestDeployment.h"

namespace {

DatabaseObject PatchelObject(SiteID site, const std::string& siteName, std::uint32_t id, const std::string& name,
                             const std::string& type = "") {
    DatabaseObject object;
    object.SetSiteID(site);
    object.Sitename = siteName;
    object.ID = id;
    object.IsPatchel = true;
    object.Name = name;
    if (!type.empty()) object.AddField("Patchel Type", 0, type);
    return object;
}

DatabaseObjectMap Changes(const std::vector<DatabaseObject>& objects) {
    DatabaseObjectMap map;
    for (const DatabaseObject& object : objects) map.emplace(GetObjectKey(object), object);
    return map;
}

// A session's Patchel store over a site store that holds the action site
// (ID 1) and the publisher's site "Updates" (ID 5, instance 2), with the
// data directory in a test folder.
class PatchelStoreTest : public TestFolder {
protected:
    static void SetUpTestSuite() { deployment_ = new TestDeployment(); }
    static void TearDownTestSuite() { delete deployment_; }

    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("schema");
        MakeDirectory("data");
        SiteRows rows;
        rows[1] = deployment_->ActionSiteRow();
        rows[5] = deployment_->PublishedSiteRow(5, "Updates", 2);
        sites_.ProcessRefreshComplete(rows, deployment_->ActionSiteMasthead());
        ASSERT_EQ(sites_.GetSiteMap().size(), 2U);
        store_ = std::make_unique<PatchelStore>(sites_, defaultVisibility_, defaultHidden_, Location("schema"),
                                                Location("data"), propertyIndex_);
        connection_ = store_->GetChangedSignal().connect([this] { ++signals_; });
    }

    PatchelMap External(const std::vector<DatabaseObject>& objects) const {
        PatchelMap map;
        for (const DatabaseObject& object : objects)
            map.emplace(VNTPatchelID{object.GetSiteID(), static_cast<std::int32_t>(object.ID)},
                        VNTPatchel(object, propertyIndex_));
        return map;
    }
    void RefreshExternal(const std::vector<DatabaseObject>& objects) {
        PatchelMap map = External(objects);
        store_->ProcessRefreshPatchels(map, sites_.GetSiteMap());
    }
    std::string SiteError(SiteID site) const {
        auto found = sites_.GetSiteErrors().find(site);
        return found == sites_.GetSiteErrors().end() ? "" : found->second;
    }

    static TestDeployment* deployment_;
    ActionSiteMastheadItem actionSite_;
    SiteIndex index_;
    VNTSiteStore sites_{actionSite_, index_};
    std::uint8_t defaultVisibility_ = 1;
    std::set<SiteID> defaultHidden_;
    RetrievedPropertyIndex propertyIndex_;
    std::unique_ptr<PatchelStore> store_;
    int signals_ = 0;
    boost::signals2::scoped_connection connection_;
};

TestDeployment* PatchelStoreTest::deployment_ = nullptr;

TEST_F(PatchelStoreTest, VerifiedSiteFilesAreInstalledUnderTheSiteName) {
    MakeDirectory("data/Sites");
    MakeDirectory("data/Sites/Updates__2");
    MakeDirectory("data/Sites/Updates__1");
    WriteFile("data/Sites/Updates__0.dat", "old");
    deployment_->WriteSignedSiteFiles(Path("data/Sites/Updates__2"), {{"fix.txt", "fix"}, {"tool.exe", "tool"}});

    RefreshExternal({PatchelObject(5, "Updates__2", 40, "Fix")});
    EXPECT_EQ(SiteError(5), "");
    EXPECT_EQ(ReadFile("data/Sites/Updates/fix.txt"), "fix");
    EXPECT_EQ(ReadFile("data/Sites/Updates/tool.exe"), "tool");
    EXPECT_TRUE(Exists("data/Sites/Updates/__currentFileList"));
    EXPECT_FALSE(Exists("data/Sites/Updates__1")) << "older copies go";
    EXPECT_FALSE(Exists("data/Sites/Updates__0.dat"));
    EXPECT_TRUE(Exists("data/Sites/Updates__2"));
    EXPECT_EQ(signals_, 1);
    EXPECT_TRUE(store_->HasRefreshedOnce());
    EXPECT_EQ(store_->GetPatchel(VNTPatchelID{5, 40}).GetName(), "Fix");
}

TEST_F(PatchelStoreTest, FilesThatDoNotMatchTheListAreNamedInTheSiteError) {
    MakeDirectory("data/Sites");
    MakeDirectory("data/Sites/Updates__2");
    deployment_->WriteSignedSiteFiles(Path("data/Sites/Updates__2"),
                                      {{"good.txt", "good"}, {"z-changed.txt", "changed"}, {"a-changed.txt", "x"}},
                                      {{"z-changed.txt", "original"}, {"a-changed.txt", "y"}, {"m-missing.txt", "m"}});
    RefreshExternal({PatchelObject(5, "Updates__2", 40, "Fix")});
    EXPECT_EQ(SiteError(5),
              "An error was encountered verifying the contents of the \"Updates\" site.\r\n"
              "You may encounter errors when accessing content from this site.\r\n\r\n"
              "Diagnostic Message: The following files had a SHA1 checksum that did not match the SHA1 checksum "
              "in the site directory listing:\r\na-changed.txt\r\nm-missing.txt\r\nz-changed.txt\r\n");
    EXPECT_EQ(ReadFile("data/Sites/Updates/good.txt"), "good") << "the files that matched stay installed";
    EXPECT_FALSE(Exists("data/Sites/Updates/z-changed.txt"));
    EXPECT_TRUE(store_->HasPatchel(VNTPatchelID{5, 40})) << "the Patchels come from the database all the same";

    // A later refresh verifies only what changed: the site is known, so the
    // error stays.
    RefreshExternal({PatchelObject(5, "Updates__2", 40, "Fix")});
    EXPECT_NE(SiteError(5), "");
}

TEST_F(PatchelStoreTest, AListThatIsNotSignedByTheSiteIsRefused) {
    MakeDirectory("data/Sites");
    MakeDirectory("data/Sites/Updates__2");
    WriteFile("data/Sites/Updates__2/__currentFileList", "MIME-Version: 1.0\r\n\r\n");
    RefreshExternal({});
    EXPECT_NE(SiteError(5).find("Diagnostic Message: The site directory listing could not be verified: "),
              std::string::npos)
        << SiteError(5);
}

TEST_F(PatchelStoreTest, ExternalRecordsComeFirstAndActionSiteObjectsChangeOneAtATime) {
    MakeDirectory("data/Sites");
    RefreshExternal(
        {PatchelObject(5, "Updates__2", 40, "External"), PatchelObject(5, "Updates__2", 41, "Group", "ComputerGroup")});
    signals_ = 0;

    store_->ProcessActionSiteChanged(Changes(
        {PatchelObject(5, "ActionSite", 40, "Shadow"), PatchelObject(1, "ActionSite", 7, "Custom", "Analysis")}));
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(store_->GetPatchel(VNTPatchelID{5, 40}).GetName(), "External");
    EXPECT_EQ(store_->GetPatchel(VNTPatchelID{1, 7}).GetName(), "Custom");
    EXPECT_EQ(store_->GetAnalysisIDs(), (VNTPatchelIDSet{VNTPatchelID{1, 7}}));
    EXPECT_EQ(store_->GetComputerGroupIDs(), (VNTPatchelIDSet{VNTPatchelID{5, 41}}));

    DatabaseObject notPatchel = PatchelObject(1, "ActionSite", 8, "Action");
    notPatchel.IsPatchel = false;
    store_->ProcessActionSiteChanged(Changes({notPatchel}));
    EXPECT_EQ(signals_, 1) << "objects that are not Patchels are ignored";

    DatabaseObject trashed = PatchelObject(1, "ActionSite", 7, "Custom");
    trashed.ParentID = 1;
    store_->ProcessActionSiteChanged(Changes({trashed}));
    EXPECT_EQ(signals_, 2);
    EXPECT_FALSE(store_->HasPatchel(VNTPatchelID{1, 7}));
    EXPECT_THROW(store_->GetPatchel(VNTPatchelID{1, 7}), NoSuchVNTPatchelID);
    EXPECT_EQ(store_->GetAllIDs().size(), 2U) << "the shadowed action-site record shares its ID";
}

TEST_F(PatchelStoreTest, SitesThatGoTakeTheirExternalPatchels) {
    MakeDirectory("data/Sites");
    RefreshExternal({PatchelObject(5, "Updates__2", 40, "External")});
    store_->ProcessActionSiteChanged(Changes({PatchelObject(1, "ActionSite", 7, "Custom")}));
    signals_ = 0;

    SiteRows rows;
    rows[1] = deployment_->ActionSiteRow();
    sites_.ProcessRefreshComplete(rows, deployment_->ActionSiteMasthead());
    store_->SitesChanged();
    EXPECT_EQ(signals_, 1);
    EXPECT_FALSE(store_->HasPatchel(VNTPatchelID{5, 40}));
    EXPECT_TRUE(store_->HasPatchel(VNTPatchelID{1, 7}));
    store_->SitesChanged();
    EXPECT_EQ(signals_, 1) << "nothing more to drop";
}

TEST_F(PatchelStoreTest, VisibilityFollowsTheSettingsThenTheDefaults) {
    defaultHidden_ = {6};
    const VNTPatchelID plain{5, 40};
    const VNTPatchelID hiddenSite{6, 1};
    const VNTPatchelID operatorSite{-3, 2};
    EXPECT_TRUE(store_->IsVisible(plain));
    EXPECT_FALSE(store_->IsVisible(hiddenSite));
    EXPECT_TRUE(store_->IsVisible(operatorSite));
    defaultVisibility_ = 0;
    EXPECT_FALSE(store_->IsVisible(plain));
    EXPECT_TRUE(store_->IsVisible(operatorSite));

    store_->ProcessVisibilityRefresh({{plain, true}, {operatorSite, false}}, 12, {{plain, false}}, 4);
    EXPECT_EQ(signals_, 1);
    EXPECT_TRUE(store_->IsVisible(plain));
    EXPECT_FALSE(store_->IsVisibleToUser(plain));
    EXPECT_FALSE(store_->IsVisible(operatorSite)) << "a global setting holds even on a negative site";
    EXPECT_EQ(store_->GetGlobalVisibilitySequence(), 12U);
    EXPECT_EQ(store_->GetUserVisibilitySequence(), 4U);

    store_->ProcessVisibilityRefresh({}, 13, {{plain, true}}, 5);
    EXPECT_TRUE(store_->IsVisibleToUser(plain)) << "showing again removes the user's hide";
    store_->ProcessVisibilityRefresh({}, 13, {}, 5);
    EXPECT_EQ(signals_, 2) << "no rows, no signal";
    EXPECT_TRUE(store_->IsVisible(plain)) << "settings are kept between refreshes";
}

}  // namespace
