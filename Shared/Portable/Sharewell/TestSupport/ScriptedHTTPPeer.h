#pragma once
// A scripted HTTP peer on a loopback port, for the tests of HTTP clients.
// Each accepted connection, one at a time, reads one request (its head and
// Content-Length body), keeps its bytes, and answers with the next scripted
// reply (the last one repeats; a connection that sent nothing gets the reply
// the next request will get too): pieces sent one after another with a pause
// between them, then a close or a wait until the client closes. Every wait
// is bounded.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

// UnusedPort, which the tests of HTTP clients take from here.
#include "Sharewell/TestSupport/UnusedPort.h"

namespace test_support {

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

// A reply of one piece that closes the connection.
ScriptedReply Reply(std::string text);
// An HTTP/1.0 reply with the status, a Content-Length and the body.
ScriptedReply StatusReply(int status, const std::string& body);

class ScriptedHTTPPeer {
public:
    // No replies: requests are read and the connection closed unanswered.
    // The limit bounds every wait for the client.
    explicit ScriptedHTTPPeer(std::vector<ScriptedReply> replies,
                              std::chrono::milliseconds limit = std::chrono::seconds(15));
    ScriptedHTTPPeer(const ScriptedHTTPPeer&) = delete;
    ScriptedHTTPPeer& operator=(const ScriptedHTTPPeer&) = delete;
    ~ScriptedHTTPPeer();

    std::uint16_t Port() const { return port_; }
    // "http://127.0.0.1:<port>" followed by the path.
    std::string URL(const std::string& path = "") const;
    // A new script for the connections that follow, starting at its first reply.
    void Script(std::vector<ScriptedReply> replies);

    // The bytes of every request received so far, in arrival order.
    std::vector<std::string> Requests() const;
    // One of them; "" when there is none of that index.
    std::string Request(std::size_t index) const;
    // Waits up to the limit for at least count requests; gives all there are.
    std::vector<std::string> WaitForRequests(std::size_t count, std::chrono::milliseconds limit);
    // What the client sent after the chosen piece, per connection that read.
    std::vector<std::string> ReadAfterPiece() const;
    // True once the client closed a connection that was held open.
    bool SawClientClose() const { return sawClientClose_; }
    int ConnectionCount() const { return connections_; }

private:
    bool WaitReadable(int socket, std::chrono::milliseconds most) const;
    std::string ReadRequest(int socket) const;
    void Answer(int socket, const ScriptedReply& reply);
    void Serve();

    std::chrono::milliseconds limit_;
    int listen_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    std::atomic<bool> sawClientClose_{false};
    mutable std::mutex mutex_;
    std::condition_variable arrived_;
    std::vector<ScriptedReply> replies_;
    std::size_t spoken_ = 0;       // connections that sent a request (at least a byte)
    std::size_t scriptStart_ = 0;  // spoken_ when the script was set
    std::vector<std::string> requests_;
    std::vector<std::string> after_;
    std::thread thread_;
};

// A request's head without the empty line that ends it, and its body.
std::string RequestHead(const std::string& request);
std::string RequestBody(const std::string& request);

}  // namespace test_support
