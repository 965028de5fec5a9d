#include "Tools/VNTGather/GatherForwardingService.h"

#include <string>

#include "RootServer/DownloadTransfer/ForwardingCredentials.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/PlatformInitialization.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Tools/VNTGather/ForwardingPlugIns.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/SystemService.h"

namespace {

ForwardGetPlugIn forwardGetPlugIn;
ForwardGetPostPlugIn forwardGetPostPlugIn;

}  // namespace

void GatherServiceConnection::ServeFile(const StringPL&) { SendError(501); }

GatherServiceProtocol::GatherServiceProtocol(StatusUpdater& status, std::uint32_t connectionLimit)
    : HTTPProtocol(status, nullptr, connectionLimit), pool_(connectionLimit) {}

GatherServiceProtocol::~GatherServiceProtocol() { pool_.DestroyAll(); }
std::size_t GatherServiceProtocol::GetConnectionCount() { return pool_.GetCount(); }
HTTPConnection* GatherServiceProtocol::GetConnection(std::size_t index) { return pool_.Get(index); }
HTTPConnection* GatherServiceProtocol::CreateConnection() {
    return pool_.Create(GetSettings(), GetStatusUpdater(), GetContext());
}
void GatherServiceProtocol::DestroyConnections() { pool_.DestroyAll(); }

GatherServiceServer::GatherServiceServer(StatusUpdater& status) : HTTPServer(status), protocol_(status, 16383) {}
GatherServiceServer::~GatherServiceServer() = default;

void GatherServiceServer::Configure(const HTTPServerConfiguration& configuration) {
    ApplyConfiguration(configuration, protocol_);
    // Plain HTTP on its own port, never throttled dynamically; on loopback
    // unless a host name is set, since only the root server beside it asks.
    protocol_.SetPort(ConfigurationNumber(2, "GatherService", "HTTPServer", "PortNumber", kGatherServiceDefaultPort));
    if (std::string(protocol_.GetHostName()).empty()) protocol_.SetHostName(kGatherServiceDefaultHostName);
    protocol_.GetSettings().useSSL = false;
}

void GatherServiceServer::Initialize() {
    status_.LogMessage("GatherServiceServer: Initialize");
    connectionManager_.AddProtocol(protocol_);
    connectionManager_.Initialize();
    status_.LogMessage("GatherServiceServer: Initialize Complete");
}

GatherForwardingService::GatherForwardingService() : configuration_("GatherService") {}

void GatherForwardingService::PrepareWorkingFolder() {
    try {
        (void)ReadForwardingSecret();
        RemoveLeftResponseFiles(ForwardingServiceFolder());
    } catch (const std::exception& error) {
        // The service still starts; each request is refused with the reason.
        status_.LogMessage(std::string("GatherService: the working folder is unusable: ") + error.what());
    }
}

void GatherForwardingService::Run() {
    status_.SetLogFilePath(ResolveLogFilePath(configuration_.LogFilePath.GetText()));
    status_.SetLogFileSizeLimit(static_cast<std::int32_t>(configuration_.LogFileSizeLimit.GetValue()));
    if (!InitializePlatform()) {
        status_.LogMessage("Failed Platform-specific initialization!  Exiting.\n");
        return;
    }
    PrepareWorkingFolder();
    if (GatherServiceStopFlag()) status_.RequestAbort();
    HTTPPlugInRegistry::Instance().StartAll();
    while (!status_.IsAbortRequested()) {
        GatherServiceServer server(status_);
        server.Configure(configuration_);
        try {
            server.Initialize();
        } catch (const SocketSetupError& error) {
            throw ServiceStartError(std::string("The gather forwarding service cannot start: ") + error.what());
        }
        server.Run();
        server.Close();
        if (GatherServiceStopFlag()) {
            HTTPPlugInRegistry::Instance().StopAllAndWait(status_);
            return;
        }
        status_.Reset();
    }
}

void GatherForwardingService::Stop() {
    GatherServiceStopFlag() = true;
    status_.RequestAbort();
}

int GatherServiceEntry(int argc, char** argv) {
    GatherForwardingService gather;
    SystemService service(
        kGatherServiceName, kGatherServiceDisplayName, [&gather] { gather.Run(); }, [&gather] { gather.Stop(); });
    // Its status log takes no "critical" lines: a start that fails is
    // written there too.
    service.SetFailureLog(gather.GetStatus());
    return service.Run(argc, argv);
}
