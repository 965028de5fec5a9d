#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <condition_variable>
#include <deque>
#include <regex>
#include <string>
#include <vector>

#include "Sharewell/HTTP/Server/ConnectionHooks.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/RequestLog.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/HTTP/Server/TransferThrottle.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace http_test;
using namespace test_support;
using namespace std::chrono_literals;

EchoPlugIn echoPlugIn;
SlowPlugIn slowPlugIn;
BigPlugIn bigPlugIn;
CannedPlugIn cannedPlugIn;

// Keeps the request records the connections report.
class RecordingRequestLog : public RequestLogSink {
public:
    void LogRequest(const RequestRecord& record) override {
        std::lock_guard<std::mutex> lock(mutex_);
        records_.push_back(record);
        records_.back().request = nullptr;
    }
    std::vector<RequestRecord> Records() {
        std::lock_guard<std::mutex> lock(mutex_);
        return records_;
    }

private:
    std::mutex mutex_;
    std::vector<RequestRecord> records_;
};

const std::string kIndexPage = "<html>hello</html>";

// Every case runs on one event loop and on four side by side.
class SharewellHTTPServerLoopbackTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        folder_.Write("www/index.html", kIndexPage);
        std::string data;
        for (int i = 0; i < 300; ++i) data += static_cast<char>(i % 256);
        folder_.Write("www/sub/data.bin", data);
        folder_.Write("secret.txt", "TOP SECRET");
    }

    // Starts the test server on a free loopback port; adjust may change the
    // protocol's settings first.
    void StartServer(const std::function<void(HTTPProtocol&)>& adjust = nullptr) {
        server_ = std::make_unique<TestServer>(status_);
        HTTPProtocol& protocol = server_->Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        protocol.GetSettings().eventLoops = GetParam();
        protocol.SetRequestLog(&requestLog_);
        if (adjust) adjust(protocol);
        server_->Initialize();
        port_ = protocol.GetPort();
        thread_ = std::make_unique<ServerThread>(*server_, status_);
    }

    void StopServer() {
        thread_.reset();
        EXPECT_EQ(server_->Protocol().GetOpenConnectionCount(), 0u);
    }

    void TearDown() override { thread_.reset(); }

    RecordingStatusUpdater status_;
    TemporaryFolder folder_;
    RecordingRequestLog requestLog_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<ServerThread> thread_;
    std::uint32_t port_ = 0;
};

std::string WithoutDate(const std::string& reply) {
    static const std::regex date("\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT\r\n");
    return std::regex_replace(reply, date, "\r\nDate: *\r\n");
}

// Plug-ins, aliases and files, reached through one server over loopback.
TEST_P(SharewellHTTPServerLoopbackTest, DispatchToPlugInsAliasesAndFiles) {
    StartServer();
    const std::string echo = "/cgi-bin/test/echo.exe";
    const std::string data = ReadWholeFile(folder_.Path("www/sub/data.bin"));
    const std::string client = " 2130706433";
    const struct {
        std::string request;
        int status;
        bool plugIn;       // answered by the echo plug-in
        std::string body;  // exact; for the plug-in its first line
        const char* contentType;
    } cases[] = {
        {"GET /index.html HTTP/1.1\r\n\r\n", 200, false, kIndexPage, "text/html"},
        {"GET /index.html?x=1 HTTP/1.1\r\n\r\n", 200, false, kIndexPage, "text/html"},
        {"GET http://example/index.html HTTP/1.1\r\n\r\n", 200, false, kIndexPage, "text/html"},
        {"GET /%69ndex.html HTTP/1.1\r\n\r\n", 200, false, kIndexPage, "text/html"},
        {"GET //sub///data.bin HTTP/1.1\r\n\r\n", 200, false, data, "application/octet-stream"},
        {"GET /twice.html HTTP/1.1\r\n\r\n", 200, false, kIndexPage, "text/html"},  // the second ServeFile wins
        {"GET /missing.html HTTP/1.1\r\n\r\n", 404, false, "404 Not Found\r\n", "text/plain"},
        {"GET /sub HTTP/1.1\r\n\r\n", 404, false, "404 Not Found\r\n", "text/plain"},
        {"POST /index.html HTTP/1.1\r\nContent-Length: 2\r\n\r\nab", 405, false, "405 Method Not Allowed\r\n",
         "text/plain"},
        {"HEAD /index.html HTTP/1.1\r\n\r\n", 501, false, "501 Not Implemented\r\n", "text/plain"},
        {"PUT /index.html HTTP/1.1\r\n\r\n", 501, false, "501 Not Implemented\r\n", "text/plain"},
        {"GET /cgi-bin/missing.exe HTTP/1.1\r\n\r\n", 404, false, "404 Not Found\r\n", "text/plain"},
        {"GET /echoes HTTP/1.1\r\n\r\n", 404, false, "404 Not Found\r\n", "text/plain"},
        // A failing request slot ends that request only.
        {"GET /throw HTTP/1.1\r\n\r\n", 500, false, "500 Internal Server Error\r\n", "text/plain"},
        {"GET " + echo + "?a=b HTTP/1.1\r\n\r\n", 200, true, "GET " + echo + "?a=b" + client, "text/plain"},
        {"GET /CGI-BIN/Test/ECHO.exe HTTP/1.1\r\n\r\n", 200, true, "GET /CGI-BIN/Test/ECHO.exe" + client, "text/plain"},
        {"GET " + echo + "/more/-siteversion HTTP/1.1\r\n\r\n", 200, true,
         "GET " + echo + "/more/-siteversion" + client, "text/plain"},
        {"POST " + echo + " HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello", 200, true, "POST " + echo + client,
         "text/plain"},
        // Aliases: the first segment in any case, or the whole path "/".
        {"GET /echo/more?q=2 HTTP/1.1\r\n\r\n", 200, true, "GET " + echo + "/more?q=2" + client, "text/plain"},
        {"GET /ECHO HTTP/1.1\r\n\r\n", 200, true, "GET " + echo + client, "text/plain"},
        {"GET /?page=Main HTTP/1.1\r\n\r\n", 200, true, "GET " + echo + "?page=Main" + client, "text/plain"},
    };
    for (const auto& c : cases) {
        const ParsedResponse response = Exchange(port_, c.request);
        ASSERT_TRUE(response.complete) << c.request;
        EXPECT_EQ(response.status, c.status) << c.request;
        EXPECT_EQ(response.Header("content-type"), c.contentType) << c.request;
        if (c.plugIn) {
            EXPECT_EQ(response.body.substr(0, response.body.find('\n')), c.body) << c.request;
            EXPECT_EQ(response.Header("x-vantrel-zazadivi-status"), "1") << c.request;
        } else {
            EXPECT_EQ(response.body, c.body) << c.request;
            EXPECT_EQ(response.Header("x-test"), "1") << c.request;
        }
    }
    // The POST body reached the plug-in.
    const ParsedResponse posted = Exchange(port_, "POST " + echo + " HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
    EXPECT_EQ(posted.body, "POST " + echo + " 2130706433\nhello");
    EXPECT_TRUE(status_.HasLine("HTTPConnection: request failed: thrown on purpose"));
}

// The server's own replies, byte for byte (the date aside).
TEST_P(SharewellHTTPServerLoopbackTest, ExactErrorReplies) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().maxRequestLineLength = 100; });
    const std::string plain = "Content-Type: text/plain\r\n";
    const struct {
        std::string request;
        std::string reply;
        bool closes;
    } cases[] = {
        {"GET /missing.html HTTP/1.1\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nDate: *\r\n" + plain + "Content-Length: 15\r\nX-Test: 1\r\n\r\n404 Not Found\r\n",
         false},
        {"GET /missing.html HTTP/1.1\r\nConnection: close\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nDate: *\r\n" + plain +
             "Content-Length: 15\r\nConnection: close\r\nX-Test: 1\r\n\r\n404 Not Found\r\n",
         true},
        {"GET /missing.html HTTP/1.0\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nDate: *\r\n" + plain +
             "Content-Length: 15\r\nConnection: close\r\nX-Test: 1\r\n\r\n404 Not Found\r\n",
         true},
        {"GET /missing.html HTTP/1.0\r\nConnection: keep-alive\r\n\r\n",
         "HTTP/1.1 404 Not Found\r\nDate: *\r\n" + plain +
             "Content-Length: 15\r\nConnection: keep-alive\r\nX-Test: 1\r\n\r\n404 Not Found\r\n",
         false},
        {"POST /index.html HTTP/1.1\r\nContent-Length: 0\r\n\r\n",
         "HTTP/1.1 405 Method Not Allowed\r\nDate: *\r\n" + plain +
             "Content-Length: 24\r\nAllow: GET\r\nX-Test: 1\r\n\r\n405 Method Not Allowed\r\n",
         false},
        {"DELETE /index.html HTTP/1.1\r\n\r\n",
         "HTTP/1.1 501 Not Implemented\r\nDate: *\r\n" + plain +
             "Content-Length: 21\r\nX-Test: 1\r\n\r\n501 Not Implemented\r\n",
         false},
        {"GET /a/../index.html HTTP/1.1\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nDate: *\r\n" + plain +
             "Content-Length: 17\r\nX-Test: 1\r\n\r\n400 Bad Request\r\n",
         false},
        {"GET /index.html HTTP/1.1\r\nRange: bytes=18-\r\n\r\n",
         "HTTP/1.1 416 Range Not Satisfiable\r\nDate: *\r\n" + plain +
             "Content-Length: 27\r\nContent-Range: bytes */18\r\nX-Test: 1\r\n\r\n416 Range Not Satisfiable\r\n",
         false},
        {"GET /throw HTTP/1.1\r\n\r\n",
         "HTTP/1.1 500 Internal Server Error\r\nDate: *\r\n" + plain +
             "Content-Length: 27\r\nConnection: close\r\nX-Test: 1\r\n\r\n500 Internal Server Error\r\n",
         true},
        // Refused heads: the stream cannot be trusted any further, so it ends.
        {"BAD\r\n\r\n",
         "HTTP/1.1 400 Bad Request\r\nDate: *\r\n" + plain +
             "Content-Length: 17\r\nConnection: close\r\nX-Test: 1\r\n\r\n400 Bad Request\r\n",
         true},
        {"GET /" + std::string(100, 'a') + " HTTP/1.1\r\n\r\n",
         "HTTP/1.1 414 URI Too Long\r\nDate: *\r\n" + plain +
             "Content-Length: 18\r\nConnection: close\r\nX-Test: 1\r\n\r\n414 URI Too Long\r\n",
         true},
        {"POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 3000000000\r\n\r\n",
         "HTTP/1.1 413 Payload Too Large\r\nDate: *\r\n" + plain +
             "Content-Length: 23\r\nConnection: close\r\nX-Test: 1\r\n\r\n413 Payload Too Large\r\n",
         true},
        {"POST /cgi-bin/test/echo.exe HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n",
         "HTTP/1.1 501 Not Implemented\r\nDate: *\r\n" + plain +
             "Content-Length: 21\r\nConnection: close\r\nX-Test: 1\r\n\r\n501 Not Implemented\r\n",
         true},
        {"GET / HTTP/3.0\r\n\r\n",
         "HTTP/1.1 505 HTTP Version Not Supported\r\nDate: *\r\n" + plain +
             "Content-Length: 32\r\nConnection: close\r\nX-Test: 1\r\n\r\n505 HTTP Version Not Supported\r\n",
         true},
    };
    for (const auto& c : cases) {
        TestClient client(port_);
        client.Send(c.request);
        const ParsedResponse response = client.ReceiveResponse();
        ASSERT_TRUE(response.complete) << c.request;
        EXPECT_EQ(WithoutDate(response.head + response.body), c.reply) << c.request;
        if (c.closes) {
            EXPECT_TRUE(client.ServerClosed()) << c.request;
        } else {
            client.Send("GET /index.html HTTP/1.1\r\n\r\n");
            EXPECT_EQ(client.ReceiveResponse().body, kIndexPage) << c.request;
        }
    }
}

TEST_P(SharewellHTTPServerLoopbackTest, PathsOutsideTheRootAreRefused) {
    StartServer();
    const std::string outside = folder_.Path("secret.txt");
    const struct {
        std::string target;
        int status;
    } cases[] = {
        {"/../secret.txt", 400},
        {"/sub/../../secret.txt", 400},
        {"/%2e%2e/secret.txt", 400},
        {"/%2E%2E/secret.txt", 400},
        {"/.%2e/secret.txt", 400},
        {"/..%2fsecret.txt", 400},
        {"/..%2Fsecret.txt", 400},
        {"/..%5csecret.txt", 400},
        {"/sub%2f..%2f..%2fsecret.txt", 400},
        {"/..\\secret.txt", 400},
        {"\\..\\secret.txt", 400},
        {"/secret.txt%00.html", 400},
        {"/%252e%252e/secret.txt", 404},  // decoded once: a name "%2e%2e" under the root
        {"http://host/../secret.txt", 400},
        {"../secret.txt", 400},
        {"secret.txt", 400},
        {"/" + outside, 404},  // an absolute path is a path below the root
        {"//" + outside, 404},
        {"/./secret.txt", 400},
        {"/cgi-bin/../secret.txt", 400},
    };
    for (const auto& c : cases) {
        const ParsedResponse response = Exchange(port_, "GET " + c.target + " HTTP/1.1\r\n\r\n");
        ASSERT_TRUE(response.complete) << c.target;
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.body.find("TOP SECRET"), std::string::npos) << c.target;
    }
}

TEST_P(SharewellHTTPServerLoopbackTest, KeepAliveAndPipelining) {
    StartServer();
    {
        TestClient client(port_);
        client.Send("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
        const ParsedResponse first = client.ReceiveResponse();
        EXPECT_EQ(first.body, kIndexPage);
        EXPECT_EQ(first.Header("connection"), "");
        client.Send("GET /sub/data.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        const ParsedResponse second = client.ReceiveResponse();
        EXPECT_EQ(second.status, 200);
        EXPECT_EQ(second.body.size(), 300u);
        // Two requests in one write come back in order.
        client.Send("GET /missing HTTP/1.1\r\n\r\nGET /index.html HTTP/1.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().status, 404);
        const ParsedResponse last = client.ReceiveResponse();
        EXPECT_EQ(last.body, kIndexPage);
        EXPECT_EQ(last.Header("connection"), "close");
        EXPECT_TRUE(client.ServerClosed());
    }
    {
        // HTTP/1.0 keeps the connection only when asked to.
        TestClient client(port_);
        client.Send("GET /index.html HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
        const ParsedResponse first = client.ReceiveResponse();
        EXPECT_EQ(first.Header("connection"), "keep-alive");
        client.Send("GET /index.html HTTP/1.0\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().Header("connection"), "close");
        EXPECT_TRUE(client.ServerClosed());
    }
    {
        // A plug-in's response with a length keeps an HTTP/1.1 connection:
        // two requests one after the other, then two in one write.
        TestClient client(port_);
        client.Send("GET /cgi-bin/test/echo.exe HTTP/1.1\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().status, 200);
        client.Send("POST /cgi-bin/test/echo.exe/again HTTP/1.1\r\nContent-Length: 4\r\n\r\nbody");
        const ParsedResponse second = client.ReceiveResponse();
        EXPECT_EQ(second.body, "POST /cgi-bin/test/echo.exe/again 2130706433\nbody");
        client.Send(
            "GET /cgi-bin/test/echo.exe/third HTTP/1.1\r\n\r\n"
            "GET /cgi-bin/test/echo.exe/fourth HTTP/1.1\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().body, "GET /cgi-bin/test/echo.exe/third 2130706433\n");
        EXPECT_EQ(client.ReceiveResponse().body, "GET /cgi-bin/test/echo.exe/fourth 2130706433\n");
        EXPECT_TRUE(client.ServerClosed());
    }
    StopServer();
    // Every request was reported once, with its status and its bytes.
    const auto records = requestLog_.Records();
    ASSERT_EQ(records.size(), 10u);
    EXPECT_EQ(records[0].url, "/index.html");
    EXPECT_EQ(records[0].status, 200);
    EXPECT_TRUE(records[0].completed);
    EXPECT_EQ(records[0].clientAddress, 2130706433u);
    EXPECT_EQ(records[2].status, 404);
    for (std::size_t i = 6; i < records.size(); ++i) {
        EXPECT_EQ(records[i].status, 200);  // read from the plug-in's status line
        EXPECT_GT(records[i].bytesSent, 0u);
        EXPECT_TRUE(records[i].completed);
    }
}

// Whether the connection goes on after a plug-in's response depends on the
// request and on the response the plug-in wrote: the bytes reach the client
// as written either way.
TEST_P(SharewellHTTPServerLoopbackTest, PlugInResponsesKeepTheConnectionOnlyWhenTheirEndIsKnown) {
    StartServer();
    struct Case {
        const char* name;
        const char* version;  // of the request
        const char* requestHeaders;
        std::string response;
        bool kept;
    };
    const std::vector<Case> cases{
        {"length", "1.1", "", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", true},
        {"line feeds alone", "1.1", "", "HTTP/1.1 200 OK\nContent-Length: 5\n\nhello", true},
        {"no length", "1.1", "", "HTTP/1.1 200 OK\r\n\r\nhello", false},
        {"body longer than its length", "1.1", "", "HTTP/1.1 200 OK\r\nContent-Length: 3\r\n\r\nhello", false},
        {"response asks to close", "1.1", "", "HTTP/1.1 200 OK\r\nConnection: close\r\nContent-Length: 5\r\n\r\nhello",
         false},
        {"request asks to close", "1.1", "Connection: close\r\n", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello",
         false},
        {"HTTP/1.0 response", "1.1", "", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", false},
        {"HTTP/1.0 request, response silent", "1.0", "Connection: keep-alive\r\n",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", false},
        {"HTTP/1.0 request, response keeps it", "1.0", "Connection: keep-alive\r\n",
         "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 5\r\n\r\nhello", true},
        {"no status line", "1.1", "", "Content-Length: 5\r\n\r\nhello", false},
    };
    for (const Case& c : cases) {
        TestClient client(port_);
        client.Send(std::string("POST /cgi-bin/test/canned.exe HTTP/") + c.version + "\r\n" + c.requestHeaders +
                    "Content-Length: " + std::to_string(c.response.size()) + "\r\n\r\n" + c.response);
        if (!c.kept) {
            EXPECT_EQ(client.ReceiveAll(), c.response) << c.name;  // everything, then the close
            continue;
        }
        std::string got;  // exactly the response's bytes: the connection stays
        for (std::string more; got.size() < c.response.size() && !(more = client.ReceiveSome()).empty();) got += more;
        EXPECT_EQ(got, c.response) << c.name;
        client.Send(std::string("GET /index.html HTTP/") + c.version + "\r\nConnection: close\r\n\r\n");
        EXPECT_EQ(client.ReceiveResponse().body, kIndexPage) << c.name;
        EXPECT_TRUE(client.ServerClosed()) << c.name;
    }
    StopServer();
}

TEST_P(SharewellHTTPServerLoopbackTest, LargeBodiesBothWays) {
    StartServer();
    std::string upload(3 * 1024 * 1024 + 11, '\0');
    unsigned long long sum = 0;
    for (std::size_t i = 0; i < upload.size(); ++i) {
        upload[i] = static_cast<char>((i * 7) % 251);
        sum += static_cast<unsigned char>(upload[i]);
    }
    const ParsedResponse echoed = Exchange(port_, "POST /cgi-bin/test/echo.exe?size HTTP/1.1\r\nContent-Length: " +
                                                      std::to_string(upload.size()) + "\r\n\r\n" + upload);
    EXPECT_EQ(echoed.body, "POST /cgi-bin/test/echo.exe?size 2130706433\nsize=" + std::to_string(upload.size()) +
                               " sum=" + std::to_string(sum));

    // A client that waits for leave before it sends the body.
    TestClient waiting(port_);
    waiting.Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 4\r\nExpect: 100-continue\r\n\r\n");
    EXPECT_EQ(waiting.ReceiveSome(), "HTTP/1.1 100 Continue\r\n\r\n");
    waiting.Send("data");
    const ParsedResponse continued = waiting.ReceiveResponse();
    EXPECT_EQ(continued.status, 200);
    EXPECT_EQ(continued.body, "POST /cgi-bin/test/echo.exe 2130706433\ndata");

    const int finishedBefore = bigPlugIn.finished;
    const int repliedBefore = bigPlugIn.replied;
    const ParsedResponse big = Exchange(port_, "GET /cgi-bin/test/big.exe HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(big.complete);
    EXPECT_EQ(big.body.size(), BigPlugIn::kBodySize);
    EXPECT_EQ(big.body.find_first_not_of('b'), std::string::npos);
    EXPECT_TRUE(WaitFor([&] { return bigPlugIn.finished == finishedBefore + 1; }));
    EXPECT_EQ(bigPlugIn.replied, repliedBefore + 1);
}

// Clients that vanish in the middle of a file or a plug-in reply leave the
// server serving, with no connection or descriptor left behind.
TEST_P(SharewellHTTPServerLoopbackTest, ClientDropsMidReply) {
    folder_.Write("www/big.bin", std::string(32 * 1024 * 1024, 'f'));
    StartServer();
    const std::size_t descriptorsBefore = OpenDescriptorCount();
    const int finishedBefore = bigPlugIn.finished;
    const int repliedBefore = bigPlugIn.replied;
    for (const char* target : {"/big.bin", "/cgi-bin/test/big.exe"}) {
        for (int round = 0; round < 3; ++round) {
            TestClient client(port_);
            client.Send(std::string("GET ") + target + " HTTP/1.1\r\n\r\n");
            EXPECT_FALSE(client.ReceiveSome(4096).empty());
            if (round == 0)
                client.Reset();
            else if (round == 1)
                client.Close();
            else
                ::shutdown(client.Socket(), SHUT_RDWR);
        }
    }
    EXPECT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 0; }));
    EXPECT_TRUE(WaitFor([&] { return bigPlugIn.finished == finishedBefore + 3; }));
    EXPECT_EQ(bigPlugIn.replied, repliedBefore);  // each writer saw its client go
    EXPECT_EQ(Exchange(port_, "GET /index.html HTTP/1.1\r\n\r\n").body, kIndexPage);
    EXPECT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 0; }));
    EXPECT_EQ(OpenDescriptorCount(), descriptorsBefore);
    StopServer();
}

TEST_P(SharewellHTTPServerLoopbackTest, StopWithASlowPlugInRunning) {
    StartServer();
    slowPlugIn.started = false;
    slowPlugIn.finished = false;
    TestClient client(port_);
    client.Send("GET /cgi-bin/test/slow.exe HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitFor([] { return slowPlugIn.started.load(); }));
    thread_->Stop();
    // Close aborted the request and waited for the plug-in to finish.
    EXPECT_TRUE(slowPlugIn.finished);
    EXPECT_TRUE(slowPlugIn.sawAbort);
    EXPECT_TRUE(client.ServerClosed());
    EXPECT_TRUE(thread_->Failure().empty());
    std::vector<std::string> expected = {"TestServer: Initialize",
                                         "TCPConnectionManager: Initialize",
                                         "TCPConnectionManager: Initialize Complete",
                                         "TestServer: Initialize Complete",
                                         "HTTPServer: Run",
                                         "HTTPServer: Run Complete",
                                         "HTTPServer: Close",
                                         "HTTPServer: Close Complete"};
    if (GetParam() > 1) expected.insert(expected.begin() + 3, "HTTPServer: 4 event loops");
    EXPECT_EQ(status_.Lines(), expected);
}

TEST_P(SharewellHTTPServerLoopbackTest, ConnectionLoggingAndPlugInLog) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().logConnections = true; });
    slowPlugIn.started = false;
    TestClient client(port_);
    client.Send("GET /cgi-bin/test/slow.exe HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(WaitFor([] { return slowPlugIn.started.load(); }));
    EXPECT_EQ(Exchange(port_, "GET /cgi-bin/test/echo.exe?log HTTP/1.1\r\n\r\n").status, 200);
    thread_->Stop();
    EXPECT_TRUE(status_.HasLine("(127.0.0.1) Echo: (/cgi-bin/test/echo.exe?log) hello"));
    EXPECT_TRUE(status_.HasLine("HTTPConnection: Closing Connection From 127.0.0.1"));
}

TEST_P(SharewellHTTPServerLoopbackTest, IdleConnectionsTimeOut) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().readTimeOut = 100 * 1000; });
    TestClient silent(port_);
    TestClient partial(port_);
    partial.Send("GET /index.html HTTP/1.1\r\n");  // never finished
    EXPECT_TRUE(silent.ServerClosed());
    EXPECT_TRUE(partial.ServerClosed());
    EXPECT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 0; }));
}

// Beyond the connection limit a new client takes the place of an idle one;
// the count never passes the limit.
TEST_P(SharewellHTTPServerLoopbackTest, ConnectionLimit) {
    StartServer([](HTTPProtocol& protocol) { protocol.SetMaxConnections(2); });
    auto first = std::make_unique<TestClient>(port_);
    TestClient second(port_);
    first->Send("GET /index.html HTTP/1.1\r\n\r\n");
    second.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(first->ReceiveResponse().status, 200);
    EXPECT_EQ(second.ReceiveResponse().status, 200);
    TestClient third(port_);
    third.Send("GET /index.html HTTP/1.1\r\n\r\n");
    std::atomic<bool> done{false};
    std::size_t most = 0;
    std::thread watch([&] {
        while (!done) {
            most = std::max(most, server_->Protocol().GetOpenConnectionCount());
            std::this_thread::sleep_for(1ms);
        }
    });
    first.reset();
    EXPECT_EQ(third.ReceiveResponse().body, kIndexPage);
    done = true;
    watch.join();
    EXPECT_LE(most, 2u);
    StopServer();
    EXPECT_EQ(server_->Protocol().GetMaxConnections(), 2u);
    server_->Protocol().SetMaxConnections(100000);
    EXPECT_EQ(server_->Protocol().GetMaxConnections(), HTTPProtocol::kDefaultConnectionLimit);
}

// The earlier client whose connection the server closed to make room for a
// new one, waited for (none: clients.size()). One loop closes the connection
// that fell idle first. With several, each loop marks its own connections
// idle as it gets to them, so on a busy machine a loop held back between
// writing a response and marking its connection may mark it after a later
// one's on another loop: any of the earlier clients may be the one.
template <class Clients>
std::size_t ClosedToMakeRoom(const Clients& clients) {
    std::size_t closed = clients.size();
    WaitFor([&] {
        for (std::size_t i = 0; i < clients.size(); ++i)
            if (clients[i]->ServerClosedNow()) closed = i;
        return closed < clients.size();
    });
    return closed;
}

// At the limit, round after round, each new client takes the place of the
// connection idle longest, whichever loop holds it and whether that loop's
// listener rests or not. The listeners rest far longer than the clients
// wait, so a client is served only by the loop that made room for it, never
// by a listener whose rest ran out.
TEST_P(SharewellHTTPServerLoopbackTest, AtTheLimitTheLoopThatMakesRoomTakesTheClient) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.SetMaxConnections(2);
        protocol.SetListenerRest(120s);
    });
    std::deque<std::unique_ptr<TestClient>> clients;
    for (int round = 0; round < 12; ++round) {
        clients.push_back(std::make_unique<TestClient>(port_, 20s));
        clients.back()->Send("GET /index.html HTTP/1.1\r\n\r\n");
        const ParsedResponse response = clients.back()->ReceiveResponse();
        ASSERT_EQ(response.body, kIndexPage) << "round " << round;
        if (clients.size() > 2) {
            // The one idle longest lost its place: with one loop the oldest.
            const std::size_t closed = ClosedToMakeRoom(clients);
            ASSERT_LT(closed, 2u) << "round " << round;
            if (GetParam() == 1) {
                EXPECT_EQ(closed, 0u) << "round " << round;
            }
            clients.erase(clients.begin() + static_cast<std::ptrdiff_t>(closed));
        }
        EXPECT_LE(server_->Protocol().GetOpenConnectionCount(), 2u);
    }
    StopServer();
}

// A protocol whose set-up fails after the stack's own, as a loop does that
// runs out of descriptors or memory on the way.
class SetUpFailingProtocol : public TestProtocol {
public:
    using TestProtocol::TestProtocol;
    void Initialize() override {
        TestProtocol::Initialize();
        throw SocketSetupError("made to fail");
    }
};

// A loop that cannot be set up is left out of the group: the others serve,
// share the plug-in slots and the connection limit among themselves, and
// nothing is asked of the loop that never runs.
TEST_P(SharewellHTTPServerLoopbackTest, ALoopThatCannotBeSetUpIsLeftOut) {
    int made = 0;
    StartServer([&](HTTPProtocol& protocol) {
        protocol.GetSettings().maxPlugInRequests = 1;
        protocol.SetMaxConnections(3);
        server_->makeLoopProtocol = [&]() -> std::unique_ptr<HTTPProtocol> {
            if (++made % 2 == 1) return std::make_unique<SetUpFailingProtocol>(status_);
            return std::make_unique<TestProtocol>(status_);
        };
    });
    const std::size_t loops = GetParam() > 1 ? 2 : 1;  // loops 2 and 4 failed
    EXPECT_EQ(server_->GetEventLoopCount(), loops);
    EXPECT_EQ(server_->Protocol().GetEventLoopCount(), loops);
    if (GetParam() > 1) {
        EXPECT_TRUE(status_.HasLine("HTTPServer: event loop 2 could not be set up: made to fail"));
        EXPECT_TRUE(status_.HasLine("HTTPServer: event loop 4 could not be set up: made to fail"));
        EXPECT_TRUE(status_.HasLine("HTTPServer: 2 event loops"));
    }
    // One plug-in slot for three clients at once: each freed slot wakes the
    // waiters of the loops there are.
    std::vector<std::unique_ptr<TestClient>> clients;
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(port_));
        clients.back()->Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 1\r\n\r\n" + std::to_string(i));
    }
    for (auto& client : clients) EXPECT_EQ(client->ReceiveResponse().status, 200);
    clients.clear();
    EXPECT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 0; }));
    // At the limit a new client takes the place of the idle one that is
    // oldest, on whichever loop of the group holds it.
    for (int i = 0; i < 3; ++i) {
        clients.push_back(std::make_unique<TestClient>(port_));
        clients.back()->Send("GET /index.html HTTP/1.1\r\n\r\n");
        EXPECT_EQ(clients.back()->ReceiveResponse().body, kIndexPage);
    }
    TestClient fourth(port_);
    fourth.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(fourth.ReceiveResponse().body, kIndexPage);
    const std::size_t closed = ClosedToMakeRoom(clients);
    EXPECT_LT(closed, clients.size());
    if (GetParam() == 1) {
        EXPECT_EQ(closed, 0u);
    }
    clients.clear();
    StopServer();
}

// At the limit with nobody idle, the slowest request under way (a second
// old or more) makes room: a head a byte long goes before a longer head and
// a body begun, each from an address of its own. A connection idle (long
// enough that its next request cannot be on its way) goes before any
// request under way, and the requests left alone finish.
TEST_P(SharewellHTTPServerLoopbackTest, AtTheLimitTheSlowestRequestUnderWayMakesRoom) {
    StartServer([](HTTPProtocol& protocol) { protocol.SetMaxConnections(4); });
    TestClient slowest(port_, 20s, "127.0.0.11");
    slowest.Send("G");
    TestClient head(port_, 20s, "127.0.0.12");
    head.Send("GET /index.html HTTP/1.1\r\nHost: x\r\n");
    TestClient body(port_, 20s, "127.0.0.13");
    body.Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'b'));
    TestClient longer(port_, 20s, "127.0.0.14");
    longer.Send("GET /index.html HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n");
    ASSERT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount() == 4; }));
    // Past the age a request must have to be closed, and past every loop's
    // once-a-second look at its requests.
    std::this_thread::sleep_for(HTTPConnection::kLeastAgeToMakeRoom + 1200ms);

    TestClient newcomer(port_, 20s, "127.0.0.21");
    newcomer.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(newcomer.ReceiveResponse().body, kIndexPage);
    EXPECT_TRUE(slowest.ServerClosed());
    EXPECT_TRUE(
        status_.HasLine(RefusalLog::LineFor("a slow request closed to make room at the connection limit", 0x7f00000b)));
    // The newcomer, kept alive, is idle now: once it has waited long enough
    // that no request of it can be on its way, the next one takes its place.
    std::this_thread::sleep_for(HTTPConnection::kLeastIdleToMakeRoom + 100ms);
    TestClient next(port_, 20s, "127.0.0.22");
    next.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(next.ReceiveResponse().body, kIndexPage);
    EXPECT_TRUE(newcomer.ServerClosed());
    for (TestClient* kept : {&head, &body, &longer}) EXPECT_FALSE(kept->ServerClosedNow());
    head.Send("\r\n");
    EXPECT_EQ(head.ReceiveResponse().body, kIndexPage);
    body.Send(std::string(600, 'b'));
    const ParsedResponse echoed = body.ReceiveResponse();
    EXPECT_EQ(echoed.status, 200);
    EXPECT_NE(echoed.body.find(std::string(1000, 'b')), std::string::npos);
    EXPECT_LE(server_->Protocol().GetOpenConnectionCount(), 4u);
}

// However slowly it trickles in, a head has a deadline of its own from its
// first byte; the read time-out (a minute here) still lets a silent
// connection wait, and a head that comes in pieces within its time is
// answered.
TEST_P(SharewellHTTPServerLoopbackTest, ARequestHeadHasADeadlineOfItsOwn) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().requestHeadTimeOut = 1000 * 1000; });
    TestClient silent(port_);
    TestClient trickle(port_);
    const std::string head = "GET /index.html HTTP/1.1\r\nHost: x\r\nAccept: */*\r\n";
    bool closed = false;
    for (std::size_t i = 0; i < head.size() && !closed; ++i) {
        closed = !trickle.Send(head.substr(i, 1)) || trickle.ServerClosedNow();
        if (!closed) std::this_thread::sleep_for(200ms);
    }
    EXPECT_TRUE(closed || trickle.ServerClosed());
    EXPECT_TRUE(
        status_.HasLine(RefusalLog::LineFor("a request head not complete within the head time-out", 0x7f000001)));
    EXPECT_FALSE(silent.ServerClosedNow());
    TestClient pieces(port_);
    pieces.Send("GET /index.html HTTP/1.1\r\n");
    std::this_thread::sleep_for(300ms);
    pieces.Send("\r\n");
    EXPECT_EQ(pieces.ReceiveResponse().body, kIndexPage);
    silent.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(silent.ReceiveResponse().body, kIndexPage);
}

// At the limit an address holding its share of the places (a quarter of
// eight) gets one only in place of its own idle connection: without one it
// is refused at once, and another address's connection keeps its place;
// another address's newcomer takes the place of its slowest request. Below
// the limit one address takes every place.
TEST_P(SharewellHTTPServerLoopbackTest, AtTheLimitAnAddressAtItsShareGetsAPlaceOnlyInPlaceOfItsOwn) {
    StartServer([](HTTPProtocol& protocol) { protocol.SetMaxConnections(8); });
    constexpr std::uint32_t kFirst = 0x7f000001;
    const std::string beyondShare =
        RefusalLog::LineFor("a connection beyond the address's share at the connection limit", kFirst);
    std::vector<std::unique_ptr<TestClient>> heads;
    for (int i = 0; i < 8; ++i) {
        heads.push_back(std::make_unique<TestClient>(port_));
        heads.back()->Send("GET /index.html HTTP/1.1\r\n");
    }
    ASSERT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount(kFirst) == 8; }));
    // Old enough to be closed for another address, and seen so by every loop.
    std::this_thread::sleep_for(HTTPConnection::kLeastAgeToMakeRoom + 1200ms);
    TestClient ninth(port_);
    ninth.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(ninth.ServerClosed());
    EXPECT_TRUE(WaitFor([&] { return status_.HasLine(beyondShare); }));
    EXPECT_EQ(server_->Protocol().GetOpenConnectionCount(kFirst), 8u);

    TestClient other(port_, 20s, "127.0.0.2");
    other.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(other.ReceiveResponse().body, kIndexPage);
    EXPECT_TRUE(WaitFor([&] { return server_->Protocol().GetOpenConnectionCount(kFirst) == 7; }));
    std::this_thread::sleep_for(HTTPConnection::kLeastIdleToMakeRoom + 100ms);
    TestClient tenth(port_);
    tenth.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(tenth.ServerClosed());
    EXPECT_FALSE(other.ServerClosedNow());

    // One of its heads ends and its connection falls idle: the next of the
    // address takes its place (on one loop, which holds that connection),
    // and the other address's idle connection stays.
    TestClient* finished = nullptr;
    for (auto& head : heads)
        if (!finished && !head->ServerClosedNow()) finished = head.get();
    ASSERT_NE(finished, nullptr);
    finished->Send("\r\n");
    EXPECT_EQ(finished->ReceiveResponse().body, kIndexPage);
    if (GetParam() == 1) {
        TestClient eleventh(port_);
        eleventh.Send("GET /index.html HTTP/1.1\r\n\r\n");
        EXPECT_EQ(eleventh.ReceiveResponse().body, kIndexPage);
        EXPECT_TRUE(finished->ServerClosed());
    }
    EXPECT_FALSE(other.ServerClosedNow());
    EXPECT_EQ(server_->Protocol().GetOpenConnectionCount(0x7f000002), 1u);
    EXPECT_LE(server_->Protocol().GetOpenConnectionCount(), 8u);
}

// A throttle that lets 8 KiB through per call, and nothing once 64 KiB are
// out until the hooks have heard the client's back channel.
class GatedThrottle : public TransferThrottle {
public:
    explicit GatedThrottle(const std::string& backChannel) : backChannel_(backChannel) {}
    std::size_t Allowance(Clock::time_point) override {
        if (consumed >= 64 * 1024 && backChannel_.empty()) {
            ++waits;
            return 0;
        }
        return 8192;
    }
    void Consumed(std::size_t bytes, Clock::time_point) override { consumed += bytes; }
    Clock::time_point RetryAt(Clock::time_point now) override { return now + std::chrono::milliseconds(1); }

    std::size_t consumed = 0;
    int waits = 0;

private:
    const std::string& backChannel_;
};

class TestHooks : public ConnectionHooks {
public:
    void ResponseStarting(HTTPConnection& connection, std::string* headLines) override {
        ++started;
        if (connection.GetRequest().target.find("throttle") != std::string::npos)
            connection.SetTransferThrottle(throttle);
        if (headLines) *headLines += "X-Hook: 1\r\n";
    }
    std::size_t ReceivedWhileResponding(HTTPConnection&, ConstData data) override {
        backChannel.append(data.begin, data.size());
        return data.size();
    }
    void ResponseEnded(HTTPConnection& connection, bool completed) override {
        completed ? ++completedResponses : ++brokenResponses;
        EXPECT_EQ(connection.GetTransferThrottle() != nullptr,
                  connection.GetRequest().target.find("throttle") != std::string::npos);
    }

    std::string backChannel;
    std::shared_ptr<GatedThrottle> throttle = std::make_shared<GatedThrottle>(backChannel);
    int started = 0;
    int completedResponses = 0;
    int brokenResponses = 0;
};

// The hooks on every connection: a throttle on the sending path, header
// lines, and the bytes a client sends back while its download runs.
TEST_P(SharewellHTTPServerLoopbackTest, ConnectionHooks) {
    const std::string big(1024 * 1024, 'z');
    folder_.Write("www/big.bin", big);
    TestHooks hooks;
    StartServer([&](HTTPProtocol& protocol) { protocol.SetConnectionHooks(&hooks); });
    TestClient client(port_);
    client.Send("GET /big.bin?throttle HTTP/1.1\r\n\r\n");
    std::string received;
    while (received.size() < 64 * 1024) {
        const std::string more = client.ReceiveSome();
        ASSERT_FALSE(more.empty());
        received += more;
    }
    client.Send(std::string("\0back channel", 13));
    std::string all = received;
    const std::size_t headEnd = all.find("\r\n\r\n") + 4;
    while (all.size() < headEnd + big.size()) {
        const std::string more = client.ReceiveSome();
        ASSERT_FALSE(more.empty());
        all += more;
    }
    EXPECT_EQ(all.substr(headEnd), big);
    EXPECT_NE(all.find("X-Hook: 1\r\n"), std::string::npos);
    // The connection goes on: the back channel did not become a request.
    client.Send("GET /index.html HTTP/1.1\r\n\r\n");
    const ParsedResponse next = client.ReceiveResponse();
    EXPECT_EQ(next.body, kIndexPage);
    EXPECT_EQ(next.Header("x-hook"), "1");
    client.Close();
    StopServer();
    EXPECT_EQ(hooks.backChannel, std::string("\0back channel", 13));
    EXPECT_EQ(hooks.throttle->consumed, all.size());
    EXPECT_GT(hooks.throttle->waits, 0);
    EXPECT_EQ(hooks.started, 2);
    EXPECT_EQ(hooks.completedResponses, 2);
    EXPECT_EQ(hooks.brokenResponses, 0);
}

// Requests an abort after 20 seconds unless finished before.
class Watchdog {
public:
    explicit Watchdog(RecordingStatusUpdater& status)
        : thread_([this, &status] {
              std::unique_lock<std::mutex> lock(mutex_);
              if (!ended_.wait_for(lock, 20s, [this] { return finished_; })) status.RequestAbort();
          }) {}
    ~Watchdog() { Finish(); }
    void Finish() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            finished_ = true;
        }
        ended_.notify_all();
        if (thread_.joinable()) thread_.join();
    }

private:
    std::mutex mutex_;
    std::condition_variable ended_;
    bool finished_ = false;
    std::thread thread_;
};

// Accepting fails for want of descriptors: the loop gives up after the busy
// limit with its message and SocketBusyError.
TEST_F(SharewellHTTPServerLoopbackTest, SocketBusyErrorEndsTheLoop) {
    // The sanitizers' type checks need descriptors the first time they meet a
    // class, so a first server runs the same classes while there are plenty.
    {
        RecordingStatusUpdater warmStatus;
        HTTPServer warm(warmStatus);
        warm.GetProtocol().SetPort(0);
        warm.GetProtocol().SetHostName("127.0.0.1");
        warm.GetProtocol().GetSettings().serverRootPath = folder_.Path("www");
        warm.Initialize();
        ServerThread thread(warm, warmStatus);
        EXPECT_EQ(Exchange(warm.GetProtocol().GetPort(), "GET /index.html HTTP/1.1\r\n\r\n").body, kIndexPage);
        try {
            throw SocketBusyError();
        } catch (const SocketBusyError&) {}
    }

    RecordingStatusUpdater status;
    HTTPServer server(status);
    server.GetProtocol().SetPort(0);
    server.GetProtocol().SetHostName("127.0.0.1");
    server.GetProtocol().GetSettings().serverRootPath = folder_.Path("www");
    server.GetConnectionManager().SetBusyLimit(300ms);
    server.Initialize();
    Watchdog watchdog(status);  // started while descriptors are free

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int client = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(client, 0);
    rlimit low = saved;
    low.rlim_cur = OpenDescriptorCount() + 16;
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> filler;
    for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) filler.push_back(fd);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<std::uint16_t>(server.GetProtocol().GetPort()));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The connection completes in the kernel's backlog; accepting it fails.
    const bool connected = ::connect(client, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    bool busy = false;
    try {
        server.Run();
    } catch (const SocketBusyError&) {
        busy = true;
    }
    for (const int fd : filler) ::close(fd);
    ::close(client);
    setrlimit(RLIMIT_NOFILE, &saved);
    watchdog.Finish();
    server.Close();
    EXPECT_TRUE(connected);
    EXPECT_TRUE(busy);
    EXPECT_TRUE(status.HasLine("TCPConnectionManager: SocketBusyError persisted for 30 seconds, exiting."));
    EXPECT_FALSE(status.HasLine("HTTPServer: Run Complete"));
}

INSTANTIATE_TEST_SUITE_P(EventLoops, SharewellHTTPServerLoopbackTest, ::testing::Values(1u, 4u));

}  // namespace
