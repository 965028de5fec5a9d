#pragma once
// Test support: a scripted HTTP peer on a loopback port. Each accepted
// connection reads one request (head and Content-Length body), keeps its
// bytes, and answers with the next scripted reply: pieces sent one after
// another with a pause between them, then a close (or a wait until the
// client closes). Every wait is bounded.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace getpost_test {

struct ScriptedReply {
    std::vector<std::string> pieces;
    std::chrono::milliseconds pause{0};
    // Close as soon as the pieces are out; otherwise wait for the client.
    bool closeAfter = true;
    // After the piece of this index, read this many bytes from the client
    // (the back channel) before going on.
    std::size_t readAfterPiece = static_cast<std::size_t>(-1);
    std::size_t readBytes = 0;
};

class ScriptedServer {
public:
    explicit ScriptedServer(std::vector<ScriptedReply> replies,
                            std::chrono::milliseconds limit = std::chrono::seconds(15))
        : replies_(std::move(replies)), limit_(limit) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;
    ~ScriptedServer() {
        stop_ = true;
        thread_.join();
        ::close(listen_);
    }

    std::uint16_t Port() const { return port_; }
    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }

    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    std::string Request(std::size_t index) const {
        const auto all = Requests();
        return index < all.size() ? all[index] : std::string();
    }
    // What the client sent after the chosen piece, per connection that read.
    std::vector<std::string> ReadAfterPiece() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return after_;
    }
    // True once the client closed a connection that was held open.
    bool SawClientClose() const { return sawClientClose_; }
    int ConnectionCount() const { return connections_; }

private:
    bool WaitReadable(int socket, std::chrono::milliseconds most) const {
        const auto end = std::chrono::steady_clock::now() + most;
        while (!stop_) {
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, 20) > 0) return true;
            if (std::chrono::steady_clock::now() > end) return false;
        }
        return false;
    }

    static std::size_t ContentLength(const std::string& head) {
        std::string lower = head;
        for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        const std::size_t at = lower.find("\ncontent-length:");
        return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 16, nullptr, 10);
    }

    std::string ReadRequest(int socket) {
        std::string data;
        char buffer[4096];
        std::size_t headEnd;
        while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
            if (!WaitReadable(socket, limit_)) return data;
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) return data;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t total = headEnd + 4 + ContentLength(data.substr(0, headEnd + 2));
        while (data.size() < total) {
            if (!WaitReadable(socket, limit_)) return data;
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) return data;
            data.append(buffer, static_cast<std::size_t>(n));
        }
        return data;
    }

    void Answer(int socket, const ScriptedReply& reply) {
        for (std::size_t i = 0; i < reply.pieces.size() && !stop_; ++i) {
            if (i > 0) std::this_thread::sleep_for(reply.pause);
            const std::string& piece = reply.pieces[i];
            if (::send(socket, piece.data(), piece.size(), MSG_NOSIGNAL) < 0) return;
            if (i == reply.readAfterPiece) {
                std::string got;
                char buffer[256];
                while (got.size() < reply.readBytes && WaitReadable(socket, limit_)) {
                    const ssize_t n = ::recv(socket, buffer, std::min(sizeof buffer, reply.readBytes - got.size()), 0);
                    if (n <= 0) break;
                    got.append(buffer, static_cast<std::size_t>(n));
                }
                std::lock_guard<std::mutex> lock(mutex_);
                after_.push_back(got);
            }
        }
        if (reply.closeAfter) return;
        char buffer[4096];
        while (WaitReadable(socket, limit_)) {
            if (::recv(socket, buffer, sizeof buffer, 0) <= 0) {
                sawClientClose_ = true;
                return;
            }
        }
    }

    void Serve() {
        while (!stop_) {
            if (!WaitReadable(listen_, std::chrono::milliseconds(100))) continue;
            const int socket = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            const std::size_t index = static_cast<std::size_t>(connections_++);
            const std::string request = ReadRequest(socket);
            {
                std::lock_guard<std::mutex> lock(mutex_);
                requests_.push_back(request);
            }
            if (!replies_.empty()) Answer(socket, replies_[std::min(index, replies_.size() - 1)]);
            ::close(socket);
        }
    }

    std::vector<ScriptedReply> replies_;
    std::chrono::milliseconds limit_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::thread thread_;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> sawClientClose_{false};
    mutable std::mutex mutex_;
    std::vector<std::string> requests_;
    std::vector<std::string> after_;
};

// A reply of one piece that closes the connection.
inline ScriptedReply Reply(std::string text) {
    ScriptedReply reply;
    reply.pieces.push_back(std::move(text));
    return reply;
}

// A port on which nothing listens (bound, then closed).
inline std::uint16_t UnusedPort() {
    const int probe = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    ::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address);
    ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
    ::close(probe);
    return ntohs(address.sin_port);
}

}  // namespace getpost_test
