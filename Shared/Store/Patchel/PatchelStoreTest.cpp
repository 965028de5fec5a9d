/*
 * Checks the Patchel store through its public calls: the refresh of external content with the
 * copying of signed site files, the one-at-a-time changes of the action site, the dropping of
 * sites, and the visibility rules. Each test gets its own pair of stores, while one deployment,
 * which writes the signed file lists, serves the whole suite. RefreshExternal drives the refresh
 * path directly with a map built from objects, and the fixture counts the changed signals, so that
 * a test can tell a reported change from a silent one.
 */
#include "Store/Patchel/PatchelStore.h"

#include <gtest/gtest.h>

#include "Sharewell/Files/TestFolder.h"
#include "Store/Patchel/TestContentStores.h"
#include "Store/Site/TestDeployment.h"

namespace {

// An empty type adds no "Patchel Type" field, so the record keeps its default kind. ParentID is
// left alone; a test that wants a deleted object sets it to 1 itself.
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

// Of two objects with the same key just the first would stay, since emplace does not replace, so
// the objects of one call need distinct keys.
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
    // The deployment is made once and shared through a static pointer, so a test must not change
    // it in a way that a later test would notice.
    static void SetUpTestSuite() { deployment_ = new TestDeployment(); }
    static void TearDownTestSuite() { delete deployment_; }

    void SetUp() override {
        TestFolder::SetUp();
        MakeDirectory("schema");
        MakeDirectory("data");
        content_ = std::make_unique<TestContentStores>(Location("schema"), Location("data"));
        SiteRecordMap rows;
        rows[1] = deployment_->ActionSiteRow();
        rows[5] = deployment_->PublishedSiteRow(5, "Updates", 2);
        // The sites must be in the site store before a test refreshes, because RefreshExternal
        // hands that store's site map to the Patchel store.
        content_->sites.ProcessRefreshComplete(rows, deployment_->ActionSiteMasthead());
        ASSERT_EQ(content_->sites.GetSiteMap().size(), 2U);
        connection_ = content_->patchels.GetChangedSignal().connect([this] { ++signals_; });
    }

    PatchelMap External(const std::vector<DatabaseObject>& objects) const {
        PatchelMap map;
        for (const DatabaseObject& object : objects)
            map.emplace(VNTPatchelID{object.GetSiteID(), static_cast<std::int32_t>(object.ID)},
                        VNTPatchel(object, content_->propertyIndex));
        return map;
    }
    void RefreshExternal(const std::vector<DatabaseObject>& objects) {
        // ProcessRefreshPatchels takes the map by non-const reference, so it needs a named map,
        // whose contents should not be relied on afterwards.
        PatchelMap map = External(objects);
        content_->patchels.ProcessRefreshPatchels(map, content_->sites.GetSiteMap());
    }
    std::string SiteError(SiteID site) const {
        auto found = content_->sites.GetSiteErrors().find(site);
        return found == content_->sites.GetSiteErrors().end() ? "" : found->second;
    }

    static TestDeployment* deployment_;
    std::unique_ptr<TestContentStores> content_;
    int signals_ = 0;
    // Declared last and so destroyed first: the slot counts in signals_ through the captured this,
    // and must be cut before the store and the counter go.
    ScopedSignalConnection connection_;
};

TestDeployment* PatchelStoreTest::deployment_ = nullptr;

TEST_F(PatchelStoreTest, VerifiedSiteFilesAreInstalledUnderTheSiteName) {
    MakeDirectory("data/Sites");
    // The site row carries instance 2, so the copies numbered 1 and 0 count as older, whether they
    // are a directory or a ".dat" file.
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
    EXPECT_TRUE(content_->patchels.HasRefreshedOnce());
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{5, 40}).GetName(), "Fix");
}

TEST_F(PatchelStoreTest, FilesThatDoNotMatchTheListAreNamedInTheSiteError) {
    MakeDirectory("data/Sites");
    MakeDirectory("data/Sites/Updates__2");
    // The second list replaces what the signed listing says: two files are listed with other
    // contents than those written, and m-missing.txt is listed without being written at all.
    // good.txt is not in it and so matches.
    deployment_->WriteSignedSiteFiles(Path("data/Sites/Updates__2"),
                                      {{"good.txt", "good"}, {"z-changed.txt", "changed"}, {"a-changed.txt", "x"}},
                                      {{"z-changed.txt", "original"}, {"a-changed.txt", "y"}, {"m-missing.txt", "m"}});
    RefreshExternal({PatchelObject(5, "Updates__2", 40, "Fix")});
    // A listed file that is missing is reported like a changed one, and the names come out sorted
    // (a, m, z), not in the order written above.
    EXPECT_EQ(SiteError(5),
              "An error was encountered verifying the contents of the \"Updates\" site.\r\n"
              "You may encounter errors when accessing content from this site.\r\n\r\n"
              "Diagnostic Message: The following files had a SHA1 checksum that did not match the SHA1 checksum "
              "in the site directory listing:\r\na-changed.txt\r\nm-missing.txt\r\nz-changed.txt\r\n");
    EXPECT_EQ(ReadFile("data/Sites/Updates/good.txt"), "good") << "the files that matched stay installed";
    EXPECT_FALSE(Exists("data/Sites/Updates/z-changed.txt"));
    EXPECT_TRUE(content_->patchels.HasPatchel(VNTPatchelID{5, 40}))
        << "the Patchels come from the database all the same";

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
    // Just the fixed start of the message is compared; the text after the colon is left open.
    EXPECT_NE(SiteError(5).find("Diagnostic Message: The site directory listing could not be verified: "),
              std::string::npos)
        << SiteError(5);
}

TEST_F(PatchelStoreTest, ExternalRecordsComeFirstAndActionSiteObjectsChangeOneAtATime) {
    MakeDirectory("data/Sites");
    RefreshExternal(
        {PatchelObject(5, "Updates__2", 40, "External"), PatchelObject(5, "Updates__2", 41, "Group", "ComputerGroup")});
    signals_ = 0;

    // Site 5 already has an external record 40, so this puts the same ID into both maps, and
    // GetPatchel must still answer the external one.
    content_->patchels.ProcessActionSiteChanged(Changes(
        {PatchelObject(5, "ActionSite", 40, "Shadow"), PatchelObject(1, "ActionSite", 7, "Custom", "Analysis")}));
    EXPECT_EQ(signals_, 1);
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{5, 40}).GetName(), "External");
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{1, 7}).GetName(), "Custom");
    EXPECT_EQ(content_->patchels.GetAnalysisIDs(), (VNTPatchelIDSet{VNTPatchelID{1, 7}}));
    EXPECT_EQ(content_->patchels.GetComputerGroupIDs(), (VNTPatchelIDSet{VNTPatchelID{5, 41}}));

    DatabaseObject notPatchel = PatchelObject(1, "ActionSite", 8, "Action");
    notPatchel.IsPatchel = false;
    content_->patchels.ProcessActionSiteChanged(Changes({notPatchel}));
    EXPECT_EQ(signals_, 1) << "objects that are not Patchels are ignored";

    // ParentID 1 marks the object as deleted, so the same notification that adds a Patchel must
    // here remove it.
    DatabaseObject trashed = PatchelObject(1, "ActionSite", 7, "Custom");
    trashed.ParentID = 1;
    content_->patchels.ProcessActionSiteChanged(Changes({trashed}));
    EXPECT_EQ(signals_, 2);
    EXPECT_FALSE(content_->patchels.HasPatchel(VNTPatchelID{1, 7}));
    EXPECT_THROW(content_->patchels.GetPatchel(VNTPatchelID{1, 7}), NoSuchVNTPatchelID);
    // Left are {5, 40}, held in both maps but listed once, and {5, 41}; {1, 7} is gone.
    EXPECT_EQ(content_->patchels.GetAllIDs().size(), 2U) << "the shadowed action-site record shares its ID";
}

TEST_F(PatchelStoreTest, SitesThatGoTakeTheirExternalPatchels) {
    MakeDirectory("data/Sites");
    RefreshExternal({PatchelObject(5, "Updates__2", 40, "External")});
    content_->patchels.ProcessActionSiteChanged(Changes({PatchelObject(1, "ActionSite", 7, "Custom")}));
    signals_ = 0;

    // These rows leave out site 5, so its external Patchels must go, while the action site's
    // Patchels, kept in their own map, must stay.
    SiteRecordMap rows;
    rows[1] = deployment_->ActionSiteRow();
    content_->sites.ProcessRefreshComplete(rows, deployment_->ActionSiteMasthead());
    content_->patchels.SitesChanged();
    EXPECT_EQ(signals_, 1);
    EXPECT_FALSE(content_->patchels.HasPatchel(VNTPatchelID{5, 40}));
    EXPECT_TRUE(content_->patchels.HasPatchel(VNTPatchelID{1, 7}));
    content_->patchels.SitesChanged();
    EXPECT_EQ(signals_, 1) << "nothing more to drop";
}

TEST_F(PatchelStoreTest, VisibilityFollowsTheSettingsThenTheDefaults) {
    // The store holds references to the default-hidden sites and the default visibility, so
    // changing them here takes effect at the next call, without building a new store.
    content_->defaultHidden = {6};
    const VNTPatchelID plain{5, 40};
    const VNTPatchelID hiddenSite{6, 1};
    const VNTPatchelID operatorSite{-3, 2};
    EXPECT_TRUE(content_->patchels.IsVisible(plain));
    EXPECT_FALSE(content_->patchels.IsVisible(hiddenSite));
    EXPECT_TRUE(content_->patchels.IsVisible(operatorSite));
    content_->defaultVisibility = 0;
    EXPECT_FALSE(content_->patchels.IsVisible(plain));
    EXPECT_TRUE(content_->patchels.IsVisible(operatorSite));

    // Two global settings with sequence 12 and one user setting with sequence 4. The plain Patchel
    // is now shown against the default of 0, yet hidden for the user, since both tests must pass
    // for IsVisibleToUser.
    content_->patchels.ProcessVisibilityRefresh({{plain, true}, {operatorSite, false}}, 12, {{plain, false}}, 4);
    EXPECT_EQ(signals_, 1);
    EXPECT_TRUE(content_->patchels.IsVisible(plain));
    EXPECT_FALSE(content_->patchels.IsVisibleToUser(plain));
    EXPECT_FALSE(content_->patchels.IsVisible(operatorSite)) << "a global setting holds even on a negative site";
    EXPECT_EQ(content_->patchels.GetGlobalVisibilitySequence(), 12U);
    EXPECT_EQ(content_->patchels.GetUserVisibilitySequence(), 4U);

    content_->patchels.ProcessVisibilityRefresh({}, 13, {{plain, true}}, 5);
    EXPECT_TRUE(content_->patchels.IsVisibleToUser(plain)) << "showing again removes the user's hide";
    // The same sequences with no rows change nothing, so the count stays at 2, one signal for each
    // of the two calls that brought rows.
    content_->patchels.ProcessVisibilityRefresh({}, 13, {}, 5);
    EXPECT_EQ(signals_, 2) << "no rows, no signal";
    EXPECT_TRUE(content_->patchels.IsVisible(plain)) << "settings are kept between refreshes";
}

}  // namespace
