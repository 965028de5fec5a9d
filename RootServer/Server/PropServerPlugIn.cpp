#include "RootServer/Server/PropServerPlugIn.h"

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Server/HTTPPlugInReceiver.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

VNPropServerPlugIn::VNPropServerPlugIn(const RootServerSubsystems& subsystems)
    : RootServerPlugIn(kPropServerPlugInPath, nullptr, PlugInFailureStyle::UnhandledException),
      subsystems_(subsystems) {}

void VNPropServerPlugIn::Launch(HTTPPlugInInterface& request) {
    // Once, before the first request: a request on another event loop waits
    // for the sweep, so it never loses a lock that the sweep would delete.
    std::call_once(staleLocksRemoved_, [this] {
        if (subsystems_.propagation)
            RemoveStalePropagationLocks(FileLocation(subsystems_.propagation->TransactionFolder()));
    });
    RootServerPlugIn::Launch(request);
}

void VNPropServerPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor*) {
    PropagationSubsystem* propagation = subsystems_.propagation.get();
    if (!propagation) {
        PlugInLogFunctor log(request, "VNPropServer: ");
        ThrowHandlerUnavailable("The propagation server", &log);
    }
    HTTPPlugInReceiver receiver(request);
    propagation->ServePropagation(
        PropagationRequest{writer, receiver, request.GetMethod(), request.GetContentLength()});
}

void RemoveStalePropagationLocks(const FileLocation& transactionFolder) {
    for (DirectoryIterator entry(transactionFolder, "*"); entry.IsValid(); entry.Next()) {
        if (!entry->IsDirectory() || entry->IsSymbolicLink()) continue;
        DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(entry->GetLocation(), "lockfile"));
    }
}
