#pragma once
// Test support: an upstream file server on a loopback port (or another
// address of the machine), thread per connection, that answers GETs of the
// files it is given with their bytes, honours "Range: bytes=N-" (206 with
// Content-Range), can be told to cut a file's body after some bytes (the
// connection is reset), so that resumed transfers meet a real server, to
// answer a path with a redirect, with an answer given whole (any status,
// headers and body) or with an endless body, counting the body bytes of
// those. It keeps every request head it read.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace download_test {

class UpstreamServer {
public:
    // On the address given (host order), 127.0.0.1 unless said.
    explicit UpstreamServer(std::uint32_t listenAddress = INADDR_LOOPBACK) {
        listen_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(listenAddress);
        char text[INET_ADDRSTRLEN] = {};
        ::inet_ntop(AF_INET, &address.sin_addr, text, sizeof text);
        host_ = text;
        socklen_t length = sizeof address;
        const int on = 1;
        ::setsockopt(listen_, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
        if (listen_ < 0 || ::bind(listen_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
            ::listen(listen_, 64) != 0 || ::getsockname(listen_, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            throw std::runtime_error("cannot listen");
        port_ = ntohs(address.sin_port);
        acceptor_ = std::thread([this] { Accept(); });
    }
    UpstreamServer(const UpstreamServer&) = delete;
    UpstreamServer& operator=(const UpstreamServer&) = delete;
    ~UpstreamServer() {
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

    std::uint16_t Port() const { return port_; }
    std::string URL(const std::string& path) const { return "http://" + host_ + ":" + std::to_string(port_) + path; }

    void SetFile(const std::string& path, std::string content) {
        std::lock_guard<std::mutex> lock(mutex_);
        files_[path] = std::move(content);
    }
    // The next `times` answers for the path stop after `bytes` body bytes and
    // reset the connection.
    void CutAfter(const std::string& path, std::size_t bytes, int times = 1) {
        std::lock_guard<std::mutex> lock(mutex_);
        cuts_[path] = {bytes, times};
    }
    // Answers for the path are a redirect (status 301, 302, 303, 307 or 308)
    // to the location, with an empty body, and end the connection.
    void Redirect(const std::string& path, const std::string& location, int status = 302) {
        SetAnswer(path, "HTTP/1.1 " + std::to_string(status) + " Moved\r\nLocation: " + location +
                            "\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    }
    // Answers for the path are the text given, whole: status line, headers
    // and body; the connection ends after it.
    void SetAnswer(const std::string& path, std::string answer) {
        std::lock_guard<std::mutex> lock(mutex_);
        answers_[path] = std::move(answer);
    }
    // Answers for the path are a 200 without a length whose body goes on
    // until the client goes, the server stops or `cap` bytes were sent (the
    // test's bound on what a faulty client could store).
    void SetEndless(const std::string& path, std::uint64_t cap) {
        std::lock_guard<std::mutex> lock(mutex_);
        endless_[path] = cap;
    }
    // Body bytes sent for the path in answers set whole or endless.
    std::uint64_t BytesSent(const std::string& path) const {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = sent_.find(path);
        return found == sent_.end() ? 0 : found->second;
    }
    // Answers for the path ignore any Range header (a 200 with the whole file).
    void IgnoreRanges(const std::string& path) {
        std::lock_guard<std::mutex> lock(mutex_);
        ignoreRanges_.push_back(path);
    }
    std::vector<std::string> Requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }
    void ClearRequests() {
        std::lock_guard<std::mutex> lock(mutex_);
        requests_.clear();
    }
    int RequestCount(const std::string& path) const {
        int count = 0;
        for (const std::string& request : Requests()) {
            if (request.rfind("GET " + path + " ", 0) == 0) ++count;
        }
        return count;
    }

private:
    struct Cut {
        std::size_t bytes = 0;
        int times = 0;
    };

    bool WaitReadable(int socket, int milliseconds) const {
        pollfd ready{socket, POLLIN, 0};
        for (int waited = 0; waited < milliseconds && !stop_; waited += 20) {
            if (::poll(&ready, 1, 20) > 0) return true;
        }
        return false;
    }

    static bool SendAll(int socket, const char* data, std::size_t size) {
        while (size > 0) {
            const ssize_t sent = ::send(socket, data, size, MSG_NOSIGNAL);
            if (sent <= 0) return false;
            data += sent;
            size -= static_cast<std::size_t>(sent);
        }
        return true;
    }

    // Sends while the server runs, without blocking on a client that stopped
    // reading; false when the client went away or the server stops.
    bool SendWhileRunning(int socket, const char* data, std::size_t size) {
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

    void CountSent(const std::string& path, std::uint64_t bytes) {
        std::lock_guard<std::mutex> lock(mutex_);
        sent_[path] += bytes;
    }

    // An answer set whole or endless; false when the path has neither.
    bool AnswerAsSet(int socket, const std::string& path) {
        std::string answer;
        bool whole = false;
        bool endless = false;
        std::uint64_t cap = 0;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            if (const auto found = answers_.find(path); found != answers_.end()) {
                answer = found->second;
                whole = true;
            }
            if (const auto found = endless_.find(path); found != endless_.end()) {
                cap = found->second;
                endless = true;
            }
        }
        if (whole) {
            const std::size_t body = answer.find("\r\n\r\n") + 4;
            if (SendWhileRunning(socket, answer.data(), answer.size())) CountSent(path, answer.size() - body);
            return true;
        }
        if (!endless) return false;
        const std::string start = "HTTP/1.1 200 OK\r\nContent-Type: application/octet-stream\r\n\r\n";
        if (!SendWhileRunning(socket, start.data(), start.size())) return true;
        const std::string piece(65536, 'e');
        for (std::uint64_t sent = 0; sent < cap && SendWhileRunning(socket, piece.data(), piece.size());
             sent += piece.size())
            CountSent(path, piece.size());
        return true;
    }

    void Accept() {
        while (!stop_) {
            if (!WaitReadable(listen_, 100)) continue;
            const int socket = ::accept4(listen_, nullptr, nullptr, SOCK_CLOEXEC);
            if (socket < 0) continue;
            std::lock_guard<std::mutex> lock(mutex_);
            workers_.emplace_back([this, socket] { Serve(socket); });
        }
    }

    void Serve(int socket) {
        std::string data;
        char buffer[4096];
        while (!stop_) {
            std::size_t headEnd;
            while ((headEnd = data.find("\r\n\r\n")) == std::string::npos) {
                if (!WaitReadable(socket, 15000)) return Close(socket);
                const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
                if (n <= 0) return Close(socket);
                data.append(buffer, static_cast<std::size_t>(n));
            }
            const std::string head = data.substr(0, headEnd + 4);
            data.erase(0, headEnd + 4);
            if (!Answer(socket, head)) return Close(socket);
        }
        Close(socket);
    }

    static void Close(int socket) { ::close(socket); }

    static std::string LowerCased(std::string text) {
        for (char& c : text) c = static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c);
        return text;
    }

    // False when the connection must end.
    bool Answer(int socket, const std::string& head) {
        const std::size_t space = head.find(' ');
        const std::string path = head.substr(space + 1, head.find(' ', space + 1) - space - 1);
        std::string content;
        bool found = false;
        bool ignoreRanges = false;
        Cut cut;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(head);
            const auto file = files_.find(path);
            found = file != files_.end();
            if (found) content = file->second;
            ignoreRanges = std::find(ignoreRanges_.begin(), ignoreRanges_.end(), path) != ignoreRanges_.end();
            auto rule = cuts_.find(path);
            if (rule != cuts_.end() && rule->second.times > 0) {
                cut = rule->second;
                --rule->second.times;
            }
        }
        // The connection ends after an answer set whole or endless.
        if (AnswerAsSet(socket, path)) return false;
        if (!found) {
            const std::string reply = "HTTP/1.1 404 Not Found\r\nContent-Length: 9\r\n\r\nnot found";
            return SendAll(socket, reply.data(), reply.size());
        }
        std::size_t first = 0;
        const std::string lower = LowerCased(head);
        const std::size_t range = lower.find("\nrange:");
        bool partial = false;
        if (range != std::string::npos && !ignoreRanges) {
            const std::size_t equals = lower.find("bytes=", range);
            if (equals != std::string::npos) {
                first = std::strtoull(lower.c_str() + equals + 6, nullptr, 10);
                partial = true;
            }
        }
        if (partial && first >= content.size() && !content.empty()) {
            const std::string reply = "HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n";
            return SendAll(socket, reply.data(), reply.size());
        }
        std::string reply;
        if (partial) {
            reply = "HTTP/1.1 206 Partial Content\r\nContent-Range: bytes " + std::to_string(first) + "-" +
                    std::to_string(content.empty() ? 0 : content.size() - 1) + "/" + std::to_string(content.size()) +
                    "\r\n";
        } else {
            reply = "HTTP/1.1 200 OK\r\n";
        }
        const std::size_t length = content.size() - first;
        reply += "Content-Length: " + std::to_string(length) + "\r\n\r\n";
        if (!SendAll(socket, reply.data(), reply.size())) return false;
        if (cut.times > 0) {
            SendAll(socket, content.data() + first, std::min(length, cut.bytes));
            const linger reset{1, 0};
            ::setsockopt(socket, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
            return false;
        }
        return SendAll(socket, content.data() + first, length);
    }

    int listen_ = -1;
    std::string host_;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread acceptor_;
    mutable std::mutex mutex_;
    std::vector<std::thread> workers_;
    std::map<std::string, std::string> files_;
    std::map<std::string, Cut> cuts_;
    std::vector<std::string> ignoreRanges_;
    std::map<std::string, std::string> answers_;
    std::map<std::string, std::uint64_t> endless_;
    std::map<std::string, std::uint64_t> sent_;
    std::vector<std::string> requests_;
};

}  // namespace download_test
