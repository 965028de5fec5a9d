#include "RootServer/Service/RootServerService.h"

#include <thread>

#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/RelaySettings/ActionSiteEpoch.h"
#include "RootServer/Server/DownloadRelay.h"
#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Server/VNTRelayServer.h"
#include "RootServer/Service/UploadManagerHolder.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/SystemService.h"

namespace {

constexpr int kAgentScope = 2;
constexpr int kPlugInStopPolls = 60;

}  // namespace

RootServerRunSettings RootServerRunSettings::Read() {
    RootServerRunSettings settings;
    settings.hasUploadManager = !IsUploadManagerDisabledFor("VNTRelay");
    settings.parentRelayHost =
        ConfigurationString(kAgentScope, "VNTRelay", "UploadManager", "ParentRelayHost", "").GetText();
    settings.redirectVNGather =
        ConfigurationString(kAgentScope, "VNTRelay", "PlugInRegistry", "RedirectVNGather", "").GetText();
    return settings;
}

RootServerService::RootServerService(const HTTPServerConfiguration& configuration, LogFileStatusUpdater& status,
                                     void* context)
    : configuration_(configuration), status_(status), context_(context) {}

void RootServerService::Run() {
    status_.SetLogFilePath(ResolveLogFilePath(configuration_.LogFilePath.GetText()));
    // Setting the log file clears the abort request; a stop that came before
    // it must not be lost.
    if (IsServiceStopping()) status_.RequestAbort();

    const RootServerRunSettings settings = RootServerRunSettings::Read();
    UploadManagerHolder uploadManager;
    if (settings.hasUploadManager) uploadManager.Create("VNTRelay", settings.parentRelayHost);

    if (!settings.redirectVNGather.empty()) {
        HTTPPlugInRegistry& registry = HTTPPlugInRegistry::Instance();
        if (HTTPPlugIn* gather = registry.Find(kVNGatherPlugInPath))
            registry.Register(*gather, settings.redirectVNGather);
    }

    HTTPPlugInRegistry::Instance().StartAll();
    RunMainLoop();
    uploadManager.ReleaseAfterRun();
}

void RootServerService::RunMainLoop() {
    while (!status_.IsAbortRequested()) {
        UpdateDeploymentServer();
        if (ActionSiteEpochChanged()) {
            FlushDownloadCache(status_);
            if (status_.IsAbortRequested()) {
                if (IsServiceStopping()) break;
                status_.Reset();
                continue;
            }
            CopyActionSiteEpoch();
        }

        VNTRelayServer server(status_, context_);
        server.Configure(configuration_);
        try {
            server.Initialize();
        } catch (const SocketSetupError& error) {
            throw ServiceStartError(std::string("The root server cannot start: ") + error.what());
        }
        if (!toldReady_ && ready_) ready_();
        toldReady_ = true;
        server.Run();
        server.Close();

        if (IsServiceStopping()) {
            HTTPPlugInRegistry::Instance().StopAllAndWait(status_, kPlugInStopPolls, plugInPollInterval_);
            break;
        }
        status_.Reset();
    }
}

void RootServerService::Stop() {
    SetServiceStopping();
    status_.RequestAbort();
}

int RootServerServiceEntry(int argc, char** argv, RootServerProcessObjects& objects) {
    RootServerService rootServer(objects.GetRelayServerConfiguration(), objects.GetRelayStatusUpdater(),
                                 objects.GetServerContext());
    SystemService service(
        kRootServerServiceName, kRootServerDisplayName, [&rootServer] { rootServer.Run(); },
        [&rootServer] { rootServer.Stop(); });
    // Ready once it listens, not as the run starts: before, systemd (and
    // setup with it) reported "Started" for a start that then failed on a
    // port another program held.
    service.SetReadyWhenReported();
    rootServer.SetReadyReporting([&service] { service.ReportReady(); });
    // Requests for the whole deployment are taken from the machine's own
    // addresses (ClientRegister/PeerAccess.h).
    service.SetSandboxNeeds({.readsOwnAddresses = true});
    return service.Run(argc, argv);
}
