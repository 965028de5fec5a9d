// Where each subsystem of this build is installed into the root server's
// process-wide objects (README.md of this folder). One block per slot, so
// that a subsystem's installation is one line of its own.

#include "RootServer/ClientRegister/ClientRegistration.h"
#include "RootServer/GatherCommands/SiteGathering.h"
#include "RootServer/MirrorRequest/DownloadMirror.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"
#include "RootServer/PropServer/PropagationServer.h"
#include "RootServer/Results/PostResultsPlugIn.h"
#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Upload/FileUploads.h"

void InstallRootServerSubsystems(RootServerSubsystems& subsystems) {
    // Client registration.
    subsystems.clientRegistration = std::make_unique<ClientRegistration>();

    // Site gathering and the gather service.
    subsystems.siteGathering = std::make_unique<SiteGathering>();

    // Download mirror requests and the download work.
    subsystems.downloadMirror = std::make_unique<DownloadMirror>();

    // Propagation.
    subsystems.propagation = std::make_unique<PropagationServer>(PropagationServerSettings::ReadFromRegistry());

    // File uploads.
    subsystems.fileUploads = std::make_unique<FileUploads>();
}

std::unique_ptr<HTTPPlugIn> MakePostResultsPlugIn() { return std::make_unique<PostResultsPlugIn>(); }
