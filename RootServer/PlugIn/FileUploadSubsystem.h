#pragma once
// What the PostFile plug-in (cgi-bin\vivazododuvo\PostFile.exe) asks of file
// uploads: one ranged upload at a time on the request threads. The plug-in
// has already refused a publication that would leave the upload folder.

#include "Sharewell/Base/Stringy.h"

class ClientWriter;
class GenericFunctor;

struct PostFileRequest {
    // The reply goes here; the body is read through it.
    ClientWriter& writer;
    const char* method;
    const Stringy& url;
    const GenericFunctor& log;
};

class FileUploadSubsystem {
public:
    virtual ~FileUploadSubsystem() = default;

    // An exception escaping it becomes "Unhandled Exception", status 500.
    virtual void ServeUpload(const PostFileRequest& request) = 0;
};
