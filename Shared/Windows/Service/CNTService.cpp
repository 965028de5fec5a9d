#include "Windows/Service/CNTService.h"

#include "Platform/ServiceControl/ExecutablePath.h"
#include "Platform/ServiceControl/ServiceControlError.h"
#include "Platform/ServiceControl/ServiceNotify.h"
#include "Platform/ServiceControl/Systemctl.h"
#include "Platform/ServiceControl/UnitFile.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/StopSignals.h"

#include <cstdlib>
#include <filesystem>
#include <iostream>

namespace {

// A unit written to or removed from the administrator's unit directory is
// seen by a running daemon manager only after it reloads.
void ReloadAfterUnitChange() {
    if (IsServiceUnitDirectoryRedirected() || !IsServiceManagerRunning()) return;
    if (ReloadServiceManager() != 0) std::cerr << "Warning: \"systemctl daemon-reload\" failed.\n";
}

}  // namespace

CNTService::CNTService(const char* serviceName, const char* displayName)
    : serviceName_(serviceName ? serviceName : ""), displayName_(displayName ? displayName : "") {}

CNTService::~CNTService() = default;

bool CNTService::Stop() { return true; }

void CNTService::Pause() {}

void CNTService::Continue() {}

void CNTService::Shutdown() { Stop(); }

int CNTService::ProcessCommandLine(int argc, char** argv) {
    if (const std::optional<int> answer = AnswerWithoutService(argc, argv, displayName_, std::cout, std::cerr)) {
        return *answer;
    }
    const ServiceCommandLine line = ParseServiceCommandLine(argc, argv);
    try {
        switch (line.action) {
            case ServiceAction::Install: return Install(line.account);
            case ServiceAction::Remove: return Remove();
            case ServiceAction::Start: return Start();
            case ServiceAction::End: return End();
            case ServiceAction::RunInConsole: return RunInConsole();
            case ServiceAction::ShowUsage: return 0;  // answered above
            case ServiceAction::RunService: break;
        }
        return RunDispatcher();
    } catch (const ServiceControlError& error) {
        std::cerr << displayName_ << ": " << error.what() << "\n";
        return 1;
    }
}

int CNTService::RunDispatcher() {
    // systemd gives every service it starts an invocation id (and, to one
    // that notifies, a socket). Started from a shell without a switch the
    // program still runs as a service, whose messages go to its logs only:
    // it says so once, instead of seeming to wait.
    const auto isSet = [](const char* name) {
        const char* value = std::getenv(name);
        return value != nullptr && *value != '\0';
    };
    if (!isSet("INVOCATION_ID") && !isSet("NOTIFY_SOCKET")) {
        std::cerr << displayName_
                  << ": not started by systemd; running as a service, its messages go to its log files only. Give "
                     "-d to run it in the console, -h for the choices; Ctrl-C stops it.\n";
    }
    return RunHost(false);
}

int CNTService::RunInConsole() {
    std::cerr << displayName_ << " is running in the console; press Ctrl-C to stop it.\n";
    return RunHost(true);
}

int CNTService::Install(const std::string& account) {
    ServiceUnit unit;
    unit.serviceName = serviceName_;
    unit.displayName = displayName_;
    unit.executable = RunningExecutablePath();
    unit.account = account;
    unit.needs = sandboxNeeds_;
    // A service started by the daemon manager gets none of our environment,
    // so an installation root chosen here is written into the unit.
    const char* root = std::getenv(kInstallationRootVariable);
    if (root && *root) unit.installationRoot = std::filesystem::absolute(root).lexically_normal().string();
    const std::string path = ServiceUnitPath(serviceName_);
    if (!InstallServiceUnit(unit)) {
        std::cerr << displayName_ << " is already installed (" << path << "); remove it first with -u.\n";
        return 1;
    }
    ReloadAfterUnitChange();
    std::cout << displayName_ << " installed: " << path << "\n";
    return 0;
}

int CNTService::Remove() {
    const std::string path = ServiceUnitPath(serviceName_);
    if (!RemoveServiceUnit(serviceName_)) {
        std::cerr << displayName_ << " is not installed (" << path << " does not exist).\n";
        return 1;
    }
    ReloadAfterUnitChange();
    std::cout << displayName_ << " removed.\n";
    return 0;
}

int CNTService::Start() {
    int status = StartServiceUnit(serviceName_);
    if (status != 0) std::cerr << displayName_ << " could not be started (systemctl status " << status << ").\n";
    return status;
}

int CNTService::End() {
    int status = StopServiceUnit(serviceName_);
    if (status != 0) std::cerr << displayName_ << " could not be stopped (systemctl status " << status << ").\n";
    return status;
}

void CNTService::OpenEventSource() {
    std::lock_guard guard(eventLogLock_);
    if (!eventLog_) eventLog_ = std::make_unique<EventLogSource>(serviceName_, consoleMode_.load());
}

void CNTService::CloseEventSource() {
    std::lock_guard guard(eventLogLock_);
    eventLog_.reset();
}

void CNTService::AddToEventLog(const std::string& text, EventKind kind) {
    OpenEventSource();
    std::lock_guard guard(eventLogLock_);
    if (eventLog_) eventLog_->Write(kind, text);
}

void CNTService::ReportStatus(std::uint32_t state, std::uint32_t waitHintMilliseconds, std::uint32_t exitCode) {
    if (consoleMode_) return;
    (void)exitCode;  // the process's exit status carries it
    NotifyServiceManager(ServiceStatusNotification(state, waitHintMilliseconds));
}

void CNTService::ReportStatusText(const std::string& text) {
    if (consoleMode_) return;
    std::string line = text;
    // The status is one line of the notification.
    for (char& c : line) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    NotifyServiceManager("STATUS=" + line);
}

void CNTService::ReportFailure(const std::string& text) {
    LogStream("critical") << text;
    LogFailure(text);
    AddToEventLog(text);
    exitCode_ = 1;
}

void CNTService::LogFailure(const std::string&) {}

// The service thread: like the control manager's ServiceMain, it reports the
// start, runs the service and reports it stopped. A failure that escapes Run
// is offered to the crash reporter, logged, and ends the service; a service
// that cannot start says why in its own words.
void CNTService::ServiceMain() {
    ReportStatus(SERVICE_START_PENDING, kStartWaitHintMilliseconds);
    try {
        RunWithCrashHandling([this] { Run(); });
    } catch (const ServiceStartError& error) {
        ReportFailure(error.GetMessage());
    } catch (...) {
        ReportFailure("Unexpected exception: " + DescribeCurrentException());
    }
    ReportStatus(SERVICE_STOPPED, 0, exitCode_);
}

// The control thread (the caller's): starts the service thread, turns the
// first stop signal into Stop, and returns when the service thread ends.
int CNTService::RunHost(bool console) {
    consoleMode_ = console;
    exitCode_ = 0;
    StopSignalWatcher control;
    JoinableThread serviceThread([this, &control] {
        struct WakeControlThread {
            StopSignalWatcher& control;
            ~WakeControlThread() { control.WakeUp(); }
        } wake{control};
        ServiceMain();
    });
    bool stopRequested = false;
    while (int event = control.Wait()) {
        if (stopRequested) {
            std::cerr << displayName_ << ": stop already requested; waiting for the service to end.\n";
            continue;
        }
        stopRequested = true;
        if (console) std::cerr << displayName_ << ": stopping (signal " << event << ").\n";
        try {
            Stop();
        } catch (...) {
            const std::string text = "Unexpected exception in Stop: " + DescribeCurrentException();
            LogStream("critical") << text;
            AddToEventLog(text);
        }
    }
    serviceThread.Join();
    CloseEventSource();
    return static_cast<int>(exitCode_.load());
}
