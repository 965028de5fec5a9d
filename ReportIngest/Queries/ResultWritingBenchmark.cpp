// Rows per second that the fill service's list statements write into a
// database with the server schema, each list in one transaction as a fill
// pass writes it. After the first iteration every row updates an existing
// one, as in a steady stream of reports. "items_per_second" is the figure.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "ReportIngest/Queries/ComputerRowStatements.h"
#include "ReportIngest/Queries/ResultWriting.h"

namespace {

// One schema database and one connection shared by the benchmarks here. Members are destroyed in
// reverse order, so connection_ goes before role_, through which it was opened; keep them declared
// in this order.
class BenchmarkDatabase {
public:
    BenchmarkDatabase() : role_(TestDatabaseRole::OwnDatabase) {
        EnsureConsoleRole(role_);
        connection_ = role_.Connect();
        RecordingStatusUpdater status;
        WriteSchema(*connection_, status);
    }
    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }

private:
    TestDatabaseRole role_;
    std::unique_ptr<DatabaseConnection> connection_;
};

BenchmarkDatabase& Database() {
    // Built on the first call and kept until exit, so rows committed by one run are still there
    // for the next: the Arg(10000) runs find the keys of the Arg(1000) runs.
    static BenchmarkDatabase database;
    return database;
}

// A fixed time, not the clock, so repeated iterations write identical rows. Minute, second and
// fraction stay zero.
TIMESTAMP_STRUCT Now() {
    TIMESTAMP_STRUCT stamp{};
    stamp.year = 2024;
    stamp.month = 6;
    stamp.day = 1;
    stamp.hour = 12;
    return stamp;
}

template <typename Row, typename Writer>
void Measure(benchmark::State& state, const std::vector<Row>& rows, Writer write) {
    // Fetched before the loop because the first call writes the schema, which must stay out of the
    // timed part. The commit inside the loop is timed.
    SQLHDBC handle = Database().Handle();
    for (auto _ : state) {
        ODBCTransaction transaction(handle);
        write(handle, rows);
        transaction.Commit();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(rows.size()));
}

void PatchelResults(benchmark::State& state) {
    std::vector<ReportedPatchelResultRow> rows(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Keys are distinct: row 1234 is Patchel 234 of computer 2, and 10,000 rows make 20
        // computers with 500 Patchels each.
        rows[i] = ReportedPatchelResultRow{1,
                                           static_cast<std::int32_t>(i % 500),
                                           static_cast<std::int32_t>(i / 500),
                                           static_cast<std::uint8_t>(i % 2),
                                           Now(),
                                           7};
    }
    Measure(state, rows, WritePatchelResults);
}

void ShortPropertyResults(benchmark::State& state) {
    std::vector<ShortPropertyResultRow> rows(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 1234 is property 34 of computer 24. No key repeats, so WritePropertyRounds needs a
        // single round; duplicate keys would add calls and change what is measured.
        rows[i].Common = PropertyResultCommon{
            1, 2, static_cast<std::int32_t>(i % 50), static_cast<std::int32_t>(i / 50), 0, 1, 2, 7};
        SetResultText(rows[i], "value " + std::to_string(i) + "\nsecond value\n");
    }
    Measure(state, rows, WriteShortPropertyResults);
}

void ActionResults(benchmark::State& state) {
    std::vector<ReportedActionResultRow> rows(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < rows.size(); ++i) {
        // Row 999 is action 119 of computer 49. The closing numbers are TryCount 1, RetryCount 0,
        // LineNumber 3, State 2 and ReportNumber 7.
        rows[i] = ReportedActionResultRow{
            static_cast<std::int32_t>(i / 20), static_cast<std::int32_t>(100 + i % 20), Now(), Now(), 1, 0, 3, 2, 7};
    }
    Measure(state, rows, WriteActionResults);
}

void Computers(benchmark::State& state) {
    std::vector<ReportedComputerRow> rows(static_cast<std::size_t>(state.range(0)));
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = ReportedComputerRow{static_cast<std::int32_t>(i), Now(), 7};
    Measure(state, rows, UpdateComputers);
}

// Real time is used because the server does much of the work, which this process's CPU time would
// not include.
BENCHMARK(PatchelResults)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ShortPropertyResults)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ActionResults)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(Computers)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
