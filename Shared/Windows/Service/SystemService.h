#pragma once
// A service described by its names and two callbacks, for programs that do
// not derive their own CNTService: the run callback is the service's work
// (called once, on the service thread; the service stops when it returns),
// the stop callback is called once, on the control thread, for a stop or
// shutdown request.

#include <atomic>
#include <functional>
#include <string>

#include "Platform/ServiceControl/UnitFile.h"
#include "Sharewell/Log/StatusUpdater.h"

class CNTService;

class SystemService {
public:
    using Callback = std::function<void()>;

    SystemService(std::string serviceName, std::string displayName, Callback run, Callback stop);

    // What the service needs beyond the sandbox its unit puts it in.
    void SetSandboxNeeds(const ServiceSandboxNeeds& needs) { sandboxNeeds_ = needs; }
    // The service's own status log, which does not take the "critical"
    // lines: a failure that ends the service (a port it cannot bind, a
    // setting it lacks) is written there too, besides the "critical" log,
    // the system log and, in the console, standard error.
    void SetFailureLog(StatusUpdater& log) { failureLog_ = &log; }

    // The run callback reports the service ready itself (ReportReady), for a
    // service that is ready only once it has logged into its database;
    // otherwise it is reported ready as the callback starts.
    void SetReadyWhenReported() { readyWhenReported_ = true; }

    // Follows the service command line (install, remove, start, end, console
    // run, or the service itself) and returns the process exit code.
    int Run(int argc, char** argv);

    // While the run callback runs: the service is ready (READY=1), or its
    // status line (what it waits for); no-ops in the console and outside
    // the run.
    void ReportReady();
    void ReportStatusText(const std::string& text);

private:
    std::string serviceName_;
    std::string displayName_;
    Callback run_;
    Callback stop_;
    ServiceSandboxNeeds sandboxNeeds_;
    StatusUpdater* failureLog_ = nullptr;
    bool readyWhenReported_ = false;
    std::atomic<CNTService*> running_{nullptr};
};
