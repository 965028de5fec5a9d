#pragma once
// Test support: a download host on a loopback port under the test's control.
// Each connection reads one request and gets the answer set for its path
// (whole HTTP text: status line, headers, body), then is closed; a path set
// as endless gets a 200 head without a length and then body bytes until the
// client goes, the host stops or a cap is reached (the test's bound on what a
// faulty client could store). It counts the body bytes it sent per path.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdint>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace mirror_test {

class DownloadHost {
public:
    DownloadHost() {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 64) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    DownloadHost(const DownloadHost&) = delete;
    DownloadHost& operator=(const DownloadHost&) = delete;
    ~DownloadHost() {
        stop_ = true;
        acceptor_.join();
        std::vector<std::thread> workers;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            workers.swap(workers_);
        }
        for (std::thread& worker : workers) worker.join();
        ::close(listen_);
    }

    std::string URL(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(port_) + path; }
    // The answer for the path, whole.
    void SetAnswer(const std::string& path, std::string answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // A 200 with the body and its Content-Length.
    void SetFile(const std::string& path, const std::string& body) {
        SetAnswer(path, "HTTP/1.1 200 OK\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    // cap: the body ends (the connection closes) after this many bytes.
    void SetEndless(const std::string& path, std::uint64_t cap) {
        std::lock_guard<std::mutex> lock(mutex_);
        endless_[path] = cap;
    }
    std::uint64_t BytesSent(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = sent_.find(path);
        return found == sent_.end() ? 0 : found->second;
    }
    int Requests(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = requests_.find(path);
        return found == requests_.end() ? 0 : found->second;
    }

private:
    bool WaitReadable(int socket, int milliseconds) const {
        pollfd ready{socket, POLLIN, 0};
        for (int waited = 0; waited < milliseconds && !stop_; waited += 20) {
            if (::poll(&ready, 1, 20) > 0) return true;
        }
        return false;
    }

    // False when the client went away (or the host stops).
    bool Send(int socket, const char* data, std::size_t size) {
        while (size > 0 && !stop_) {
            pollfd ready{socket, POLLOUT, 0};
            if (::poll(&ready, 1, 20) <= 0) continue;
            const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (sent < 0 && (errno == EAGAIN || errno == EINTR)) continue;
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return size == 0;
    }

    void Accept() {
        while (!stop_) {
            if (!WaitReadable(listen_, 100)) continue;
            const int socket = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, socket] {
                Serve(socket);
                ::close(socket);
            });
        }
    }

    void Serve(int socket) {
        std::string head;
        char buffer[4096];
        while (head.find("\r\n\r\n") == std::string::npos) {
            if (!WaitReadable(socket, 15000)) return;
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) return;
            head.append(buffer, static_cast<std::size_t>(n));
        }
        const std::size_t space = head.find(' ');
        const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        std::string answer = "HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        bool endless = false;
        std::uint64_t cap = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++requests_[path];
            const auto rule = endless_.find(path);
            endless = rule != endless_.end();
            if (endless) cap = rule->second;
            const auto found = answers_.find(path);
            if (found != answers_.end()) answer = found->second;
        }
        if (!endless) {
            const std::size_t body = answer.find("\r\n\r\n") + 4;
            if (Send(socket, answer.data(), answer.size())) Count(path, answer.size() - body);
            return;
        }
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
        if (!Send(socket, start.data(), start.size())) return;
        const std::string piece(65536, 'e');
        for (std::uint64_t sent = 0; sent < cap && Send(socket, piece.data(), piece.size()); sent += piece.size())
            Count(path, piece.size());
    }

    void Count(const std::string& path, std::uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_[path] += bytes;
    }

    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::uint64_t> endless_;
    std::map<std::string, std::uint64_t> sent_;
    std::map<std::string, int> requests_;
};

}  // namespace mirror_test
