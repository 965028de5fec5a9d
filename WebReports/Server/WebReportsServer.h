#pragma once
// The web-reports server's HTTP server: the shared server stack with a
// connection class that sends the root path and the first path segment
// "WebReports" (any case) to the one plug-in, "cgi-bin\vntreports\VNTReports.exe",
// and a path under "PatchelFiles" (any case: a site's files, as Patchels'
// descriptions name them) to its page "PatchelFile"; and the plug-in,
// which serves each request on a kept thread of its own.

#include <cstdint>

#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPProtocol.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/ObjectPool.h"

inline constexpr const char* kWebReportsPlugInPath = "cgi-bin\\vntreports\\VNTReports.exe";
inline constexpr std::uint32_t kWebReportsConnectionLimit = 1023;

class WebReportsConnection : public HTTPConnection {
public:
    WebReportsConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context);
    // "/" goes to the plug-in through its alias, a path under "PatchelFiles"
    // to its page of a site's file (the rest of the path, still escaped, in
    // "PatchelFilePath"); every other path as the stack dispatches it (the
    // "WebReports" segment is an alias too).
    void Dispatch(const StringPL& path, const StringPL& url, bool firstDispatch) override;
};

class WebReportsProtocol : public HTTPProtocol {
public:
    WebReportsProtocol(StatusUpdater& status, void* context);
    ~WebReportsProtocol() override;
    std::size_t GetConnectionCount() override;
    HTTPConnection* GetConnection(std::size_t index) override;
    HTTPConnection* CreateConnection() override;
    void DestroyConnections() override;

private:
    ObjectPool<WebReportsConnection> pool_;
};

class WebReportsServer : public HTTPServer {
public:
    WebReportsServer(StatusUpdater& status, void* context);
    ~WebReportsServer() override;
    void Configure(const HTTPServerConfiguration& configuration) override;
    // Logs "WebReportsServer: Initialize", opens the socket, logs the port and
    // "WebReportsServer: Initialize Complete".
    void Initialize() override;
    WebReportsProtocol& GetWebReportsProtocol() { return protocol_; }

private:
    WebReportsProtocol protocol_;
};

// The one plug-in: hands the request to a kept request thread (an idle one,
// else a new one: at most one per connection, so no request waits behind
// another) and returns.
class WebReportsPlugIn : public HTTPPlugIn {
public:
    WebReportsPlugIn() : HTTPPlugIn(kWebReportsPlugInPath) {}
    void Launch(HTTPPlugInInterface& request) override;
};

// The body of one request thread: reads the request's method, query, headers
// and client address, hands it to the page code and finishes the request. A
// database failure that reaches here is answered with status 500 and the
// message and the data-source hint, any other with 500 "Unhandled Exception".
void HandleWebReportsPlugInRequest(HTTPPlugInInterface& request);
