// Rows per second that replication moves from one server database into
// another for the result tables (the steps the cycle runs: ACTIONRESULTS,
// PATCHELRESULTS, QUESTIONRESULTS), beside PostgreSQL's own
// COPY ... TO STDOUT streamed into COPY ... FROM STDIN of the same rows from
// the same source into an empty database of the same schema, in one run.
//
//   reportingest_replication_benchmark [--benchmark_...]   (VNT_REPLICATION_BENCH_ROWS overrides 20000)

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Queries/Replication/ReplicationTestSupport.h"
#include "ReportIngest/Replication/ReplicationSteps.h"
#include "Sharewell/Threads/Interruptor.h"

namespace {

using Clock = std::chrono::steady_clock;

struct ResultTable {
    const char* step;  // the cycle's step that replicates it
    const char* table;
    const char* columns;  // the columns the step moves
    const char* fill;     // a select of "rows" generated rows, g from 1
};

// The result tables, each with a fill of rows like those agents report.
const ResultTable kResultTables[] = {
    {"ActionResults", "ACTIONRESULTS",
     "ComputerID, ActionID, StartTime, EndTime, TryCount, RetryCount, LineNumber, State, ReportNumber",
     "select g, 40 + g % 7, timestamp '2024-03-04 05:06:07.250' + g * interval '1 second', timestamp "
     "'2024-03-04 06:00:00' + g * interval '1 second', 1, 0, g % 30, 3, g"},
    {"PatchelResults", "PATCHELRESULTS",
     "SiteID, ID, ComputerID, IsRelevant, FirstBecameRelevant, LastBecameRelevant, LastBecameNonRelevant, "
     "ReportNumber",
     "select 2, 100 + g % 50, g, 1, timestamp '2024-01-01 00:00:00', timestamp '2024-02-01 00:00:00' + g * "
     "interval '1 second', NULL::timestamp, g"},
    {"PropertyResults", "QUESTIONRESULTS",
     "SiteID, AnalysisID, PropertyID, ComputerID, IsFailure, IsPlural, ResultsCount, ResultsText, ReportNumber",
     "select 2, 7, 1 + g % 4, g, 0, 1, 2, 'Windows 10 Pro' || chr(10) || 'build ' || g, g"},
};

std::uint32_t RowCount() {
    const char* text = ::getenv("VNT_REPLICATION_BENCH_ROWS");
    return text ? static_cast<std::uint32_t>(std::stoul(text)) : 20000;
}

ReplicationStepFunction FindStep(const char* name) {
    for (const ReplicationStep& step : GetReplicationSteps()) {
        if (std::string(step.name) == name) return step.replicate;
    }
    throw std::runtime_error(std::string("no step ") + name);
}

class LibPQConnection {
public:
    explicit LibPQConnection(ServerDatabase& database) {
        const PrivateDatabaseInstance& instance = EnsurePrivateDatabase();
        const std::string name = database.Role().GetDatabase();
        const char* keywords[] = {"host", "port", "dbname", "user", "password", nullptr};
        const char* values[] = {instance.host.c_str(),
                                instance.port.c_str(),
                                name.c_str(),
                                database.Role().GetName().c_str(),
                                database.Role().GetPassword().c_str(),
                                nullptr};
        connection_ = PQconnectdbParams(keywords, values, 0);
        if (PQstatus(connection_) != CONNECTION_OK) throw std::runtime_error(PQerrorMessage(connection_));
    }
    ~LibPQConnection() { PQfinish(connection_); }
    LibPQConnection(const LibPQConnection&) = delete;
    LibPQConnection& operator=(const LibPQConnection&) = delete;

    PGconn* Get() const { return connection_; }
    void Expect(PGresult* result, ExecStatusType expected) const {
        const bool ok = PQresultStatus(result) == expected;
        PQclear(result);
        if (!ok) throw std::runtime_error(PQerrorMessage(connection_));
    }

private:
    PGconn* connection_ = nullptr;
};

// COPY (the columns) TO STDOUT on the source streamed, buffer by buffer,
// into COPY FROM STDIN on the destination.
void CopyTable(LibPQConnection& source, LibPQConnection& destination, const ResultTable& table) {
    source.Expect(
        PQexec(source.Get(), (std::string("COPY ") + table.table + " (" + table.columns + ") TO STDOUT").c_str()),
        PGRES_COPY_OUT);
    destination.Expect(
        PQexec(destination.Get(), (std::string("COPY ") + table.table + " (" + table.columns + ") FROM STDIN").c_str()),
        PGRES_COPY_IN);
    char* buffer = nullptr;
    int size = 0;
    while ((size = PQgetCopyData(source.Get(), &buffer, 0)) > 0) {
        const int put = PQputCopyData(destination.Get(), buffer, size);
        PQfreemem(buffer);
        if (put != 1) throw std::runtime_error(PQerrorMessage(destination.Get()));
    }
    if (size != -1) throw std::runtime_error(PQerrorMessage(source.Get()));
    source.Expect(PQgetResult(source.Get()), PGRES_COMMAND_OK);
    if (PQputCopyEnd(destination.Get(), nullptr) != 1) throw std::runtime_error(PQerrorMessage(destination.Get()));
    destination.Expect(PQgetResult(destination.Get()), PGRES_COMMAND_OK);
}

void BM_ReplicateResultTables(benchmark::State& state) {
    const std::uint32_t rows = RowCount();
    for (auto _ : state) {
        state.PauseTiming();
        ServerDatabase source(1);
        ServerDatabase destination(2);
        ServerDatabase copyDestination(3);
        // The property results step reads the deployment's reserved analyses.
        for (ServerDatabase* database : {&source, &destination}) {
            database->AddActionSite();
            database->AddDeployment("masthead", "certificate");
        }
        for (const ResultTable& table : kResultTables) {
            source.Execute(std::string("insert into ") + table.table + " (" + table.columns + ") " + table.fill +
                           " from generate_series(1, " + std::to_string(rows) + ") g");
        }
        // Opened with the run's connections, as the service opens its
        // sessions when it connects.
        const std::unique_ptr<PostgreSQLSession> session =
            OpenSessionBeside(destination.Handle(), destination.Connection().GetSettings());
        const ReplicationDestination local{destination.Handle(), *session};
        state.ResumeTiming();

        std::printf("%u rows per table\n", rows);
        double replicationTotal = 0;
        double copyTotal = 0;
        std::uint64_t totalRows = 0;
        for (const ResultTable& table : kResultTables) {
            Interruptor never;
            const Clock::time_point start = Clock::now();
            const std::uint32_t applied = FindStep(table.step)(source.Handle(), local, 1, 2, never);
            const double replicationSeconds = std::chrono::duration<double>(Clock::now() - start).count();
            if (destination.QueryText(std::string("select count(*) from ") + table.table) != std::to_string(rows))
                throw std::runtime_error(std::string("not every row of ") + table.table + " arrived");

            LibPQConnection from(source);
            LibPQConnection to(copyDestination);
            const Clock::time_point copyStart = Clock::now();
            CopyTable(from, to, table);
            const double copySeconds = std::chrono::duration<double>(Clock::now() - copyStart).count();

            std::printf(
                "%-16s replication %u rows in %.2f s: %.0f rows/s; COPY TO | COPY FROM %.2f s: %.0f rows/s "
                "(replication at %.1f%% of COPY)\n",
                table.table, applied, replicationSeconds, rows / replicationSeconds, copySeconds, rows / copySeconds,
                100.0 * copySeconds / replicationSeconds);
            replicationTotal += replicationSeconds;
            copyTotal += copySeconds;
            totalRows += rows;
        }
        state.counters["rows"] = static_cast<double>(totalRows);
        state.counters["rows_per_s"] = static_cast<double>(totalRows) / replicationTotal;
        state.counters["copy_rows_per_s"] = static_cast<double>(totalRows) / copyTotal;
    }
}

}  // namespace

BENCHMARK(BM_ReplicateResultTables)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();
