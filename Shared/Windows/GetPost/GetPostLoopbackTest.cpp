// The GetPost client against real loopback peers: a scripted socket server
// that records the exact request bytes, and the program's own HTTP server
// (files, the echo plug-in, and dynamic throttling fed by the back channel).

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/HTTP/Server/ArrivalTimeReceiver.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/HTTP/Server/ThrottleHooks.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/GetPost/GetPostSocket.h"
#include "Windows/GetPost/GetPostSocketInternal.h"

namespace {

using namespace test_support;
using namespace std::chrono_literals;

// The header lines of a direct GET without extra headers. The tests put the request line before it
// and the empty line after it and compare the whole text, so a change in order, case or spacing
// fails them.
constexpr const char* kPlainHead = "Connection: Keep-Alive\r\nHost: 127.0.0.1\r\nAccept: */*\r\n";

// Each test gets a fresh fixture, but the requests within one test share settings_. Credentials,
// the proxy and the remembered proxy authorization therefore carry over from one Get to the next.
class GetPostLoopbackTest : public ::testing::Test {
protected:
    // A GET through the lower entry point with recorded status texts.
    int Get(const std::string& url, const std::string& output, int timeoutSeconds = 20,
            HeaderHandler* handler = nullptr) {
        // An empty output name becomes null, which drops the body instead of trying to open a file
        // without a name.
        return HTTPGet(url.c_str(), settings_, output.empty() ? nullptr : output.c_str(), handler, &status_,
                       timeoutSeconds, {}, RecordStatus(), stop_);
    }
    GetPostStatusCallback RecordStatus() {
        return [this](const char* text) {
            // The first text is added on the calling thread before the worker exists, the others
            // on the worker, which has ended when a normal request returns. The vector therefore
            // needs no lock.
            texts_.push_back(text);
            return true;
        };
    }

    TemporaryFolder folder_;
    GetPostConnectionSettings settings_;
    GetStopAdapter stop_;
    // A value that no response gives, so a status that was never written shows up.
    int status_ = -1;
    // Grows over all requests made through Get in one test; a test that compares it does so before
    // its next Get.
    std::vector<std::string> texts_;
};

TEST_F(GetPostLoopbackTest, GetWritesTheBodyAndSendsTheExactRequest) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello")});
    const std::string output = folder_.Path("out.bin");
    EXPECT_EQ(Get(server.URL("/dir/file.txt?a=1&b=/x"), output), 0);
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(ReadWholeFile(output), "hello");
    // The query, with its second slash and question mark text, must reach the server unchanged,
    // and nothing may follow the empty line.
    EXPECT_EQ(server.Request(0), std::string("GET /dir/file.txt?a=1&b=/x HTTP/1.0\r\n") + kPlainHead + "\r\n");
    // The whole sequence in order. The body is written in one piece here, so "Receiving data"
    // comes once.
    EXPECT_EQ(texts_, (std::vector<std::string>{"Looking up server", "Connecting to server", "Sending request",
                                                "Receiving data"}));
    // Without caller headers the default user agent is sent.
    ScriptedHTTPPeer plain({Reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    char length[16] = "";
    // The wanted header is named in lower case while the server writes "Content-Length", so this
    // also checks that the case of the name does not matter. The body is dropped, as no output
    // file is given.
    EXPECT_EQ(HTTPGetDefaultHeaders(plain.URL("/").c_str(), nullptr, "content-length:", length, sizeof length, &status_,
                                    settings_),
              0);
    EXPECT_STREQ(length, "2");
    EXPECT_EQ(plain.Request(0),
              std::string("GET / HTTP/1.0\r\n") + kPlainHead + "User-Agent: Vantrel RorUvevUVAV\r\n\r\n");
    // A header handler adds its lines before the empty line.
    ScriptedHTTPPeer second({Reply("HTTP/1.0 200 OK\r\n\r\n")});
    HeaderHandler handler({}, "Word");
    handler.downloadBytesPerSecond = 100;
    EXPECT_EQ(Get(second.URL("/"), "", 20, &handler), 0);
    // The handler's lines follow the standard ones, the speed before the user agent, and its own
    // user agent takes the place of the default one.
    EXPECT_EQ(second.Request(0), std::string("GET / HTTP/1.0\r\n") + kPlainHead +
                                     "x-vnt-download-bytespersecond:100\r\nUser-Agent: (Word 7.0.9.110)\r\n\r\n");
}

TEST_F(GetPostLoopbackTest, HeadsInPiecesAndBodiesWithAndWithoutLength) {
    // Each case scripts how the reply is cut into pieces and states the body and status that must
    // come out, however the head was split.
    const struct {
        const char* name;
        std::vector<std::string> pieces;
        // False leaves the connection open after the last piece, so the client has to find the end
        // of the body from the length alone.
        bool closeAfter;
        std::string body;
        int status;
    } cases[] = {
        // The LF of the final CR LF arrives with the next piece and is not body.
        {"lf_in_next_piece", {"HTTP/1.0 200 OK\r\nContent-Length: 4\r\n\r", "\nbody"}, true, "body", 200},
        {"lf_only", {"HTTP/1.0 404 Not Found\nContent-Length:4\n\nbody"}, true, "body", 404},
        {"split_everywhere",
         {"HTT", "P/1.0 2", "01 Created\r", "\nContent-Len", "gth: 3\r\n", "\r\nabc"},
         true,
         "abc",
         201},
        // No length: read until the server closes.
        {"until_close", {"HTTP/1.0 200 OK\r\n\r\nfirst ", "second"}, true, "first second", 200},
        // With a length the client stops by itself while the server keeps the connection.
        {"length_ends_open_connection", {"HTTP/1.0 200 OK\r\nContent-Length: 3\r\n\r\nab", "c"}, false, "abc", 200},
        {"zero_length_open_connection", {"HTTP/1.0 204 No Content\r\nContent-Length: 0\r\n\r\n"}, false, "", 204},
        // Bytes past the announced length are not written.
        {"extra_bytes", {"HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nabEXTRA"}, true, "ab", 200},
        // Closed before the head ended: a response with status 0 as far as it got.
        {"closed_in_head", {"HTTP/1.0 200 OK\r\nContent-"}, true, "", 200},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedReply reply;
        reply.pieces = c.pieces;
        // The pause makes it likely that each piece arrives in a receive of its own, which the
        // cases about split heads depend on.
        reply.pause = 30ms;
        reply.closeAfter = c.closeAfter;
        ScriptedHTTPPeer server({reply});
        // One file per case, so that no case can pass on the contents left by another.
        const std::string output = folder_.Path(std::string(c.name) + ".bin");
        // Reset for the same reason: the status of the case before must not satisfy this one.
        status_ = -1;
        // Every case expects success, also the one closed within its head: a close by the server
        // is no error for the engine, and the status line had already arrived.
        EXPECT_EQ(Get(server.URL("/x"), output), 0);
        EXPECT_EQ(status_, c.status);
        // For the cases without a body the file exists and is empty, because the engine opens it
        // after sending the request and before receiving.
        EXPECT_EQ(ReadWholeFile(output), c.body);
    }
}

TEST_F(GetPostLoopbackTest, ProgressCountsBodyBytesBeforeEachChunk) {
    ScriptedReply reply;
    reply.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\nabc", "def"};
    // Long enough that the two halves of the body usually come in separate receives, which gives
    // two calls of the progress callback.
    reply.pause = 150ms;
    ScriptedHTTPPeer server({reply});
    std::vector<int> progress;
    const std::string output = folder_.Path("out");
    EXPECT_EQ(HTTPGet(
                  server.URL("/").c_str(), settings_, output.c_str(), nullptr, &status_, 20,
                  [&](int count) {
                      progress.push_back(count);
                      return true;
                  },
                  {}, stop_),
              0);
    // Two receives unless a loaded machine joined the pieces.
    ASSERT_FALSE(progress.empty());
    // The count is told before the piece is written, so the first call reports 0 whatever the size
    // of the piece.
    EXPECT_EQ(progress[0], 0);
    // With two receives the second call reports the 3 bytes of "abc"; the full 6 are never told,
    // since no piece follows.
    if (progress.size() > 1) {
        EXPECT_EQ(progress, (std::vector<int>{0, 3}));
    }
    // A body without a length is counted the same way, so that a caller can
    // bound it.
    ScriptedReply unbounded = reply;
    // The copy keeps the pause of the first reply and changes only the head.
    unbounded.pieces = {"HTTP/1.0 200 OK\r\n\r\nabc", "def"};
    ScriptedHTTPPeer third({unbounded});
    // Emptied so that the calls of the first request are not counted again.
    progress.clear();
    EXPECT_EQ(HTTPGet(
                  third.URL("/").c_str(), settings_, output.c_str(), nullptr, &status_, 20,
                  [&](int count) {
                      progress.push_back(count);
                      return true;
                  },
                  {}, stop_),
              0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress[0], 0);
    if (progress.size() > 1) {
        EXPECT_EQ(progress, (std::vector<int>{0, 3}));
    }
    // A callback that says no stops the transfer.
    ScriptedHTTPPeer second({reply});
    // The refusal comes with the first piece, before it is written, and gives the same code as a
    // stop by the stop object.
    EXPECT_EQ(HTTPGet(
                  second.URL("/").c_str(), settings_, output.c_str(), nullptr, &status_, 20, [](int) { return false; },
                  {}, stop_),
              kGetPostStopped);
}

TEST_F(GetPostLoopbackTest, ProxyRequestLinesAndTheLoopbackException) {
    ScriptedHTTPPeer proxy({Reply("HTTP/1.0 200 OK\r\nContent-Length: 2\r\n\r\nok")});
    settings_.proxyHost = "127.0.0.1";
    // The scripted peer plays the proxy. The name far.example is not looked up, because the client
    // resolves the proxy's name instead.
    settings_.proxyPort = proxy.Port();
    const std::string output = folder_.Path("out");
    // The one scripted reply serves both requests, as the peer repeats its last reply.
    EXPECT_EQ(Get("http://far.example:8080/a?b", output), 0);
    EXPECT_EQ(Get("http://far.example/c", output), 0);
    // A proxy gets the whole URL with its port in the request line, while the Host line carries
    // the name without the port. Proxy-Connection takes the place of Connection.
    EXPECT_EQ(proxy.Request(0),
              "GET http://far.example:8080/a?b HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\n"
              "Host: far.example\r\nAccept: */*\r\n\r\n");
    // The first 38 characters reach just into the next line: 33 for the request line, 2 for its
    // line end and "Pro". A URL without a port must not gain one.
    EXPECT_EQ(proxy.Request(1).substr(0, 38), "GET http://far.example/c HTTP/1.0\r\nPro");

    // 127.0.0.1 is reached directly although the proxy is set (here to a dead port).
    ScriptedHTTPPeer direct({Reply("HTTP/1.0 200 OK\r\n\r\ndirect")});
    // Nothing listens on this port, so a request that went to the proxy after all would fail with
    // kGetPostConnect.
    settings_.proxyPort = UnusedPort();
    EXPECT_EQ(Get(direct.URL("/d"), output), 0);
    EXPECT_EQ(ReadWholeFile(output), "direct");
    // 22 characters are the request line of 15, its line end and "Conne": a bare path and the
    // plain Connection header, as for a direct request.
    EXPECT_EQ(direct.Request(0).substr(0, 22), "GET /d HTTP/1.0\r\nConne");
}

TEST_F(GetPostLoopbackTest, BasicChallengeIsAnsweredOnce) {
    const std::string challenge = "HTTP/1.0 401 Unauthorized\r\nWWW-Authenticate: Basic realm=\"vnt\"\r\n\r\n";
    settings_.user = "admin";
    settings_.password = "secret";
    {
        // The two replies are used in turn, the challenge for the first request and the success
        // for the second.
        ScriptedHTTPPeer server({Reply(challenge), Reply("HTTP/1.0 200 OK\r\n\r\nin")});
        const std::string output = folder_.Path("out");
        EXPECT_EQ(Get(server.URL("/p"), output), 0);
        // The status is that of the last response; the 401 in between is not shown to the caller.
        EXPECT_EQ(status_, 200);
        EXPECT_EQ(ReadWholeFile(output), "in");
        ASSERT_EQ(server.Requests().size(), 2u);
        // The first request goes out without credentials, which are sent only once the server has
        // asked for them.
        EXPECT_EQ(server.Request(0).find("Authorization"), std::string::npos);
        // The line ends around the header make sure that it stands on a line of its own and that
        // nothing follows the value.
        EXPECT_NE(server.Request(1).find("\r\nAuthorization: Basic YWRtaW46c2VjcmV0\r\n"), std::string::npos);
    }
    {
        // This server challenges every request. The second 401 must end the call, or the client
        // would go on asking for ever.
        ScriptedHTTPPeer server({Reply(challenge)});
        EXPECT_EQ(Get(server.URL("/p"), ""), kGetPostStopped);
        // The status stays at 401, so a caller can tell refused credentials from a stop of its
        // own, although the code is the same.
        EXPECT_EQ(status_, 401);
        EXPECT_EQ(server.Requests().size(), 2u);
    }
    {
        // Credentials too long to send: refused without a second request.
        settings_.user = std::string(200, 'u').c_str();
        // 200 and 54 characters plus 2 make 256, the first total that MakeBasicCredentials
        // refuses; a password of 53 would still fit.
        settings_.password = std::string(54, 'p').c_str();
        ScriptedHTTPPeer server({Reply(challenge)});
        EXPECT_EQ(Get(server.URL("/p"), ""), kGetPostStopped);
        EXPECT_EQ(server.Requests().size(), 1u);
    }
}

TEST_F(GetPostLoopbackTest, ProxyAuthorizationIsRememberedAfterSuccess) {
    const std::string challenge = "HTTP/1.0 407 Proxy Authentication Required\r\nProxy-Authenticate: Basic\r\n\r\n";
    const std::string ok = "HTTP/1.0 200 OK\r\n\r\n";
    // The replies by request number: 0 is challenged, 1 and 2 succeed, 3 gets the 404 and 4
    // succeeds. The first Get uses two of them, so the numbers below run one ahead of the calls.
    ScriptedHTTPPeer proxy(
        {Reply(challenge), Reply(ok), Reply(ok), Reply("HTTP/1.0 404 Not Found\r\n\r\n"), Reply(ok)});
    settings_.proxyHost = "127.0.0.1";
    settings_.proxyPort = proxy.Port();
    settings_.proxyUser = "pu";
    settings_.proxyPassword = "pp";
    // User, colon and password are 5 characters, which base64 turns into 7 and one "=" that is
    // left out.
    const std::string expected = "\r\nProxy-Authorization: Basic cHU6cHA\r\n";
    EXPECT_EQ(Get("http://far.example/1", ""), 0);
    EXPECT_EQ(status_, 200);
    // Remembered in the settings object, which is how the next call can send it without a new
    // challenge.
    EXPECT_EQ(settings_.lastProxyAuthorization.ToString(), "Basic cHU6cHA");
    EXPECT_NE(proxy.Request(1).find(expected), std::string::npos);
    EXPECT_EQ(Get("http://far.example/2", ""), 0);  // sent at once
    EXPECT_NE(proxy.Request(2).find(expected), std::string::npos);
    EXPECT_EQ(Get("http://far.example/3", ""), 0);  // 404 empties it
    EXPECT_EQ(status_, 404);
    // Only a request that ends with 200 leaves a value here.
    EXPECT_TRUE(settings_.lastProxyAuthorization.IsEmpty());
    EXPECT_EQ(Get("http://far.example/4", ""), 0);
    // With the value gone, the request goes out without the header again. The proxy does not
    // challenge this time, so nothing puts it back.
    EXPECT_EQ(proxy.Request(4).find("Proxy-Authorization"), std::string::npos);
}

TEST_F(GetPostLoopbackTest, PostSendsTheFileAndKeepsTheReply) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\nx-vnt-Id: ABC\r\nContent-Length: 4\r\n\r\ndone")});
    // More than two pieces of 4096, so the sending loop has to run three times, the last time with
    // 1808 bytes.
    const std::string body(10000, 'q');
    folder_.Write("send.bin", body);
    const std::string input = folder_.Path("send.bin");
    const std::string output = folder_.Path("reply.bin");
    std::vector<int> progress;
    EXPECT_EQ(HTTPPost(
                  server.URL("/cgi-bin/post").c_str(), settings_, input.c_str(), output.c_str(), nullptr, &status_, 20,
                  [&](int count) {
                      progress.push_back(count);
                      return true;
                  },
                  RecordStatus(), stop_),
              0);
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(ReadWholeFile(output), "done");
    // A POST has its Content-Length between the Connection and Host lines, so kPlainHead cannot be
    // used here. The body must follow the empty line byte for byte.
    EXPECT_EQ(server.Request(0), std::string("POST /cgi-bin/post HTTP/1.0\r\nConnection: Keep-Alive\r\n") +
                                     "Content-Length: 10000\r\nHost: 127.0.0.1\r\nAccept: */*\r\n\r\n" + body);
    // Unlike those of a GET, these counts include the piece about to be sent, so the last one is
    // the size of the file. The 4 bytes of the reply are not told.
    EXPECT_EQ(progress, (std::vector<int>{4096, 8192, 10000}));
    // One "Sending data" for each piece, and no "Receiving data" although a reply is written to
    // the output file.
    EXPECT_EQ(texts_,
              (std::vector<std::string>{"Looking up server", "Connecting to server", "Sending request", "Sending data",
                                        "Sending data", "Sending data", "Waiting for response"}));

    // The capturing entry point with the caller's headers.
    ScriptedHTTPPeer second({Reply("HTTP/1.0 200 OK\r\nX-VNT-Id: ABC def\r\n\r\n")});
    // Room for four characters and the NUL. The filling shows whether the buffer was written at
    // all.
    char captured[5] = "####";
    EXPECT_EQ(HTTPPostWithHeaders(second.URL("/p").c_str(), input.c_str(), nullptr, "x-vnt-id:", captured,
                                  sizeof captured, &status_, "X-Mine: 1\r\n", settings_),
              0);
    // The value "ABC def" comes back in lower case and cut to four characters, the last of them
    // the space.
    EXPECT_STREQ(captured, "abc ");
    EXPECT_NE(second.Request(0).find("Accept: */*\r\nX-Mine: 1\r\n\r\n"), std::string::npos);
    // Headers given by the caller replace the default user agent; it is not added to them.
    EXPECT_EQ(second.Request(0).find("User-Agent"), std::string::npos);
}

// A caller's bound on the answer: a body announced longer ends the request
// at its head, one without a length once it passes the bound, for a GET and
// a POST alike; a body of exactly the bound is taken.
TEST_F(GetPostLoopbackTest, ResponsesLongerThanTheCallersBoundAreRefused) {
    folder_.Write("send.bin", "request");
    const std::string input = folder_.Path("send.bin");
    const std::string output = folder_.Path("reply.bin");
    // Part of the settings, so the same bound holds for each request below, whichever method it
    // uses.
    settings_.maximumResponseBytes = 100;
    struct Case {
        const char* name;
        std::string reply;
        int result;
        // For a refused reply this is an upper limit, since the number of bytes written before the
        // refusal depends on how the reply arrives. For an accepted one it is the exact size.
        std::size_t written;  // the most bytes the output file may hold
    };
    // The announced length of the second case is far above the 5000 bytes that follow, and nothing
    // may be written. In the third case no length warns the client, so it has to count: a piece
    // that would pass 100 is refused whole.
    const Case cases[] = {
        {"exactly the bound", "HTTP/1.0 200 OK\r\nContent-Length: 100\r\n\r\n" + std::string(100, 'a'), kGetPostOK,
         100},
        {"announced longer", "HTTP/1.0 200 OK\r\nContent-Length: 1073741824\r\n\r\n" + std::string(5000, 'b'),
         kGetPostTooLong, 0},
        {"longer without a length", "HTTP/1.0 200 OK\r\n\r\n" + std::string(5000, 'c'), kGetPostTooLong, 100},
        {"without a length within the bound", "HTTP/1.0 200 OK\r\n\r\n" + std::string(60, 'd'), kGetPostOK, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // GET and POST receive through the same loop but with different piece sizes, so both are
        // tried.
        for (const bool post : {false, true}) {
            ScriptedHTTPPeer server({Reply(c.reply)});
            // Without this the file of the case before could be measured in place of this one.
            std::filesystem::remove(output);
            const int code = post ? HTTPPost(server.URL("/p").c_str(), settings_, input.c_str(), output.c_str(),
                                             nullptr, &status_, 20, {}, {}, stop_)
                                  : Get(server.URL("/g"), output);
            EXPECT_EQ(code, c.result) << post;
            // A file that was never made counts as empty, so the size can be checked either way.
            const std::string written = std::filesystem::exists(output) ? ReadWholeFile(output) : "";
            EXPECT_LE(written.size(), c.written) << post;
            if (c.result == kGetPostOK) {
                EXPECT_EQ(written.size(), c.written) << post;
            }
        }
    }
    EXPECT_STREQ(GetPostFailureSentence(kGetPostTooLong), "the server's answer is longer than allowed");
}

TEST_F(GetPostLoopbackTest, FileFailures) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\n\r\nx")});
    // A missing file to post: nothing is sent.
    EXPECT_EQ(HTTPPost(server.URL("/p").c_str(), settings_, folder_.Path("missing").c_str(), nullptr, nullptr, &status_,
                       20, {}, {}, stop_),
              kGetPostFileNotFound);
    // The file is checked before the lookup, so the server must not have seen so much as a
    // connection.
    EXPECT_EQ(server.ConnectionCount(), 0);
    // A folder is no file to post.
    EXPECT_EQ(HTTPPost(server.URL("/p").c_str(), settings_, folder_.Path().c_str(), nullptr, nullptr, &status_, 20, {},
                       {}, stop_),
              kGetPostFileOpen);
    // Opening a folder for reading can succeed on this platform, so the engine has to ask for its
    // type to refuse it.
    EXPECT_EQ(server.ConnectionCount(), 0);
    // An output file that cannot be made: the request was sent first.
    EXPECT_EQ(Get(server.URL("/g"), folder_.Path("no/such/dir/out")), kGetPostFileOpen);
    // The peer runs on its own thread and may record the request a moment after the client has
    // returned, so the count is waited for.
    EXPECT_TRUE(http_test::WaitFor([&] { return server.Requests().size() == 1; }));
    // 16 characters are the whole request line up to its CR.
    EXPECT_EQ(server.Request(0).substr(0, 16), "GET /g HTTP/1.0\r");
}

TEST_F(GetPostLoopbackTest, URLAndNetworkFailures) {
    // A port without a listener: the connection is refused at once instead of running into the
    // time-out.
    const std::uint16_t deadPort = UnusedPort();
    // These are refused from the text of the URL. The scheme has to be "http" in lower case, and a
    // host must be followed by a slash, or no server name is found.
    const struct {
        const char* url;
        int code;
    } cases[] = {
        {"", kGetPostBadURL},
        {"HTTP://127.0.0.1/", kGetPostProtocol},
        {"https://127.0.0.1/", kGetPostProtocol},
        {"http://127.0.0.1", kGetPostBadServerName},
        {"http:///path", kGetPostBadServerName},
    };
    for (const auto& c : cases) EXPECT_EQ(Get(c.url, ""), c.code) << c.url;
    // A null URL is treated like an empty one.
    EXPECT_EQ(HTTPGet(nullptr, settings_, nullptr, nullptr, &status_, 20, {}, {}, stop_), kGetPostBadURL);
    EXPECT_EQ(Get("http://127.0.0.1:" + std::to_string(deadPort) + "/", ""), kGetPostConnect);
    // A stop object that counts every failure as a stop turns the failure into -100.
    class FailuresAreStops : public GetStopFunctor {
    public:
        // Worker asks this one when something fails, while RunTransfer polls ShouldStop. With one
        // true and the other false, the waiting thread never stops the request, so the -100 can
        // come only from the failed connection.
        bool IsStopRequested() override { return true; }
        bool ShouldStop() override { return false; }
    } failuresAreStops;
    const std::string dead = "http://127.0.0.1:" + std::to_string(deadPort) + "/";
    EXPECT_EQ(HTTPGet(dead.c_str(), settings_, nullptr, nullptr, &status_, 20, {}, {}, failuresAreStops),
              kGetPostStopped);
    // A status callback that says no before the lookup.
    EXPECT_EQ(
        HTTPGet(
            dead.c_str(), settings_, nullptr, nullptr, &status_, 20, {}, [](const char*) { return false; }, stop_),
        kGetPostStopped);

    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
    // host (9 characters) + path + 100 must stay below 4096.
    EXPECT_EQ(Get(server.URL("/" + std::string(4096 - 100 - 9 - 1, 'p')), ""), kGetPostBadURL);
    EXPECT_EQ(Get(server.URL("/" + std::string(4096 - 100 - 9 - 2, 'p')), ""), 0);
}

TEST_F(GetPostLoopbackTest, ReceiveTimeOut) {
    // A reply without pieces on a connection left open: the server takes the request and then says
    // nothing.
    ScriptedReply silent;
    silent.closeAfter = false;
    ScriptedHTTPPeer server({silent});
    const auto start = std::chrono::steady_clock::now();
    // The time-out of one second makes poll return 0, which the engine reports as a failed receive
    // and not as a code of its own.
    EXPECT_EQ(Get(server.URL("/slow"), "", 1), kGetPostReceive);
    // Generous for a loaded machine, yet half the usual 20 seconds, so a time-out argument that
    // was ignored would be noticed.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
}

TEST_F(GetPostLoopbackTest, StopDuringTheTransferClosesTheSocket) {
    ScriptedReply stalled;
    // Announces 100000 bytes and sends 7, so the client has a reason to go on waiting.
    stalled.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 100000\r\n\r\npartial"};
    stalled.closeAfter = false;
    ScriptedHTTPPeer server({stalled});
    const std::string output = folder_.Path("partial.bin");
    // The stop comes once the first body bytes are being written; the
    // worker then waits for more in vain until the socket is closed.
    std::atomic<bool> receiving{false};
    // The flag is set on the worker thread by the status callback and read on the waiting thread
    // by the stop object, so it has to be atomic.
    GetStopAdapter stop([&] { return receiving.load(); });
    const auto start = std::chrono::steady_clock::now();
    // The time-out of 60 seconds is far above the 10 allowed below, so a quick return can only be
    // due to the stop.
    const int code = HTTPGet(
        server.URL("/big").c_str(), settings_, output.c_str(), nullptr, &status_, 60, {},
        [&](const char* text) {
            // Once true it stays true, whatever text comes later.
            receiving = receiving || std::string(text) == "Receiving data";
            return true;
        },
        stop);
    EXPECT_EQ(code, kGetPostStopped);
    EXPECT_LT(std::chrono::steady_clock::now() - start, 10s);
    // The call returns after the worker has closed its files, so the bytes that stdio held back
    // are on disk by now.
    EXPECT_EQ(ReadWholeFile(output), "partial");  // what arrived stays
    // The server has to see the connection end, not just the caller get its answer.
    EXPECT_TRUE(http_test::WaitFor([&] { return server.SawClientClose(); }, 10s));
}

// A lookup that takes a second and then finds the loopback address.
bool SlowLookup(const std::string&, in_addr& address) {
    // Stands for a lookup that cannot be interrupted, longer than the limit the test below sets
    // for the return.
    std::this_thread::sleep_for(1s);
    address.s_addr = htonl(INADDR_LOOPBACK);
    return true;
}

TEST_F(GetPostLoopbackTest, StopDuringTheLookupReturnsAtOnceAndNeverConnects) {
    ScriptedHTTPPeer server({Reply("HTTP/1.0 200 OK\r\n\r\n")});
    // Replaces the resolver for the whole program, so it has to be put back at the end of the test
    // or later tests would be slowed down.
    SetHostResolverForTesting(SlowLookup);
    const std::string url = "http://slow.example:" + std::to_string(server.Port()) + "/";
    {
        std::atomic<int> statusCalls{0};
        // Says stop at the first poll, which falls within the lookup because no stop is asked for
        // before it starts.
        GetStopAdapter stop([] { return true; });
        const auto start = std::chrono::steady_clock::now();
        EXPECT_EQ(HTTPGet(
                      url.c_str(), settings_, folder_.Path("never").c_str(), nullptr, &status_, 20, {},
                      [&](const char*) {
                          ++statusCalls;
                          return true;
                      },
                      stop),
                  kGetPostStopped);
        // Below the one second of the lookup, so the call cannot have waited for it.
        EXPECT_LT(std::chrono::steady_clock::now() - start, 800ms);
        // The worker left behind must not call back: statusCalls and the stop object go out of
        // scope while it is still in its lookup.
        EXPECT_EQ(statusCalls, 1);  // "Looking up server" only
    }
    // The abandoned worker finishes its lookup and goes without connecting.
    std::this_thread::sleep_for(1500ms);
    // The sleep of 1.5 seconds outlasts the lookup of one second, so a worker that wrongly went on
    // would have connected by now.
    EXPECT_EQ(server.ConnectionCount(), 0);
    // The output file is opened after the request is sent, so an abandoned worker must not leave
    // an empty one.
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("never")));
    // Without a stop the same lookup leads to the server.
    EXPECT_EQ(Get(url, ""), 0);
    EXPECT_EQ(server.ConnectionCount(), 1);
    SetHostResolverForTesting(nullptr);
}

TEST_F(GetPostLoopbackTest, BackChannelStartsAfterTheHead) {
    // The second line is the server's request for arrival records; the handler finds it when the
    // head is complete.
    const std::string head = "HTTP/1.0 200 OK\r\nx-vnt-sendbackchannel: 1\r\nContent-Length: 6\r\n\r\n";
    ScriptedReply reply;
    reply.pieces = {head, "abc", "def"};
    reply.pause = 200ms;  // the head arrives alone
    // The peer reads after sending piece 1, "abc", which is when the first transmission is due.
    // Nine bytes are the zero byte and one record of eight.
    reply.readAfterPiece = 1;
    reply.readBytes = 9;
    ScriptedHTTPPeer server({reply});
    HeaderHandler handler;
    const std::string output = folder_.Path("out");
    EXPECT_EQ(Get(server.URL("/file"), output, 20, &handler), 0);
    EXPECT_EQ(ReadWholeFile(output), "abcdef");
    // The first transmission: 0x00 and one record that covers every byte so
    // far, head included (the head's own receive sent nothing).
    ASSERT_EQ(server.ReadAfterPiece().size(), 1u);
    // Kept as a string so that the zero byte in front does not end it.
    const std::string first = server.ReadAfterPiece()[0];
    ASSERT_EQ(first.size(), 9u);
    EXPECT_EQ(first[0], '\0');
    // The first four bytes of the record are a byte count with the high byte first: the head and
    // the 3 bytes of "abc".
    EXPECT_EQ(ReadUInt32BigEndian(first.data() + 1), head.size() + 3);

    // Without the server's request, nothing is sent back.
    ScriptedReply plain;
    plain.pieces = {"HTTP/1.0 200 OK\r\nContent-Length: 6\r\n\r\n", "abc", "def"};
    plain.pause = 60ms;
    // Reads at the same point as before, but for one byte, since a single one would already be too
    // many.
    plain.readAfterPiece = 1;
    plain.readBytes = 1;
    ScriptedHTTPPeer quiet({plain}, 300ms);
    // Uses the same handler as the request above, so the wish of the first server must not carry
    // over to this one.
    EXPECT_EQ(Get(quiet.URL("/file"), output, 20, &handler), 0);
    ASSERT_EQ(quiet.ReadAfterPiece().size(), 1u);
    EXPECT_EQ(quiet.ReadAfterPiece()[0], "");
}

// ---- Against the program's own HTTP server ----

http_test::EchoPlugIn echoPlugIn;

// Runs the client tests' helpers against a live server on a thread of its own, with a folder of
// the test as its root.
class GetPostOwnServerTest : public GetPostLoopbackTest {
protected:
    // Needs at least 37 receives of 4096 bytes, so the tests cover a body that comes in many
    // pieces.
    static constexpr std::size_t kFileSize = 150000;

    void SetUp() override {
        content_.resize(kFileSize);
        // The pattern repeats every 251 bytes, which does not divide the piece size of 4096, so a
        // piece that is lost, doubled or out of place changes the contents.
        for (std::size_t i = 0; i < kFileSize; ++i) content_[i] = static_cast<char>(i * 7 % 251);
        folder_.Write("www/big.bin", content_);
        server_ = std::make_unique<HTTPServer>(serverStatus_);
        HTTPProtocol& protocol = server_->GetProtocol();
        // Port 0 lets the system choose a free one, so that test runs at the same time do not
        // collide.
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        protocol.SetConnectionHooks(&hooks_);
        // The settings above have to be in place before this call, and the thread may start only
        // after it.
        server_->Initialize();
        thread_ = std::make_unique<http_test::ServerThread>(*server_, serverStatus_);
        // Asked for after Initialize, when the chosen port is known in place of the 0.
        base_ = "http://127.0.0.1:" + std::to_string(protocol.GetPort());
    }
    void TearDown() override {
        // Stopped first, so that the failure text is final when it is read.
        thread_->Stop();
        EXPECT_EQ(thread_->Failure(), "");
    }

    std::string content_;
    test_support::RecordingStatusUpdater serverStatus_;
    // Declared before the server, which holds a pointer to it: members are destroyed in reverse
    // order, so the hooks outlive the server.
    ThrottleHooks hooks_;
    std::unique_ptr<HTTPServer> server_;
    std::unique_ptr<http_test::ServerThread> thread_;
    std::string base_;
};

TEST_F(GetPostOwnServerTest, GetAFileAndPostToAPlugIn) {
    const std::string output = folder_.Path("big.out");
    EXPECT_EQ(Get(base_ + "/big.bin", output), 0);
    EXPECT_EQ(status_, 200);
    EXPECT_EQ(ReadWholeFile(output), content_);
    // The call still returns 0, since a 404 is a complete answer; only the status tells that the
    // file is missing.
    EXPECT_EQ(Get(base_ + "/missing.bin", output), 0);
    EXPECT_EQ(status_, 404);

    folder_.Write("post.bin", "posted body");
    const std::string reply = folder_.Path("reply.txt");
    char type[64] = "";
    EXPECT_EQ(HTTPPostDefaultHeaders((base_ + "/cgi-bin/test/echo.exe").c_str(), folder_.Path("post.bin").c_str(),
                                     reply.c_str(), "content-type:", type, sizeof type, &status_, 20, stop_, settings_),
              0);
    EXPECT_EQ(status_, 200);
    // The plug-in echoes the request line first; 30 characters cover the method, the path and the
    // start of the next value.
    EXPECT_EQ(ReadWholeFile(reply).substr(0, 30), "POST /cgi-bin/test/echo.exe 21");
    // Shows that the posted file reached the plug-in and that its output came back through the
    // reply file.
    EXPECT_NE(ReadWholeFile(reply).find("\nposted body"), std::string::npos);
    // Any value will do; the point is that the header was found and copied.
    EXPECT_STRNE(type, "");
}

TEST_F(GetPostOwnServerTest, DynamicThrottlingIsFedByTheBackChannel) {
    HeaderHandler handler;
    handler.dynamicEnabled = true;
    // At the upper speed the 150000 bytes take 0.75 seconds, at the lower one 3, so the test stays
    // short at either end.
    handler.dynamicMaxBytesPerSecond = 200000;
    handler.dynamicMinBytesPerSecond = 50000;
    handler.dynamicPercentage = 50;
    const std::string output = folder_.Path("big.out");
    EXPECT_EQ(Get(base_ + "/big.bin", output, 30, &handler), 0);
    EXPECT_EQ(status_, 200);
    // True after the request because the server asked for the records in its response head.
    EXPECT_TRUE(handler.WantsBackChannel());
    EXPECT_EQ(ReadWholeFile(output), content_);
    // Counted on the server's side, so the records were not just sent by the client but also
    // arrived and were read.
    EXPECT_GT(hooks_.GetBackChannelRecordCount(), 0u);
}

}  // namespace
