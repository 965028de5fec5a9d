#pragma once
// The plug-in of ranged file uploads. Before the upload receiver sees a
// request that publishes a file under the server root (a "wwwname"), the
// plug-in checks that the published name stays inside the upload folder.
// The upload itself belongs to the file-upload slot of RootServerSubsystems.

#include <string>

#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/RootServerSubsystems.h"

class PostFilePlugIn : public RootServerPlugIn {
public:
    explicit PostFilePlugIn(const RootServerSubsystems& subsystems);

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
};

// The server root the upload receiver publishes under (the relay's
// ServerRootPath setting).
std::string UploadServerRoot();
