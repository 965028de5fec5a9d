#pragma once
// Helpers of the server tests over real loopback sockets: a server running
// on a thread of its own and a blocking client (the status updater and the
// temporary folder are in Sharewell/TestSupport).

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

namespace http_test {

// Runs an initialised server's loop on a thread until Stop (or destruction),
// then closes it. Keeps the exception that ended the loop, if any.
class ServerThread {
public:
    ServerThread(HTTPServer& server, test_support::RecordingStatusUpdater& status) : server_(server), status_(status) {
        thread_ = std::thread([this] {
            try {
                server_.Run();
            } catch (...) {
                failure_ = DescribeCurrentException();
            }
        });
    }
    ServerThread(const ServerThread&) = delete;
    ServerThread& operator=(const ServerThread&) = delete;
    ~ServerThread() { Stop(); }

    // Requests the abort, waits for the loop and closes the server.
    void Stop() {
        if (!thread_.joinable()) return;
        status_.RequestAbort();
        thread_.join();
        server_.Close();
    }
    const std::string& Failure() const { return failure_; }

private:
    HTTPServer& server_;
    test_support::RecordingStatusUpdater& status_;
    std::thread thread_;
    std::string failure_;
};

struct ParsedResponse {
    bool complete = false;  // a whole head and its Content-Length body arrived
    int status = 0;
    std::string head;                            // status line and headers, up to and including the empty line
    std::map<std::string, std::string> headers;  // lower-cased names
    std::string body;
    std::string Header(const std::string& name) const {
        const auto found = headers.find(name);
        return found == headers.end() ? std::string() : found->second;
    }
};

// A blocking loopback client with a time limit on every wait. source, when
// given, is the loopback address it connects from (127.0.0.2 is another
// client to the server than 127.0.0.1).
class TestClient {
public:
    explicit TestClient(std::uint32_t port, std::chrono::milliseconds limit = std::chrono::seconds(20),
                        const char* source = nullptr)
        : limit_(limit) {
        socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (source) {
            sockaddr_in from{};
            from.sin_family = AF_INET;
            if (socket_ < 0 || ::inet_pton(AF_INET, source, &from.sin_addr) != 1 ||
                ::bind(socket_, reinterpret_cast<sockaddr*>(&from), sizeof from) != 0)
                throw std::runtime_error("bind failed");
        }
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(static_cast<std::uint16_t>(port));
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (socket_ < 0 || ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
            throw std::runtime_error("connect failed");
    }
    TestClient(const TestClient&) = delete;
    TestClient& operator=(const TestClient&) = delete;
    ~TestClient() { Close(); }

    bool Send(const std::string& data) {
        std::size_t sent = 0;
        while (sent < data.size()) {
            const ssize_t n = ::send(socket_, data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) return false;
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }
    void ShutdownWrite() { ::shutdown(socket_, SHUT_WR); }
    // Closes with a reset, as a client that vanishes does.
    void Reset() {
        const linger reset{1, 0};
        ::setsockopt(socket_, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
        Close();
    }
    void Close() {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

    // Up to `most` bytes; empty at the end of the stream, on an error or when
    // the time limit passed.
    std::string ReceiveSome(std::size_t most = 65536) {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(limit_.count())) <= 0) return {};
        std::string data(most, '\0');
        const ssize_t n = ::recv(socket_, data.data(), most, 0);
        data.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
        return data;
    }
    // Everything until the server closes the connection.
    std::string ReceiveAll() {
        std::string all = std::move(pending_);
        pending_.clear();
        for (std::string more = ReceiveSome(); !more.empty(); more = ReceiveSome()) all += more;
        return all;
    }
    // True when the server closed the connection (end of stream or reset);
    // false when data arrived or the time limit passed.
    bool ServerClosed() {
        if (!pending_.empty()) return false;
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, static_cast<int>(limit_.count())) <= 0) return false;
        char byte;
        const ssize_t n = ::recv(socket_, &byte, 1, 0);
        if (n > 0) pending_.assign(1, byte);
        return n <= 0;
    }
    // Whether the server has closed the connection, without waiting.
    bool ServerClosedNow() {
        if (!pending_.empty()) return false;
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, 0) <= 0) return false;
        char byte;
        return ::recv(socket_, &byte, 1, MSG_PEEK) <= 0;
    }
    // One response: its head and as many body bytes as its Content-Length
    // says (the rest of the stream when it has none).
    ParsedResponse ReceiveResponse() {
        ParsedResponse response;
        std::size_t headEnd;
        while ((headEnd = pending_.find("\r\n\r\n")) == std::string::npos) {
            const std::string more = ReceiveSome();
            if (more.empty()) return response;
            pending_ += more;
        }
        response.head = pending_.substr(0, headEnd + 4);
        pending_.erase(0, headEnd + 4);
        std::size_t lineStart = response.head.find("\r\n") + 2;
        response.status = std::atoi(response.head.substr(9, 3).c_str());
        while (lineStart < headEnd) {
            const std::size_t lineEnd = response.head.find("\r\n", lineStart);
            const std::string line = response.head.substr(lineStart, lineEnd - lineStart);
            const std::size_t colon = line.find(':');
            std::string name = line.substr(0, colon);
            for (char& c : name) c = AsciiLower(c);
            response.headers[name] = line.substr(std::min(line.size(), colon + 2));
            lineStart = lineEnd + 2;
        }
        if (response.headers.count("content-length")) {
            const std::size_t length = std::stoull(response.headers["content-length"]);
            while (pending_.size() < length) {
                const std::string more = ReceiveSome();
                if (more.empty()) return response;
                pending_ += more;
            }
            response.body = pending_.substr(0, length);
            pending_.erase(0, length);
        } else {
            response.body = ReceiveAll();
        }
        response.complete = true;
        return response;
    }

    int Socket() const { return socket_; }

private:
    int socket_ = -1;
    std::chrono::milliseconds limit_;
    std::string pending_;
};

// One request on a new connection; the whole response.
inline ParsedResponse Exchange(std::uint32_t port, const std::string& request) {
    TestClient client(port);
    client.Send(request);
    return client.ReceiveResponse();
}

// Waits up to the limit for a condition.
template <class Condition>
bool WaitFor(Condition condition, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// The number of descriptors the process has open.
inline std::size_t OpenDescriptorCount() {
    std::size_t count = 0;
    for (const auto& entry : std::filesystem::directory_iterator("/proc/self/fd")) {
        (void)entry;
        ++count;
    }
    return count;
}

}  // namespace http_test
