#pragma once
// The work behind five of the plug-ins belongs to subsystems of its own:
// client registration, site gathering, download mirroring, propagation and
// file uploads. Each subsystem implements one small interface (the headers
// named *Subsystem.h in this folder, each with the request structs it
// serves) and is installed into the process-wide objects' RootServerSubsystems
// before the service starts; README.md of this folder says how. A plug-in
// whose subsystem is not installed answers with its standard failure reply
// and logs that the function is not available in this server.

#include <memory>

#include "RootServer/PlugIn/ClientRegistrationSubsystem.h"
#include "RootServer/PlugIn/DownloadMirrorSubsystem.h"
#include "RootServer/PlugIn/FileUploadSubsystem.h"
#include "RootServer/PlugIn/PropagationSubsystem.h"
#include "RootServer/PlugIn/SiteGatheringSubsystem.h"
#include "Sharewell/Base/Exceptions.h"

class GenericFunctor;

// One slot per subsystem; null: not in this server. The slots are filled
// before the plug-ins start and are not guarded: the request threads only
// read them.
struct RootServerSubsystems {
    std::unique_ptr<ClientRegistrationSubsystem> clientRegistration;
    std::unique_ptr<SiteGatheringSubsystem> siteGathering;
    std::unique_ptr<DownloadMirrorSubsystem> downloadMirror;
    std::unique_ptr<PropagationSubsystem> propagation;
    std::unique_ptr<FileUploadSubsystem> fileUploads;
};

// A plug-in was asked for work whose code this server does not hold.
class PlugInHandlerUnavailable : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// Logs "<what> is not available in this server." through the log (when
// given) and throws PlugInHandlerUnavailable with that text.
[[noreturn]] void ThrowHandlerUnavailable(const char* what, const GenericFunctor* log);
