// The stores of one session loading a deployment of 10,000 computers, 5,000
// Patchels of the action site, 100 signed actions and 1,000,000 action
// results, whole and by one incremental refresh, beside libpq's COPY ... TO of
// the same rows (the most the server can hand out). Wall-clock seconds and the
// process's resident memory; README.md has the numbers.
//
//   store_load_benchmark --benchmark_repetitions=3

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>

#include "Database/Benchmarks/BenchmarkPatchels.h"
#include "Database/Benchmarks/BenchmarkPatchelsInternal.h"
#include "Database/Benchmarks/LibPQReference.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Store/Deployment/TestStoreSession.h"

namespace {

constexpr int kComputers = 10000;
constexpr int kPatchels = 5000;
constexpr int kActions = 100;  // IDs 100001.., above the Patchels
constexpr int kFirstAction = 100001;
constexpr int kFirstReservedProperty = 90001;
constexpr int kResults = kComputers * kActions;
constexpr int kChangedResults = 10000;
constexpr int kChangedComputers = 100;
constexpr int kChangedPatchels = 50;

const char kDeploymentURL[] = "http://server:52311/cgi-bin/vngather.exe/actionsite";

double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
    }
    return 0;
}

class Deployment {
public:
    Deployment() : role_(TestDatabaseRole::OwnDatabase), folder_("storeload", "/tmp") {
        EnsureConsoleRole(role_);
        connection_ = role_.Connect();
        test_support::RecordingStatusUpdater status;
        WriteSchema(*connection_, status);
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
        Execute(
            "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
            "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values (1, '" +
            std::string(kDeploymentURL) + "', 'ActionSite', 'ActionSite', '', '', '', '2024-01-01', 0, '\\x01')");

        // The masthead and the actions, signed by the administrator.
        CommandLinePKI pki("StoreLoad", kDeploymentURL);
        MastheadTrustAnchors::GetInstance().AddAnchor(MastheadKindActionSite, pki.Root().certificate.Get());
        SetAdminField(*connection_, "Masthead", pki.MakeMastheadText(kDeploymentURL, {}));
        const CommandLinePKI::Identity admin = pki.MakeOperator("Admin", "Administrator", 1, "admin");
        const std::string smime = pki.Sign("Action\r\n", admin);
        for (int id = kFirstAction; id < kFirstAction + kActions; ++id) {
            DatabaseObject action(CPropertiesRow(kActionSiteName, static_cast<std::uint32_t>(id), false, ManyVersion(),
                                                 0, ZonedTime(), "", 7, "Action"));
            action.SetFieldText("Relevance", "true");
            action.SetFieldText("SMIME", ConstData(smime));
            CreateObject(*connection_, action);
        }

        // The reserved properties every deployment has.
        const char* const reserved[] = {"Computer Name", "Client Administrators", "Locked", "Subscribed Sites"};
        for (int i = 0; i < 4; ++i) {
            const std::string id = std::to_string(kFirstReservedProperty + i);
            Execute(
                "insert into LOCAL_OBJECT_DEFS (ID, IsPatchel, Version, ParentID, CreationTime, UserName, ContentType, "
                "Name, Fields) values (" +
                id + ", 0, '\\x01', 0, '2024-01-01', 'loader', 5, '" + reserved[i] +
                "', convert_to('<?xml version=\"1.0\" encoding=\"UTF-8\"?><Object><Fields><Name>IsReserved</Name>"
                "<Number>0</Number><Contents>Yes</Contents></Fields></Object>', 'UTF8'))");
            Execute(
                "insert into VERSIONS (Sitename, ID, IsPatchel, LatestVersion, FirstVersion) values ('ActionSite', " +
                id + ", 0, '\\x01', '\\x01')");
        }
        for (const std::string& statement : ActionSitePatchelStatements(kPatchels)) Execute(statement);
        Execute(
            "insert into COMPUTERS (ComputerID, IsDeleted, LastReportTime, ReportNumber) select c, 0, '2024-01-01', 1 "
            "from generate_series(1, " +
            std::to_string(kComputers) + ") c");
        Execute(
            "insert into ACTIONRESULTS (ComputerID, ActionID, TryCount, RetryCount, LineNumber, State, ReportNumber) "
            "select c, a, 1, 0, (c + a) % 7, (c + a) % 12, 1 from generate_series(1, " +
            std::to_string(kComputers) + ") c, generate_series(" + std::to_string(kFirstAction) + ", " +
            std::to_string(kFirstAction + kActions - 1) + ") a");
        Execute("analyze");
    }

    std::unique_ptr<DatabaseConnection> Connect() { return role_.Connect(); }
    FileLocation Folder(const std::string& name) {
        const std::string path = folder_.Path() + "/" + name;
        std::filesystem::create_directories(path);
        return FileLocation(path);
    }
    void Execute(const std::string& sql) { ExecuteSQLStatement(connection_->GetODBCHandle(), sql); }

    // What a round of reports and a site change leave: 1 % of the results,
    // 100 computers' report times and 50 Patchels.
    void Change(int round) {
        const std::string value = std::to_string(round % 2 + 2);
        Execute("update ACTIONRESULTS set TryCount = " + value +
                ", ReportNumber = ReportNumber + 1 where ComputerID <= " + std::to_string(kChangedResults / kActions));
        Execute("update COMPUTERS set LastReportTime = LastReportTime + interval '1 second' where ComputerID <= " +
                std::to_string(kChangedComputers));
        Execute("update LOCAL_OBJECT_DEFS set Name = 'Patchel changed " + value +
                "' where IsPatchel = 1 and ID <= " + std::to_string(kChangedPatchels));
    }

    // Bytes handed out by a COPY of the query, read whole.
    std::size_t Copy(const std::string& query) { return libpq_.CopyBytes(query); }

private:
    TestDatabaseRole role_;
    test_support::TemporaryFolder folder_;
    std::unique_ptr<DatabaseConnection> connection_;
    LibPQReference libpq_{role_};
};

Deployment& TheDeployment() {
    static Deployment deployment;
    return deployment;
}

std::size_t LoadedRows(TestStoreSession& session) {
    std::size_t rows = 0;
    for (const auto& [action, entry] : session.results.GetResults()) rows += entry.computers.size();
    return rows;
}

bool IsWhole(TestStoreSession& session) {
    return session.computers.GetComputerIDs().size() == kComputers && LoadedRows(session) == kResults &&
           session.actions.GetAllActionIDs().size() == kActions &&
           session.content.patchels.GetAllIDs().size() == kPatchels;
}

void FullLoad(benchmark::State& state) {
    Deployment& deployment = TheDeployment();
    int iteration = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ResidentMegabytes();
        auto session = std::make_unique<TestStoreSession>([&] { return deployment.Connect(); },
                                                          deployment.Folder("full" + std::to_string(++iteration)));
        state.ResumeTiming();
        session->RunRound();
        session->RunRound();  // the results of the computers the first round announced
        state.PauseTiming();
        if (!IsWhole(*session)) state.SkipWithError("the stores are not whole");
        state.counters["resident_MB"] = ResidentMegabytes();
        state.counters["stores_MB"] = ResidentMegabytes() - before;
        session.reset();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kResults);
}

void IncrementalRefresh(benchmark::State& state) {
    Deployment& deployment = TheDeployment();
    TestStoreSession session([&] { return deployment.Connect(); }, deployment.Folder("incremental"));
    session.RunRound();
    session.RunRound();
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        deployment.Change(++round);
        state.ResumeTiming();
        session.RunRound();
    }
    if (!IsWhole(session)) state.SkipWithError("the stores are not whole");
    state.counters["resident_MB"] = ResidentMegabytes();
    state.SetItemsProcessed(state.iterations() * kChangedResults);
}

// The same rows and columns the refreshes read, handed out by COPY.
void CopyOfTheSameRows(benchmark::State& state) {
    Deployment& deployment = TheDeployment();
    for (auto _ : state) {
        benchmark::DoNotOptimize(deployment.Copy(
            "select r.ComputerID, r.ActionID, r.TryCount, r.RetryCount, r.LineNumber, r.State from ACTIONRESULTS r "
            "join ACTION_FLAGS a on a.ActionID = r.ActionID and a.IsDeleted = 0"));
        benchmark::DoNotOptimize(
            deployment.Copy("select ComputerID, LastReportTime, IsDeleted from COMPUTERS where IsDeleted = 0"));
        benchmark::DoNotOptimize(deployment.Copy(
            "select l.ID, l.Version, l.ParentID, l.CreationTime, l.UserName, l.ContentType, l.Name, l.Fields "
            "from LOCAL_OBJECT_DEFS l join VERSIONS v on v.Sitename = 'ActionSite' and v.ID = l.ID "
            "and v.LatestVersion = l.Version"));
    }
    state.SetItemsProcessed(state.iterations() * kResults);
}

BENCHMARK(FullLoad)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);
BENCHMARK(IncrementalRefresh)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(3);
BENCHMARK(CopyOfTheSameRows)->Unit(benchmark::kMillisecond)->UseRealTime()->Iterations(1);

}  // namespace
