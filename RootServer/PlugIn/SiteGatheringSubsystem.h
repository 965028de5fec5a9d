#pragma once
// What the gather plug-ins ask of site gathering: the gather command of
// agents and relays, the gather-mirror commands (old and new form) and the
// gather service, which the gather-mirror plug-in starts and stops with the
// service.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Stringy.h"

class ClientWriter;
class GenericFunctor;

// The five request headers a gather-mirror request carries, in this order;
// each is read in the dash form and, when absent, in the underscore form.
// Absent headers are empty.
struct GatherHeaderRecord {
    std::string siteVersion;
    std::string valid;
    std::string directory;
    std::string userAgent;
    std::string lastServerDate;
};

// The gather command (cgi-bin\VNGather.exe). Absent headers are null.
struct GatherRequest {
    ClientWriter& writer;
    // The last segment of the URL's path, URL-decoded; for a distributed-
    // server site URL of this server, the name of the real site.
    const std::string& siteName;
    // The URL's query; "" when it has none.
    const std::string& query;
    const char* siteVersion;
    const char* valid;
    const char* directory;
    const char* userAgent;
};

// The gather-mirror command (cgi-bin\vivazododuvo\VNTGatherMirror.exe).
struct GatherMirrorRequest {
    ClientWriter& writer;
    // "-version", "-rootversion", "-siteversion" or "-vntgather".
    const std::string& command;
    const GatherHeaderRecord& headers;
    const Stringy& url;
    const char* method;
    const GenericFunctor& log;
    // Served on the connection manager's thread: a reply too long to hold
    // there whole raises PlugInRequestHandedBack before anything is written
    // or changed, and the request is served again on a thread of its own.
    bool onConnectionThread = false;
};

// The new gather-mirror form (cgi-bin\vivazododuvo\VNTGatherMirrorNew.exe).
struct GatherMirrorNewRequest {
    ClientWriter& writer;
    const Stringy& url;
    const char* method;
    // The Content-Length; 0 when absent.
    std::int64_t contentLength;
    const GenericFunctor& log;
    // The client's IPv4 address, most significant byte first.
    std::uint32_t clientAddress = 0;
};

class SiteGatheringSubsystem {
public:
    virtual ~SiteGatheringSubsystem() = default;

    // The requests, any number at a time. An exception escaping one becomes
    // the plug-in's failure reply.
    virtual void ServeGather(const GatherRequest& request) = 0;
    virtual void ServeGatherMirror(const GatherMirrorRequest& request) = 0;
    virtual void ServeGatherMirrorNew(const GatherMirrorNewRequest& request) = 0;

    // For the URL-decoded path of a gather request: the name of the real site
    // when the path is a distributed-server site URL of this very server; ""
    // otherwise.
    virtual std::string LocalHASiteName(const std::string& path) = 0;

    // The gather service, started and stopped with the service: Start loads
    // the gather state and starts the service's own thread, then returns
    // (an exception ends the service's start); Stop asks the thread to end;
    // IsStopped tells when it has. The subsystem owns the thread and must
    // not let it outlive the subsystem.
    virtual void StartGatherService() = 0;
    virtual void StopGatherService() = 0;
    virtual bool IsGatherServiceStopped() = 0;
};
