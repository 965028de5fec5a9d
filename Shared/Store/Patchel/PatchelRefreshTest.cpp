/*
 * Runs the store's refresh tasks from database rows to the Patchel store and the installed site
 * files. Tests write records, files or settings to the database, run a task synchronously, and
 * then look at the stores, the data directory and the count of changed signals. Sites have to be
 * refreshed before Patchels, because the Patchel task takes its site map from the site store when
 * it is created. Visibility refreshes need no site, but they build on the sequence numbers that
 * the refresh before them left in the store.
 */
#include "Store/Patchel/PatchelRefresh.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <utility>
#include <vector>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Store/Patchel/TestContentStores.h"
#include "Store/Site/TestDeployment.h"
#include "Store/Task/ThreadedTaskManager.h"

namespace {

using test_support::ReadWholeFile;

// Sets the global visibility when the user is empty, otherwise that user's own. The markers are
// filled in binding order, so the user name has to be bound first: four parameters with a user,
// three without.
void SetVisibility(SQLHDBC connection, SiteID site, std::int32_t patchel, bool visible, const std::string& user = "") {
    ODBCStatement statement(connection);
    ODBCParameters parameters(statement);
    if (!user.empty()) parameters.Text(user);
    parameters.Integer(site);
    parameters.Integer(patchel);
    parameters.SmallInteger(static_cast<std::int16_t>(visible ? 1 : 0));
    statement.ExecuteDirect(user.empty() ? "{call update_patchel_visibility(?, ?, ?)}"
                                         : "{call update_user_patchel_visibility(?, ?, ?, ?)}");
}

// A database with the action site and the publisher's site "Updates__2"
// (ID 5): its Patchels and its files, gathered as the gatherer stores them.
// The session's site store and Patchel store refresh from it into a data
// directory of the test's own.
class PatchelRefreshTest : public QueryDatabaseTest {
protected:
    // One deployment serves the whole suite; the folders and stores are made anew for each test in
    // SetUp.
    static void SetUpTestSuite() { deployment_ = new TestDeployment(); }
    static void TearDownTestSuite() { delete deployment_; }

    void SetUp() override {
        QueryDatabaseTest::SetUp();
        temporary_.emplace("patchelrefresh");
        folder_ = temporary_->Path();
        std::filesystem::create_directories(folder_ / "schema");
        std::filesystem::create_directories(folder_ / "gathered");
        std::filesystem::create_directories(folder_ / "data");

        // The site's row has to exist before the update below can give it a masthead, which the
        // site's file verification later starts from.
        AddSite(5, "Updates__2", TestDeployment::kPublisherURL);
        ODBCStatement statement(Handle());
        ODBCParameters parameters(statement);
        parameters.LongText(deployment_->ActionSiteMasthead());
        statement.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = 1");
        ODBCStatement site(Handle());
        ODBCParameters siteParameters(site);
        siteParameters.LongText(deployment_->SiteMasthead());
        site.ExecuteDirect("update SITENAMEMAP set Masthead = ? where SiteID = 5");
        SetAdminField(*connection_, "Masthead", deployment_->ActionSiteMasthead());

        content_ = std::make_unique<TestContentStores>(FileLocation((folder_ / "schema").string()),
                                                       FileLocation((folder_ / "data").string()));
        // Counts the Patchel store's signals, so a test can tell a refresh that announced a change
        // from one that did not.
        content_->patchels.GetChangedSignal().connect([this] { ++changes_; });
    }
    void TearDown() override {
        temporary_.reset();
        QueryDatabaseTest::TearDown();
    }

    // The site is given with its instance, so ID 40 under "Updates__2" and ID 40 under
    // "Updates__3" are separate records. The extra fields let a test add contents that a reader
    // refuses.
    void AddPatchel(std::uint32_t id, const std::string& name, const std::string& site = "Updates__2",
                    const std::vector<std::pair<std::string, std::string>>& fields = {}) {
        DatabaseObject patchel(CPropertiesRow(site, id, true, ManyVersion(), 0, ZonedTime(), "", 0, name.c_str()));
        patchel.AddField("Relevance", 1, "true");
        for (const auto& [field, contents] : fields) patchel.AddField(field.c_str(), 0, contents.c_str());
        WriteObject(*connection_, patchel);
    }
    // Signs the files into a folder of their own and stores whatever that folder then holds, so
    // what the signing adds there goes into the database along with the named files.
    void GatherFiles(const std::map<std::string, std::string>& files, const std::string& site = "Updates__2") {
        const std::filesystem::path gathered = folder_ / "gathered" / site;
        std::filesystem::create_directories(gathered);
        deployment_->WriteSignedSiteFiles(gathered.string(), files);
        for (const auto& entry : std::filesystem::directory_iterator(gathered))
            CreateSiteFile(*connection_, site, entry.path().filename().string(), FileLocation(entry.path().string()));
    }
    void RefreshSites() { RunTaskSynchronously(content_->sites.CreateRefreshTask(*connection_)); }
    void RefreshPatchels() { RunTaskSynchronously(content_->patchels.CreateRefreshTask(*connection_)); }
    // The user stays the same from call to call. Another name would clear the store's user
    // settings and restart their sequence at 0.
    void RefreshVisibility() {
        RunTaskSynchronously(content_->patchels.CreateVisibilityRefreshTask(*connection_, "jane"));
    }

    static TestDeployment* deployment_;
    std::optional<test_support::TemporaryFolder> temporary_;
    std::filesystem::path folder_;
    std::unique_ptr<TestContentStores> content_;
    int changes_ = 0;
};

TestDeployment* PatchelRefreshTest::deployment_ = nullptr;

TEST_F(PatchelRefreshTest, ReadsThePatchelsAndInstallsTheVerifiedFiles) {
    AddPatchel(40, "Fix one");
    AddPatchel(41, "Fix two");
    GatherFiles({{"fix.txt", "fix"}, {"tool.exe", "tool"}});
    RefreshSites();
    ASSERT_TRUE(content_->sites.HasSite(5));

    RefreshPatchels();
    // A refresh signals once, however many Patchels it brought.
    EXPECT_EQ(changes_, 1);
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{5, 40}).GetName(), "Fix one");
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{5, 41}).GetRelevance().at(1), "true");
    EXPECT_EQ(content_->patchels.GetAllIDs().size(), 2U);
    EXPECT_EQ(content_->sites.GetSiteErrors().count(5), 0U)
        << (content_->sites.GetSiteErrors().count(5) ? content_->sites.GetSiteErrors().at(5) : "");
    // The files are read from "Updates", the folder without an instance number, which is filled by
    // verification alone. "Updates__2" is the source they are checked in.
    EXPECT_EQ(ReadWholeFile(folder_ / "data" / "Sites" / "Updates" / "fix.txt"), "fix");
    EXPECT_EQ(ReadWholeFile(folder_ / "data" / "Sites" / "Updates" / "tool.exe"), "tool");

    // The site's next instance is gathered: its content replaces the
    // former, and the former instance's files go.
    AddPatchel(40, "Fix one, revised", "Updates__3");
    // Patchel 41 is not written for the new instance, so the refresh has to drop it.
    AddPatchel(42, "Fix three", "Updates__3");
    GatherFiles({{"fix.txt", "fix 3"}}, "Updates__3");
    // The site keeps ID 5 and changes its instance from 2 to 3. Patchel identities therefore stay
    // the same while the directory read from the database changes.
    ExecuteSQLStatement(Handle(), "update SITENAMEMAP set Sitename = 'Updates__3' where SiteID = 5");
    RefreshSites();
    ASSERT_EQ(content_->sites.GetSite(5).NameInstance, 3U);
    RefreshPatchels();
    EXPECT_EQ(changes_, 2);
    EXPECT_EQ(content_->patchels.GetPatchel(VNTPatchelID{5, 40}).GetName(), "Fix one, revised");
    EXPECT_TRUE(content_->patchels.HasPatchel(VNTPatchelID{5, 42}));
    // The refresh swaps in a complete new map, so an ID missing from it disappears without a
    // deletion step.
    EXPECT_FALSE(content_->patchels.HasPatchel(VNTPatchelID{5, 41}));
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data" / "Sites" / "Updates__2"));
    EXPECT_EQ(ReadWholeFile(folder_ / "data" / "Sites" / "Updates" / "fix.txt"), "fix 3");
    // Site 5 was already known, so verification runs again only because the former instance's
    // files were cleaned away. It empties "Updates" before copying, which removes a file the new
    // listing lacks.
    EXPECT_FALSE(std::filesystem::exists(folder_ / "data" / "Sites" / "Updates" / "tool.exe"));
}

// A site's record that its readers refuse is left out, with a line naming
// it; the other Patchels of the site, and of every other site, still come.
TEST_F(PatchelRefreshTest, ARecordThatCannotBeReadIsLeftOutAndTheRestCome) {
    // The readable records 40 and 43 surround the refused ones, so the test also shows that
    // reading goes on after a failure.
    AddPatchel(40, "Fix one");
    AddPatchel(41, "Bad kind", "Updates__2", {{"Patchel Type", "Marmalade"}});
    AddPatchel(42, "Bad settings", "Updates__2", {{"ActionSettings", "<no settings"}});
    AddPatchel(43, "Fix three");
    RefreshSites();
    ASSERT_TRUE(content_->sites.HasSite(5));
    RefreshPatchels();
    // No files are gathered here. A failed verification would only set the site's error, so the
    // signal and the readable Patchels come regardless.
    EXPECT_EQ(changes_, 1);
    EXPECT_TRUE(content_->patchels.HasPatchel(VNTPatchelID{5, 40}));
    EXPECT_TRUE(content_->patchels.HasPatchel(VNTPatchelID{5, 43}));
    EXPECT_FALSE(content_->patchels.HasPatchel(VNTPatchelID{5, 41}));
    // The count covers 42 too, which has no check of its own.
    EXPECT_EQ(content_->patchels.GetAllIDs().size(), 2U);
}

TEST_F(PatchelRefreshTest, VisibilityIsReadIncrementallyIncludingAWriterThatStayedOpen) {
    RefreshVisibility();
    // With no rows read, the sequences are stored but no signal is sent.
    EXPECT_EQ(changes_, 0) << "no settings yet";
    EXPECT_TRUE(content_->patchels.IsVisibleToUser(VNTPatchelID{5, 40}));

    SetVisibility(Handle(), 5, 40, false);
    // The user's setting must hide 41 from "jane" while its global visibility stays as it was; the
    // global setting hides 40 for everyone.
    SetVisibility(Handle(), 5, 41, false, "jane");
    RefreshVisibility();
    EXPECT_EQ(changes_, 1);
    EXPECT_FALSE(content_->patchels.IsVisible(VNTPatchelID{5, 40}));
    EXPECT_TRUE(content_->patchels.IsVisible(VNTPatchelID{5, 41}));
    EXPECT_FALSE(content_->patchels.IsVisibleToUser(VNTPatchelID{5, 41}));
    const std::uint64_t mark = content_->patchels.GetGlobalVisibilitySequence();
    EXPECT_GT(mark, 0U);

    // A writer opens a transaction and stays open through a refresh; a
    // quick writer commits meanwhile.
    std::unique_ptr<DatabaseConnection> writer = Connect();
    // Held by pointer so that the transaction can be ended before the last refresh while its
    // connection stays open.
    auto transaction = std::make_unique<ODBCTransaction>(writer->GetODBCHandle());
    SetVisibility(writer->GetODBCHandle(), 5, 42, false);
    // This change commits while the one for 42 is still pending. If the refresh moved its sequence
    // past the pending change, later refreshes would never read 42.
    SetVisibility(Handle(), 5, 40, true);
    RefreshVisibility();
    EXPECT_TRUE(content_->patchels.IsVisible(VNTPatchelID{5, 42})) << "not committed yet";
    // This refresh brings no rows for "jane", so 41 stays hidden only because the store keeps her
    // settings between cycles.
    EXPECT_FALSE(content_->patchels.IsVisibleToUser(VNTPatchelID{5, 41})) << "kept between refreshes";
    transaction->Commit();
    transaction.reset();

    RefreshVisibility();
    EXPECT_FALSE(content_->patchels.IsVisible(VNTPatchelID{5, 42})) << "read once it committed";
    // Checked only after the commit, so the test leaves open which of the two refreshes delivers
    // the change to 40.
    EXPECT_TRUE(content_->patchels.IsVisible(VNTPatchelID{5, 40}));

    // Another user's settings start afresh.
    RunTaskSynchronously(content_->patchels.CreateVisibilityRefreshTask(*connection_, "joe"));
    // The change of name clears the user settings but not the global ones, so 41 is visible to
    // "joe" and 42 stays hidden.
    EXPECT_TRUE(content_->patchels.IsVisibleToUser(VNTPatchelID{5, 41}));
    EXPECT_FALSE(content_->patchels.IsVisible(VNTPatchelID{5, 42}));
}

}  // namespace
