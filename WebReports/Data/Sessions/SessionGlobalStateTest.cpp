// The global state over real databases on the private PostgreSQL: a
// generated deployment connected, loaded and refreshed; a database of
// another version, one that cannot be reached, one without its action site
// and one whose connection was lost; the background thread over the
// registry list.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <atomic>
#include <cctype>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <ostream>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "Database/Interface/ODBCStatement.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogTestSupport.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/Clock.h"
#include "WebReports/Base/Configuration/ConfigurationTestSupport.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/ReportingDatabaseTestSupport.h"
#include "WebReports/Data/Db/VNTReporting/ScheduledActivityStore.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Sessions/SessionCacheFile.h"
#include "WebReports/Data/Sessions/SessionDataContext.h"
#include "WebReports/Data/Sessions/SessionDeploymentTest.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Sessions/WebReportsStatusUpdater.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

class SessionGlobalStateTest : public SessionDeploymentTest {};

TEST_F(SessionGlobalStateTest, ConnectsLoadsAndServesTheDatabase) {
    SessionGlobalState state(configuration_);
    EXPECT_TRUE(state.HasNoSessions());
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    EXPECT_TRUE(state.ConnectDatabase(Good(), false)) << "connected already";
    EXPECT_EQ(state.GetDatabaseID("Main"), 0);
    EXPECT_EQ(state.GetDatabaseName(0), "Main");
    EXPECT_EQ(state.GetDatabaseID("Other"), -1);
    EXPECT_EQ(state.GetDatabaseName(7), "");
    EXPECT_EQ(state.GetLoadState(0), DatabaseLoadState::AwaitingLoad);
    EXPECT_TRUE(std::filesystem::is_directory(folder_->Path() + "/private/" + role_->DriverFormSettings().Server))
        << "the folders are named by the server";

    StoreLoadFlags computers{};
    computers[StoreFlag::Computers] = true;
    EXPECT_FALSE(state.AreStoresLoaded(0, computers));
    state.ServiceForegroundTasks();
    EXPECT_EQ(state.GetLoadState(0), DatabaseLoadState::Loading);
    LoadAll(state);
    EXPECT_EQ(state.GetLoadState(0), DatabaseLoadState::Loaded);
    EXPECT_TRUE(state.AreStoresLoaded(0, computers));
    StoreLoadFlags flags{};
    EXPECT_TRUE(state.GetLoadingStatus(0, flags));
    for (const bool flag : flags) EXPECT_TRUE(flag);

    SessionsSnapshot snapshot;
    ASSERT_TRUE(state.GetSessions(snapshot));
    ASSERT_EQ(snapshot.sessions->size(), 1U);
    EXPECT_EQ(snapshot.sessions->at(0)->GetComputerStore().GetComputerIDs().size(), 8U);
    snapshot = SessionsSnapshot();

    // A refresh of the loaded database brings in a deleted computer.
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1000");
    EXPECT_FALSE(state.TakeRefreshCompleted());
    for (int round = 0; round < 2; ++round) {
        state.RefreshSessions(true);
        std::shared_ptr<WebReportsSession> session = state.FindSession(0);
        for (int pass = 0; pass < 100000 && session->GetComputerStore().GetComputerIDs().size() != 7; ++pass) {
            state.ServiceForegroundTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
    }
    EXPECT_TRUE(state.TakeRefreshCompleted());
    EXPECT_EQ(state.FindSession(0)->GetComputerStore().GetComputerIDs().size(), 7U);
    EXPECT_TRUE(state.GetDatabaseErrors().empty());
}

// Runs one refresh of every session to its end (the session's
// refresh-complete signal, which its last task fires).
void RefreshToTheEnd(SessionGlobalState& state, bool full) {
    std::shared_ptr<WebReportsSession> session = state.FindSession(0);
    bool done = false;
    const auto connection = session->GetRefreshCompleteSignal().connect([&] { done = true; });
    state.RefreshSessions(full);
    for (int pass = 0; pass < 100000 && !done; ++pass) {
        state.ServiceForegroundTasks();
        state.RethrowBackgroundFailures();
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    connection.disconnect();
    ASSERT_TRUE(done) << "the refresh did not end";
}

// What pages keep is kept for the data version: refreshes that find nothing
// new leave it alone, full ones too, and one that finds a change moves it.
TEST_F(SessionGlobalStateTest, TheDataVersionMovesOnlyWhenAStoreChanges) {
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    // The first refreshes after the load may still bring the stores'
    // completions; then nothing changes.
    RefreshToTheEnd(state, false);
    RefreshToTheEnd(state, true);
    const std::optional<std::vector<std::uint64_t>> loaded = state.GetDataVersion();
    ASSERT_TRUE(loaded.has_value());
    // A login's visible sets, which what pages keep is kept for, live on too.
    const auto visibleSets = [&state] {
        WebReportsDataContext context(state, nullptr);
        context.SetUser("admin", "key-1");
        context.PrepareVisibleSets();
        return std::make_pair(context.GetVisibleComputerSets().at(0), context.GetVisiblePatchelSets().at(0));
    };
    const auto sets = visibleSets();
    for (const bool full : {false, true, false}) {
        RefreshToTheEnd(state, full);
        EXPECT_EQ(state.GetDataVersion(), loaded) << (full ? "a full refresh" : "a refresh") << " that found nothing";
        EXPECT_EQ(visibleSets(), sets) << "the same sets after a refresh that found nothing";
    }

    Execute("update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where ComputerID = 1001");
    RefreshToTheEnd(state, false);
    const std::optional<std::vector<std::uint64_t>> changed = state.GetDataVersion();
    EXPECT_NE(changed, loaded) << "changed Patchel results";
    RefreshToTheEnd(state, false);
    EXPECT_EQ(state.GetDataVersion(), changed);

    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1002");
    RefreshToTheEnd(state, false);
    EXPECT_NE(state.GetDataVersion(), changed) << "a deleted computer";
}

// Pages read a loaded database as one refresh left it: a refresh that
// changes two stores (a computer deleted, another computer's Patchel result)
// shows both changes at once, at one pass, never one without the other.
TEST_F(SessionGlobalStateTest, ARefreshOfALoadedDatabaseIsAppliedWhole) {
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    RefreshToTheEnd(state, false);
    const std::string patchel =
        QueryText("select SiteID || ' ' || ID from PATCHELRESULTS where ComputerID = 1004 order by SiteID, ID limit 1");
    ASSERT_FALSE(patchel.empty());
    const VNTPatchelID id{static_cast<SiteID>(std::stoul(patchel.substr(0, patchel.find(' ')))),
                          std::stoi(patchel.substr(patchel.find(' ') + 1))};
    const auto observe = [&] {
        SessionsSnapshot snapshot;
        EXPECT_TRUE(state.GetSessions(snapshot));
        WebReportsSession& session = *snapshot.sessions->at(0);
        const StoredPatchelResult* result = session.GetPatchelResultTimeStore().FindResult(id, 1004);
        return std::make_pair(session.GetComputerStore().GetComputerIDs().count(1003) != 0,
                              result != nullptr ? result->IsRelevant() : false);
    };
    const auto before = observe();
    ASSERT_TRUE(before.first);
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1003");
    Execute("update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where ComputerID = 1004 and SiteID = " +
            std::to_string(id.Site) + " and ID = " + std::to_string(id.ID));
    const std::pair<bool, bool> after{false, !before.second};

    std::shared_ptr<WebReportsSession> session = state.FindSession(0);
    bool done = false;
    const auto connection = session->GetRefreshCompleteSignal().connect([&] { done = true; });
    state.RefreshSessions(false);
    std::set<std::pair<bool, bool>> seen;
    for (int pass = 0; pass < 100000 && !done; ++pass) {
        state.ServiceForegroundTasks();
        state.RethrowBackgroundFailures();
        seen.insert(observe());
        if (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    connection.disconnect();
    ASSERT_TRUE(done);
    EXPECT_EQ(observe(), after);
    for (const auto& pair : seen) EXPECT_TRUE(pair == before || pair == after) << pair.first << pair.second;
}

// What a loaded session shows of one computer, beside the counts every
// Patchel's column keeps among all computers and among a login's visible
// ones.
struct ComputerView {
    bool known = false;
    std::map<std::string, bool> patchels;              // "site id" -> relevant
    std::map<ActionID, std::string> actions;           // action -> "state tries retries line"
    std::map<std::string, std::string> properties;     // "site analysis property" -> values
    std::map<std::string, std::string> patchelCounts;  // "site id" -> "results relevant"
    std::map<std::string, std::string> visibleCounts;  // the same among the admin's visible computers

    friend bool operator==(const ComputerView&, const ComputerView&) = default;
};

void PrintTo(const ComputerView& view, std::ostream* out) {
    *out << (view.known ? "known" : "unknown") << "; Patchels:";
    for (const auto& [key, relevant] : view.patchels) *out << " " << key << "=" << relevant;
    *out << "; actions:";
    for (const auto& [action, result] : view.actions) *out << " " << action << "=" << result;
    *out << "; properties:";
    for (const auto& [key, values] : view.properties) *out << " " << key << "=" << values;
    *out << "; counts:";
    for (const auto& [key, counts] : view.patchelCounts) *out << " " << key << "=" << counts;
    *out << "; visible counts:";
    for (const auto& [key, counts] : view.visibleCounts) *out << " " << key << "=" << counts;
}

std::string PatchelKey(const VNTPatchelID& patchel) {
    return std::to_string(patchel.Site) + " " + std::to_string(patchel.ID);
}
std::string PropertyKey(const RetrievedPropertyID& property) {
    return std::to_string(property.SiteID) + " " + std::to_string(property.AnalysisID) + " " +
           std::to_string(property.PropertyID);
}

ComputerView ViewOfComputer(SessionGlobalState& state, ComputerID computer) {
    ComputerView view;
    WebReportsDataContext context(state, nullptr);
    context.SetUser("admin", "key-1");
    context.PrepareVisibleSets();
    const SharedVisibleComputerSet visible = context.GetVisibleComputerSets().at(0);
    SessionsSnapshot snapshot;
    EXPECT_TRUE(state.GetSessions(snapshot));
    WebReportsSession& session = *snapshot.sessions->at(0);
    view.known = session.GetComputerStore().GetComputerIDs().count(computer) != 0;
    const PatchelResultTimeStore& results = session.GetPatchelResultTimeStore();
    const std::shared_ptr<const PatchelResultCountTable> counts = results.CountVisibleResults(visible);
    for (PatchelResultTimeStore::ColumnNumber number = 0; number < results.GetColumnCount(); ++number) {
        const PatchelResultColumn& column = results.GetColumn(number);
        const std::string key = PatchelKey(column.GetPatchel());
        if (column.Size() != 0)
            view.patchelCounts[key] = std::to_string(column.Size()) + " " + std::to_string(column.CountRelevant());
        const PatchelResultCounts& shown = counts->at(number);
        if (shown.relevant + shown.other != 0)
            view.visibleCounts[key] =
                std::to_string(shown.relevant + shown.other) + " " + std::to_string(shown.relevant);
        if (const StoredPatchelResult* result = results.FindResult(column.GetPatchel(), computer))
            view.patchels[key] = result->IsRelevant();
    }
    const ActionResultStore& actions = session.GetActionResultStore();
    for (const auto& [action, entry] : actions.GetResults()) {
        const auto found = entry.computers.find(computer);
        if (found == entry.computers.end()) continue;
        const ActionResult& result = *found->second;
        view.actions[action] = std::to_string(result.GetState()) + " " + std::to_string(result.GetTryCount()) + " " +
                               std::to_string(result.GetRetryCount()) + " " + std::to_string(result.GetLineNumber());
    }
    RetrievedPropertyResultStore& properties = session.GetRetrievedPropertyResultStore();
    for (const auto& [id, property] : session.GetRetrievedPropertyStore().GetProperties()) {
        const RetrievedPropertyResultPtr result = properties.GetResult(id, computer, 0);
        if (!result) continue;
        std::string values = result->IsFailure() ? "failure" : "";
        for (std::size_t value = 0; value < result->GetValueCount(); ++value) values += "|" + result->GetValue(value);
        view.properties[PropertyKey(id)] = values;
    }
    return view;
}

// A computer the console removes (delete_computer) and that later reports
// again (the filling service writes its row with IsDeleted 0) comes back
// whole in the refresh that finds it back: the Patchel results, action
// results and property results its unchanged rows hold, and every count
// over them, as the database holds them, though none of those rows moved.
TEST_F(SessionGlobalStateTest, AComputerThatReportsAgainAfterItsRemovalComesBackWhole) {
    constexpr ComputerID kComputer = 1003;
    // The console created the reported actions: their flags rows, without
    // which a computer's results are never read whole.
    Execute("select action_create(ActionID) from (select distinct ActionID from ACTIONRESULTS) a");
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    RefreshToTheEnd(state, false);
    // Every property the session knows is a loaded set, as the pages that
    // showed them left it.
    std::set<std::string> known;
    {
        SessionsSnapshot snapshot;
        ASSERT_TRUE(state.GetSessions(snapshot));
        WebReportsSession& session = *snapshot.sessions->at(0);
        for (const auto& [id, property] : session.GetRetrievedPropertyStore().GetProperties()) {
            session.GetRetrievedPropertyResultStore().GetResultSet(id, ResultLoadFlags::LoadAtOnce);
            known.insert(PropertyKey(id));
        }
    }
    RefreshToTheEnd(state, false);

    // What the database holds of the computer and its Patchels, with the
    // computer counted while it is not deleted.
    const std::string computer = std::to_string(kComputer);
    const auto databaseView = [&] {
        ComputerView view;
        view.known = Count("select count(*) from COMPUTERS where IsDeleted = 0 and ComputerID = " + computer) == 1;
        const std::string live =
            " from PATCHELRESULTS r join SITENAMEMAP m on m.SiteID = r.SiteID and m.IsDeleted = 0 join COMPUTERS c "
            "on c.ComputerID = r.ComputerID and c.IsDeleted = 0 ";
        for (const std::string& row : QueryColumn("select r.SiteID || ' ' || r.ID || ' ' || r.IsRelevant" + live +
                                                  "where r.ComputerID = " + computer))
            view.patchels[row.substr(0, row.rfind(' '))] = row.back() == '1';
        for (const std::string& row : QueryColumn(
                 "select r.ActionID || ':' || r.State || ' ' || r.TryCount || ' ' || r.RetryCount || ' ' || "
                 "r.LineNumber from ACTIONRESULTS r join ACTION_FLAGS f on f.ActionID = r.ActionID and f.IsDeleted = 0 "
                 "join COMPUTERS c on c.ComputerID = r.ComputerID and c.IsDeleted = 0 where r.ComputerID = " +
                 computer))
            view.actions[static_cast<ActionID>(std::stoul(row.substr(0, row.find(':'))))] =
                row.substr(row.find(':') + 1);
        for (const std::string& row : QueryColumn("select r.SiteID || ' ' || r.ID || ':' || count(*) || ' ' || "
                                                  "sum(r.IsRelevant)" +
                                                  live + "group by r.SiteID, r.ID")) {
            view.patchelCounts[row.substr(0, row.find(':'))] = row.substr(row.find(':') + 1);
            view.visibleCounts[row.substr(0, row.find(':'))] = row.substr(row.find(':') + 1);
        }
        return view;
    };
    // The property results are compared with what the session read before
    // the removal, and their number with the rows.
    const auto withoutProperties = [](ComputerView view) {
        view.properties.clear();
        return view;
    };

    const ComputerView before = ViewOfComputer(state, kComputer);
    ASSERT_TRUE(before.known);
    ASSERT_FALSE(before.patchels.empty());
    ASSERT_FALSE(before.actions.empty());
    ASSERT_FALSE(before.properties.empty());
    EXPECT_EQ(withoutProperties(before), databaseView());
    std::set<std::string> answered;
    for (const std::string& row : QueryColumn("select SiteID || ' ' || AnalysisID || ' ' || PropertyID from "
                                              "QUESTIONRESULTS where ComputerID = " +
                                              computer))
        if (known.count(row) != 0) answered.insert(row);
    std::set<std::string> shown;
    for (const auto& [key, values] : before.properties) shown.insert(key);
    EXPECT_EQ(shown, answered) << "a result of every property the session knows that the computer answered";

    Execute("select delete_computer(" + computer + ")");
    RefreshToTheEnd(state, false);
    RefreshToTheEnd(state, false);
    const ComputerView removed = ViewOfComputer(state, kComputer);
    EXPECT_FALSE(removed.known);
    EXPECT_TRUE(removed.patchels.empty());
    EXPECT_TRUE(removed.actions.empty());
    EXPECT_TRUE(removed.properties.empty());
    EXPECT_EQ(withoutProperties(removed), databaseView());

    // The computer reports again, with nothing new: the filling service
    // writes the report's computer row (update_computers, which takes it
    // out of the deleted ones) and no result row.
    const std::string stamps =
        "select max(Sequence) || ' ' || count(*) from PATCHELRESULTS where ComputerID = " + computer;
    const std::string stampsBefore = QueryText(stamps);
    const std::string actionStamps =
        "select max(Sequence) || ' ' || count(*) from ACTIONRESULTS where ComputerID = " + computer;
    const std::string actionStampsBefore = QueryText(actionStamps);
    Execute("select update_computers(" + computer + ", localtimestamp(0), 2)");
    ASSERT_EQ(QueryText("select IsDeleted from COMPUTERS where ComputerID = " + computer), "0");
    ASSERT_EQ(QueryText(stamps), stampsBefore) << "no Patchel result of the computer was written again";
    ASSERT_EQ(QueryText(actionStamps), actionStampsBefore) << "no action result of the computer was written again";

    // The refresh that brings the computer back brings what it holds.
    RefreshToTheEnd(state, false);
    const ComputerView restored = ViewOfComputer(state, kComputer);
    EXPECT_EQ(withoutProperties(restored), databaseView());
    EXPECT_EQ(restored.properties, before.properties);
    EXPECT_EQ(restored, before);
    {
        SessionsSnapshot snapshot;
        ASSERT_TRUE(state.GetSessions(snapshot));
        const PatchelResultTimeStore& results = snapshot.sessions->at(0)->GetPatchelResultTimeStore();
        EXPECT_TRUE(results.GetPendingComputers().empty()) << "read once, not again by the next refresh";
        EXPECT_TRUE(results.GetRemovedComputers().empty());
        const ActionResultStore& actions = snapshot.sessions->at(0)->GetActionResultStore();
        EXPECT_TRUE(actions.GetPendingComputers().empty()) << "read once, not again by the next refresh";
        EXPECT_TRUE(actions.GetRemovedComputers().empty());
    }
    RefreshToTheEnd(state, false);
    EXPECT_EQ(ViewOfComputer(state, kComputer), before);
}

// A session's statements run without a time limit unless the settings give
// one: a whole load of a large database must not be cut short.
TEST_F(SessionGlobalStateTest, ConnectionsTakeTheConfiguredQueryTimeout) {
    const std::string key = std::string(kWebReportsKeyPath) + "\\Database\\Other";
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, key));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, key, "QueryTimeout", 45));
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    ASSERT_TRUE(state.ConnectDatabase(Good("Other"), false));
    // The session's task connection takes the main connection's time-out.
    const std::tuple<const char*, std::int64_t, const char*> cases[] = {{"Main", 0, "0"}, {"Other", 45, "45s"}};
    for (const auto& [name, seconds, shown] : cases) {
        DatabaseConnection& connection = state.FindSession(state.GetDatabaseID(name))->GetConnection();
        EXPECT_EQ(connection.GetConnectionTimeout().GetSeconds(), seconds) << name;
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect("show statement_timeout");
        ASSERT_TRUE(statement.Fetch());
        std::string text;
        statement.GetStringData(1, text);
        EXPECT_EQ(text, shown) << name;
    }
}

TEST_F(SessionGlobalStateTest, RefusesAnotherVersionWithoutCountingIt) {
    using namespace std::chrono_literals;
    Execute("update DBINFO set Version = 'Viravoziri 1.97 '");
    SessionGlobalState state(configuration_, RetryDelays{100ms, 100ms});
    for (int attempt = 0; attempt < 7; ++attempt) {
        EXPECT_FALSE(state.ConnectDatabase(Good(), false));
        std::this_thread::sleep_for(100ms);
    }
    const std::vector<std::string> errors = state.GetDatabaseErrors();
    ASSERT_EQ(errors.size(), 1U) << "a repeat renews the newest entry";
    EXPECT_NE(errors[0].find(":  - Viravoziri database 'Main' is not compatible with this version of Web Reports."),
              std::string::npos)
        << errors[0];
    EXPECT_TRUE(state.HasNoSessions());

    // A refused database waits for its delay before the background tries it
    // again; the settings pages' attempt (force) runs at once.
    SessionGlobalState waiting(configuration_, RetryDelays{60000ms, 60000ms});
    EXPECT_FALSE(waiting.ConnectDatabase(Good(), false));
    Execute("update DBINFO set Version = 'Viravoziri 1.97'");
    EXPECT_FALSE(waiting.ConnectDatabase(Good(), false)) << "still waiting";
    EXPECT_TRUE(waiting.HasNoSessions());
    EXPECT_TRUE(waiting.ConnectDatabase(Good(), true));
    std::this_thread::sleep_for(100ms);
    EXPECT_TRUE(state.ConnectDatabase(Good(), false)) << "tried again after the delay";
}

// A listed database that holds no schema connects, so no attempt is
// counted toward switching it off; the error list and the settings pages'
// test say that it holds none and the way on.
TEST_F(SessionGlobalStateTest, SaysADatabaseHoldsNoSchemaAndNeverSwitchesItOff) {
    using namespace std::chrono_literals;
    Execute("alter table DBINFO rename to DBINFO_ELSEWHERE");
    const RemoteDatabaseEntry empty = Good();
    Register(empty);
    SessionGlobalState state(configuration_, RetryDelays{10ms, 10ms});
    for (int attempt = 0; attempt < 7; ++attempt) {
        EXPECT_FALSE(state.ConnectDatabase(empty, false));
        std::this_thread::sleep_for(20ms);
    }
    RemoteDatabaseEntry reread("Main");
    ReadRemoteDatabase(reread);
    EXPECT_FALSE(reread.disabled) << reread.disabledReason;
    const std::vector<std::string> errors = state.GetDatabaseErrors();
    ASSERT_EQ(errors.size(), 1U);
    const std::string said =
        "Viravoziri database 'Main' holds no schema: no server database was installed in it, "
        "and a schema comes with a deployment's installation; " +
        DescribeDatabaseWithoutDeployment(reread) + ".";
    EXPECT_NE(errors[0].find(said), std::string::npos) << errors[0];
    std::string why;
    EXPECT_FALSE(state.TestAndConnectDatabase(empty, why));
    EXPECT_EQ(why, said);
    Execute("alter table DBINFO_ELSEWHERE rename to DBINFO");
}

TEST_F(SessionGlobalStateTest, DisablesAnUnreachableDatabaseOnItsFifthFailureInARow) {
    const RemoteDatabaseEntry wrong = Entry("Lost", "wrong password");
    Register(wrong);
    SessionGlobalState state(configuration_);
    for (int attempt = 1; attempt <= 4; ++attempt) {
        EXPECT_FALSE(state.ConnectDatabase(wrong, false));
        EXPECT_TRUE(state.GetDatabaseErrors().empty()) << attempt;
    }
    ASSERT_TRUE(state.ConnectDatabase(Good("Other"), false)) << "another database counts on its own";
    EXPECT_FALSE(state.ConnectDatabase(wrong, false));
    const std::vector<std::string> errors = state.GetDatabaseErrors();
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_NE(errors[0].find("Cannot connect to Lost: "), std::string::npos) << errors[0];
    EXPECT_NE(errors[0].find(".  It has been disabled."), std::string::npos) << errors[0];
    RemoteDatabaseEntry reread("Lost");
    ReadRemoteDatabase(reread);
    EXPECT_TRUE(reread.disabled);
    EXPECT_TRUE(state.ConnectDatabase(reread, false)) << "a disabled database is skipped";
    EXPECT_EQ(state.GetDatabaseID("Lost"), -1);

    // The settings pages' test connection tries it all the same.
    std::string why;
    EXPECT_FALSE(state.TestAndConnectDatabase(reread, why));
    EXPECT_FALSE(why.empty());
    EXPECT_TRUE(state.TestAndConnectDatabase(Good("Third"), why)) << why;
    EXPECT_EQ(state.GetDatabaseID("Third"), 1);
}

// Why the server switched a database off stays with its entry, for the
// pages after a restart; switched on again, the database counts its
// failures afresh, and once it connects the reason goes.
TEST_F(SessionGlobalStateTest, ASwitchedOffDatabaseKeepsWhyUntilItConnectsAgain) {
    const RemoteDatabaseEntry wrong = Entry("Lost", "wrong password");
    Register(wrong);
    SessionGlobalState state(configuration_);
    for (int attempt = 1; attempt <= 5; ++attempt) EXPECT_FALSE(state.ConnectDatabase(wrong, false));
    RemoteDatabaseEntry reread("Lost");
    ReadRemoteDatabase(reread);
    ASSERT_TRUE(reread.disabled);
    EXPECT_NE(reread.disabledReason.find(" after 5 failed connections in a row; the last one: "), std::string::npos)
        << reread.disabledReason;
    EXPECT_NE(reread.disabledReason.find("password authentication failed"), std::string::npos) << reread.disabledReason;
    const std::string notice = DescribeDisabledDatabase(reread);
    EXPECT_EQ(notice.find("The database 'Lost' was switched off by the web-reports server: on "), 0U) << notice;
    EXPECT_NE(notice.find("RemoteDatabases\\Lost\" Disable REG_SZ 0"), std::string::npos) << notice;

    // Switched on by hand with the password still wrong: four more failures
    // leave it on, the fifth switches it off again.
    SetRemoteDatabaseValue("Disable", "0", "Lost");
    state.ClearErrors();
    for (int attempt = 1; attempt <= 4; ++attempt) EXPECT_FALSE(state.ConnectDatabase(wrong, false));
    ReadRemoteDatabase(reread);
    EXPECT_FALSE(reread.disabled);
    EXPECT_FALSE(state.ConnectDatabase(wrong, false));
    ReadRemoteDatabase(reread);
    EXPECT_TRUE(reread.disabled);

    // The password mended and the database switched on: it connects, and
    // the reason is gone.
    SetRemoteDatabaseValue("Disable", "0", "Lost");
    RemoteDatabaseEntry mended = Good("Lost");
    ReadRemoteDatabase(mended);
    mended.password = role_->GetPassword();
    ASSERT_FALSE(mended.disabledReason.empty());
    ASSERT_TRUE(state.ConnectDatabase(mended, false));
    RemoteDatabaseEntry connected("Lost");
    ReadRemoteDatabase(connected);
    EXPECT_EQ(connected.disabledReason, "");
    EXPECT_EQ(DescribeDisabledDatabase(connected), "");
}

TEST_F(SessionGlobalStateTest, WaitsForTheActionSiteAndReconnectsALostConnection) {
    Execute("delete from LOCAL_OBJECT_DEFS where ID = 0");
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    EXPECT_EQ(state.GetLoadState(0), DatabaseLoadState::NotInitialized);
    StoreLoadFlags none{};
    EXPECT_FALSE(state.AreStoresLoaded(0, none));
    ASSERT_EQ(state.GetDatabaseErrors().size(), 1U);
    EXPECT_NE(state.GetDatabaseErrors()[0].find(
                  ": Main - Viravoziri database 'Main' has not been initialized.  Connect a VNT Console to the "
                  "database to complete initialization."),
              std::string::npos)
        << state.GetDatabaseErrors()[0];
    // The line and the activity pages say what it holds back and the way
    // out that leaves a deployment this root server serves as it is: no
    // install command on this server, but its removal from the list or its
    // setup on a server of its own.
    RemoteDatabaseEntry listed("Main");
    for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr))
        if (entry.name == "Main") listed = entry;
    const std::string wayOut = DescribeDatabaseWithoutDeployment(listed);
    EXPECT_NE(state.GetDatabaseErrors()[0].find("every scheduled activity is held until it is loaded: " + wayOut + "."),
              std::string::npos)
        << state.GetDatabaseErrors()[0];
    EXPECT_NE(wayOut.find(" delete 'HKLM\\" + RemoteDatabasesKeyPath() + "\\Main')"), std::string::npos) << wayOut;
    EXPECT_EQ(state.GetDatabaseErrors()[0].find("VNTAdmin install"), std::string::npos) << state.GetDatabaseErrors()[0];
    const std::string held = state.DescribeActivityHold();
    EXPECT_EQ(held.find("Scheduled activities are held: the database 'Main' holds no deployment yet; " + wayOut), 0U)
        << held;
    EXPECT_NE(held.find("; errors are listed on the View Errors page"), std::string::npos) << held;
    state.RefreshSessions(false);
    state.ServiceForegroundTasks();
    EXPECT_EQ(state.GetLoadState(0), DatabaseLoadState::NotInitialized);

    // The lost connection: the session is refused until dropped, then
    // connected again under a new number.
    state.FindSession(0)->MarkConnectionInvalid();
    EXPECT_THROW(state.ConnectDatabase(Good(), false), WebReportsInvalidSessionConnection);
    EXPECT_FALSE(state.ConnectRemote({Good()}));
    std::string why;
    EXPECT_FALSE(state.TestAndConnectDatabase(Good(), why));
    EXPECT_EQ(why, "Invalid session connection.");
    state.DropInvalidSessions();
    EXPECT_TRUE(state.HasNoSessions());
    EXPECT_EQ(state.GetDatabaseID("Main"), -1);
    EXPECT_TRUE(state.ConnectRemote({Good()}));
    EXPECT_EQ(state.GetDatabaseID("Main"), 1) << "numbers are never given twice";

    // A connection lost while the database waits for its action site fails
    // the probe, not the servicing: the session is dropped on the next pass.
    role_->TerminateSessions();
    EXPECT_NO_THROW(state.ServiceForegroundTasks());
    EXPECT_TRUE(state.FindSession(1)->IsConnectionInvalid());
    EXPECT_NE(state.GetDatabaseErrors()[0].find(": Main - The database could not be loaded: "), std::string::npos)
        << state.GetDatabaseErrors()[0];
}

TEST_F(SessionGlobalStateTest, BackgroundThreadConnectsTheListAndRefreshesOnRequest) {
    // The background thread writes the cache file once everything has
    // loaded, which a slow machine reaches before the test ends.
    StampFieldCounts();
    Register(Good());
    SessionGlobalState state(configuration_);
    state.Start();
    bool loaded = false;
    for (int wait = 0; wait < 60000 && !loaded; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.RethrowBackgroundFailures();
        loaded = state.GetDatabaseID("Main") == 0 && state.AreAllDatabasesLoaded();
    }
    ASSERT_TRUE(loaded);
    state.TakeRefreshCompleted();
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1001");
    state.RequestRefresh();
    bool refreshed = false;
    for (int wait = 0; wait < 60000 && !refreshed; ++wait) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        state.RethrowBackgroundFailures();
        SessionsSnapshot snapshot;
        state.GetSessions(snapshot);
        refreshed = snapshot.sessions->at(0)->GetComputerStore().GetComputerIDs().count(1001) == 0;
    }
    EXPECT_TRUE(refreshed);
    EXPECT_TRUE(state.TakeRefreshCompleted());
    state.Stop();
}

// A second enterprise database beside the generated deployment: schema,
// version and seed rows (an action site), but no "Masthead" admin field
// until the test writes one.
struct SecondDatabase {
    SecondDatabase() {
        EnsureConsoleRole(role);
        connection = role.Connect();
        RecordingStatusUpdater status;
        WriteTestSchema(role, connection, status);
        SetDatabaseVersionAndServerID(*connection, "Viravoziri 1.97", 0);
        SeedFillDatabase([this](const std::string& sql) { ExecuteSQLStatement(connection->GetODBCHandle(), sql); });
    }
    RemoteDatabaseEntry Entry(const std::string& name) const {
        const DatabaseConnectionSettings settings = role.DriverFormSettings();
        RemoteDatabaseEntry entry(name);
        entry.isDSN = false;
        entry.server = settings.Server;
        entry.driver = settings.Driver;
        entry.userName = settings.UID;
        entry.password = role.GetPassword();
        entry.database = settings.Database;
        return entry;
    }

    TestDatabaseRole role{TestDatabaseRole::OwnDatabase};
    std::unique_ptr<DatabaseConnection> connection;
};

std::size_t CountLines(const std::vector<std::string>& lines, const std::string& text) {
    std::size_t count = 0;
    for (const std::string& line : lines) count += line.find(text) != std::string::npos ? 1 : 0;
    return count;
}

// A database whose masthead is missing, then does not verify, is tried
// again with a growing delay by the background thread: each error is
// logged once and named in the error list, the other database loads and
// refreshes meanwhile, and a correct masthead lets it load on a later
// attempt.
TEST_F(SessionGlobalStateTest, ADatabaseThatCannotLoadIsRetriedWithAGrowingDelayWhileTheOthersAreServed) {
    using namespace std::chrono_literals;
    StampFieldCounts();
    SecondDatabase broken;
    CapturedLines captured;
    const LogWriterRegistration log(
        std::make_unique<CapturingLogWriter>(captured, std::initializer_list<std::string>{"debug"}));
    const auto lines = [&captured] {
        LogManager::Instance().Flush();
        return captured.Lines();
    };
    Register(Good("Main"));
    Register(broken.Entry("Broken"));
    SessionGlobalState state(configuration_, RetryDelays{50ms, 400ms});
    const auto started = std::chrono::steady_clock::now();
    state.Start();

    // The good database loads, and follows a requested refresh, while the
    // other one fails.
    const auto loaded = [&state](const std::string& name) {
        const std::int32_t id = state.GetDatabaseID(name);
        StoreLoadFlags flags{};
        // The readiness query is what marks a database Loaded.
        return id >= 0 && state.GetLoadingStatus(id, flags) && state.GetLoadState(id) == DatabaseLoadState::Loaded;
    };
    for (int wait = 0; wait < 12000 && !loaded("Main"); ++wait) std::this_thread::sleep_for(5ms);
    ASSERT_TRUE(loaded("Main"));
    Execute("update COMPUTERS set IsDeleted = 1 where ComputerID = 1001");
    state.RequestRefresh();
    bool refreshed = false;
    for (int wait = 0; wait < 12000 && !refreshed; ++wait) {
        std::this_thread::sleep_for(5ms);
        refreshed =
            state.FindSession(state.GetDatabaseID("Main"))->GetComputerStore().GetComputerIDs().count(1001) == 0;
    }
    EXPECT_TRUE(refreshed);
    std::this_thread::sleep_until(started + 2500ms);

    const std::int32_t brokenID = state.GetDatabaseID("Broken");
    ASSERT_GE(brokenID, 0);
    EXPECT_EQ(state.GetLoadState(brokenID), DatabaseLoadState::AwaitingLoad);
    const std::string missing = "The requested AdminField does not exist in the database.";
    std::vector<std::string> logged = lines();
    EXPECT_EQ(CountLines(logged, "Loading database Broken failed: " + missing), 1U);
    EXPECT_EQ(CountLines(logged, missing), 1U) << "no pass of the thread fails with it";
    // Every 10 ms for 2.5 s would be some 250 attempts; 50 ms doubling up to
    // 400 ms gives about 10.
    EXPECT_LE(CountLines(logged, "Beginning WebReportsSession::RefreshStores"), 25U);
    const std::vector<std::string> errors = state.GetDatabaseErrors();
    ASSERT_FALSE(errors.empty());
    EXPECT_NE(errors[0].find(": Broken - The database could not be loaded: " + missing), std::string::npos)
        << errors[0];
    StoreLoadFlags flags{};
    EXPECT_FALSE(state.GetLoadingStatus(brokenID, flags)) << "the pages show it still loading";
    EXPECT_FALSE(state.AreAllDatabasesLoaded());

    // Another error is logged once more.
    SetAdminField(*broken.connection, "Masthead", "not a masthead");
    bool changed = false;
    for (int wait = 0; wait < 2000 && !changed; ++wait) {
        std::this_thread::sleep_for(5ms);
        changed = CountLines(lines(), "Loading database Broken failed: ") == 2;
    }
    EXPECT_TRUE(changed);
    EXPECT_EQ(state.GetLoadState(brokenID), DatabaseLoadState::AwaitingLoad);

    SetAdminField(*broken.connection, "Masthead", *masthead_);
    for (int wait = 0; wait < 12000 && !loaded("Broken"); ++wait) std::this_thread::sleep_for(5ms);
    EXPECT_TRUE(loaded("Broken"));
    EXPECT_EQ(state.GetDatabaseID("Broken"), brokenID) << "the same session loaded";
    logged = lines();
    EXPECT_EQ(CountLines(logged, "Database Broken loaded after "), 1U);
    EXPECT_EQ(CountLines(logged, "Loading database Broken failed: "), 2U);
    EXPECT_EQ(CountLines(logged, "Background thread threw"), 0U);
    state.Stop();
}

// The scheduling pass over a reporting database of its own: idle without a
// session or while a database loads; after a completed refresh it runs once,
// told so; then only when a timed attempt has passed.
TEST_F(SessionGlobalStateTest, SchedulingPassRunsAfterARefreshOrWhenAnActivityIsDue) {
    ReportingDatabaseFixture reporting;
    std::vector<bool> runs;
    SessionGlobalState::InstallScheduledActivityRunner(
        [&runs](WebReportsGlobalState&, WebReportsODBCDatabase&, bool refreshHappened) {
            runs.push_back(refreshHappened);
        });
    struct Uninstall {
        ~Uninstall() { SessionGlobalState::InstallScheduledActivityRunner(nullptr); }
    } uninstall;

    SessionGlobalState state(configuration_);
    state.RefreshSessions(false);  // a refresh with no database
    EXPECT_FALSE(state.RunSchedulingPass(reporting.GetDatabase()));
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.RefreshSessions(false);
    EXPECT_FALSE(state.RunSchedulingPass(reporting.GetDatabase())) << "the database is still loading";
    EXPECT_TRUE(runs.empty());

    state.ServiceForegroundTasks();
    LoadAll(state);
    EXPECT_TRUE(state.RunSchedulingPass(reporting.GetDatabase()));
    EXPECT_EQ(runs, std::vector<bool>{true});
    EXPECT_FALSE(state.RunSchedulingPass(reporting.GetDatabase())) << "no refresh since, no activity";

    const auto now = static_cast<std::int32_t>(GetCurrentInstant().GetSeconds());
    ScheduledActivity later("ann", ScheduledActivity::kStoredReport, "7", now + 3600, 0, false);
    later.SetScheduleInterval(3600);
    later.SetNextAttempt(now + 3600);
    reporting.GetDatabase().GetScheduledActivityStore().AddActivity(later);
    EXPECT_FALSE(state.RunSchedulingPass(reporting.GetDatabase())) << "the attempt lies ahead";
    ScheduledActivity due("ann", ScheduledActivity::kStoredReport, "8", now - 60, 0, false);
    due.SetScheduleInterval(3600);
    due.SetNextAttempt(now - 60);
    reporting.GetDatabase().GetScheduledActivityStore().AddActivity(due);
    EXPECT_TRUE(state.RunSchedulingPass(reporting.GetDatabase()));
    EXPECT_EQ(runs, (std::vector<bool>{true, false}));
}

// The scheduling thread runs its passes beside the background thread and
// ends with it.
TEST_F(SessionGlobalStateTest, SchedulingThreadRunsTheDueActivitiesAfterTheFirstRefresh) {
    ReportingDatabaseFixture reporting;
    std::atomic<int> runs{0};
    SessionGlobalState::InstallScheduledActivityRunner(
        [&runs](WebReportsGlobalState&, WebReportsODBCDatabase&, bool refreshHappened) {
            if (refreshHappened) ++runs;
        });
    struct Uninstall {
        ~Uninstall() { SessionGlobalState::InstallScheduledActivityRunner(nullptr); }
    } uninstall;
    Register(Good());
    SessionGlobalState state(configuration_);
    state.Start(&reporting.GetDatabase());
    state.RequestRefresh();
    for (int wait = 0; wait < 60000 && runs == 0; ++wait) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_GE(runs.load(), 1);
    state.Stop();
}

TEST_F(SessionGlobalStateTest, VisibleSetsFollowBothFiltersAndAreCachedPerLogin) {
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    const std::string name1000 = QueryText(
        "select rtrim(ResultsText, E'\\n') from QUESTIONRESULTS where ComputerID = 1000 and SiteID = 1 and "
        "AnalysisID = 1 and PropertyID = 1");
    ASSERT_FALSE(name1000.empty());
    std::string otherCase = name1000;
    for (char& c : otherCase)
        c = static_cast<char>(std::isupper(static_cast<unsigned char>(c)) ? std::tolower(c) : std::toupper(c));

    const auto visible = [&state](const std::function<void(WebReportsDataContext&)>& filters,
                                  const std::string& login = "key-1") {
        WebReportsDataContext context(state, nullptr);
        context.SetUser("admin", login);
        filters(context);
        context.PrepareVisibleSets();
        const VisibleComputerSet* computers = context.FindVisibleComputers(0);
        EXPECT_NE(context.FindVisiblePatchels(0), nullptr);
        return computers ? std::set<ComputerID>(computers->begin(), computers->end()) : std::set<ComputerID>();
    };
    const std::set<ComputerID> all = visible([](WebReportsDataContext&) {});
    EXPECT_EQ(all.size(), 8U) << "no condition lets every computer through";

    struct Case {
        const char* what;
        std::string property;
        std::set<std::string> values;
        bool include;
        std::size_t expected;
    };
    const Case cases[] = {
        {"a value of the computer-name property", "computer name", {name1000}, true, 1},
        {"the same value, excluded", "Computer Name", {name1000}, false, 7},
        {"a value no computer answers", "Computer Name", {"X" + name1000 + "x"}, true, 0},
        {"the value in another letter case does not match", "Computer Name", {otherCase}, true, otherCase == name1000},
        {"<none> and a real value: the computers whose answers hold it",
         "Computer Name",
         {"<none>", name1000},
         true,
         1},
        {"a property that does not exist: every computer is not reported",
         "No Such Heading",
         {"<not reported>"},
         true,
         8},
        {"... and excluded", "No Such Heading", {"<not reported>"}, false, 0},
        {"a hostile value changes nothing", "Computer Name", {"'; drop table COMPUTERS; --"}, true, 0},
    };
    for (const Case& c : cases) {
        const std::set<ComputerID> seen = visible([&c](WebReportsDataContext& context) {
            context.GetReportFilter().GetComputers().properties.AddCondition(PropertyCondition(c.property, c.values),
                                                                             c.include);
        });
        EXPECT_EQ(seen.size(), c.expected) << c.what;
    }
    EXPECT_EQ(QueryText("select count(*) from COMPUTERS"), "8");

    // Both filters apply: the restriction filter excludes what the report
    // filter lets through.
    const std::set<ComputerID> both = visible([&name1000](WebReportsDataContext& context) {
        context.GetRestrictionFilter().GetComputers().properties.AddCondition(
            PropertyCondition("Computer Name", name1000), false);
    });
    EXPECT_EQ(both.size(), 7U);
    EXPECT_EQ(both.count(1000), 0U);

    // The last report time: every computer reported within fifty years, none
    // more than fifty years ago.
    EXPECT_EQ(visible([](WebReportsDataContext& context) {
                  context.GetReportFilter().GetComputers().lastReportTime =
                      LastReportTimeCondition(50 * 365 * 86400, -1);
              }).size(),
              8U);
    EXPECT_EQ(visible([](WebReportsDataContext& context) {
                  context.GetReportFilter().GetComputers().lastReportTime =
                      LastReportTimeCondition(50 * 365 * 86400, 1);
              }).size(),
              0U);

    // The login's sets are cached with the report filter's parts: a second
    // request of the same login with the same filter copies them, even when
    // the stores would now give another answer.
    const auto onlyThousand = [&name1000](WebReportsDataContext& context) {
        context.GetReportFilter().GetComputers().properties.AddCondition(PropertyCondition("Computer Name", name1000),
                                                                         true);
    };
    EXPECT_EQ(visible(onlyThousand, "key-2"), std::set<ComputerID>{1000});
    std::shared_ptr<WebReportsUserSpecificStore> store =
        state.FindSession(0)->GetUserSpecificStores().FindUserStore("key-2");
    ASSERT_NE(store, nullptr);
    EXPECT_TRUE(store->IsComputerCacheValid());
    store->SetComputerCache(ComputerVisibilityKey(),
                            std::make_shared<const VisibleComputerSet>(VisibleComputerSet{1001}));
    EXPECT_EQ(visible(onlyThousand, "key-2"), std::set<ComputerID>{1000}) << "another key: computed again";
    const auto planted = std::make_shared<const VisibleComputerSet>(VisibleComputerSet{1002});
    ComputerVisibilityKey key;
    key.report.properties.AddCondition(PropertyCondition("Computer Name", name1000), true);
    store->SetComputerCache(key, planted);
    EXPECT_EQ(visible(onlyThousand, "key-2"), std::set<ComputerID>{1002}) << "the same key: the cached set";
    // A restriction that changes (new privileges) is a new key.
    EXPECT_EQ(visible(
                  [&](WebReportsDataContext& context) {
                      onlyThousand(context);
                      context.GetRestrictionFilter().GetComputers().properties.AddCondition(
                          PropertyCondition("Computer Name", name1000), false);
                  },
                  "key-2"),
              std::set<ComputerID>{});
    state.ResetUserStores("key-2");
    EXPECT_EQ(state.FindSession(0)->GetUserSpecificStores().FindUserStore("key-2"), nullptr);
}

TEST_F(SessionGlobalStateTest, VisiblePatchelsFollowThePatchelConditions) {
    struct Content {
        std::uint32_t id;
        std::map<std::string, std::string> fields;
    };
    const Content contents[] = {
        {50,
         {{"Category", "Security"},
          {"Source", "Vendor"},
          {"Source Severity", "Critical"},
          {"Source Release Date", "6/10/2008"},
          {"mime_x-patchel-cve", "CVE-2008-1; CVE-2008-2"}}},
        {51, {{"Category", "Other"}, {"Source", "Vendor"}}},
        {52, {{"Category", "Security"}, {"Source Release Date", "1/5/2010"}, {"mime_x-patchel-sans", "S-7"}}},
    };
    for (const Content& content : contents) {
        DatabaseObject patchel(CPropertiesRow(kActionSiteName, content.id, true, ManyVersion(), 0, ZonedTime(), "", 0,
                                              "Patchel " + std::to_string(content.id)));
        for (const auto& [name, text] : content.fields) patchel.SetFieldText(name, ConstData(text));
        CreateObject(*connection_, patchel);
    }
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);

    const auto visible = [&state](const std::function<void(PatchelConditions&)>& condition) {
        WebReportsDataContext context(state, nullptr);
        context.SetUser("admin", "key-1");
        condition(context.GetReportFilter().GetPatchels());
        context.PrepareVisibleSets();
        std::set<std::int32_t> ids;
        if (const VisiblePatchelSet* patchels = context.FindVisiblePatchels(0))
            for (const VNTPatchelID& id : *patchels)
                if (id.ID >= 50 && id.ID <= 52) ids.insert(id.ID);
        return ids;
    };
    using Ids = std::set<std::int32_t>;
    EXPECT_EQ(visible([](PatchelConditions&) {}), (Ids{50, 51, 52}));

    struct Case {
        const char* what;
        std::function<void(PatchelConditions&)> condition;
        Ids expected;
    };
    const Case cases[] = {
        {"category included", [](PatchelConditions& c) { c.AddCategory("Security", true); }, {50, 52}},
        {"category excluded", [](PatchelConditions& c) { c.AddCategory("Security", false); }, {51}},
        {"source: a Patchel without one does not match",
         [](PatchelConditions& c) { c.AddSource("Vendor", true); },
         {50, 51}},
        {"severity", [](PatchelConditions& c) { c.AddSeverity("Critical", true); }, {50}},
        {"one identifier of a CVE header", [](PatchelConditions& c) { c.AddCVE("CVE-2008-2", true); }, {50}},
        {"a CVE header is split at semicolons only",
         [](PatchelConditions& c) { c.AddCVE("CVE-2008-1; CVE-2008-2", true); },
         {}},
        {"no CVE header: excluded by nothing", [](PatchelConditions& c) { c.AddCVE("CVE-2008-1", false); }, {51, 52}},
        {"SANS excluded", [](PatchelConditions& c) { c.AddSANS("S-7", false); }, {50, 51}},
        {"the Patchel list",
         [](PatchelConditions& c) {
             c.AddID({1, 51}, true);
         },
         {51}},
        {"release date from 2009: no date does not match",
         [](PatchelConditions& c) {
             c.SetReleaseStart(Date{1, 1, 2009}, true);
         },
         {52}},
        {"release date until 2009, excluded: no date passes",
         [](PatchelConditions& c) {
             c.SetReleaseEnd(Date{1, 1, 2009}, false);
         },
         {51, 52}},
        {"two conditions together",
         [](PatchelConditions& c) {
             c.AddCategory("Security", true);
             c.AddSource("Vendor", true);
         },
         {50}},
        {"a hostile category changes nothing",
         [](PatchelConditions& c) { c.AddCategory("<script>'; drop", true); },
         {}},
    };
    for (const Case& c : cases) EXPECT_EQ(visible(c.condition), c.expected) << c.what;
}

TEST_F(SessionGlobalStateTest, TheDataContextLooksSitesUpInTheSessions) {
    StoreActionSiteMasthead();
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectDatabase(Good(), false));
    state.ServiceForegroundTasks();
    LoadAll(state);
    ASSERT_TRUE(state.FindSession(0)->GetSiteStore().HasSite(kActionSiteID)) << "the action site verified";

    SessionDataContext context(state, nullptr);
    EXPECT_EQ(context.GetSiteDisplayName(kActionSiteID), "ActionSite (Main)");
    EXPECT_EQ(context.FindSiteByDisplayName("ActionSite (Main)"), std::optional<std::int32_t>(kActionSiteID));
    EXPECT_TRUE(context.HasSiteNamed("ActionSite (Main)"));
    EXPECT_EQ(context.GetSiteFolder(0, kActionSiteID).GetSystemPath(),
              FileLocation::FileLocationJoin(
                  FileLocation::FileLocationJoin(
                      FileLocation(folder_->Path() + "/data/" + role_->DriverFormSettings().Server), "Sites"),
                  "ActionSite")
                  .GetSystemPath());
    EXPECT_EQ(context.GetSiteDisplayName(4242), "");
    EXPECT_FALSE(context.FindSiteByDisplayName("ActionSite (Other)").has_value());
    EXPECT_TRUE(context.GetSiteFolder(5, kActionSiteID).GetSystemPath().empty());
    // By display name: the action site's, or a plain name in any case.
    const std::string urlPath = role_->DriverFormSettings().Server + "/Sites/ActionSite";
    EXPECT_EQ(context.GetSiteURLByName(0, "ActionSite (Main)"), urlPath);
    EXPECT_EQ(context.GetSiteURLByName(0, "actionsite"), urlPath);
    EXPECT_EQ(context.GetSiteFolderByName(0, "ActionSite (Main)").GetSystemPath(),
              context.GetSiteFolder(0, kActionSiteID).GetSystemPath());
    EXPECT_THROW(context.GetSiteURLByName(0, "ActionSite (Other)"), NoSuchSite);
    EXPECT_EQ(context.GetSiteURLByName(5, "ActionSite (Main)"), "") << "no such database";
    EXPECT_TRUE(context.GetSiteFolderByName(5, "ActionSite").GetSystemPath().empty());

    std::shared_ptr<WebReportsSession> session = state.FindSession(0);
    EXPECT_EQ(session->GetSiteURLPath(kActionSiteID), role_->DriverFormSettings().Server + "/Sites/ActionSite");
    WizardID unknown;
    unknown.site = kActionSiteID;
    EXPECT_FALSE(session->IsWizardAvailable(unknown));

    // Retrieved properties are copied out of the session under a read hold.
    const RetrievedPropertyID name = session->FindRetrievedPropertyID("computer name");
    RetrievedProperty copy;
    ASSERT_TRUE(state.CopyRetrievedProperty(0, name, copy));
    EXPECT_EQ(copy.GetName(), "Computer Name");
    EXPECT_FALSE(state.CopyRetrievedProperty(3, name, copy));
    EXPECT_FALSE(state.CopyRetrievedProperty(0, RetrievedPropertyID{}, copy));
}

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A refresh asked for while the cache file is written is not held back by
// the write: the write gives way as soon as the request comes (the file and
// the time of the last write stay as they were, no temporary file is left),
// the background pass's write gives way while the request stands, the next
// pass takes the refresh, and the file is written after the refresh.
TEST_F(SessionGlobalStateTest, ARefreshAskedForDuringTheCacheWriteIsNotHeldBackByIt) {
    StampFieldCounts();
    Register(Good());
    SessionGlobalState state(configuration_);
    ASSERT_TRUE(state.ConnectRemote(state.EnumerateRemoteDatabases()));
    state.ServiceForegroundTasks();
    LoadAll(state);
    const std::shared_ptr<WebReportsSession> session = state.FindSession(0);
    const FileLocation cache = state.GetCacheFilePath("Main");
    const std::string path = cache.GetSystemPath();
    WriteWebReportsSessionToDisk(*session, cache, false, true);
    const std::string before = ReadWholeFile(path);
    const auto folderFiles = [&path] {
        std::set<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(std::filesystem::path(path).parent_path()))
            if (entry.is_regular_file()) names.insert(entry.path().filename().string());
        return names;
    };
    const std::set<std::string> files = folderFiles();

    // The request comes while the file's text goes out, at its third piece.
    session->SetLastCacheWrite(0);
    int pieces = 0;
    EXPECT_FALSE(session->WriteCacheIfDue(cache, 24, false, true, [&] {
        if (++pieces == 3) state.RequestRefresh();
        return state.IsRefreshRequested();
    }));
    EXPECT_EQ(pieces, 3);
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(folderFiles(), files);
    EXPECT_EQ(session->GetLastCacheWrite(), 0);

    // The background pass's own write, with the request standing.
    state.WriteSessionCaches();
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(session->GetLastCacheWrite(), 0);
    EXPECT_TRUE(state.IsRefreshRequested());

    bool started = false;
    bool complete = false;
    bool writtenBeforeTheRefreshCompleted = false;
    const ScopedSignalConnection starts = session->GetRefreshSignal().connect([&started] { started = true; });
    const ScopedSignalConnection completes = session->GetRefreshCompleteSignal().connect([&] {
        complete = true;
        writtenBeforeTheRefreshCompleted = session->GetLastCacheWrite() != 0;
    });
    state.RunBackgroundPass();
    EXPECT_FALSE(state.IsRefreshRequested());
    EXPECT_TRUE(started) << "the refresh starts in the pass after the request";
    for (int pass = 0; pass < 100000 && session->GetLastCacheWrite() == 0; ++pass) {
        state.RunBackgroundPass();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    EXPECT_TRUE(complete);
    EXPECT_FALSE(writtenBeforeTheRefreshCompleted);
    EXPECT_GT(session->GetLastCacheWrite(), 0);
    EXPECT_EQ(ReadWholeFile(path).rfind("##SC001", 0), 0U) << "written again, compressed";
}

TEST_F(SessionGlobalStateTest, TheCacheFileFillsARestartedSessionAndIsDroppedForAnotherEpoch) {
    StampFieldCounts();
    Register(Good());
    std::string path;
    {
        SessionGlobalState state(configuration_);
        ASSERT_TRUE(state.ConnectRemote(state.EnumerateRemoteDatabases()));
        EXPECT_THROW(WriteWebReportsSessionToDisk(*state.FindSession(0), state.GetCacheFilePath("Main"), true, false),
                     WebReportsSessionNotReadyToWriteToDisk);
        state.ServiceForegroundTasks();
        LoadAll(state);
        path = state.GetCacheFilePath("Main").GetSystemPath();

        // Readable and plain: the layout one can read.
        WriteWebReportsSessionToDisk(*state.FindSession(0), state.GetCacheFilePath("Main"), true, false);
        const std::string text = ReadWholeFile(path);
        EXPECT_EQ(text.rfind("<?xml version=\"1.0\"?>", 0), 0U) << text.substr(0, 80);
        EXPECT_NE(text.find("<WebReportsSessionExport ActionSiteEpoch=\"" + state.FindSession(0)->GetActionSiteEpoch() +
                            "\" DatabaseName=\"Main\">"),
                  std::string::npos);
        EXPECT_NE(text.find("\n    rpr: RetrievedPropertiesResult\n"), std::string::npos);
        EXPECT_NE(text.find("<ComputerStore"), std::string::npos);
        EXPECT_NE(text.find("</WebReportsSessionExport>"), std::string::npos);

        // The background pass writes it compressed when due, never while a
        // refresh's work is queued, running or waiting to be applied (the
        // write would hold its results back), and records the time in the
        // registry list.
        std::filesystem::remove(path);
        std::shared_ptr<WebReportsSession> session = state.FindSession(0);
        bool complete = false;
        const ScopedSignalConnection watch =
            session->GetRefreshCompleteSignal().connect([&complete] { complete = true; });
        state.RefreshSessions(true);
        int writesDuringTheRefresh = 0;
        const auto idle = [&] {
            return complete && session->GetForegroundTaskCount() == 0 && session->GetBackgroundTaskCount() == 0;
        };
        for (int pass = 0; pass < 100000 && !idle(); ++pass) {
            state.WriteSessionCaches();
            if (std::filesystem::exists(path)) {
                ++writesDuringTheRefresh;
                std::filesystem::remove(path);
                session->SetLastCacheWrite(0);
            }
            state.ServiceForegroundTasks();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        EXPECT_EQ(writesDuringTheRefresh, 0);
        ASSERT_TRUE(complete);
        state.WriteSessionCaches();
        EXPECT_EQ(ReadWholeFile(path).rfind("##SC001", 0), 0U) << "the compressed container";
        RemoteDatabaseEntry entry("Main");
        ReadRemoteDatabase(entry);
        EXPECT_EQ(entry.lastTimeCacheWritten, state.FindSession(0)->GetLastCacheWrite());
        EXPECT_GT(entry.lastTimeCacheWritten, 0);
        const auto written = std::filesystem::last_write_time(path);
        state.WriteSessionCaches();
        EXPECT_EQ(std::filesystem::last_write_time(path), written) << "not due again within the period";
    }

    // A restarted server fills the computers from the file before any
    // refresh result has been applied.
    {
        SessionGlobalState restarted(configuration_);
        ASSERT_TRUE(restarted.ConnectRemote(restarted.EnumerateRemoteDatabases()));
        restarted.ServiceForegroundTasks();
        EXPECT_EQ(restarted.FindSession(0)->GetComputerStore().GetComputerIDs().size(), 8U);
        EXPECT_TRUE(std::filesystem::exists(path));
    }

    // A file of another action-site epoch is deleted when read.
    std::string text = ReadWholeFile(path);
    SessionGlobalState other(configuration_);
    ASSERT_TRUE(other.ConnectRemote(other.EnumerateRemoteDatabases()));
    {
        std::shared_ptr<WebReportsSession> session = other.FindSession(0);
        WebReportsStatusUpdater progress;
        std::filesystem::remove(path);
        std::string plain =
            "<?xml version=\"1.0\"?><WebReportsSessionExport ActionSiteEpoch=\"1999-01-01\" "
            "DatabaseName=\"Main\"><ComputerStore></ComputerStore></WebReportsSessionExport>";
        std::ofstream(path, std::ios::binary) << plain;
        LoadWebReportsSessionFromDisk(*session, FileLocation(path), progress);
        EXPECT_FALSE(std::filesystem::exists(path));
        EXPECT_TRUE(session->GetComputerStore().GetComputerIDs().empty());
    }
}

}  // namespace
