#include "RootServer/HTTPGet/HandlerHttpGet.h"

#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <string>

#include "RootServer/HTTPGet/HttpErrors.h"
#include "Sharewell/Base/DescriptorHandle.h"
#include "Windows/GetPost/ArrivalTimeBackChannel.h"
#include "Windows/GetPost/GetPostSocket.h"
#include "Windows/GetPost/ResponseHeaderParser.h"

namespace {

constexpr int kTextBufferSize = 1024;
// Large enough that a fast peer's body arrives in few reads, each handed to
// the handler (and so to the disk) whole.
constexpr std::size_t kReceiveBytes = 256 * 1024;
constexpr std::size_t kMaximumRequestLine = 4095;

// Ends the socket library's use on every path.
class SocketLibraryUse {
public:
    SocketLibraryUse() {
        if (!StartSocketLibrary()) throw Http_err_SOCKET_START();
    }
    SocketLibraryUse(const SocketLibraryUse&) = delete;
    SocketLibraryUse& operator=(const SocketLibraryUse&) = delete;
    ~SocketLibraryUse() { EndSocketLibrary(); }
};

struct RequestTarget {
    std::string host;
    std::uint16_t port = 80;
    std::string path;
};

struct Credentials {
    char authorization[kTextBufferSize] = "";
    char proxyAuthorization[kTextBufferSize] = "";
    std::string serverChallenge;
    std::string proxyChallenge;
};

// The time-out in milliseconds; 0 (none) when negative or beyond 32 bits.
std::uint32_t TimeoutMilliseconds(TimeInterval timeout) {
    const std::int64_t milliseconds = timeout.GetMicroseconds() / 1000;
    if (milliseconds < 0 || milliseconds > std::numeric_limits<std::uint32_t>::max()) return 0;
    return static_cast<std::uint32_t>(milliseconds);
}

void SetSocketTimeouts(int socket, std::uint32_t milliseconds) {
    timeval limit{};
    limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
    limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
    ::setsockopt(socket, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    ::setsockopt(socket, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
}

RequestTarget SplitTarget(const std::string& url) {
    if (url.empty()) throw Http_err_BAD_URL();
    if (url.compare(0, 7, "http://") != 0) throw Http_err_PROTOCOL();
    try {
        HTTPURLParts parts = SplitHTTPURL(url.c_str() + 7, DefaultHTTPPort());
        RequestTarget target;
        target.host = std::move(parts.host);
        target.port = parts.port;
        target.path = parts.hasPath ? std::move(parts.path) : std::string("/");
        return target;
    } catch (const std::bad_alloc&) {
        throw Http_err_MEMORY();
    }
}

int ClampToInt(std::int64_t value) {
    return static_cast<int>(
        std::clamp<std::int64_t>(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

// Reads the response and hands it to the handler; returns the status (0 when
// the connection closed before the end of the head).
int ReceiveResponse(HttpHandlerBase& handler, int socket, Credentials& credentials) {
    ArrivalTimeBackChannel channel;
    ResponseHeaderParser parser(kTextBufferSize, kTextBufferSize);
    const std::unique_ptr<char[]> storage(new char[kReceiveBytes]);
    char* const buffer = storage.get();
    bool headComplete = false;
    bool hidden = false;  // a 401 or 407: answered with credentials, not shown to the handler
    bool sendRecords = false;
    bool skipLineFeed = false;
    bool lengthKnown = false;
    bool bodyBegun = false;
    std::int64_t remaining = 0;
    int status = 0;
    for (;;) {
        if (headComplete && lengthKnown && remaining <= 0) break;
        const ssize_t received = SocketReadSome(socket, buffer, kReceiveBytes, &channel, sendRecords);
        if (received < 0) throw Http_err_SOCKET_RECEIVE();
        if (received == 0) {
            if (headComplete && lengthKnown && remaining > 0) throw Http_err_SHORT_RESPONSE();
            break;
        }
        const char* body = buffer;
        std::size_t count = static_cast<std::size_t>(received);
        if (!headComplete) {
            const std::size_t taken = parser.Feed(buffer, count);
            if (!parser.IsComplete()) continue;
            headComplete = true;
            status = parser.GetStatus();
            hidden = status == 401 || status == 407;
            lengthKnown = parser.IsContentLengthGiven();
            remaining = parser.GetContentLength();
            if (!hidden) {
                handler.SetStatus(status);
                if (lengthKnown) handler.SetContentLength(ClampToInt(remaining));
                handler.HandleResponseHeaders(parser.GetHead().c_str());
                handler.HeadersDone();
            }
            sendRecords = handler.GetSendBackChannel();
            skipLineFeed = parser.EndedWithCR();
            body += taken;
            count -= taken;
        }
        if (skipLineFeed && count > 0) {
            if (*body == '\n') {
                ++body;
                --count;
            }
            skipLineFeed = false;
        }
        if (lengthKnown)  // bytes past the announced length are not part of this body
            count = static_cast<std::size_t>(
                std::min<std::int64_t>(static_cast<std::int64_t>(count), std::max<std::int64_t>(remaining, 0)));
        if (count > 0) {
            remaining -= static_cast<std::int64_t>(count);
            if (!hidden) {
                if (!bodyBegun) {
                    handler.BeginBody();
                    bodyBegun = true;
                }
                handler.ReceiveBody(body, count);
            }
        }
        handler.CheckAbort();
    }
    credentials.serverChallenge = parser.GetServerChallenge();
    credentials.proxyChallenge = parser.GetProxyChallenge();
    if (!bodyBegun) handler.BeginBody();
    handler.EndBody();
    handler.CheckAbort();
    return headComplete ? status : 0;
}

int RunOneRequest(HttpHandlerBase& handler, GetPostConnectionSettings& settings, const RequestTarget& target,
                  Credentials& credentials, std::uint32_t timeoutMilliseconds) {
    DescriptorHandle socket;
    handler.SetStatusText("Looking up server");
    socket.Reset(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, IPPROTO_TCP));
    if (socket.Get() < 0) {
        handler.CheckAbort();
        throw Http_err_SOCKET_CREATE();
    }
    SetSocketTimeouts(socket.Get(), timeoutMilliseconds);

    const std::string proxyHost = settings.GetProxyHost().ToString();
    const bool viaProxy = ShouldUseProxy(proxyHost, target.host);
    const std::string& name = viaProxy ? proxyHost : target.host;
    const std::uint16_t port = viaProxy ? settings.GetProxyPort() : target.port;
    if (name.empty()) throw Http_err_BAD_SERVERNAME();
    in_addr address{};
    if (!ResolveIPv4(name, address)) {
        handler.CheckAbort();
        throw Http_err_BAD_SERVERNAME();
    }

    handler.SetStatusText("Connecting to server");
    handler.CheckAbort();
    sockaddr_in peer{};
    peer.sin_family = AF_INET;
    peer.sin_port = htons(port);
    peer.sin_addr = address;
    if (::connect(socket.Get(), reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0) {
        handler.CheckAbort();
        throw Http_err_SOCKET_CONNECT();
    }

    if (target.host.size() + target.path.size() + 100 > kMaximumRequestLine) throw Http_err_BAD_URL();
    std::string request = ComposeRequestHead("GET", viaProxy, target.host, target.port, target.path, -1,
                                             credentials.authorization, credentials.proxyAuthorization);
    handler.WriteRequestHeaders(request);
    request += "\r\n";

    handler.SetStatusText("Sending request");
    handler.CheckAbort();
    if (!SocketWriteAll(socket.Get(), request.data(), request.size())) {
        handler.CheckAbort();
        throw Http_err_SOCKET_SEND();
    }
    return ReceiveResponse(handler, socket.Get(), credentials);
}

}  // namespace

void HandlerHttpGet(HttpHandlerBase& handler, GetPostConnectionSettings& settings, TimeInterval timeout) {
    const RequestTarget target = SplitTarget(handler.GetUrl().ToString());
    const SocketLibraryUse socketLibrary;
    const std::uint32_t timeoutMilliseconds = TimeoutMilliseconds(timeout);

    Credentials credentials;
    CopyTextCut(credentials.proxyAuthorization, kTextBufferSize, settings.lastProxyAuthorization.GetText());
    bool serverAnswered = false;
    bool proxyAnswered = false;
    char realm[kTextBufferSize];
    for (;;) {
        const int status = RunOneRequest(handler, settings, target, credentials, timeoutMilliseconds);
        if (status == 401) {
            if (!settings.AnswerChallenge(credentials.serverChallenge.c_str(), target.host.c_str(), target.path.c_str(),
                                          credentials.authorization, kTextBufferSize, realm, kTextBufferSize,
                                          !serverAnswered, 401))
                throw Http_err_AuthenticationFailed();
            serverAnswered = true;
            continue;
        }
        if (status == 407) {
            if (!settings.AnswerChallenge(credentials.proxyChallenge.c_str(), settings.GetProxyHost().GetText(),
                                          target.path.c_str(), credentials.proxyAuthorization, kTextBufferSize, realm,
                                          kTextBufferSize, !proxyAnswered, 407))
                throw Http_err_AuthenticationFailed();
            proxyAnswered = true;
            continue;
        }
        if (status < 200 || status > 299)
            settings.lastProxyAuthorization = Stringy();
        else if (credentials.proxyAuthorization[0] != '\0')
            settings.lastProxyAuthorization = credentials.proxyAuthorization;
        return;
    }
}
