#pragma once
// Plug-ins: objects that answer the requests of one "cgi-bin" path, and the
// process-wide registry that finds them by that path.
//
// A plug-in registers itself when it is built, normally as a static object
// before the server starts. Names are kept lower-cased with "\" separators
// ("cgi-bin\vntreports\vntreports.exe"), so look-ups ignore ASCII case.

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

class HTTPPlugInInterface;
class StatusUpdater;

class HTTPPlugIn {
public:
    // Registers the plug-in under the path.
    explicit HTTPPlugIn(const char* path);
    HTTPPlugIn(const HTTPPlugIn&) = delete;
    HTTPPlugIn& operator=(const HTTPPlugIn&) = delete;
    // Removes the plug-in from the registry, so none is left behind dangling.
    virtual ~HTTPPlugIn();

    // Takes one request. Runs on the connection manager's thread, so it must
    // return at once: the work belongs on a thread of its own (for example
    // through StartDetachedThread), which ends with request.Finish(). An
    // exception leaves the request to the connection, which answers 500.
    virtual void Launch(HTTPPlugInInterface& request) = 0;
    virtual void Start();
    virtual void Stop();
    virtual bool IsStopped();
};

// The text logged when plug-ins have not stopped after the last poll.
inline constexpr const char* kPlugInsWouldNotStopMessage =
    "Plugins would not shutdown after 60 seconds.  Will kill without proper shutdown.\n";

class HTTPPlugInRegistry {
public:
    static HTTPPlugInRegistry& Instance();

    // Enters the plug-in under the lower-cased path; an entry of the same path
    // is replaced in its place.
    void Register(HTTPPlugIn& plugIn, std::string_view path);
    // Removes every entry of the plug-in.
    void Unregister(HTTPPlugIn& plugIn);
    // The plug-in of the lower-cased path; when there is none, the last
    // "\"-separated component is dropped and the look-up repeated. Null when
    // nothing matches.
    HTTPPlugIn* Find(std::string_view path);

    // Start, Stop or IsStopped on every plug-in, in registration order.
    void StartAll();
    void StopAll();
    bool AllStopped();

    // StopAll, then up to `attempts` tests of AllStopped with a pause of
    // `interval` after each failed one. After the last failure it logs
    // kPlugInsWouldNotStopMessage and gives false.
    bool StopAllAndWait(StatusUpdater& status, int attempts = 60,
                        std::chrono::milliseconds interval = std::chrono::milliseconds(1000));

private:
    HTTPPlugInRegistry() = default;
    std::vector<HTTPPlugIn*> Snapshot();

    std::mutex mutex_;
    std::vector<std::pair<std::string, HTTPPlugIn*>> entries_;
};
