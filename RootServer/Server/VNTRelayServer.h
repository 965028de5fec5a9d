#pragma once
// The root server's HTTP server: the shared server stack with the relay's
// connection class. A connection rewrites the short plug-in names, serves
// files of the download tree from the relay's caches, asks the gather service
// for downloads that are missing, and notices a reset of the deployment (a
// new action-site epoch); the protocol then closes every response in progress
// and hands the cached downloads back for removal. The server runs one event
// loop per processor (HTTPServer_EventLoops); a reset seen on one loop closes
// the responses of every loop, and one loop runs it however many saw it. The
// reset is logged ("VNTRelayServer: the action-site epoch changed: ...").

#include <atomic>
#include <cstdint>
#include <memory>

#include "Sharewell/HTTP/Server/HTTPConnection.h"
#include "Sharewell/HTTP/Server/HTTPProtocol.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/ObjectPool.h"

// The root server's connection limit: 16383 connections and the listening
// socket.
inline constexpr std::uint32_t kRootServerConnectionLimit = 16383;

class VNTRelayConnection : public HTTPConnection {
public:
    VNTRelayConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context);

    // A 404 for a file of the download tree asks the gather service for the
    // action's downloads.
    void SendError(int status) override;
    // Notes a changed action-site epoch, then handles the request.
    void HandleRequest() override;
    // Serves a dl_ file or a download from the SHA-1 store when the tree has
    // it; a published upload as a download (an upload still arriving, a "_"
    // name, not at all); any other path as the stack does. Files of the
    // download tree other than finished downloads go only to the callers
    // RootServer/MirrorRequest/DownloadTreeAccess.h names (403 otherwise).
    void ServeFile(const StringPL& path) override;

    bool IsEpochChanged() const { return epochChanged_; }
    void ClearEpochChanged() { epochChanged_ = false; }

private:
    std::atomic<bool> epochChanged_{false};
};

class VNTRelayProtocol : public HTTPProtocol {
public:
    VNTRelayProtocol(StatusUpdater& status, void* context);
    ~VNTRelayProtocol() override;

    // Before the stack's pass: when a connection saw a new epoch, record it,
    // close every response in progress (the other loops' too) and flush the
    // download cache.
    void ProcessSelect(SelectPass& pass) override;

    std::size_t GetConnectionCount() override;
    HTTPConnection* GetConnection(std::size_t index) override;
    HTTPConnection* CreateConnection() override;
    void DestroyConnections() override;

private:
    // Runs the reset unless another loop of the group runs it now.
    void ClaimEpochReset();
    void ResetAfterEpochChange();
    // Closes this loop's responses in progress.
    void CloseResponses();

    ObjectPool<VNTRelayConnection> pool_;
    std::atomic<bool> closeResponsesAsked_{false};  // another loop saw a new epoch
    std::atomic<bool> epochResetClaimed_{false};    // the first's: a loop of the group runs the reset
};

class VNTRelayServer : public HTTPServer {
public:
    VNTRelayServer(StatusUpdater& status, void* context);
    ~VNTRelayServer() override;

    void Configure(const HTTPServerConfiguration& configuration) override;
    // Logs "VNTRelayServer: Initialize", registers the relay protocol and
    // opens its socket, logs the port it listens on and
    // "VNTRelayServer: Initialize Complete".
    void Initialize() override;

    VNTRelayProtocol& GetRelayProtocol() { return relayProtocol_; }

protected:
    std::unique_ptr<HTTPProtocol> CreateLoopProtocol() override;

private:
    void* context_;
    VNTRelayProtocol relayProtocol_;
};
