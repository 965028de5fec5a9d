#pragma once
// The plug-ins and the server subclass that the loopback tests run: they
// override the slots as the servers built on this stack do.

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPClientWriter.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServer.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/Threads/ThreadStarter.h"

namespace http_test {

// Answers with "<method> <URL> <client address>" and a line, then the body
// (or, when the URL holds "size", the body's length and byte sum).
class EchoPlugIn : public HTTPPlugIn {
public:
    EchoPlugIn() : HTTPPlugIn("cgi-bin\\test\\echo.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        StartDetachedThread([&request] { Serve(request); });
    }

private:
    static void Serve(HTTPPlugInInterface& request) {
        HTTPClientWriter writer(request);
        try {
            std::string body;
            char buffer[4096];
            std::size_t got = 0;
            while (writer.Read(buffer, sizeof buffer, got) && got > 0) body.append(buffer, got);
            const std::string url = request.GetURL().ToString();
            std::string text =
                std::string(request.GetMethod()) + " " + url + " " + std::to_string(request.GetClientAddress()) + "\n";
            if (url.find("size") != std::string::npos) {
                unsigned long long sum = 0;
                for (const char c : body) sum += static_cast<unsigned char>(c);
                text += "size=" + std::to_string(body.size()) + " sum=" + std::to_string(sum);
            } else {
                text += body;
            }
            if (url.find("log") != std::string::npos) request.Log("Echo: ", "hello");
            WritePlainTextResponse(writer, text, 200);
        } catch (...) {}
        try {
            request.Finish();
        } catch (...) {}
    }
};

// Answers with its request's body as the whole response, status line and
// head included, so a test can give the exact bytes a plug-in writes.
class CannedPlugIn : public HTTPPlugIn {
public:
    CannedPlugIn() : HTTPPlugIn("cgi-bin\\test\\canned.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        StartDetachedThread([&request] {
            HTTPClientWriter writer(request);
            try {
                std::string response;
                char buffer[4096];
                std::size_t got = 0;
                while (writer.Read(buffer, sizeof buffer, got) && got > 0) response.append(buffer, got);
                writer.Write(response.data(), response.size());
            } catch (...) {}
            try {
                request.Finish();
            } catch (...) {}
        });
    }
};

// Runs until its connection goes away (or 60 seconds pass), watching the abort flag.
class SlowPlugIn : public HTTPPlugIn {
public:
    SlowPlugIn() : HTTPPlugIn("cgi-bin\\test\\slow.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        started = true;
        StartDetachedThread([this, &request] {
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (!request.IsAborted() && std::chrono::steady_clock::now() < end)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            sawAbort = request.IsAborted();
            finished = true;  // before Finish, which lets the connection's Close return
            try {
                request.Finish();
            } catch (...) {}
        });
    }

    std::atomic<bool> started{false};
    std::atomic<bool> sawAbort{false};
    std::atomic<bool> finished{false};
};

// Sends a body of 64 MiB through the standard reply.
class BigPlugIn : public HTTPPlugIn {
public:
    static constexpr std::size_t kBodySize = 64 * 1024 * 1024;

    BigPlugIn() : HTTPPlugIn("cgi-bin\\test\\big.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        StartDetachedThread([this, &request] {
            HTTPClientWriter writer(request);
            const std::string body(kBodySize, 'b');
            if (WritePlainTextResponse(writer, body, 200)) ++replied;
            try {
                request.Finish();
            } catch (...) {}
            ++finished;
        });
    }

    // Requests answered in full, and requests ended.
    std::atomic<int> replied{0};
    std::atomic<int> finished{0};
};

// Holds the event loop that serves a "/park" request, in the request's
// HandleRequest, until Release. A loop that is busy takes no new client: the
// listening socket wakes the first loop that waits in its poll, in the order
// they joined it, so with the first k loops parked the next client goes to
// loop k, which lets a test place its clients on the loops of its choice.
class LoopParking {
public:
    void Park() {
        std::unique_lock<std::mutex> lock(mutex_);
        ++parked_;
        changed_.notify_all();
        changed_.wait_for(lock, std::chrono::seconds(20), [this] { return released_; });
        --parked_;
        changed_.notify_all();
    }
    // Whether count loops are parked within the time limit.
    bool WaitParked(int count) {
        std::unique_lock<std::mutex> lock(mutex_);
        return changed_.wait_for(lock, std::chrono::seconds(20), [&] { return parked_ == count; });
    }
    // Lets every parked loop go on; true when all did within the limit.
    bool Release() {
        std::unique_lock<std::mutex> lock(mutex_);
        released_ = true;
        changed_.notify_all();
        const bool all = changed_.wait_for(lock, std::chrono::seconds(20), [this] { return parked_ == 0; });
        released_ = false;
        return all;
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    int parked_ = 0;
    bool released_ = false;
};

inline LoopParking loopParking;

// A connection as a server built on the stack makes one: an alias table,
// a request filter, a file service that tries a second path, a header, and
// "/park" (LoopParking).
class TestConnection : public HTTPConnection {
public:
    TestConnection(const HTTPConnectionSettings& settings, StatusUpdater& status, void* context)
        : HTTPConnection(settings, status, context) {
        AddAlias("Echo", "cgi-bin/test/echo.exe");
        AddAlias("/", "cgi-bin/test/echo.exe");
    }

    void HandleRequest() override {
        if (GetRequest().target == "/throw") throw ExceptionPL("thrown on purpose");
        if (GetRequest().target == "/park") loopParking.Park();
        HTTPConnection::HandleRequest();
    }

    void ServeFile(const StringPL& path) override {
        if (path == "twice.html") {
            HTTPConnection::ServeFile("nothing.html");
            if (GetResponseStatus() == 404) HTTPConnection::ServeFile("index.html");
            return;
        }
        HTTPConnection::ServeFile(path);
    }

protected:
    void AddResponseHeaders(std::string& headers) override { headers += "X-Test: 1\r\n"; }
};

class TestProtocol : public HTTPProtocol {
public:
    explicit TestProtocol(StatusUpdater& status) : HTTPProtocol(status), pool_(GetConnectionLimit()) {}
    ~TestProtocol() override { pool_.DestroyAll(); }

    std::size_t GetConnectionCount() override { return pool_.GetCount(); }
    HTTPConnection* GetConnection(std::size_t index) override { return pool_.Get(index); }
    HTTPConnection* CreateConnection() override {
        return pool_.Create(GetSettings(), GetStatusUpdater(), GetContext());
    }
    void DestroyConnections() override { pool_.DestroyAll(); }

private:
    ObjectPool<TestConnection> pool_;
};

class TestServer : public HTTPServer {
public:
    explicit TestServer(StatusUpdater& status) : HTTPServer(status), testProtocol_(status) {}
    ~TestServer() override { DestroyEventLoops(); }

    void Configure(const HTTPServerConfiguration& configuration) override {
        ApplyConfiguration(configuration, testProtocol_);
    }
    void Initialize() override {
        status_.LogMessage("TestServer: Initialize");
        connectionManager_.AddProtocol(testProtocol_);
        connectionManager_.Initialize();
        InitializeEventLoops(testProtocol_);
        status_.LogMessage("TestServer: Initialize Complete");
    }

    TestProtocol& Protocol() { return testProtocol_; }

    // Makes the protocols of the further event loops instead of plain test
    // protocols (a test's own subclass, or something done between loops).
    std::function<std::unique_ptr<HTTPProtocol>()> makeLoopProtocol;

protected:
    std::unique_ptr<HTTPProtocol> CreateLoopProtocol() override {
        if (makeLoopProtocol) return makeLoopProtocol();
        return std::make_unique<TestProtocol>(status_);
    }

private:
    TestProtocol testProtocol_;
};

}  // namespace http_test
