#pragma once
// Test support of the client register: its settings in a private
// installation root, registration lists in that root, and loopback clients
// that speak from a chosen 127.x.y.z source address (the registration rules
// tell 127.0.0.1, a local request, from every other peer).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace clientregister_test {

// An agent-style ClientRegister setting.
inline void SetSetting(const char* name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(2, kClientRegisterSection, kClientRegisterSubsection, name, ConstData(value)));
}

// The server-key ClientRegister setting (RegistrationList Location, DebugOut).
inline void SetServerSetting(const char* name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(1, kClientRegisterSection, kClientRegisterSubsection, name, ConstData(value)));
}

// The agent's computer id on this machine.
inline void SetOwnComputerID(std::uint32_t id) {
    ASSERT_TRUE(WriteConfigurationNumber(1, "DoravavuveVorovu", "GlobalOptions", "ComputerID", id));
}

inline std::string ReadText(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline void WriteText(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A UDP socket bound to a loopback address, receiving with a time limit.
class UDPReceiver {
public:
    // On a port of its own, or on the port given (agents on other addresses
    // listen on the same port).
    explicit UDPReceiver(std::uint32_t address, std::uint16_t port = 0) {
        socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
        sockaddr_in local{};
        local.sin_family = AF_INET;
        local.sin_addr.s_addr = htonl(address);
        local.sin_port = htons(port);
        if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0)
            throw std::runtime_error("bind failed");
        socklen_t length = sizeof local;
        ::getsockname(socket_, reinterpret_cast<sockaddr*>(&local), &length);
        port_ = ntohs(local.sin_port);
    }
    ~UDPReceiver() { ::close(socket_); }
    std::uint16_t Port() const { return port_; }
    std::string Receive(int milliseconds = 20000) {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, milliseconds) <= 0) return {};
        char buffer[2048];
        const ssize_t n = ::recv(socket_, buffer, sizeof buffer, 0);
        return n > 0 ? std::string(buffer, static_cast<std::size_t>(n)) : std::string();
    }

private:
    int socket_ = -1;
    std::uint16_t port_ = 0;
};

// Four bytes of a packet, most significant first.
inline std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    return (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) << 24) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 16) |
           (static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 8) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3]));
}

// A private installation root whose registration list lies in
// <root>/ClientRegisterData.
class ClientRegisterRoot {
public:
    ClientRegisterRoot() {
        std::filesystem::create_directories(Directory());
        SetServerSetting("RegistrationList Location", ListPath());
    }
    const std::string& Path() const { return root_.Path(); }
    std::string Directory() const { return root_.Path() + "/ClientRegisterData"; }
    std::string ListPath() const { return Directory() + "/registrationlist.txt"; }
    std::string TemporaryPath() const { return Directory() + "/~registrationlist.txt"; }
    std::string InvalidPath() const { return Directory() + "/InvalidRegistrationList.txt"; }
    std::string ServerListPath() const { return Directory() + "/ReplicationServerList.xml"; }
    void Use() const { root_.Use(); }
    const TemporaryInstallationRoot& Installation() const { return root_; }

private:
    TemporaryInstallationRoot root_;
};

// An IPv4 address as the list keeps it.
constexpr std::uint32_t Address(unsigned a, unsigned b, unsigned c, unsigned d) {
    return (a << 24) | (b << 16) | (c << 8) | d;
}

struct RawResponse {
    bool complete = false;
    std::string head;  // status line and headers without the Date line, with the empty line
    std::string body;
};

// The second line of a registration reply's body: the computer id.
inline std::uint64_t RegisteredID(const RawResponse& response) {
    const std::size_t start = response.body.find("\r\n") + 2;
    return std::stoull(response.body.substr(start, response.body.find("\r\n", start) - start));
}

// One HTTP request from a chosen loopback source address; the response
// head (Date line taken out) and body.
inline RawResponse ExchangeFrom(std::uint32_t source, std::uint32_t port, const std::string& request) {
    RawResponse response;
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) throw std::runtime_error("socket failed");
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(source);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(static_cast<std::uint16_t>(port));
    remote.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) != 0 ||
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) != 0) {
        ::close(socket);
        throw std::runtime_error("connect failed");
    }
    for (std::size_t sent = 0; sent < request.size();) {
        const ssize_t n = ::send(socket, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += static_cast<std::size_t>(n);
    }
    std::string all;
    std::size_t headEnd = std::string::npos;
    std::size_t length = 0;
    while (true) {
        if (headEnd == std::string::npos && (headEnd = all.find("\r\n\r\n")) != std::string::npos) {
            const std::size_t at = all.find("Content-Length: ");
            length = at < headEnd ? std::stoul(all.substr(at + 16)) : 0;
        }
        if (headEnd != std::string::npos && all.size() >= headEnd + 4 + length) break;
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 30000) <= 0) break;
        char buffer[65536];
        const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
        if (n <= 0) break;
        all.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(socket);
    if (headEnd == std::string::npos || all.size() < headEnd + 4 + length) return response;
    response.complete = true;
    response.head = all.substr(0, headEnd + 4);
    response.body = all.substr(headEnd + 4, length);
    const std::size_t date = response.head.find("\r\nDate: ");
    if (date != std::string::npos) response.head.erase(date, response.head.find("\r\n", date + 2) - date);
    return response;
}

inline RawResponse GetFrom(std::uint32_t source, std::uint32_t port, const std::string& target,
                           const std::string& headers = "") {
    return ExchangeFrom(source, port, "GET " + target + " HTTP/1.1\r\nHost: x\r\n" + headers + "\r\n");
}

inline RawResponse PostFrom(std::uint32_t source, std::uint32_t port, const std::string& target,
                            const std::string& body) {
    return ExchangeFrom(source, port,
                        "POST " + target + " HTTP/1.1\r\nHost: x\r\nContent-Length: " + std::to_string(body.size()) +
                            "\r\n\r\n" + body);
}

// The head the client register's replies have: status 200, plain text, the
// extra header lines given, and the body's length.
inline std::string ExpectedHead(const std::string& extraHeaders, std::size_t bodyLength) {
    return "HTTP/1.1 200 OK\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\n" + extraHeaders +
           "Cache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\n"
           "Content-Length: " +
           std::to_string(bodyLength) + "\r\nx-vantrel-zazadivi-status: 1\r\n\r\n";
}

}  // namespace clientregister_test
