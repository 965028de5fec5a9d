#pragma once
// The propagation server's plug-in. Its handler writes the whole reply as a
// CGI program's output into an HTTPPlugInReceiver. The first request after
// start removes the lock files that transactions of an earlier run left in
// the propagation subsystem's transaction folder.

#include <mutex>

#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"
#include "Sharewell/Files/FileLocation.h"

class VNPropServerPlugIn : public RootServerPlugIn {
public:
    explicit VNPropServerPlugIn(const RootServerSubsystems& subsystems);

    void Launch(HTTPPlugInInterface& request) override;

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
    std::once_flag staleLocksRemoved_;
};

// Deletes the file "lockfile" of every subdirectory of the transaction folder.
void RemoveStalePropagationLocks(const FileLocation& transactionFolder);
