#include "ReportIngest/Service/ReportIngestService.h"

#include <functional>
#include <iostream>
#include <optional>
#include <string>

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCErrors.h"
#include "Platform/ServiceControl/DebuggerPresence.h"
#include "ReportIngest/Buffer/BufferDirectoryLock.h"
#include "ReportIngest/ClientRequests/ClientRequests.h"
#include "ReportIngest/Service/FillCycle.h"
#include "ReportIngest/Service/StartupSettings.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Log/LogStream.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceReadiness.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/ServiceStatus.h"

namespace {

// Sets the flag when the main loop is left, however it is left, so that the
// background threads it started end before it returns.
class StopOnExit {
public:
    StopOnExit(std::atomic<bool>& flag, PollableEvent& event) : flag_(flag), event_(event) {}
    ~StopOnExit() {
        flag_ = true;
        event_.Set();
    }

private:
    std::atomic<bool>& flag_;
    PollableEvent& event_;
};

}  // namespace

ReportIngestService::ReportIngestService(const ReportIngestSettings& settings)
    : CNTService(kReportIngestServiceName, kReportIngestDisplayName), settings_(settings) {}

ReportIngestService::~ReportIngestService() = default;

int ReportIngestService::RunInConsole() {
    return RunHoldingBufferDirectory([this] { return CNTService::RunInConsole(); });
}

int ReportIngestService::RunDispatcher() {
    return RunHoldingBufferDirectory([this] { return CNTService::RunDispatcher(); });
}

int ReportIngestService::RunHoldingBufferDirectory(const std::function<int()>& run) {
    std::optional<BufferDirectoryLock> lock;
    try {
        lock.emplace(settings_.GetBufferDir());
    } catch (...) {
        // Another service on the directory, or a directory that cannot be
        // made or opened: the sentence names it.
        const std::string text = DescribeCurrentException();
        std::cerr << GetDisplayName() << ": " << text << "\n";
        LogStream("critical") << text;
        AddToEventLog(text);
        return 1;
    }
    return run();
}

void ReportIngestService::Run() {
    // Ready once the first connected run has logged into the database.
    try {
        CheckReportIngestStartupSettings();
        if (IsDebuggerAttached()) {
            RunMainLoop();
        } else {
            RunWithCrashHandling([this] { RunMainLoop(); });
        }
    } catch (const ServiceStartError& error) {
        ReportFailure(error.GetMessage());
    } catch (...) {
        // Only what the main loop does before its first connected run gets
        // here: the service could not start.
        ReportFailure("Unexpected exception: " + DescribeCurrentException());
    }
}

void ReportIngestService::RequestStop() {
    stopFlag_ = true;
    stopEvent_.Set();
}

bool ReportIngestService::Stop() {
    ReportStatus(SERVICE_STOP_PENDING, 30000, 0);
    RequestStop();
    return true;
}

void ReportIngestService::Shutdown() { RequestStop(); }

void ReportIngestService::RunMainLoop() {
    LogStream("critical") << "ReportIngest version " << kReportIngestVersion << " starting...";
    SequenceUpdateThreads sequenceUpdates(stopFlag_);
    ResendReportWorker resendWorker(resendQueue_, stopFlag_);
    StopOnExit stopOnExit(stopFlag_, stopEvent_);

    // The directory of the revocation lists must exist; an empty setting or
    // a file in its place stops the service here. The stored lists are
    // loaded into the process-wide store before any work; an older binding
    // writes its lists back first.
    const FileLocation revocationDirectory(ReportIngestSettings::GetRevocationPath());
    EnsureDirectoryExists(revocationDirectory);
    revocationStore_.reset();
    revocationStore_ = std::make_unique<RevocationStoreFile>(
        FileLocation::FileLocationJoin(revocationDirectory, kRevocationStoreFileName), CRLStore::GetInstance());

    // Ready (READY=1) from the first run that logged into the database; a
    // login that fails says why on the status line and in the log.
    ServiceReadiness readiness(kReportIngestServiceName,
                               {.ready = [this] { ReportStatus(SERVICE_RUNNING, 3000, 0); },
                                .statusLine = [this](const std::string& text) { ReportStatusText(text); },
                                .log = [](const std::string& text) { LogStream("critical") << text; }});
    const std::string database = "the server database " + settings_.GetDatabase() + " as " + settings_.GetUser() +
                                 " (data source " + settings_.GetDSN() + ", " +
                                 DatabasePasswordSource(settings_.GetPassword()) + ")";
    FillServiceLinks links;
    links.settings = &settings_;
    links.stopFlag = &stopFlag_;
    links.stopEvent = &stopEvent_;
    links.resendQueue = &resendQueue_;
    links.sequenceUpdates = &sequenceUpdates;
    links.connected = [&readiness, &database] { readiness.Ready(database); };
    // Called inside a catch block: the database's failure, logged and said.
    const auto notReady = [&readiness, &database](const char* cannot) {
        const std::string reason = DescribeCurrentException();
        LogStream("critical") << "Unable to connect to database: " << reason;
        readiness.NotReady(std::string(cannot) + " " + database + ": " + reason);
    };
    while (!stopFlag_.load()) {
        try {
            RunWithCrashHandling([&links] { RunConnected(links); });
        } catch (const BadDatabaseVersion&) {
            notReady("it cannot use");
        } catch (const DatabaseNotInitialized&) {
            notReady("it cannot use");
        } catch (const DatabaseConnectionError&) {
            notReady("it cannot log into");
        } catch (...) {
            // A stop cancels whatever the run waited for in the database.
            const std::string reason = DescribeCurrentException();
            LogStream(stopFlag_.load() ? "debug" : "critical") << "Unexpected exception: " << reason;
            // While not ready the service says why.
            if (!stopFlag_.load() && !readiness.IsReady())
                readiness.NotReady("its run with " + database + " failed: " + reason);
        }
        stopEvent_.WaitMilliseconds(reconnectDelay_);
    }
}
