#pragma once
// The root server's process-wide objects, built once before the service host
// starts and destroyed in the reverse order when the program ends: the
// socket layer's set-up, the subsystems behind the plug-ins (installed by
// InstallRootServerSubsystems), the eight plug-ins (each registers itself),
// the relay's HTTP server configuration (its settings are read now, once per
// process) and the status updater of the main loop, whose log also takes the
// lines of the "critical" log (failures the libraries survive) and of the
// "status" log (what the relay's own work did: its registration with its
// parent) from before the subsystems start until after they end.

#include <array>
#include <memory>

#include "RootServer/PlugIn/RootServerSubsystems.h"
#include "RootServer/Server/ClientRegisterPlugIn.h"
#include "RootServer/Server/GatherPlugIns.h"
#include "RootServer/Server/PostFilePlugIn.h"
#include "RootServer/Server/PropServerPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPServerConfiguration.h"
#include "Sharewell/HTTP/Server/WSAStartupSingleton.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"
#include "Sharewell/Log/LogWriterRegistration.h"

class RootServerProcessObjects {
public:
    RootServerProcessObjects();
    RootServerProcessObjects(const RootServerProcessObjects&) = delete;
    RootServerProcessObjects& operator=(const RootServerProcessObjects&) = delete;
    ~RootServerProcessObjects();

    // The relay's HTTP server settings: section "VNTRelay", subsection "HTTPServer".
    const HTTPServerConfiguration& GetRelayServerConfiguration() const { return relayServerConfiguration_; }
    // The status updater of the whole root server: its abort request ends
    // the HTTP server's run.
    LogFileStatusUpdater& GetRelayStatusUpdater() { return relayStatusUpdater_; }
    // The work behind the plug-ins. Filled at construction with what this
    // build holds; a test may replace a slot before it sends requests.
    RootServerSubsystems& GetSubsystems() { return subsystems_; }
    // The opaque block handed to the server and its connections.
    void* GetServerContext() { return serverContext_.data(); }

private:
    WSAStartupSingleton socketLayer_;
    LogFileStatusUpdater relayStatusUpdater_;
    LogWriterRegistration criticalLog_;  // "critical" and "status"
    // Declared before the plug-ins: they hold it and are destroyed first.
    RootServerSubsystems subsystems_;
    VNTGatherMirrorNewPlugIn gatherMirrorNew_;
    VNTGatherMirrorPlugIn gatherMirror_;
    VNTMirrorRequestPlugIn mirrorRequest_;
    VNGatherPlugIn gather_;
    VNPropServerPlugIn propServer_;
    ClientRegisterPlugIn clientRegister_;
    PostFilePlugIn postFile_;
    std::unique_ptr<HTTPPlugIn> postResults_;
    HTTPServerConfiguration relayServerConfiguration_;
    std::array<unsigned char, 64> serverContext_{};
};

// Fills the slots with the subsystems this build holds (RootServerWiring.cpp).
void InstallRootServerSubsystems(RootServerSubsystems& subsystems);

// Builds the PostResults plug-in (RootServerWiring.cpp).
std::unique_ptr<HTTPPlugIn> MakePostResultsPlugIn();
