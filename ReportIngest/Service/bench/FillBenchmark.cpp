// The fill service's write rate against PostgreSQL: full-refresh reports of
// 10,000 generated computers in compressed bundles go through fill passes
// (the same code as the service's cycle), and the rows they leave are then
// loaded once more by PostgreSQL's own COPY into empty tables of the same
// shape, so the two rates stand side by side for the same rows.
//
//   reportingest_fill_benchmark [--benchmark_...]   (VNT_FILL_BENCH_COMPUTERS overrides 10000,
//   VNT_FILL_BENCH_REPORTS_PER_FILE 100, VNT_FILL_BENCH_CONNECTIONS the service's FillConnections)

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/PostgreSQLSession.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Database/Schema/SchemaWriter.h"
#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/Batches/FillTestDatabase.h"
#include "ReportIngest/Batches/PassPipeline.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogWriter.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

// Prints the passes' "performance" lines (the time of each kind of row).
class PrintingLogWriter : public LogWriter {
public:
    bool IsEnabled(std::string_view logName) override { return logName == "performance"; }
    std::string FormatLine(std::string_view, std::string_view text) override { return std::string(text); }
    void WriteLines(const std::vector<std::string>& lines) override {
        for (const std::string& line : lines) std::printf("  %s\n", line.c_str());
    }
};

using Clock = std::chrono::steady_clock;

const char* const kResultTables[] = {"COMPUTERS", "PATCHELRESULTS", "QUESTIONRESULTS", "ACTIONRESULTS",
                                     "COMPUTER_ADMINISTRATORS"};

long long QueryCount(DatabaseConnection& connection, const std::string& table) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select count(*) from " + table);
    ODBCColumnReader columns(statement);
    columns.Fetch();
    return columns.BigInteger();
}

std::uint32_t ComputerCount() {
    const char* text = std::getenv("VNT_FILL_BENCH_COMPUTERS");
    return text && *text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10)) : 10000u;
}

// Reports per buffer file: 100 as a relay bundles them, 1 as agents post
// them to the root server.
std::size_t ReportsPerFile() {
    const char* text = std::getenv("VNT_FILL_BENCH_REPORTS_PER_FILE");
    return text && *text ? std::max<std::size_t>(1, std::strtoul(text, nullptr, 10)) : 100;
}

// The connections a pass writes over (the service's FillConnections).
std::uint32_t ConnectionCount() {
    const char* text = std::getenv("VNT_FILL_BENCH_CONNECTIONS");
    return text && *text ? static_cast<std::uint32_t>(std::strtoul(text, nullptr, 10))
                         : ReportIngestSettings().FillConnections;
}

// The next pass's files read while a pass writes, as the service does (1,
// the default); 0 reads each pass's files when it starts.
bool ReadsAhead() {
    const char* text = std::getenv("VNT_FILL_BENCH_READ_AHEAD");
    return !(text && *text && std::strtoul(text, nullptr, 10) == 0);
}

void BM_FillTenThousandComputers(benchmark::State& state) {
    for (auto _ : state) {
        state.PauseTiming();
        TestDatabaseRole role(TestDatabaseRole::OwnDatabase);
        EnsureConsoleRole(role);
        std::unique_ptr<DatabaseConnection> connection = role.Connect();
        RecordingStatusUpdater status;
        WriteSchema(*connection, status);
        SetDatabaseVersionAndServerID(*connection, "Viravoziri 1.97", 0);
        SeedFillDatabase([&](const std::string& sql) { ExecuteSQLStatement(connection->GetODBCHandle(), sql); });

        // In /tmp, which the database server reaches: it writes the COPY files.
        const test_support::TemporaryFolder temporary("fillbench", "/tmp");
        const std::string& folder = temporary.Path();
        ::chmod(folder.c_str(), 0777);
        const std::string buffer = folder + "/buffer";
        std::filesystem::create_directory(buffer);

        ReportGeneratorOptions options;
        options.ComputerCount = ComputerCount();
        ReportGenerator generator(options);
        const std::vector<std::string> reports = generator.MakeRound(true);
        std::uint64_t reportBytes = 0;
        const std::size_t perFile = ReportsPerFile();
        for (std::size_t start = 0; start < reports.size(); start += perFile) {
            const std::size_t end = std::min(reports.size(), start + perFile);
            std::vector<std::string> records(reports.begin() + static_cast<long>(start),
                                             reports.begin() + static_cast<long>(end));
            for (const std::string& record : records) reportBytes += record.size();
            WriteReportBundleFile(FileLocation(buffer + "/" + FormatBufferFileName(start + 1)), records);
        }

        ReportIngestSettings settings;
        settings.BufferDir = buffer;
        ReservedAnalyses reserved;
        LoadReservedAnalyses(connection->GetODBCHandle(), reserved);
        FillPassState passState;
        ReportNumberMap numbers;
        ResendRequestQueue resends;
        std::atomic<bool> stop{false};
        std::vector<std::unique_ptr<PostgreSQLSession>> sessions;
        std::vector<PostgreSQLSession*> sessionPointers;
        for (std::uint32_t i = 0; i < ConnectionCount(); ++i) {
            sessions.push_back(OpenSessionBeside(connection->GetODBCHandle(), connection->GetSettings()));
            sessionPointers.push_back(sessions.back().get());
        }
        state.ResumeTiming();

        LogWriterRegistration printing(std::make_unique<PrintingLogWriter>());
        const Clock::time_point fillStart = Clock::now();
        std::uint64_t messages = 0;
        int passes = 0;
        PassPipeline pipeline(&stop);
        for (bool more = true; more;) {
            FillPassContext context;
            context.connection = connection->GetODBCHandle();
            context.settings = &settings;
            context.reservedAnalyses = &reserved;
            context.state = &passState;
            context.serverURL = "http://127.0.0.1:1";
            context.reportNumbers = &numbers;
            context.resendQueue = &resends;
            context.stopFlag = &stop;
            context.copySessions = sessionPointers;
            FillPass pass(std::move(context));
            pipeline.Run(pass, ReadsAhead());
            messages += pass.GetAcceptedMessageCount();
            more = pass.IsGroupFull();
            ++passes;
        }
        const double fillSeconds = std::chrono::duration<double>(Clock::now() - fillStart).count();
        LogManager::Instance().Flush();

        state.PauseTiming();
        long long rows = 0;
        for (const char* table : kResultTables) rows += QueryCount(*connection, table);

        // The same rows through COPY into empty tables of the same shape.
        double copySeconds = 0;
        for (const char* table : kResultTables) {
            const std::string file = folder + "/" + table + ".copy";
            role.ExecuteAsAdministrator(std::string("COPY ") + table + " TO '" + file + "'");
            role.ExecuteAsAdministrator(std::string("CREATE TABLE copy_") + table + " (LIKE " + table +
                                        " INCLUDING DEFAULTS INCLUDING INDEXES)");
            const Clock::time_point copyStart = Clock::now();
            role.ExecuteAsAdministrator(std::string("COPY copy_") + table + " FROM '" + file + "'");
            copySeconds += std::chrono::duration<double>(Clock::now() - copyStart).count();
        }
        sessions.clear();
        connection.reset();

        state.counters["computers"] = options.ComputerCount;
        state.counters["passes"] = passes;
        state.counters["reports_per_s"] = static_cast<double>(messages) / fillSeconds;
        state.counters["rows"] = static_cast<double>(rows);
        state.counters["rows_per_s"] = static_cast<double>(rows) / fillSeconds;
        state.counters["copy_rows_per_s"] = static_cast<double>(rows) / copySeconds;
        std::printf(
            "fill over %u connections, %zu reports a file, %s: %llu reports (%.1f MB) in %d passes, %lld rows in %.2f "
            "s: "
            "%.0f reports/s, "
            "%.0f rows/s\n"
            "COPY of the same rows: %.2f s: %.0f rows/s (fill runs at %.1f%% of COPY)\n",
            ConnectionCount(), perFile, ReadsAhead() ? "next pass read while one writes" : "each pass read in turn",
            static_cast<unsigned long long>(messages), static_cast<double>(reportBytes) / 1e6, passes, rows,
            fillSeconds, static_cast<double>(messages) / fillSeconds, static_cast<double>(rows) / fillSeconds,
            copySeconds, static_cast<double>(rows) / copySeconds, 100.0 * copySeconds / fillSeconds);
        state.ResumeTiming();
    }
}

BENCHMARK(BM_FillTenThousandComputers)->Iterations(1)->Unit(benchmark::kSecond)->UseRealTime();

}  // namespace
