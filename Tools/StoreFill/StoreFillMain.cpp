// vntstorefill: the filling service's passes over a buffer folder until no
// report is left, in a process of its own, for the stores' deployment tests (the
// filling service's code and the stores' cannot share one program: a few of
// their record names coincide). The database is the private instance's;
// which database and role come from the environment, so the password never
// shows on a command line.
//
//   VNT_FILL_DATABASE=... VNT_FILL_USER=... VNT_FILL_PASSWORD=... vntstorefill BUFFER-FOLDER BAD-FOLDER
//
// As the service does, the passes check each report against the report
// numbers the database holds, so a regular report after a full one goes in.
// The service's "critical" and "debug" logs go to the error stream, so a
// report the passes drop is said there with the service's own line.
//
// Exit status 0 when the passes refused no report and none is left in the
// buffer folder afterwards (the files handed back for reuse aside); 1 when
// a report was refused or reports are left, with a line on the error stream
// that counts them; 2 for a wrong call or an error. A file kept as a bad
// document is said by its "critical" line only.

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "ReportIngest/Batches/FillPass.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "ReportIngest/Queries/ReportNumberLookup.h"
#include "ReportIngest/Queries/SiteContentLookups.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Log/LogWriter.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/ReportSender/HandedBackReports.h"

namespace {

const char kUsage[] =
    "usage: VNT_FILL_DATABASE=... VNT_FILL_USER=... VNT_FILL_PASSWORD=... vntstorefill BUFFER-FOLDER BAD-FOLDER\n";

// The service's logs of a pass, each line as it is, on the error stream.
class ErrorStreamLogWriter : public LogWriter {
public:
    bool IsEnabled(std::string_view logName) override { return logName == "critical" || logName == "debug"; }
    std::string FormatLine(std::string_view, std::string_view text) override { return std::string(text) + "\n"; }
    void WriteLines(const std::vector<std::string>& lines) override {
        for (const std::string& line : lines) std::cerr << line;
        std::cerr.flush();
    }
};

// A pass that counts the reports it handled and those its acceptance
// refused (the refusal writes its own log line); a report that fails is
// the pass's to keep as a bad document.
class CountingFillPass : public FillPass {
public:
    using FillPass::FillPass;

    std::uint64_t GetHandledCount() const { return handled_; }
    std::uint64_t GetRefusedCount() const { return refused_; }

protected:
    void HandleParsedMessage(ResultsMessage& message) override {
        const std::uint32_t acceptedBefore = GetAcceptedMessageCount();
        FillPass::HandleParsedMessage(message);
        ++handled_;
        if (GetAcceptedMessageCount() == acceptedBefore) ++refused_;
    }

private:
    std::uint64_t handled_ = 0;
    std::uint64_t refused_ = 0;
};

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
    const LogWriterRegistration serviceLogs(std::make_unique<ErrorStreamLogWriter>());
    ReservedAnalyses reserved;
    LoadReservedAnalyses(connection.GetODBCHandle(), reserved);
    FillPassState state;
    ReportNumberMap numbers;
    LoadReportNumbers(connection.GetODBCHandle(), numbers, 0);
    ResendRequestQueue resends;
    std::uint64_t handled = 0;
    std::uint64_t refused = 0;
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
        CountingFillPass pass(context);
        pass.Run();
        handled += pass.GetHandledCount();
        refused += pass.GetRefusedCount();
        more = pass.IsGroupFull();
    }
    LogManager::Instance().Flush();
    int status = 0;
    if (refused > 0) {
        std::cerr << "vntstorefill: " << refused << " of " << handled << " reports were dropped\n";
        status = 1;
    }
    // What is left but the files handed back for the root server to write
    // over is a report the passes did not take.
    std::uint64_t left = 0;
    for (const auto& entry : std::filesystem::directory_iterator(buffer))
        if (!IsHandedBackReportName(entry.path().filename().string())) ++left;
    if (left > 0) {
        std::cerr << "vntstorefill: " << left << " report files are left in " << buffer << "\n";
        status = 1;
    }
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    const ToolDescription tool{.name = "vntstorefill", .usage = kUsage, .failureStatus = kUsageExitStatus};
    return RunTool(tool, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, Fill);
}
