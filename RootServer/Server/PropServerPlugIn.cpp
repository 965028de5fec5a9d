#include "RootServer/Server/PropServerPlugIn.h"

#include "RootServer/Server/HTTPPlugInReceiver.h"
#include "RootServer/Server/PlugInLogFunctor.h"
#include "RootServer/Server/RootServerHandlers.h"
#include "RootServer/Server/RootServerPlugInPaths.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"

VNPropServerPlugIn::VNPropServerPlugIn()
    : RootServerPlugIn(kPropServerPlugInPath, nullptr, PlugInFailureStyle::UnhandledException) {}

void VNPropServerPlugIn::Launch(HTTPPlugInInterface& request) {
    if (firstLaunch_.exchange(false)) RemoveStalePropagationLocks();
    RootServerPlugIn::Launch(request);
}

void VNPropServerPlugIn::Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor*) {
    const auto& handler = GetRootServerHandlers().propagation;
    if (!handler) {
        PlugInLogFunctor log(request, "VNPropServer: ");
        ThrowHandlerUnavailable("The propagation server", &log);
    }
    HTTPPlugInReceiver receiver(request);
    handler(writer, receiver, request.GetMethod(), request.GetContentLength());
}

void RemoveStalePropagationLocks(const FileLocation& transactionFolder) {
    for (DirectoryIterator entry(transactionFolder, "*"); entry.IsValid(); entry.Next()) {
        if (!entry->IsDirectory() || entry->IsSymbolicLink()) continue;
        DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(entry->GetLocation(), "lockfile"));
    }
}

void RemoveStalePropagationLocks() {
    const auto& folder = GetRootServerHandlers().propagationTransactionFolder;
    if (folder) RemoveStalePropagationLocks(FileLocation(folder()));
}
