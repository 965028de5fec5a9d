// vntstorefill: the filling service's passes over a buffer folder until no
// report is left, in a process of its own, for the stores' deployment tests (the
// filling service's code and the stores' cannot share one program: a few of
// their record names coincide). The database is the private instance's;
// which database and role come from the environment, so the password never
// shows on a command line.
//
//   VNT_FILL_DATABASE=... VNT_FILL_USER=... VNT_FILL_PASSWORD=... vntstorefill BUFFER-FOLDER BAD-FOLDER
//
// Exit status 0 when no report is left in the buffer folder afterwards (the
// files handed back for reuse aside), 1 when reports
// are left, 2 for a wrong call or an error.

#include <atomic>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/ReportSender/HandedBackReports.h"

namespace {

const char kUsage[] =
    "usage: VNT_FILL_DATABASE=... VNT_FILL_USER=... VNT_FILL_PASSWORD=... vntstorefill BUFFER-FOLDER BAD-FOLDER\n";

std::string Environment(const char* name) {
    const char* value = std::getenv(name);
    if (!value || !*value) throw UsageError(std::string("the environment variable ") + name + " is not set");
    return value;
}

int Fill(const std::vector<std::string>& arguments) {
    if (arguments.size() != 2) throw UsageError("BUFFER-FOLDER and BAD-FOLDER are needed");
    const std::string buffer = arguments[0];
    DatabaseConnectionSettings settings = DatabaseConnectionSettings::ForDSN(
        EnsurePrivateDatabase().dsn, Environment("VNT_FILL_USER"), Environment("VNT_FILL_PASSWORD"));
    settings.Database = Environment("VNT_FILL_DATABASE");
    DatabaseConnection connection(settings);

    ReportIngestSettings ingest;
    ingest.BufferDir = buffer;
    const std::string bad = arguments[1];
    ReservedAnalyses reserved;
    LoadReservedAnalyses(connection.GetODBCHandle(), reserved);
    FillPassState state;
    ReportNumberMap numbers;
    ResendRequestQueue resends;
    std::atomic<bool> stop{false};
    for (bool more = true; more;) {
        FillPassContext context;
        context.connection = connection.GetODBCHandle();
        context.settings = &ingest;
        context.reservedAnalyses = &reserved;
        context.state = &state;
        context.serverURL = "http://127.0.0.1:1";
        context.reportNumbers = &numbers;
        context.resendQueue = &resends;
        context.stopFlag = &stop;
        context.badDocuments.directory = [bad] { return bad; };
        context.badDocuments.keep = [] { return 50u; };
        FillPass pass(context);
        pass.Run();
        more = pass.IsGroupFull();
    }
    // What is left but the files handed back for the root server to write
    // over is a report the passes did not take.
    for (const auto& entry : std::filesystem::directory_iterator(buffer))
        if (!IsHandedBackReportName(entry.path().filename().string())) return 1;
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const ToolDescription tool{.name = "vntstorefill", .usage = kUsage, .failureStatus = kUsageExitStatus};
    return RunTool(tool, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, Fill);
}
