// A database session over a generated deployment: the report generator's
// messages go through the filling service's passes (run by vntstorefill)
// into a server database with signed actions; the session loads it through
// its task worker and follows the next reports.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "ReportIngest/Batches/SignedDeploymentTest.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"

namespace {

// The number of signed actions the fixture is given, and the number the session's action store
// must hold after loading.
constexpr std::uint32_t kActions = 3;

// Adds a session to the signed deployment. The three folder names passed to the base are the ones
// MakeSession hands to the session.
class WebReportsSessionTest : public SignedDeploymentTest {
protected:
    WebReportsSessionTest()
        : SignedDeploymentTest(VNT_STORE_FILL_PATH, "websession", {"data", "private", "reference"}, kActions) {}

    void SetUp() override {
        // The temporary root and the settings keys come before the base's set-up, and TearDown
        // releases the root only after the base has finished with it.
        root_ = std::make_unique<TemporaryInstallationRoot>();
        CreateWebReportsSettingsKeys("reports.example");
        SignedDeploymentTest::SetUp();
    }
    void TearDown() override {
        SignedDeploymentTest::TearDown();
        root_.reset();
    }

    // Each call opens a new main connection but uses the same folders, so one test can build a
    // second session after changing the admin fields. The worker is left stopped; a test starts it
    // before its first Refresh.
    std::unique_ptr<WebReportsSession> MakeSession() {
        const std::string path = folder_->Path();
        return std::make_unique<WebReportsSession>(std::shared_ptr<DatabaseConnection>(role_->Connect()), "Main", 0,
                                                   FileLocation(path + "/reference"), FileLocation(path + "/data"),
                                                   FileLocation(path + "/private"));
    }

    // Applies foreground tasks as the background thread does until the
    // tasks queued by the refresh have all run; `between` runs once the
    // refresh is queued.
    static void Refresh(WebReportsSession& session, bool full, const std::function<void()>& between = {}) {
        bool complete = false;
        // Connected before the refresh is queued, so that its completion cannot be missed. The
        // scoped connection removes the slot on return, before the local flag it writes to goes
        // away.
        const ScopedSignalConnection watch =
            session.GetRefreshCompleteSignal().connect([&complete] { complete = true; });
        session.RefreshStores(full);
        if (between) between();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
        while (!complete) {
            // Raised on every pass, so a failed background task ends the test with its own error
            // instead of running into the two-minute deadline.
            session.RaiseTaskException();
            // A failed assertion returns from this helper only; the calling test goes on with its
            // next statement.
            ASSERT_LT(std::chrono::steady_clock::now(), deadline)
                << "the refresh did not complete: " << session.GetForegroundTaskCount() << " foreground and "
                << session.GetBackgroundTaskCount() << " background tasks wait";
            // Sleeps only when no task waited, so queued results are applied one after another
            // without a pause.
            if (session.ServiceForegroundTask() == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Catches a failure the worker kept after the loop's last check.
        session.RaiseTaskException();
    }

    // The expected side of the comparisons, read from the table itself instead of through the
    // session. Deleted computers are left out, as the session must leave them out.
    std::set<ComputerID> DatabaseComputers() {
        std::set<ComputerID> computers;
        for (const std::string& row : QueryColumn("select ComputerID from COMPUTERS where IsDeleted = 0"))
            computers.insert(static_cast<ComputerID>(std::stoul(row)));
        return computers;
    }
    // Copied into a set so that the store's order does not matter in the comparison.
    static std::set<ComputerID> StoreComputers(WebReportsSession& session) {
        const auto& ids = session.GetComputerStore().GetComputerIDs();
        return std::set<ComputerID>(ids.begin(), ids.end());
    }

    std::unique_ptr<TemporaryInstallationRoot> root_;
};

TEST_F(WebReportsSessionTest, LoadsThroughItsWorkerAndFollowsTheNextReports) {
    ReportGeneratorOptions options;
    options.ComputerCount = 12;
    ReportGenerator generator(options);
    Fill(generator.MakeRound(true));

    std::unique_ptr<WebReportsSession> session = MakeSession();
    EXPECT_TRUE(session->IsConnected());
    StoreLoadFlags flags;
    // Nothing has been refreshed yet, so at least one required flag must be clear.
    EXPECT_FALSE(session->GetStoreReadiness(flags));
    session->StartTaskWorker();
    Refresh(*session, true);
    Refresh(*session, false);  // the results of the computers the first refresh announced

    EXPECT_EQ(StoreComputers(*session), DatabaseComputers());
    EXPECT_EQ(StoreComputers(*session).size(), 12U);
    EXPECT_EQ(session->GetActionStore().GetAllActionIDs().size(), kActions);
    std::size_t results = 0;
    // Adds up the computers of each action's entry, to be compared with the result rows whose
    // computer is not deleted. The check for more than zero below keeps two empty sides from
    // passing as equal.
    for (const auto& [action, entry] : session->GetActionResultStore().GetResults()) results += entry.computers.size();
    EXPECT_EQ(results, static_cast<std::size_t>(std::stoul(QueryText(
                           "select count(*) from ACTIONRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID "
                           "and c.IsDeleted = 0"))));
    EXPECT_GT(results, 0U);
    EXPECT_TRUE(session->GetUserStore().IsLoaded());
    EXPECT_EQ(session->GetUserStore().GetUsers().size(), 1U);
    EXPECT_TRUE(session->GetStoreReadiness(flags)) << "every store finished its first load";
    // The two lists together cover all sixteen flags, 0 to 15: twelve must be set and four must
    // stay clear.
    for (const int always : {0, 1, 3, 4, 5, 6, 8, 9, 11, 13, 14, 15}) EXPECT_TRUE(flags[always]) << always;
    for (const int loadedOnly : {2, 7, 10, 12}) EXPECT_FALSE(flags[loadedOnly]) << loadedOnly;
    EXPECT_NE(session->FindRetrievedPropertyID("COMPUTER NAME"), RetrievedPropertyID{})
        << "the name map is built from the property store, without regard to case";
    EXPECT_EQ(session->FindRetrievedPropertyID("no such property"), RetrievedPropertyID{});
    EXPECT_GT(session->EstimateMemoryUsage(), 0U);

    // New computers report; the next refreshes bring them in.
    ReportGeneratorOptions newcomers = options;
    newcomers.ComputerCount = 3;
    // Numbered from 5000, clear of the first twelve computers, so these count as new ones and not
    // as further reports of known ones.
    newcomers.FirstComputerID = 5000;
    newcomers.Seed = 2;
    ReportGenerator arriving(newcomers);
    Fill(arriving.MakeRound(true));
    // Deletes one of the first twelve, so the next refreshes must both add and remove: 12 + 3 - 1
    // gives the 14 expected below.
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1000");
    // Two refreshes again: the first announces the new computers, the second brings their results.
    Refresh(*session, false);
    Refresh(*session, false);
    EXPECT_EQ(StoreComputers(*session), DatabaseComputers());
    EXPECT_EQ(StoreComputers(*session).size(), 14U);
    session->StopTaskWorker();
}

TEST_F(WebReportsSessionTest, ReadsVisibilityDefaultsAndCountsFullRefreshes) {
    {
        // This session ends with its block, before the fields are written; the defaults are then
        // read by a new one.
        std::unique_ptr<WebReportsSession> session = MakeSession();
        EXPECT_TRUE(session->ArePatchelsVisibleByDefault()) << "no field: visible";
        EXPECT_TRUE(session->GetHiddenByDefaultSites().empty());
    }
    SetAdminField(*connection_, "DefaultPatchelVisibility", "hIDDen");
    // Traced: 7 is kept, 0 is skipped, 12x gives 12, and the empty entry yields 40 and ends the
    // walk, so 50 is never reached.
    SetAdminField(*connection_, "Z:defaultHiddenPatchelSiteIDs", "7,0,12x,,40,50");
    SetAdminField(*connection_, "Z:Colour", "blue");
    std::unique_ptr<WebReportsSession> session = MakeSession();
    EXPECT_FALSE(session->ArePatchelsVisibleByDefault());
    EXPECT_EQ(session->GetHiddenByDefaultSites(), (std::set<SiteID>{7, 12, 40}))
        << "0 is skipped; an empty entry gives the digits after it and ends the walk";
    // The map's keys have lost their "Z:" prefix, and the site list read above stays in it as an
    // ordinary field.
    EXPECT_EQ(session->GetAdminFieldMap().at("Colour"), "blue");
    EXPECT_EQ(session->GetAdminFieldMap().count("defaultHiddenPatchelSiteIDs"), 1U);

    // Changed after the session read its defaults, so it goes on hiding Patchels until a full
    // refresh reads the field again.
    SetAdminField(*connection_, "DefaultPatchelVisibility", "Shown");
    session->StartTaskWorker();
    // Nine partial refreshes bring the counter from 1 to 9; the tenth, also asked for as partial,
    // turns full and sets it back to 0.
    for (int refresh = 1; refresh <= 9; ++refresh) {
        Refresh(*session, false);
        EXPECT_EQ(session->GetRefreshCounter(), static_cast<std::uint32_t>(refresh));
    }
    EXPECT_FALSE(session->ArePatchelsVisibleByDefault()) << "read again only by a full refresh";
    Refresh(*session, false);
    EXPECT_EQ(session->GetRefreshCounter(), 0U) << "the tenth refresh is full";
    EXPECT_TRUE(session->ArePatchelsVisibleByDefault());

    session->MarkConnectionInvalid();
    EXPECT_FALSE(session->IsConnected());
    EXPECT_TRUE(session->IsConnectionInvalid());
    session->RenewConnections();
    EXPECT_TRUE(session->IsConnected());
    // A full refresh after the renewal shows that the reopened connections really carry work,
    // beyond the connected flag being set.
    Refresh(*session, true);

    // A renewal while a refresh's tasks wait and run: they go on, on the task
    // connection opened again in place, and so do the next refreshes.
    Refresh(*session, true, [&] {
        session->MarkConnectionInvalid();
        session->RenewConnections();
    });
    EXPECT_TRUE(session->IsConnected());
    Refresh(*session, false);
    EXPECT_EQ(StoreComputers(*session), DatabaseComputers());
    session->StopTaskWorker();
}

}  // namespace
