#pragma once
// The socket pieces that the GetPost engine and the root server's handler
// GET share: the socket library's start, URL splitting, name lookup, the
// request head, and whole writes and back-channel reads.

#include <netinet/in.h>
#include <sys/types.h>

#include <cstdint>
#include <string>

class ArrivalTimeBackChannel;

// Kept for the callers' start/end pairs; POSIX sockets need no start.
// Always true; sends use MSG_NOSIGNAL, so no SIGPIPE reaches the process.
bool StartSocketLibrary();
void EndSocketLibrary();

// The port of the services entry "http"/"tcp", else 80.
std::uint16_t DefaultHTTPPort();

// The parts of an "http://" URL after the scheme: the host runs to the first
// "/", a ":" in it introduces a port that counts when it lies in 1 to 65535
// (the default port otherwise); the path runs from the "/" on, query
// included. hasPath is false when there is no "/" (path stays empty).
struct HTTPURLParts {
    std::string host;
    std::uint16_t port = 80;
    std::string path;
    bool hasPath = false;
};
// rest: the URL after "http://".
HTTPURLParts SplitHTTPURL(const char* rest, std::uint16_t defaultPort);

// A proxy is used when one is named and the host is not this machine's
// loopback: a dotted IPv4 address of 127.0.0.0/8, "::1" (bracketed or not)
// or "localhost" in any letter case. A name that merely begins like a
// loopback address ("127.0.0.1.example.com") goes through the proxy.
bool ShouldUseProxy(const std::string& proxyHost, const std::string& host);

// A dotted IPv4 address, else the first IPv4 address of the name. False when
// neither works.
bool ResolveIPv4(const std::string& name, in_addr& address);

// Tests: a stand-in for the name lookup (one that takes its time, to stop a
// request during its lookup); null restores the real one.
using HostResolverForTesting = bool (*)(const std::string& name, in_addr& address);

// The request line and the client's own header lines, each ended by CR LF,
// up to where the header handler appends its lines: the proxy or direct
// request line with its connection line, "Content-Length: " when
// contentLength is not negative, "Host: " (never the port), "Accept: */*",
// and the two authorization lines when their values are not empty.
std::string ComposeRequestHead(const char* method, bool viaProxy, const std::string& host, std::uint16_t port,
                               const std::string& path, std::int64_t contentLength, const std::string& authorization,
                               const std::string& proxyAuthorization);

// Writes all bytes; false on an error or a short write.
bool SocketWriteAll(int socket, const char* data, std::size_t size);

// One recv of at most size bytes: -1 on an error, 0 when the peer closed.
// With a back channel, the bytes are counted and, when sendRecords, answered
// with an arrival record.
ssize_t SocketReadSome(int socket, char* buffer, std::size_t size, ArrivalTimeBackChannel* channel, bool sendRecords);
