#pragma once
// What the download-mirror plug-in (cgi-bin\vivazododuvo\VNTMirrorRequest.exe)
// asks of download mirroring: one request at a time on the request threads.

#include <cstdint>

#include "Sharewell/Base/Stringy.h"

class ClientWriter;
class GenericFunctor;

struct DownloadMirrorRequest {
    // The reply goes here; the request body is read through it.
    ClientWriter& writer;
    const Stringy& url;
    const char* method;
    // The "User-Agent" header; null when absent.
    const char* userAgent;
    // The Content-Length; 0 when absent.
    std::int64_t contentLength;
    const GenericFunctor& log;
    // The client's IPv4 address, most significant byte first.
    std::uint32_t clientAddress = 0;
};

class DownloadMirrorSubsystem {
public:
    virtual ~DownloadMirrorSubsystem() = default;

    // An exception escaping it becomes the plug-in's reply: "Error:\n" and
    // its text, status 500.
    virtual void ServeMirrorRequest(const DownloadMirrorRequest& request) = 0;

    // The download work (request files of the inbox, download jobs), started
    // and stopped with the service: Start returns at once; Stop asks the work
    // to end; IsStopped tells when it has. The subsystem owns its threads.
    virtual void StartDownloadWork() {}
    virtual void StopDownloadWork() {}
    virtual bool IsDownloadWorkStopped() { return true; }
};
