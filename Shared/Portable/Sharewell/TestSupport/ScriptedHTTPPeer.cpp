#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>

namespace test_support {

namespace {

constexpr const char* kHeadEnd = "\r\n\r\n";

std::size_t ContentLength(const std::string& head) {
    std::string lower = head;
    for (char& c : lower) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
    const std::size_t at = lower.find("\ncontent-length:");
    return at == std::string::npos ? 0 : std::strtoul(lower.c_str() + at + 16, nullptr, 10);
}

}  // namespace

ScriptedReply Reply(std::string text) {
    ScriptedReply reply;
    reply.pieces.push_back(std::move(text));
    return reply;
}

ScriptedReply StatusReply(int status, const std::string& body) {
    return Reply("HTTP/1.0 " + std::to_string(status) + " Answer\r\nContent-Length: " + std::to_string(body.size()) +
                 kHeadEnd + body);
}

ScriptedHTTPPeer::ScriptedHTTPPeer(std::vector<ScriptedReply> replies, std::chrono::milliseconds limit)
    : limit_(limit), replies_(std::move(replies)) {
    listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(listen_, 16) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        if (listen_ >= 0) ::close(listen_);
        throw std::runtime_error("the scripted HTTP peer cannot listen");
    }
    port_ = ntohs(address.sin_port);
    thread_ = std::thread([this] { Serve(); });
}

ScriptedHTTPPeer::~ScriptedHTTPPeer() {
    stop_ = true;
    thread_.join();
    ::close(listen_);
}

std::string ScriptedHTTPPeer::URL(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void ScriptedHTTPPeer::Script(std::vector<ScriptedReply> replies) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_ = std::move(replies);
    scriptStart_ = spoken_;
}

std::vector<std::string> ScriptedHTTPPeer::Requests() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
}

std::string ScriptedHTTPPeer::Request(std::size_t index) const {
    const std::vector<std::string> all = Requests();
    return index < all.size() ? all[index] : std::string();
}

std::vector<std::string> ScriptedHTTPPeer::WaitForRequests(std::size_t count, std::chrono::milliseconds limit) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return requests_.size() >= count; });
    return requests_;
}

std::vector<std::string> ScriptedHTTPPeer::ReadAfterPiece() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return after_;
}

bool ScriptedHTTPPeer::WaitReadable(int socket, std::chrono::milliseconds most) const {
    const auto end = std::chrono::steady_clock::now() + most;
    while (!stop_) {
        pollfd ready{socket, POLLIN, 0};
        if (::poll(&ready, 1, 20) > 0) return true;
        if (std::chrono::steady_clock::now() > end) return false;
    }
    return false;
}

std::string ScriptedHTTPPeer::ReadRequest(int socket) const {
    std::string data;
    char buffer[4096];
    std::size_t headEnd;
    while ((headEnd = data.find(kHeadEnd)) == std::string::npos) {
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

void ScriptedHTTPPeer::Answer(int socket, const ScriptedReply& reply) {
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

void ScriptedHTTPPeer::Serve() {
    while (!stop_) {
        if (!WaitReadable(listen_, std::chrono::milliseconds(100))) continue;
        const int socket = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
        if (socket < 0) continue;
        ++connections_;
        const std::string request = ReadRequest(socket);
        bool answer = false;
        ScriptedReply reply;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            if (!replies_.empty()) {
                answer = true;
                // A connection taken before the script changed gets the new first reply.
                const std::size_t step = spoken_ >= scriptStart_ ? spoken_ - scriptStart_ : 0;
                reply = replies_[std::min(step, replies_.size() - 1)];
            }
            // A connection that sent nothing (a browser's spare one, closed
            // unused) takes no reply of the script from the requests after it.
            if (!request.empty()) ++spoken_;
        }
        if (answer) Answer(socket, reply);
        ::close(socket);
        arrived_.notify_all();
    }
}

std::string RequestHead(const std::string& request) { return request.substr(0, request.find(kHeadEnd)); }

std::string RequestBody(const std::string& request) {
    const std::size_t end = request.find(kHeadEnd);
    return end == std::string::npos ? std::string() : request.substr(end + 4);
}

}  // namespace test_support
