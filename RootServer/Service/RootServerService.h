#pragma once
// The root server as a service: the run callback prepares the status log, the
// upload manager and the plug-ins, then runs the main loop; the stop callback
// sets the stop flag and asks the status updater to abort.
//
// The main loop builds one relay server per pass. A pass ends when the status
// updater's abort request is set: with the stop flag set the plug-ins are
// stopped and the loop ends; without it (an abort from elsewhere, such as a
// reset of the deployment) the abort request is cleared and a new server is
// built from the same configuration.

#include <chrono>
#include <functional>
#include <memory>
#include <string>

class HTTPServerConfiguration;
class LogFileStatusUpdater;
class RootServerProcessObjects;

// Settings of the run callback (agent-style, section "VNTRelay").
struct RootServerRunSettings {
    bool hasUploadManager = false;  // _VNTRelay_UploadManager_ParentURL not empty
    std::string parentRelayHost;    // _VNTRelay_UploadManager_ParentRelayHost
    std::string redirectVNGather;   // _VNTRelay_PlugInRegistry_RedirectVNGather

    static RootServerRunSettings Read();
};

class RootServerService {
public:
    RootServerService(const HTTPServerConfiguration& configuration, LogFileStatusUpdater& status, void* context);

    // The run callback: returns when the service has stopped.
    void Run();
    // The stop callback: sets the stop flag, then requests the abort.
    void Stop();

    // How long the stop waits for the plug-ins between polls (1 s; tests shorten it).
    void SetPlugInPollInterval(std::chrono::milliseconds interval) { plugInPollInterval_ = interval; }
    // Called once, when the first server listens on its port: the service is
    // ready only then (a port another program holds ends the start first,
    // and systemd, and so setup, hears that it failed).
    void SetReadyReporting(std::function<void()> ready) { ready_ = std::move(ready); }

private:
    void RunMainLoop();

    const HTTPServerConfiguration& configuration_;
    LogFileStatusUpdater& status_;
    void* context_;
    std::chrono::milliseconds plugInPollInterval_{1000};
    std::function<void()> ready_;
    bool toldReady_ = false;
};

inline constexpr const char* kRootServerServiceName = "VNTRootServer";
inline constexpr const char* kRootServerDisplayName = "Vantrel Veroridira Dezovu";

// The program: builds the service description and runs it for the command line.
int RootServerServiceEntry(int argc, char** argv, RootServerProcessObjects& objects);
