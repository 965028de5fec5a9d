// The handler-driven GET against scripted loopback peers: what the handler
// is told, in which order, and which exception ends each failure.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "RootServer/HTTPGet/HttpErrors.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using namespace test_support;
using namespace std::chrono_literals;

class AbortRequested {};

// Records every call as a short line.
class RecordingHandler : public HttpHandlerBase {
public:
    explicit RecordingHandler(std::string url) : url_(std::move(url)) {}

    Stringy GetUrl() override { return url_; }
    void WriteRequestHeaders(std::string& request) override { request += extraHeaders; }
    void HandleResponseHeaders(const char* text) override {
        head = text;
        calls.push_back("head");
    }
    void SetStatus(int status) override { calls.push_back("status " + std::to_string(status)); }
    void SetContentLength(int length) override { calls.push_back("length " + std::to_string(length)); }
    void HeadersDone() override { calls.push_back("done"); }
    void BeginBody() override { calls.push_back("begin"); }
    void ReceiveBody(const char* data, std::size_t length) override { body.append(data, length); }
    void EndBody() override { calls.push_back("end"); }
    void SetStatusText(const char* text) override { texts.push_back(text); }
    void CheckAbort() override {
        if (abortAfterBodyBytes >= 0 && body.size() >= static_cast<std::size_t>(abortAfterBodyBytes))
            throw AbortRequested();
    }

    std::string extraHeaders;
    long abortAfterBodyBytes = -1;
    std::vector<std::string> calls;
    std::vector<std::string> texts;
    std::string head;
    std::string body;

private:
    std::string url_;
};

class HandlerHttpGetTest : public ::testing::Test {
protected:
    void Run(RecordingHandler& handler) { HandlerHttpGet(handler, settings_, TimeInterval::Seconds(20)); }

    GetPostConnectionSettings settings_;
};

TEST_F(HandlerHttpGetTest, ResponseGoesToTheHandlerInOrder) {
    ScriptedReply reply;
    reply.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 6\r\nX-A: B\r\n\r", "\nabc", "def"};
    reply.pause = 30ms;
    reply.closeAfter = false;  // the length ends the transfer
    ScriptedHTTPPeer server({reply});
    RecordingHandler handler(server.URL("/dir/f?x=1"));
    handler.extraHeaders = "User-Agent:Vantrel VNTGather 7.0.9.110\r\nRange:bytes=0-\r\n";
    Run(handler);
    EXPECT_EQ(handler.calls, (std::vector<std::string>{"status 200", "length 6", "head", "done", "begin", "end"}));
    EXPECT_EQ(handler.body, "abcdef");
    EXPECT_EQ(handler.head, "http/1.0 200 ok\rcontent-length: 6\rx-a: b\r");
    EXPECT_EQ(handler.texts,
              (std::vector<std::string>{"Looking up server", "Connecting to server", "Sending request"}));
    EXPECT_EQ(server.Request(0),
              "GET /dir/f?x=1 HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: 127.0.0.1\r\n"
              "Accept: */*\r\nUser-Agent:Vantrel VNTGather 7.0.9.110\r\nRange:bytes=0-\r\n\r\n");
}

TEST_F(HandlerHttpGetTest, StatusesLengthsAndEarlyCloses) {
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        std::vector<std::string> calls;
        std::string body;
    } cases[] = {
        {"not_found_still_reported",
         {"HTTP/1.0 404 Not Found\n\nmissing"},
         {"status 404", "head", "done", "begin", "end"},
         "missing"},
        {"until_close", {"HTTP/1.0 200 OK\r\n\r\nab", "cd"}, {"status 200", "head", "done", "begin", "end"}, "abcd"},
        {"closed_in_head", {"HTTP/1.0 200 OK\r\nX-"}, {"begin", "end"}, ""},
        {"empty_body",
         {"HTTP/1.0 200 OK\r\nContent-Length: 0\r\n\r\n"},
         {"status 200", "length 0", "head", "done", "begin", "end"},
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReply reply;
        reply.pieces = c.pieces;
        reply.pause = 30ms;
        ScriptedHTTPPeer server({reply});
        RecordingHandler handler(server.URL("/"));
        Run(handler);
        EXPECT_EQ(handler.calls, c.calls);
        EXPECT_EQ(handler.body, c.body);
    }
}

TEST_F(HandlerHttpGetTest, ShortResponseThrows) {
    ScriptedReply reply;
    reply.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(60, 'x')};
    ScriptedHTTPPeer server({reply});
    RecordingHandler handler(server.URL("/"));
    EXPECT_THROW(Run(handler), Http_err_SHORT_RESPONSE);
    EXPECT_EQ(handler.body.size(), 60u);
}

TEST_F(HandlerHttpGetTest, ChallengesAreAnsweredOnceAndHiddenFromTheHandler) {
    const std::string challenge = "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic realm=x\r\nContent-Length: 4\r\n\r\ndeny";
    settings_.user = "u";
    settings_.password = "p";
    {
        ScriptedHTTPPeer server({Reply(challenge), Reply("HTTP/1.0 200 OK\r\n\r\nyes")});
        RecordingHandler handler(server.URL("/"));
        Run(handler);
        EXPECT_EQ(handler.calls,
                  (std::vector<std::string>{"begin", "end", "status 200", "head", "done", "begin", "end"}));
        EXPECT_EQ(handler.body, "yes");
        EXPECT_NE(server.Request(1).find("\r\nAuthorization: Basic dTpw\r\n"), std::string::npos);
    }
    {
        ScriptedHTTPPeer server({Reply(challenge)});
        RecordingHandler handler(server.URL("/"));
        EXPECT_THROW(Run(handler), Http_err_AuthenticationFailed);
        EXPECT_EQ(server.Requests().size(), 2u);
    }
    {
        // A proxy challenge, then success: the proxy authorization is kept.
        ScriptedHTTPPeer proxy({Reply("HTTP/1.0 407 P\r\nProxy-Authenticate: basic\r\n\r\n"),
                                Reply("HTTP/1.0 200 OK\r\n\r\n"), Reply("HTTP/1.0 500 E\r\n\r\n")});
        settings_.proxyHost = "127.0.0.1";
        settings_.proxyPort = proxy.Port();
        settings_.proxyUser = "pu";
        settings_.proxyPassword = "pp";
        RecordingHandler handler("http://far.example/x");
        Run(handler);
        EXPECT_EQ(settings_.lastProxyAuthorization.ToString(), "Basic cHU6cHA");
        EXPECT_EQ(proxy.Request(1).substr(0, 43), "GET http://far.example/x HTTP/1.0\r\nProxy-Co");
        RecordingHandler second("http://far.example:81/y");
        Run(second);  // a status outside 2xx empties the kept value
        EXPECT_NE(proxy.Request(2).find("Proxy-Authorization: Basic cHU6cHA\r\n"), std::string::npos);
        EXPECT_NE(proxy.Request(2).find("GET http://far.example:81/y HTTP/1.0\r\n"), std::string::npos);
        EXPECT_TRUE(settings_.lastProxyAuthorization.IsEmpty());
    }
}

TEST_F(HandlerHttpGetTest, LoopbackIsReachedDirectlyDespiteAProxy) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\n\r\nhere")});
    settings_.proxyHost = "127.0.0.1";
    settings_.proxyPort = UnusedPort();
    RecordingHandler handler(server.URL("/d"));
    Run(handler);
    EXPECT_EQ(handler.body, "here");
}

TEST_F(HandlerHttpGetTest, URLFailures) {
    const auto expectThrow = [this](const std::string& url, auto exception) {
        RecordingHandler handler(url);
        EXPECT_THROW(Run(handler), decltype(exception)) << url;
    };
    expectThrow("", Http_err_BAD_URL());
    expectThrow("https://127.0.0.1/", Http_err_PROTOCOL());
    expectThrow("HTTP://127.0.0.1/", Http_err_PROTOCOL());
    expectThrow("http:///x", Http_err_BAD_SERVERNAME());
    expectThrow("http://127.0.0.1:" + std::to_string(UnusedPort()) + "/", Http_err_SOCKET_CONNECT());
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
    expectThrow(server.URL("/" + std::string(4095 - 100 - 9, 'p')), Http_err_BAD_URL());
    RecordingHandler fits(server.URL("/" + std::string(4095 - 100 - 9 - 1, 'p')));
    Run(fits);
    // The long one was refused after connecting, when the request was composed.
    EXPECT_EQ(server.ConnectionCount(), 2);
    EXPECT_EQ(server.Request(0), "");
    // No path at all asks for "/".
    ScriptedHTTPPeer bare({Reply("HTTP/1.0 200 OK\r\n\r\n")});
    RecordingHandler handler("http://127.0.0.1:" + std::to_string(bare.Port()));
    Run(handler);
    EXPECT_EQ(bare.Request(0).substr(0, 16), "GET / HTTP/1.0\r\n");
}

TEST_F(HandlerHttpGetTest, TimeOutAndAbort) {
    ScriptedReply silent;
    silent.closeAfter = false;
    ScriptedHTTPPeer server({silent});
    RecordingHandler handler(server.URL("/"));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_THROW(HandlerHttpGet(handler, settings_, TimeInterval::Milliseconds(300)), Http_err_SOCKET_RECEIVE);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);

    // The handler's own exception passes through and the socket is closed.
    ScriptedReply endless;
    endless.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\nfirst", "second"};
    endless.pause = 100ms;
    endless.closeAfter = false;
    ScriptedHTTPPeer stalled({endless});
    RecordingHandler aborting(stalled.URL("/"));
    aborting.abortAfterBodyBytes = 5;
    EXPECT_THROW(Run(aborting), AbortRequested);
    EXPECT_EQ(aborting.body.substr(0, 5), "first");  // both pieces may come in one receive
    EXPECT_TRUE([&] {
        const auto end = std::chrono::steady_clock::now() + 10s;
        while (!stalled.SawClientClose() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
        return stalled.SawClientClose();
    }());
}

TEST_F(HandlerHttpGetTest, BackChannelWhenTheHandlerAsks) {
    class BackChannelHandler : public RecordingHandler {
    public:
        using RecordingHandler::RecordingHandler;
        void HandleResponseHeaders(const char* text) override {
            RecordingHandler::HandleResponseHeaders(text);
            SetSendBackChannel(std::string(text).find("x-vnt-sendbackchannel:") != std::string::npos);
        }
    };
    const std::string head = "HTTP/1.0 200 OK\r\nX-VNT-SendBackChannel: 1\r\nContent-Length: 6\r\n\r\n";
    ScriptedReply reply;
    reply.pieces = {head, "abc", "def"};
    reply.pause = 200ms;  // the head arrives alone
    reply.readAfterPiece = 1;
    reply.readBytes = 9;
    ScriptedHTTPPeer server({reply});
    BackChannelHandler handler(server.URL("/"));
    Run(handler);
    EXPECT_EQ(handler.body, "abcdef");
    ASSERT_EQ(server.ReadAfterPiece().size(), 1u);
    const std::string first = server.ReadAfterPiece()[0];
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], '\0');
    const auto byte = [&](int i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(first[i])); };
    EXPECT_EQ(byte(1) << 24 | byte(2) << 16 | byte(3) << 8 | byte(4), head.size() + 3);
}

TEST(HttpErrors, UrlAndMemoryErrorsNameTheirClass) {
    EXPECT_NE(std::string(Http_err_BAD_URL().what()).find("Http_err_BAD_URL"), std::string::npos);
    EXPECT_NE(std::string(Http_err_MEMORY().what()).find("Http_err_MEMORY"), std::string::npos);
}

}  // namespace
