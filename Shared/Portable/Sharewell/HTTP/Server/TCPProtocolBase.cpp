#include "Sharewell/HTTP/Server/TCPProtocolBase.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netdb.h>
#include <netinet/in.h>
#include <string.h>
#include <sys/socket.h>

#include "Sharewell/HTTP/Server/HTTPServerErrors.h"

TCPProtocolBase::TCPProtocolBase(StatusUpdater& status) : status_(status) {}

TCPProtocolBase::~TCPProtocolBase() = default;

void TCPProtocolBase::SetPort(std::uint32_t port) { port_ = port; }

void TCPProtocolBase::SetHostName(const char* hostName) { hostName_ = hostName ? hostName : ""; }

void TCPProtocolBase::SetMaxConnections(std::uint32_t maxConnections) { maxConnections_ = maxConnections; }

std::uint32_t TCPProtocolBase::GetPort() { return port_; }

const char* TCPProtocolBase::GetHostName() { return hostName_.c_str(); }

std::uint32_t TCPProtocolBase::GetMaxConnections() { return maxConnections_; }

namespace {

[[noreturn]] void ThrowSocketError(const std::string& what, int error) {
    throw SocketSetupError(what + ": " + strerror(error));
}

in_addr ResolveHost(const std::string& hostName) {
    in_addr address{};
    if (hostName.empty()) {
        address.s_addr = htonl(INADDR_ANY);
        return address;
    }
    if (inet_pton(AF_INET, hostName.c_str(), &address) == 1) return address;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const int result = getaddrinfo(hostName.c_str(), nullptr, &hints, &found);
    if (result != 0 || !found)
        throw SocketSetupError("Unable to resolve host name " + hostName + ": " + gai_strerror(result));
    address = reinterpret_cast<const sockaddr_in*>(found->ai_addr)->sin_addr;
    freeaddrinfo(found);
    return address;
}

}  // namespace

DescriptorHandle TCPProtocolBase::OpenListeningSocket() {
    if (port_ > 65535) throw SocketSetupError("Port number " + std::to_string(port_) + " is out of range");
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(port_));
    address.sin_addr = ResolveHost(hostName_);

    DescriptorHandle listener(::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0));
    if (!listener.IsOpen()) ThrowSocketError("Unable to create the listening socket", errno);
    const int on = 1;
    if (::setsockopt(listener.Get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on) != 0)
        ThrowSocketError("Unable to set SO_REUSEADDR", errno);
    if (::bind(listener.Get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
        ThrowSocketError("Unable to bind to port " + std::to_string(port_), errno);
    if (::listen(listener.Get(), SOMAXCONN) != 0)
        ThrowSocketError("Unable to listen on port " + std::to_string(port_), errno);
    sockaddr_in bound{};
    socklen_t length = sizeof bound;
    if (::getsockname(listener.Get(), reinterpret_cast<sockaddr*>(&bound), &length) == 0) port_ = ntohs(bound.sin_port);
    return listener;
}
