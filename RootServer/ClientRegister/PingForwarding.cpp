#include "RootServer/ClientRegister/PingForwarding.h"

#include <arpa/inet.h>

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "RootServer/ClientRegister/PingForwardingInternal.h"
#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "RootServer/ClientRegister/RelayNotifier.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Pipeline/URLCodec.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostSocket.h"

namespace {

constexpr std::size_t kReplyBodyLimit = 1024;
constexpr std::int64_t kForwardTimeoutSeconds = 60;

// The GET of a forwarded notification: "User-Agent: VNTRelay", and at most
// 1 KiB of the reply kept.
class PingRequestHttpHandler : public HttpHandlerBase {
public:
    explicit PingRequestHttpHandler(std::string url) : url_(std::move(url)) {}

    Stringy GetUrl() override { return url_; }
    void WriteRequestHeaders(std::string& request) override { request += "User-Agent: VNTRelay\r\n"; }
    void HandleResponseHeaders(const char*) override {}
    void SetStatus(int) override {}
    void SetContentLength(int) override {}
    void HeadersDone() override {}
    void BeginBody() override {}
    void ReceiveBody(const char* data, std::size_t length) override {
        if (body_.size() + length > kReplyBodyLimit) {
            tooLong_ = true;  // "Message body is too long (exceeds 1K)"
            return;
        }
        body_.append(data, length);
    }
    void EndBody() override {}
    void SetStatusText(const char*) override {}
    void CheckAbort() override {}

private:
    std::string url_;
    std::string body_;
    bool tooLong_ = false;
};

// Counts the forwarding threads in flight.
struct ForwardCounter {
    std::mutex mutex;
    std::condition_variable idle;
    int running = 0;
};

ForwardCounter& Forwards() {
    static ForwardCounter counter;
    return counter;
}

void AppendParameter(URLBuilder& builder, const char* name, const std::string& value) {
    builder.AppendText(name);
    builder.AppendCharacter('=');
    builder.AppendEscaped(ConstData(value), GetURLUnreservedCharacters());
}

}  // namespace

std::string BuildForwardPingURL(const std::string& host, std::uint32_t port, const ForwardedPing& ping) {
    URLBuilder builder;
    builder.AppendText("http://");
    builder.AppendEscaped(ConstData(host), CharacterSet(GetURLUnreservedCharacters()).Add(":[]"));
    builder.AppendText(":" + FormatUnsignedDecimal(port) + "/cgi-bin/vivazododuvo/ClientRegister.exe?");
    AppendParameter(builder, "RequestType", ping.requestType);
    builder.AppendCharacter('&');
    AppendParameter(builder, "Body", ping.typeName);
    builder.AppendText("&Argument=" + FormatUnsignedDecimal(ping.argument));
    if (ping.hasArgument1MV) builder.AppendText("&Argument1MV=" + FormatUnsignedDecimal(ping.argument1MV));
    builder.AppendText("&Argument2=" + FormatUnsignedDecimal(ping.argument2));
    builder.AppendText("&ComputerID=" + FormatUnsignedDecimal(ping.computerID));
    builder.AppendCharacter('&');
    AppendParameter(builder, "RelayPath", ping.relayPath);
    builder.AppendText("&PingSequenceNumber=" + FormatUnsignedDecimal(ping.pingSequence));
    if (ping.destinationServer)
        builder.AppendText("&DestinationServer=" + FormatUnsignedDecimal(*ping.destinationServer));
    return builder.TakeText();
}

void ForwardPingRequest(const ClientRegisterConfiguration& configuration, const std::string& host, std::uint32_t port,
                        const ForwardedPing& ping) {
    std::string url = BuildForwardPingURL(host, port, ping);
    GetPostConnectionSettings settings(
        configuration.ProxyUser.c_str(), configuration.ProxyPass.c_str(), nullptr, nullptr,
        configuration.ProxyServer.empty() ? nullptr : configuration.ProxyServer.c_str(),
        configuration.ProxyServer.empty() ? std::uint16_t{0} : static_cast<std::uint16_t>(configuration.ProxyPort));
    ForwardCounter& counter = Forwards();
    {
        std::lock_guard<std::mutex> lock(counter.mutex);
        ++counter.running;
    }
    const auto done = [&counter] {
        std::lock_guard<std::mutex> lock(counter.mutex);
        if (--counter.running == 0) counter.idle.notify_all();
    };
    try {
        StartDetachedThread([url = std::move(url), settings, done]() mutable {
            try {
                PingRequestHttpHandler handler(url);
                HandlerHttpGet(handler, settings, TimeInterval::Seconds(kForwardTimeoutSeconds));
            } catch (...) {
                // A relay or server that cannot be reached misses this one.
                static LogRateLimit limit;
                LogIgnoredFailure(limit, "Could not forward a notification to " + url);
            }
            done();
        });
    } catch (...) {
        done();
        throw;
    }
}

void ForwardPingToRelays(const ClientRegisterConfiguration& configuration,
                         const std::vector<std::uint32_t>& relayAddresses, const ForwardedPing& ping) {
    if (relayAddresses.empty()) return;
    const std::uint32_t port =
        configuration.PingRequestPort != 0 ? configuration.PingRequestPort : configuration.UDPMessagePort;
    // Through the proxy of the settings when there is one: the absolute URL
    // to the proxy, its credentials given at once.
    std::optional<in_addr> proxy;
    std::string proxyAuthorization;
    if (!configuration.ProxyServer.empty()) {
        in_addr resolved{};
        if (!ResolveIPv4(configuration.ProxyServer, resolved)) {
            static LogRateLimit limit;
            if (const auto heldBack = limit.Admit())
                LogStream("critical") << "Could not forward a notification to " << relayAddresses.size()
                                      << " child relays: the proxy " << configuration.ProxyServer << " was not found"
                                      << HeldBackNote(*heldBack);
            return;
        }
        proxy = resolved;
        char credentials[512] = "";
        if (!configuration.ProxyUser.empty() &&
            GetPostConnectionSettings::MakeBasicCredentials(
                credentials, sizeof credentials, configuration.ProxyUser.c_str(), configuration.ProxyPass.c_str()))
            proxyAuthorization = credentials;
    }
    std::vector<RelayRequest> requests;
    requests.reserve(relayAddresses.size());
    for (const std::uint32_t address : relayAddresses) {
        const std::string host = FormatIPv4Address(address);
        RelayRequest request;
        request.relay = address;
        request.url = BuildForwardPingURL(host, port, ping);
        const std::string path = request.url.substr(request.url.find('/', 7));
        const bool viaProxy = proxy && ShouldUseProxy(configuration.ProxyServer, host);
        request.request = "GET " + (viaProxy ? request.url : path) + " HTTP/1.0\r\nHost: " + host +
                          "\r\nAccept: */*\r\nConnection: close\r\n";
        if (viaProxy && !proxyAuthorization.empty())
            request.request += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
        request.request += "User-Agent: VNTRelay\r\n\r\n";
        request.address = viaProxy ? ntohl(proxy->s_addr) : address;
        request.port = static_cast<std::uint16_t>(viaProxy ? configuration.ProxyPort : port);
        requests.push_back(std::move(request));
    }
    RelayNotifier::The().SendRound(std::move(requests));
}

void ForwardPingToRelay(const ClientRegisterConfiguration& configuration, std::uint32_t relayAddress,
                        const ForwardedPing& ping) {
    ForwardPingToRelays(configuration, {relayAddress}, ping);
}

bool WaitForPingForwards(std::uint32_t milliseconds) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    ForwardCounter& counter = Forwards();
    {
        std::unique_lock<std::mutex> lock(counter.mutex);
        if (!counter.idle.wait_until(lock, end, [&counter] { return counter.running == 0; })) return false;
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
    return RelayNotifier::WaitForProcessRounds(std::max(left, std::chrono::milliseconds(0)));
}
