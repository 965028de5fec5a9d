#include "Windows/GetPost/GetPostSocket.h"

#include <arpa/inet.h>
#include <netdb.h>
#include <sys/socket.h>

#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Windows/GetPost/ArrivalTimeBackChannel.h"
#include "Windows/GetPost/GetPostSocketInternal.h"

bool StartSocketLibrary() { return true; }

void EndSocketLibrary() {}

std::uint16_t DefaultHTTPPort() {
    servent entry{};
    servent* found = nullptr;
    char buffer[1024];
    if (::getservbyname_r("http", "tcp", &entry, buffer, sizeof buffer, &found) == 0 && found)
        return ntohs(static_cast<std::uint16_t>(found->s_port));
    return 80;
}

HTTPURLParts SplitHTTPURL(const char* rest, std::uint16_t defaultPort) {
    HTTPURLParts parts;
    parts.port = defaultPort;
    const char* slash = std::strchr(rest, '/');
    const char* hostEnd = slash ? slash : rest + std::strlen(rest);
    std::string hostPart(rest, hostEnd);
    const std::size_t colon = hostPart.find(':');
    if (colon != std::string::npos) {
        const long port = std::strtol(hostPart.c_str() + colon + 1, nullptr, 10);
        if (port >= 1 && port <= 65535) parts.port = static_cast<std::uint16_t>(port);
        hostPart.resize(colon);
    }
    parts.host = hostPart;
    if (slash) {
        parts.path = slash;
        parts.hasPath = true;
    }
    return parts;
}

namespace {

bool IsLoopbackHost(const std::string& host) {
    in_addr v4{};
    if (::inet_pton(AF_INET, host.c_str(), &v4) == 1) return (ntohl(v4.s_addr) >> 24) == 127;
    if (host == "::1" || host == "[::1]") return true;
    if (host.size() != 9) return false;
    for (std::size_t i = 0; i < host.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(host[i])) != "localhost"[i]) return false;
    }
    return true;
}

}  // namespace

bool ShouldUseProxy(const std::string& proxyHost, const std::string& host) {
    return !proxyHost.empty() && !IsLoopbackHost(host);
}

namespace {

std::atomic<HostResolverForTesting> testResolver{nullptr};

}  // namespace

void SetHostResolverForTesting(HostResolverForTesting resolver) { testResolver = resolver; }

bool ResolveIPv4(const std::string& name, in_addr& address) {
    if (const HostResolverForTesting resolver = testResolver.load()) return resolver(name, address);
    const in_addr_t dotted = ::inet_addr(name.c_str());
    if (dotted != INADDR_NONE) {
        address.s_addr = dotted;
        return true;
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (::getaddrinfo(name.c_str(), nullptr, &hints, &found) != 0 || !found) return false;
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    ::freeaddrinfo(found);
    return true;
}

std::string ComposeRequestHead(const char* method, bool viaProxy, const std::string& host, std::uint16_t port,
                               const std::string& path, std::int64_t contentLength, const std::string& authorization,
                               const std::string& proxyAuthorization) {
    std::string request = method;
    if (viaProxy) {
        request += " http://" + host;
        if (port != 80) request += ":" + std::to_string(port);
        request += path + " HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n";
    } else {
        request += " " + path + " HTTP/1.0\r\nConnection: Keep-Alive\r\n";
    }
    if (contentLength >= 0) request += "Content-Length: " + std::to_string(contentLength) + "\r\n";
    request += "Host: " + host + "\r\n";
    request += "Accept: */*\r\n";
    if (!authorization.empty()) request += "Authorization: " + authorization + "\r\n";
    if (!proxyAuthorization.empty()) request += "Proxy-Authorization: " + proxyAuthorization + "\r\n";
    return request;
}

bool SocketWriteAll(int socket, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
        if (sent < 0 && errno == EINTR) continue;
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<std::size_t>(sent);
    }
    return true;
}

ssize_t SocketReadSome(int socket, char* buffer, std::size_t size, ArrivalTimeBackChannel* channel, bool sendRecords) {
    ssize_t received;
    do {
        received = ::recv(socket, buffer, size, 0);
    } while (received < 0 && errno == EINTR);
    if (received > 0 && channel) channel->Arrived(socket, static_cast<std::size_t>(received), sendRecords);
    return received;
}
