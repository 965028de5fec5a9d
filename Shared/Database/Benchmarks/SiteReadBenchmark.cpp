// Reading the objects and results of one site through the query functions,
// whole and incrementally, beside libpq's COPY ... TO of the same rows (what
// the server can hand out at all). The site has 10,000 Patchels, each with
// a Fields column of about 1.4 KB, and 100,000 Patchel results (10 computers
// each). "items_per_second" is rows per second; README.md has the numbers.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>

#include "Database/Benchmarks/BenchmarkPatchels.h"
#include "Database/Benchmarks/BenchmarkPatchelsInternal.h"
#include "Database/Benchmarks/LibPQReference.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Results/ActionResults.h"
#include "Database/Queries/Results/ActionResultsInternal.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"

namespace {

constexpr int kPatchels = 10000;
constexpr int kComputers = 10;
constexpr int kChangedPatchels = 100;
// Has to be a multiple of kComputers: the update picks whole Patchels, here 1000 / 10 = 100 of
// them with 10 results each.
constexpr int kChangedResults = 1000;

// Holds the one filled database that the benchmarks here share. Both connections log in with the
// same role, so COPY reads the very rows that the query functions read.
class SiteDatabase {
public:
    // The order matters: the schema has to exist before the identity is recorded and the rows are
    // loaded, and the statistics are gathered last, over the full tables.
    SiteDatabase() : role_(TestDatabaseRole::OwnDatabase) {
        EnsureConsoleRole(role_);
        connection_ = role_.Connect();
        RecordingStatusUpdater status;
        WriteSchema(*connection_, status);
        SetDatabaseVersionAndServerID(*connection_, "Viravoziri 1.97", 0);
        // Site 1 is named ActionSite, the name that the VERSIONS rows carry, and the results below
        // refer to it by its SiteID.
        Execute(
            "insert into SITENAMEMAP (SiteID, SiteURL, Sitename, UndecoratedSitename, Masthead, SubscribeSMIME, "
            "UnsubscribeSMIME, ModificationTime, IsDeleted, ManyVersion) values (1, 'http://server/actionsite', "
            "'ActionSite', 'ActionSite', '', '', '', '2024-01-01', 0, '\\x01')");
        for (const std::string& statement : ActionSitePatchelStatements(kPatchels)) Execute(statement);
        Execute(
            "insert into COMPUTERS (ComputerID, LastReportTime, ReportNumber) select c, '2024-01-01', 1 from "
            "generate_series(1, " +
            std::to_string(kComputers) + ") c");
        // The cross join of 10,000 Patchels and 10 computers gives 100,000 rows. Relevance
        // alternates: Patchel 3 on computer 4 gets 7 % 2 = 1, on computer 5 it gets 0.
        Execute(
            "insert into PATCHELRESULTS (SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, "
            "LastBecameRelevant, ReportNumber) select 1, g, c, (g + c) % 2, '2024-01-01', '2024-02-01', 1 "
            "from generate_series(1, " +
            std::to_string(kPatchels) + ") g, generate_series(1, " + std::to_string(kComputers) + ") c");
        // Gives the planner statistics for the freshly loaded tables, so that its plans do not
        // depend on when autovacuum gets to them.
        Execute("analyze");
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
    void Execute(const std::string& sql) { ExecuteSQLStatement(Handle(), sql); }
    // The database's current timestamp, used as a bound for reading changes; take it before the
    // change that a read is meant to find.
    std::uint64_t Mark() { return static_cast<std::uint64_t>(GetDatabaseTimestamp(Handle())); }

    // Changes a number of objects or results, as a site load or a report does.
    void ChangeObjects() {
        // Flipping ParentID between 0 and 1 makes each call a real change, however often it runs,
        // and leaves the number of rows and their versions alone.
        Execute("update LOCAL_OBJECT_DEFS set ParentID = 1 - ParentID where ID <= " + std::to_string(kChangedPatchels));
    }
    void ChangeResults() {
        // IDs up to 100 with 10 computers each make the 1000 changed rows that the reader is
        // expected to return.
        Execute("update PATCHELRESULTS set IsRelevant = 1 - IsRelevant where ID <= " +
                std::to_string(kChangedResults / kComputers));
    }

    // Bytes handed out by a COPY of the query, read whole.
    std::size_t Copy(const std::string& query) { return libpq_.CopyBytes(query); }

private:
    TestDatabaseRole role_;
    std::unique_ptr<DatabaseConnection> connection_;
    // Keeps a reference to role_, which therefore has to be declared first; members are destroyed
    // in reverse order, so both connections go before the role.
    LibPQReference libpq_{role_};
};

// Filled at the first call and then shared. The benchmarks may run in any order or alone, since
// the updates change values but never the number of rows.
SiteDatabase& Database() {
    static SiteDatabase database;
    return database;
}

// The objects the query reads, the same columns and rows for COPY.
const char kObjectRows[] =
    "select 1, l.ID, l.Version, l.ParentID, l.CreationTime, l.UserName, l.ContentType, l.Name, l.Fields "
    "from LOCAL_OBJECT_DEFS l join VERSIONS v on v.Sitename = 'ActionSite' and v.ID = l.ID "
    "and v.LatestVersion = l.Version where l.ContentType in (0, 2, 5, 6)";
const char kResultRows[] =
    "select r.SiteID, r.ID, r.ComputerID, r.IsRelevant, r.FirstBecameRelevant, r.LastBecameRelevant, "
    "r.LastBecameNonRelevant from PATCHELRESULTS r join COMPUTERS c on c.ComputerID = r.ComputerID "
    "and c.IsDeleted = 0 join SITENAMEMAP s on s.SiteID = r.SiteID and s.IsDeleted = 0";

// Counts the rows and drops them, so the result benchmarks time the reading and not the storing.
struct CountingReceiver : PatchelResultsRowReceiver {
    void ReceiveRow(const PatchelResultRow&) override { ++rows; }
    std::size_t rows = 0;
};

void ObjectsWhole(benchmark::State& state) {
    // Fetched before the loop, so the loading of the site is not timed.
    SiteDatabase& database = Database();
    for (auto _ : state) {
        DatabaseObjectMap objects;
        // A lower bound of 0 asks for every object, whenever it was changed.
        GetActionSiteObjects(database.Handle(), objects, 0, false);
        // A wrong count marks the run as failed, so a read that loses rows cannot pass for a fast
        // one.
        if (objects.size() != kPatchels) state.SkipWithError("objects were lost");
    }
    state.SetItemsProcessed(state.iterations() * kPatchels);
}

void ObjectsIncremental(benchmark::State& state) {
    SiteDatabase& database = Database();
    for (auto _ : state) {
        state.PauseTiming();
        // The mark comes before the update, so the 100 changed rows carry later stamps than it.
        // Taken afterwards, it would hide them from the read. Both steps are kept out of the
        // timing.
        const std::uint64_t last = database.Mark();
        database.ChangeObjects();
        state.ResumeTiming();
        DatabaseObjectMap objects;
        GetActionSiteObjects(database.Handle(), objects, last, false);
        if (objects.size() != kChangedPatchels) state.SkipWithError("changes were lost");
    }
    state.SetItemsProcessed(state.iterations() * kChangedPatchels);
}

void ObjectsCopy(benchmark::State& state) {
    SiteDatabase& database = Database();
    // Passing on the byte count keeps the compiler from dropping the result.
    for (auto _ : state) benchmark::DoNotOptimize(database.Copy(kObjectRows));
    state.SetItemsProcessed(state.iterations() * kPatchels);
}

void ResultsWhole(benchmark::State& state) {
    SiteDatabase& database = Database();
    for (auto _ : state) {
        CountingReceiver receiver;
        // Results are read between two bounds: from 0 up to the present mark. Asking for that mark
        // is a query of its own and is part of the time measured.
        GetChangedPatchelResults(database.Handle(), receiver, 0, database.Mark());
        if (receiver.rows != kPatchels * kComputers) state.SkipWithError("results were lost");
    }
    state.SetItemsProcessed(state.iterations() * kPatchels * kComputers);
}

void ResultsIncremental(benchmark::State& state) {
    SiteDatabase& database = Database();
    for (auto _ : state) {
        state.PauseTiming();
        const std::uint64_t last = database.Mark();
        database.ChangeResults();
        state.ResumeTiming();
        CountingReceiver receiver;
        // The lower mark dates from before the update and the upper one is taken now, so the range
        // holds exactly this iteration's 1000 changes.
        GetChangedPatchelResults(database.Handle(), receiver, last, database.Mark());
        if (receiver.rows != kChangedResults) state.SkipWithError("changes were lost");
    }
    state.SetItemsProcessed(state.iterations() * kChangedResults);
}

void ResultsCopy(benchmark::State& state) {
    SiteDatabase& database = Database();
    for (auto _ : state) benchmark::DoNotOptimize(database.Copy(kResultRows));
    // The rate counts 100,000 rows an iteration, as ResultsWhole does, so the two figures compare
    // directly.
    state.SetItemsProcessed(state.iterations() * kPatchels * kComputers);
}

BENCHMARK(ObjectsWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectsIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(ObjectsCopy)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultsWhole)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultsIncremental)->Unit(benchmark::kMillisecond);
BENCHMARK(ResultsCopy)->Unit(benchmark::kMillisecond);

}  // namespace
