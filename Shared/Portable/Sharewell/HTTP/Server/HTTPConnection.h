#pragma once
// One client connection of the HTTP server. The connection object lives in
// its protocol's pool and serves one accepted socket after another.
//
// A request goes through HandleRequest (GET and POST only), Dispatch (aliases,
// "cgi-bin" paths to plug-ins, everything else to files), and ServeFile or
// LaunchPlugIn; subclasses override these slots. SendError and ServeFile stage
// the response; the connection sends it once HandleRequest returns, so a
// later ServeFile or SendError of the same request replaces an earlier one.
//
// The connection keeps the socket open for another request when the client
// asks for it (HTTP/1.1 by default, HTTP/1.0 with "Connection: keep-alive")
// and the request was read completely. A plug-in writes its response whole,
// so after it the connection goes on only when that response is an HTTP/1.1
// one (or says "Connection: keep-alive") whose Content-Length its body
// matched (PlugInResponseFraming); otherwise it ends with the response.
// Requests that were pipelined before the client closed its side are all
// answered.
//
// A plug-in is launched once its body has arrived and a plug-in slot of the
// protocol is free to the client's address, so a client that sends slowly
// costs a connection, not a thread. A body longer than kBodyBeforeLaunch
// waits in a file of the protocol's body spool; one the spool does not take
// streams to its plug-in, which is launched after its first kBodyBeforeLaunch
// bytes. The body must arrive within the request time-out and at the minimum
// rate of the settings. Each refused request is logged with its reason
// (RefusalLog).
//
// Everything runs on the connection manager's thread except the plug-ins,
// which talk to the connection through their HTTPPlugInInterface. The state
// is written on that thread and read by others under the connection's lock.

#include <netinet/in.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/Base/StringPL.h"
#include "Sharewell/HTTP/Server/ConnectionTransport.h"
#include "Sharewell/HTTP/Server/HTTPConnectionSettings.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/PlugInResponseFraming.h"
#include "Sharewell/HTTP/Server/ReceiveRateMeter.h"
#include "Sharewell/HTTP/Server/SocketPoller.h"
#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Time/Instant.h"

class ConnectionHost;
class HTTPPlugIn;
class StatusUpdater;
class TransferThrottle;

struct HTTPAlias {
    StringPL name;  // a first path segment, compared without regard to ASCII case
    StringPL path;  // what replaces it, e.g. "cgi-bin/vntreports/VNTReports.exe"
};
using HTTPAliasTable = std::vector<HTTPAlias>;

class HTTPConnection : public PollClient, private PlugInChannelListener {
public:
    using Clock = std::chrono::steady_clock;

    // Body bytes held in memory; a plug-in with a longer body that the
    // spool does not take is launched once this much has arrived.
    static constexpr std::size_t kBodyBeforeLaunch = 64 * 1024;
    // A request (or the response to one) under way this long since its
    // head began may be closed at the connection limit to make room; a
    // younger one is left alone, so that a head or a TLS handshake that
    // takes a round trip or two is never cut.
    static constexpr std::chrono::seconds kLeastAgeToMakeRoom{1};
    // A connection waiting this long for a request it has not begun (idle)
    // may be closed at the connection limit to make room; a younger one is
    // left alone, as its request may be on its way (sent right after the
    // connect, or after the last response).
    static constexpr std::chrono::milliseconds kLeastIdleToMakeRoom{100};

    enum State : int {
        kReadingRequest = 0,
        kWritingResponse = 1,
        kPlugInRunning = 2,
        kClosing = 3,
        kClosed = 4,
    };

    // settings belongs to the protocol and outlives the connection.
    HTTPConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context);
    ~HTTPConnection() override;

    // Stages an error response with the status and records the status.
    virtual void SendError(int status);
    // Passes GET and POST requests to Dispatch with the decoded path and the
    // URL; other methods get 501, a URL that is refused 400.
    virtual void HandleRequest();
    // path: "/" and decoded segments. On the first dispatch an alias may
    // rewrite it (DispatchAlias). A first segment "cgi-bin" goes to the
    // plug-in registered under the path with "/" turned into "\" (404 when
    // none); any other path to ServeFile without its leading "/".
    virtual void Dispatch(const StringPL& path, const StringPL& url, bool firstDispatch);
    // Stages the file at path below the server root ("/" and "\" separate):
    // 404 when it is missing, not a regular file or outside the root (also
    // through a symbolic link that leads out of it); 405
    // for POST; 500 when it cannot be read; with a Range header 206 or 416.
    virtual void ServeFile(const StringPL& path);
    // Hands the request to the plug-in; the plug-in writes the response.
    virtual void LaunchPlugIn(HTTPPlugIn& plugIn, const StringPL& url);
    // Begins serving an accepted socket. The protocol calls it for a new
    // connection object or one that is closed.
    virtual void Start(DescriptorHandle socket, const sockaddr_in& peer, ConnectionHost& host);

    // Looks the path's first segment (or the whole path) up in the alias
    // table, ASCII case ignored, first match winning; on a match rewrites
    // path and URL and dispatches once more without alias look-up. True when
    // an alias took the request.
    bool DispatchAlias(const StringPL& path, const StringPL& url);

    // Ends the connection. Does nothing when it is closed. A running plug-in
    // is aborted and waited for, up to 60 seconds. abortive: reset the
    // connection instead of ending it in order.
    void Close(bool abortive);
    bool IsClosed();
    // The state, read under the connection's lock.
    int GetState();
    CriticalSection& GetLock() { return lock_; }

    int GetResponseStatus() const { return responseStatus_; }
    const std::string& GetServerRootPath() const { return settings_.serverRootPath; }
    // The full path of the file ServeFile last tried ("" when it refused the path).
    const StringPL& GetLastFilePath() const;
    // The request being served (an empty one between requests).
    const HTTPRequest& GetRequest() const;
    std::uint32_t GetClientAddress() const { return clientAddress_; }
    std::string GetClientAddressText() const;
    const HTTPAliasTable& GetAliasTable() const;
    const HTTPConnectionSettings& GetSettings() const { return settings_; }
    StatusUpdater& GetStatusUpdater() const { return status_; }
    void* GetContext() const { return context_; }

    // Logs that a request of this client was refused and why, through the
    // protocol's refusal log (one line per reason and interval).
    void LogRefusal(std::string_view reason);

    // Puts a rate limit on what this connection sends for the current
    // request's response.
    void SetTransferThrottle(std::shared_ptr<TransferThrottle> throttle);
    const std::shared_ptr<TransferThrottle>& GetTransferThrottle() const { return throttle_; }

protected:
    // Adds an alias to this connection's own table.
    void AddAlias(const char* name, const char* path);
    // Uses a table shared by every connection of a class: an idle
    // connection then holds no copy of its own.
    void UseAliasTable(std::shared_ptr<const HTTPAliasTable> table) { aliasTable_ = std::move(table); }
    // ServeFile, with the file sent as a download whatever its name says:
    // "application/octet-stream", "Content-Disposition: attachment" and
    // "X-Content-Type-Options: nosniff", so no browser shows it as a page.
    void ServeFileAsDownload(const StringPL& path);

    // Called for each response head the server builds (files and errors,
    // not plug-in responses); appends header lines, each ending in CR LF.
    virtual void AddResponseHeaders(std::string& headers);
    // Bytes that arrive while a response is being sent; returns how many it
    // consumed. The rest stay for the next request (pipelining).
    virtual std::size_t ReceiveWhileResponding(ConstData data);

private:
    friend class HTTPProtocol;

    struct StagedResponse {
        bool staged = false;
        int status = 0;
        const char* contentType = nullptr;
        std::string headerLines;
        std::string body;
        DescriptorHandle file;
        std::uint64_t fileOffset = 0;
        std::uint64_t fileLength = 0;
    };
    enum class SendOutcome { kDrained, kBlocked, kBroken };

    // Manager-thread entry points (HTTPProtocol).
    void OnSocketEvent(unsigned events) override;
    void OnWake();
    void CheckTimeouts(Clock::time_point now);

    void PlugInChannelChanged() override;
    // Launches the plug-in of the request once its body and a slot allow;
    // true when the state moved on (launched, failed or closed).
    bool TryLaunchPlugIn(bool withinRequest);
    // Leaves the plug-in slots' queue, or gives back the slot it holds for
    // a plug-in it did not launch.
    void LetGoOfPlugInSlot();
    void CheckBodyArrival(Clock::time_point now);
    // Closes the connection when the body spool cut its body (its address
    // above its share, or its room given to another's); true when it did.
    bool CloseIfSpoolCut();
    void UpdateIdle();
    // Whether a request of the client is under way and the server waits for
    // its bytes (a TLS handshake, a head begun, a body the server is ready
    // to take); if so, the bytes of its head so far (or of its body). It
    // began at headBegan_.
    bool RequestUnderWay(std::uint64_t& arrived);
    // Whether a response is under way and waits for the client to take its
    // bytes (a file or error answer, or a plug-in's output ready to go); if
    // so, the rate it has been taken at over the window and whether that is
    // below the minimum send rate (judged after the grace time).
    bool ResponseUnderWay(Clock::time_point now, double& rate, bool& tooSlow);
    // Begins measuring the pace a response is taken at (again).
    void MeterResponse(Clock::time_point now);
    // Whether receiveRate_ measures the response: a file or error answer,
    // or a plug-in's once the whole body is in.
    bool MeteringResponse() const {
        return receiveRate_ && (state_ == kWritingResponse || (state_ == kPlugInRunning && bodyUnread_ == 0));
    }
    // Closes the connection, a request or response under way, to make room
    // at the connection limit (a plug-in taking its body reads a failed
    // one); the refusal is logged with the reason.
    void CloseToMakeRoom(const char* reason);

    void SetState(State state);
    void Pump();
    void ReadSocket();
    bool StartNextRequest();
    void RunRequest();
    void FailRequest(int status, const char* reason);
    // Ends a body that cannot be completed: the plug-in is told, the
    // refusal logged, the connection reset.
    void FailBody(const char* reason);
    void CommitResponse();
    SendOutcome SendQueued();
    bool ContinueResponse();
    bool ContinuePlugIn();
    // Follows the plug-in's output taken into output_ from the offset on.
    void FollowPlugInOutput(std::size_t from);
    void FinishResponse();
    void ResponseStarting(std::string* headLines);
    void ResponseEnded(bool completed);
    // clientDone: the client said it sends nothing after the request it
    // got its answer to, and the whole request was read.
    void BeginClose(bool clientDone = false);
    void CloseNow(bool abortive);
    void ReleaseRequest();
    // Waits for the next request: the read time-out runs from now, and the
    // head of one already in the input began now.
    void AwaitNextRequest();
    void LogRequest(bool completed);
    void UpdateInterest();
    std::size_t InputLimit() const;
    RequestLimits Limits() const;

    // The members go by size, the eight-byte ones first and the flags last,
    // so that no padding lies between them: a connection's size is what an
    // idle one costs (tens of thousands may wait at once).
    const HTTPConnectionSettings& settings_;
    StatusUpdater& status_;
    void* context_;
    std::shared_ptr<const HTTPAliasTable> aliasTable_;

    CriticalSection lock_;

    ConnectionHost* host_ = nullptr;
    std::unique_ptr<ConnectionTransport> transport_;

    std::string input_;
    std::size_t scanFrom_ = 0;
    Clock::time_point requestDeadline_;
    Clock::time_point headBegan_;  // of the head under way (of a TLS handshake, the connect)
    Clock::time_point lastSendProgress_;
    Clock::time_point closeDeadline_;

    // What exists only while a request is served: a connection waiting for
    // its next request holds none of it (nor its memory).
    struct RequestState {
        HTTPRequest request;
        StringPL lastFilePath;
    };
    std::unique_ptr<RequestState> active_;
    RequestState& Active() {
        if (!active_) active_ = std::make_unique<RequestState>();
        return *active_;
    }
    std::uint64_t bodyUnread_ = 0;
    Instant requestStarted_;
    // Only while a request stages its response: an idle connection holds
    // neither this nor the rate meter below.
    std::unique_ptr<StagedResponse> staged_;
    StagedResponse& Staged() {
        if (!staged_) staged_ = std::make_unique<StagedResponse>();
        return *staged_;
    }

    std::string output_;
    std::size_t outputSent_ = 0;
    std::uint64_t fileOffset_ = 0;
    std::uint64_t fileRemaining_ = 0;
    std::uint64_t bytesSent_ = 0;
    std::shared_ptr<TransferThrottle> throttle_;

    std::shared_ptr<HTTPPlugInInterface> plugIn_;
    HTTPPlugIn* plugInToLaunch_ = nullptr;  // set until the plug-in was launched
    Clock::time_point bodyDeadline_;
    // While a plug-in takes a body, then while a response goes out
    // (MeteringResponse): the pace the client keeps.
    std::unique_ptr<ReceiveRateMeter> receiveRate_;
    std::unique_ptr<PlugInResponseFraming> plugInFraming_;  // while a plug-in answers

    // The protocol's list of idle connections, oldest first.
    HTTPConnection* idlePrevious_ = nullptr;
    HTTPConnection* idleNext_ = nullptr;
    // The places the client's address holds in the server (the protocol's
    // count, valid while the connection is open).
    const std::atomic<std::size_t>* addressPlaces_ = nullptr;

    State state_ = kClosed;
    DescriptorHandle socket_;
    DescriptorHandle file_;
    std::uint32_t clientAddress_ = 0;
    unsigned interest_ = 0;
    unsigned transportWant_ = 0;
    int responseStatus_ = 0;

    bool handshakeDone_ = false;
    bool peerClosed_ = false;
    bool inWake_ = false;
    bool requestActive_ = false;
    bool keepAlive_ = false;
    bool closeAfterResponse_ = false;
    bool throttleWaiting_ = false;
    bool inSlotQueue_ = false;  // waits in the plug-in slots' queue (or was given a slot its loop has not collected)
    bool slotHeld_ = false;     // holds a plug-in slot given to it, not yet handed to its plug-in's channel
    bool bodySpooled_ = false;  // the body began in the spool and has not left it
    bool plugInStatusKnown_ = false;
    bool responseUnderWay_ = false;  // ResponseStarting was called, ResponseEnded not yet
    bool idle_ = false;              // in the protocol's list of idle connections
};
