#pragma once
// The service host. A service derives from CNTService, gives its service and
// display names, and overrides Run (the work, on the service thread) and
// Stop (a stop request, on the control thread).
//
// On Linux the service control manager is the daemon manager (systemd):
// installing writes a unit file, start and end go through systemctl, status
// reports become readiness and stopping notifications, a stop request is
// SIGTERM, and the event log is the system log. Run in the console (-d),
// Ctrl-C or SIGTERM is the stop request.

#include "Platform/ServiceControl/EventLog.h"
#include "Platform/ServiceControl/UnitFile.h"
#include "Windows/Service/ServiceStatus.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

class CNTService {
public:
    CNTService(const char* serviceName, const char* displayName);
    CNTService(const CNTService&) = delete;
    CNTService& operator=(const CNTService&) = delete;

    // The virtual operations, in slot order.
    virtual ~CNTService();
    // The service's work, on the service thread; the service stops when it
    // returns. A service reports SERVICE_RUNNING from here.
    virtual void Run() = 0;
    // A stop request, on the control thread; Run should return soon after.
    virtual bool Stop();
    virtual void Pause();
    virtual void Continue();
    // The system is shutting down; calls Stop.
    virtual void Shutdown();
    // Follows the command line (see ServiceCommandLine.h); the result is the
    // program's exit code.
    virtual int ProcessCommandLine(int argc, char** argv);
    // Runs the service under the daemon manager.
    virtual int RunDispatcher();
    // Writes the unit file; account empty for the default account.
    virtual int Install(const std::string& account);
    // What the service needs beyond the sandbox its unit puts it in; Install
    // writes it into the unit.
    void SetSandboxNeeds(const ServiceSandboxNeeds& needs) { sandboxNeeds_ = needs; }
    virtual int Remove();
    virtual int End();
    virtual int Start();
    // Runs the service in the console until it stops.
    virtual int RunInConsole();
    virtual void OpenEventSource();
    virtual void CloseEventSource();
    virtual void AddToEventLog(const std::string& text, EventKind kind = EventKind::Error);

    // Tells the daemon manager the service's state; a no-op in the console.
    void ReportStatus(std::uint32_t state, std::uint32_t waitHintMilliseconds = 0, std::uint32_t exitCode = 0);
    // Tells the daemon manager what the service is doing or waiting for (its
    // status line, STATUS=) without a change of state: a service that is not
    // ready says why. A no-op in the console.
    void ReportStatusText(const std::string& text);

    const std::string& GetServiceName() const { return serviceName_; }
    const std::string& GetDisplayName() const { return displayName_; }
    bool IsConsoleMode() const { return consoleMode_; }

protected:
    // The service ended by a failure (one that cannot start among them):
    // the text goes to the "critical" log, to LogFailure and to the event
    // log (standard error too, in the console), and the process's exit
    // status becomes 1.
    void ReportFailure(const std::string& text);
    // A service whose own log does not take the "critical" lines (a status
    // log of its own) writes the failure there as well.
    virtual void LogFailure(const std::string& text);

private:
    int RunHost(bool console);
    void ServiceMain();

    const std::string serviceName_;
    const std::string displayName_;
    ServiceSandboxNeeds sandboxNeeds_;
    std::atomic<bool> consoleMode_{false};
    std::atomic<std::uint32_t> exitCode_{0};
    std::mutex eventLogLock_;
    std::unique_ptr<EventLogSource> eventLog_;
};
