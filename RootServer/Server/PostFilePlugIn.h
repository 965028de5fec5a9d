#pragma once
// The plug-in of ranged file uploads. Before the upload receiver sees a
// request that publishes a file under the server root (a "wwwname"), the
// plug-in checks that the published name stays inside the upload folder.
// The upload itself belongs to the file-upload slot of RootServerSubsystems.

#include <string>

#include "RootServer/Server/PlugInRequestFrame.h"
#include "RootServer/Server/RootServerSubsystems.h"

class PostFilePlugIn : public RootServerPlugIn {
public:
    explicit PostFilePlugIn(const RootServerSubsystems& subsystems);

protected:
    void Serve(HTTPPlugInInterface& request, ClientWriter& writer, PlugInLogFunctor* log) override;

private:
    const RootServerSubsystems& subsystems_;
};

// Checks the publication a request URL asks for. Empty when the request
// publishes nothing or the name is acceptable; otherwise the error reply's
// text. A published file lands at <server root>/Uploads/<sha1>/<wwwname>:
// the hash value must be a SHA-1 text (40 hexadecimal digits), the web name a
// plain file name (no control characters, not "." or "..", no separators),
// and no folder or file on the way may lead out of the upload folder or be
// anything but a plain folder or file.
std::string CheckPublishedUpload(const std::string& url, const std::string& serverRoot);

// The server root the upload receiver publishes under (the relay's
// ServerRootPath setting).
std::string UploadServerRoot();
