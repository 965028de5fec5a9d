// Clients that try to hold the server's memory, threads and connections:
// slow and trickling bodies, bodies cut short, one address asking for every
// plug-in slot, many headers, idle floods, pipelines ended by a half-close,
// and links out of the server root. Each gets its bounded answer (logged
// with its reason) and the server keeps answering everyone else.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/HTTP/Server/BodySpool.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace http_test;
using namespace test_support;
using namespace std::chrono_literals;

// Counts its launches and the requests it holds now, and keeps the URLs in
// the order it was launched for them; reads the whole body, answers its
// length, and (with "hold" in the URL) then waits until its client goes
// away before it finishes.
class CountingPlugIn : public HTTPPlugIn {
public:
    CountingPlugIn() : HTTPPlugIn("cgi-bin\\hostile\\count.exe") {}
    void Launch(HTTPPlugInInterface& request) override {
        ++launched;
        ++running;
        {
            std::lock_guard<std::mutex> lock(orderMutex);
            order.push_back(request.GetURL().ToString());
        }
        StartDetachedThread([this, &request] {
            try {
                HTTPClientWriter writer(request);
                std::size_t total = 0;
                char buffer[4096];
                std::size_t got = 0;
                bool complete = true;
                for (;;) {
                    if (!writer.Read(buffer, sizeof buffer, got)) {
                        complete = false;
                        break;
                    }
                    if (got == 0) break;
                    total += got;
                }
                if (!complete) ++bodiesFailed;
                const bool hold = request.GetURL().ToString().find("hold") != std::string::npos;
                if (complete && !hold) WritePlainTextResponse(writer, "length=" + std::to_string(total), 200);
                while (hold && !request.IsAborted()) std::this_thread::sleep_for(2ms);
            } catch (...) {}
            --running;
            try {
                request.Finish();
            } catch (...) {}
        });
    }

    std::vector<std::string> Order() {
        std::lock_guard<std::mutex> lock(orderMutex);
        return order;
    }

    std::atomic<int> launched{0};
    std::atomic<int> running{0};
    std::atomic<int> bodiesFailed{0};
    std::mutex orderMutex;
    std::vector<std::string> order;
};

CountingPlugIn countingPlugIn;

const std::string kIndex = "<html>hello</html>";
const std::string kCount = "/cgi-bin/hostile/count.exe";
constexpr std::uint32_t kLoopback = 0x7f000001;
constexpr std::uint32_t kOtherLoopback = 0x7f000002;

std::string Post(const std::string& target, std::size_t length) {
    return "POST " + target + " HTTP/1.1\r\nContent-Length: " + std::to_string(length) + "\r\n\r\n";
}

// Every case runs on one event loop and on four side by side.
class SharewellHTTPHostileClientTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        folder_.Write("www/index.html", kIndex);
        folder_.Write("secret.txt", "TOP SECRET");
        countingPlugIn.launched = 0;
        countingPlugIn.bodiesFailed = 0;
        std::lock_guard<std::mutex> lock(countingPlugIn.orderMutex);
        countingPlugIn.order.clear();
    }

    void StartServer(const std::function<void(HTTPProtocol&)>& adjust = nullptr) {
        server_ = std::make_unique<TestServer>(status_);
        HTTPProtocol& protocol = server_->Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        protocol.GetSettings().eventLoops = GetParam();
        if (adjust) adjust(protocol);
        server_->Initialize();
        port_ = protocol.GetPort();
        thread_ = std::make_unique<ServerThread>(*server_, status_);
    }

    void TearDown() override { thread_.reset(); }

    HTTPProtocol& Protocol() { return server_->Protocol(); }
    bool IndexIsServed() { return Exchange(port_, "GET /index.html HTTP/1.1\r\n\r\n").body == kIndex; }
    // Whether a refusal of the reason was logged for the client (its first
    // line: nothing left out before it).
    bool RefusalLogged(const std::string& reason, std::uint32_t client = kLoopback) {
        return status_.HasLine(RefusalLog::LineFor(reason, client));
    }

    RecordingStatusUpdater status_;
    TemporaryFolder folder_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<ServerThread> thread_;
    std::uint32_t port_ = 0;
};

// A body that arrives slowly costs a connection, not a thread: the plug-in is
// launched only once the body is there, and a body below the minimum rate or
// beyond the request time-out ends its connection.
TEST_P(SharewellHTTPHostileClientTest, SlowBodiesAreBoundedInTimeAndNeverHoldAThread) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().receiveRateWindow = 1000 * 1000;
        protocol.GetSettings().receiveRateGrace = 300 * 1000;
        protocol.GetSettings().minReceiveRate = 1000;
        protocol.GetSettings().requestTimeOut = 4 * 1000 * 1000;
    });
    // One byte now and then: far below 1000 bytes per second.
    TestClient trickle(port_);
    trickle.Send(Post(kCount, 100) + "x");
    bool closed = false;
    for (int i = 0; i < 200 && !closed; ++i) {
        std::this_thread::sleep_for(50ms);
        closed = !trickle.Send("x");
    }
    EXPECT_TRUE(closed || trickle.ServerClosed());
    EXPECT_EQ(countingPlugIn.launched, 0);
    EXPECT_TRUE(RefusalLogged("a body arriving below the minimum rate"));

    // Fast at first, then stopped.
    TestClient stalled(port_);
    stalled.Send(Post(kCount, 1000) + std::string(500, 'y'));
    EXPECT_TRUE(stalled.ServerClosed());
    EXPECT_EQ(countingPlugIn.launched, 0);
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 0; }));

    // A body sent whole is answered as always.
    const ParsedResponse whole = Exchange(port_, Post(kCount, 5000) + std::string(5000, 'z'));
    EXPECT_EQ(whole.body, "length=5000");
    EXPECT_EQ(countingPlugIn.launched, 1);
}

// Without a minimum rate, the request time-out still ends a body that stops.
TEST_P(SharewellHTTPHostileClientTest, RequestTimeOutEndsABodyThatStops) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().minReceiveRate = 0;
        protocol.GetSettings().requestTimeOut = 500 * 1000;
    });
    TestClient stalled(port_);
    stalled.Send(Post(kCount, 1000) + std::string(500, 'y'));
    EXPECT_TRUE(stalled.ServerClosed());
    EXPECT_EQ(countingPlugIn.launched, 0);
    EXPECT_TRUE(RefusalLogged("a body not complete within the request time-out"));
}

// The client sends its head and part of its body in one write and closes:
// the connection ends at once, no plug-in starts, nothing waits for a
// time-out.
TEST_P(SharewellHTTPHostileClientTest, BodyCutShortIsNoticedAtOnce) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().readTimeOut = 600 * 1000000LL;
        protocol.GetSettings().requestTimeOut = 600 * 1000000LL;
    });
    for (const std::size_t sent : {std::size_t{0}, std::size_t{10}, std::size_t{70000}}) {
        TestClient client(port_);
        client.Send(Post(kCount, 100000) + std::string(sent, 'h'));
        client.ShutdownWrite();
        EXPECT_TRUE(client.ServerClosed()) << sent;
    }
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 0; }));
    // The part over the launch threshold had started the plug-in, which was told.
    EXPECT_TRUE(WaitFor([] { return countingPlugIn.running == 0; }));
    EXPECT_EQ(countingPlugIn.launched, countingPlugIn.bodiesFailed);
    EXPECT_LE(countingPlugIn.launched, 1);
    EXPECT_TRUE(IndexIsServed());
}

// Plug-in requests beyond the limit wait for a slot instead of starting a
// thread each; they are served in turn once slots come free.
TEST_P(SharewellHTTPHostileClientTest, PlugInRequestsAreBoundedAndServedInTurn) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().maxPlugInRequests = 2; });
    std::vector<std::unique_ptr<TestClient>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(std::make_unique<TestClient>(port_));
        holders.back()->Send(Post(kCount + "?hold", 0));
    }
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetRunningPlugInCount() == 2; }));
    std::vector<std::unique_ptr<TestClient>> waiting;
    for (int i = 0; i < 5; ++i) {
        waiting.push_back(std::make_unique<TestClient>(port_));
        waiting.back()->Send(Post(kCount, 3) + "abc");
    }
    // Files are still served while every slot is taken.
    EXPECT_TRUE(IndexIsServed());
    std::this_thread::sleep_for(100ms);
    EXPECT_EQ(countingPlugIn.launched, 2);
    EXPECT_EQ(Protocol().GetRunningPlugInCount(), 2u);
    for (auto& holder : holders) holder->Reset();  // the holders vanish: their plug-ins are told and finish
    for (auto& client : waiting) EXPECT_EQ(client->ReceiveResponse().body, "length=3");
    EXPECT_EQ(countingPlugIn.launched, 7);
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetRunningPlugInCount() == 0; }));
}

// More header lines than the limit are refused with 400; the limit's own
// count passes.
TEST_P(SharewellHTTPHostileClientTest, HeaderCountIsLimited) {
    StartServer([](HTTPProtocol& protocol) { protocol.GetSettings().maxHeaderCount = 20; });
    const auto request = [](int headers) {
        std::string text = "GET /index.html HTTP/1.1\r\n";
        for (int i = 0; i < headers; ++i) text += "X-" + std::to_string(i) + ":\r\n";
        return text + "\r\n";
    };
    EXPECT_EQ(Exchange(port_, request(20)).status, 200);
    const ParsedResponse refused = Exchange(port_, request(21));
    EXPECT_EQ(refused.status, 400);
    EXPECT_EQ(refused.Header("connection"), "close");
    EXPECT_TRUE(RefusalLogged("too many header lines"));
}

// At the connection limit the oldest idle connection makes room; with every
// connection busy, new clients wait until one ends.
TEST_P(SharewellHTTPHostileClientTest, IdleConnectionsMakeRoomAtTheLimit) {
    StartServer([](HTTPProtocol& protocol) { protocol.SetMaxConnections(3); });
    TestClient oldest(port_);  // never sends a byte
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 1; }));
    TestClient keptAlive(port_);
    keptAlive.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(keptAlive.ReceiveResponse().body, kIndex);
    TestClient busy(port_);
    busy.Send("GET /index.html HTTP/1.1\r\n");  // a head under way is not idle
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 3; }))
        << Protocol().GetOpenConnectionCount();

    // Each newcomer (kept alive itself) takes the place of the oldest idle one.
    TestClient newcomer(port_);
    newcomer.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(newcomer.ReceiveResponse().body, kIndex);
    EXPECT_TRUE(oldest.ServerClosed());
    TestClient second(port_);
    second.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_EQ(second.ReceiveResponse().body, kIndex);
    EXPECT_TRUE(keptAlive.ServerClosed());
    EXPECT_LE(Protocol().GetOpenConnectionCount(), 3u);
    // The busy one was left alone and finishes its request.
    busy.Send("\r\n");
    EXPECT_EQ(busy.ReceiveResponse().body, kIndex);

    // Many idle clients: every normal request is still answered.
    std::vector<std::unique_ptr<TestClient>> flood;
    for (int i = 0; i < 50; ++i) flood.push_back(std::make_unique<TestClient>(port_));
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(IndexIsServed()) << i;
    EXPECT_LE(Protocol().GetOpenConnectionCount(), 3u);
}

// Requests pipelined before the client closes its side are all answered.
TEST_P(SharewellHTTPHostileClientTest, PipelinedRequestsBeforeAHalfCloseAreAllAnswered) {
    StartServer();
    TestClient client(port_);
    client.Send(
        "GET /index.html HTTP/1.1\r\n\r\nGET /missing HTTP/1.1\r\n\r\nGET /index.html HTTP/1.1\r\n\r\n"
        "GET /index.html HTTP/1.1\r\nHost: cut sh");
    client.ShutdownWrite();
    EXPECT_EQ(client.ReceiveResponse().body, kIndex);
    EXPECT_EQ(client.ReceiveResponse().status, 404);
    const ParsedResponse last = client.ReceiveResponse();
    EXPECT_EQ(last.body, kIndex);
    EXPECT_TRUE(client.ServerClosed());  // the unfinished fourth is dropped
}

// Symbolic links are followed inside the root, never out of it.
TEST_P(SharewellHTTPHostileClientTest, LinksOutOfTheRootAreRefused) {
    folder_.Write("www/sub/inside.txt", "inside");
    ASSERT_EQ(::symlink(folder_.Path("secret.txt").c_str(), folder_.Path("www/secret-link").c_str()), 0);
    ASSERT_EQ(::symlink("..", folder_.Path("www/sub/up").c_str()), 0);
    ASSERT_EQ(::symlink(folder_.Path("").c_str(), folder_.Path("www/outside").c_str()), 0);
    ASSERT_EQ(::symlink("sub/inside.txt", folder_.Path("www/inside-link").c_str()), 0);
    StartServer();
    const struct {
        const char* target;
        int status;
        const char* body;
    } cases[] = {
        {"/secret-link", 404, nullptr},
        {"/outside/secret.txt", 404, nullptr},
        {"/sub/up/index.html", 200, "<html>hello</html>"},  // up, but still inside
        {"/sub/up/sub/up/../secret.txt", 400, nullptr},
        {"/inside-link", 200, "inside"},
    };
    for (const auto& c : cases) {
        const ParsedResponse response = Exchange(port_, std::string("GET ") + c.target + " HTTP/1.1\r\n\r\n");
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.body.find("TOP SECRET"), std::string::npos) << c.target;
        if (c.body) {
            EXPECT_EQ(response.body, c.body) << c.target;
        }
    }
    // Renames elsewhere on the machine while such a path is looked up do not
    // turn it into a failure.
    std::atomic<bool> renaming{true};
    std::thread renamer([&] {
        folder_.Write("a", "x");
        for (int i = 0; renaming; ++i)
            std::filesystem::rename(folder_.Path(i % 2 ? "b" : "a"), folder_.Path(i % 2 ? "a" : "b"));
    });
    int served = 0;
    for (int i = 0; i < 200; ++i) served += Exchange(port_, "GET /sub/up/index.html HTTP/1.1\r\n\r\n").status == 200;
    renaming = false;
    renamer.join();
    EXPECT_EQ(served, 200);
}

// Each refused head or request is logged with its reason, once per reason
// and interval however often it comes.
TEST_P(SharewellHTTPHostileClientTest, RefusalsAreLoggedWithTheirReason) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().maxRequestLineLength = 100;
        protocol.GetSettings().maxHeaderCount = 20;
        protocol.GetSettings().maxContentLength = 1000;
    });
    std::string manyHeaders = "GET /index.html HTTP/1.1\r\n";
    for (int i = 0; i < 21; ++i) manyHeaders += "X-" + std::to_string(i) + ":\r\n";
    const struct {
        std::string request;
        int status;
        const char* reason;
    } cases[] = {
        {"GET /" + std::string(200, 'a') + " HTTP/1.1\r\n\r\n", 414, "a request line over the size limit"},
        {manyHeaders + "\r\n", 400, "too many header lines"},
        {"GET / HTTP/1.1\r\nX: " + std::string(70000, 'h') + "\r\n\r\n", 400, "header lines over the size limit"},
        {Post(kCount, 5000), 413, "a body over the size limit"},
        {"POST " + kCount + " HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501, "a transfer coding"},
        {"DELETE /index.html HTTP/1.1\r\n\r\n", 501, "a method other than GET and POST"},
        {"GET /a/%2e%2e/index.html HTTP/1.1\r\n\r\n", 400, "a path that is refused"},
        {"GET /index.html HTTP/2.0\r\n\r\n", 505, "an HTTP version other than 1"},
        {"GET /index.html HTTP/1.1\r\n Folded: x\r\n\r\n", 400, "a malformed header line"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Exchange(port_, c.request).status, c.status) << c.reason;
        EXPECT_TRUE(RefusalLogged(c.reason)) << c.reason;
    }
    // The same refusal again and again: still one line.
    for (int i = 0; i < 5; ++i) EXPECT_EQ(Exchange(port_, manyHeaders + "\r\n").status, 400);
    const std::vector<std::string> lines = status_.Lines();
    EXPECT_EQ(
        std::count_if(lines.begin(), lines.end(),
                      [](const std::string& line) { return line.find("too many header lines") != std::string::npos; }),
        1);
}

// Hundreds of posts that trickle a few bytes a second, with short bodies
// held in memory and long ones (past the part a streamed body is launched
// after) in the spool, take no plug-in slot: ordinary plug-in requests and
// files are answered all the while.
TEST_P(SharewellHTTPHostileClientTest, TricklingPostsTakeNoSlotWhileOthersAreAnswered) {
    folder_.Write("spool/.keep", "");
    StartServer([&](HTTPProtocol& protocol) {
        protocol.GetSettings().maxPlugInRequests = 4;
        protocol.GetSettings().minReceiveRate = 0;  // the trickles stay for the whole test
        protocol.GetSettings().bodySpoolPath = folder_.Path("spool");
    });
    constexpr int kTrickles = 300;
    constexpr std::size_t kLongStart = HTTPConnection::kBodyBeforeLaunch + 1000;
    std::vector<std::unique_ptr<TestClient>> trickles;
    for (int i = 0; i < kTrickles; ++i) {
        trickles.push_back(std::make_unique<TestClient>(port_));
        const bool longBody = i % 2 != 0;
        trickles.back()->Send(Post(kCount, longBody ? 1 << 20 : 2000) + std::string(longBody ? kLongStart : 2, 's'));
    }
    for (int round = 0; round < 3; ++round) {
        for (auto& trickle : trickles) EXPECT_TRUE(trickle->Send("xyz"));
        for (int i = 0; i < 3; ++i) {
            TestClient ordinary(port_, 10s);
            ordinary.Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 5\r\n\r\nhello");
            const ParsedResponse reply = ordinary.ReceiveResponse();
            EXPECT_EQ(reply.status, 200) << round;
            EXPECT_NE(reply.body.find("hello"), std::string::npos) << round;
            EXPECT_TRUE(IndexIsServed()) << round;
        }
        std::this_thread::sleep_for(300ms);
    }
    EXPECT_EQ(countingPlugIn.launched, 0);
    // The long bodies wait in nameless files: the spool's bytes, no names.
    constexpr std::uint64_t kSpooled = (kTrickles / 2) * (kLongStart + 3 * 3);
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetSpooledBodyBytes() == kSpooled; }))
        << Protocol().GetSpooledBodyBytes();
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path("spool")),
                            std::filesystem::directory_iterator()),
              1);
    trickles.clear();
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 0; }));
    EXPECT_EQ(Protocol().GetSpooledBodyBytes(), 0u);
}

// One client address gets its share of the plug-in slots and no more: its
// next request waits (logged) while another address is served at once.
TEST_P(SharewellHTTPHostileClientTest, OneAddressGetsItsShareOfThePlugInSlots) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().maxPlugInRequests = 8;
        protocol.GetSettings().maxPlugInRequestsPerAddress = 2;
    });
    std::vector<std::unique_ptr<TestClient>> holders;
    for (int i = 0; i < 2; ++i) {
        holders.push_back(std::make_unique<TestClient>(port_));
        holders.back()->Send(Post(kCount + "?hold", 0));
    }
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetRunningPlugInCount(kLoopback) == 2; }));
    TestClient third(port_);
    third.Send(Post(kCount, 3) + "abc");
    EXPECT_TRUE(WaitFor([&] { return RefusalLogged("a plug-in slot beyond the address's share; the request waits"); }));
    TestClient other(port_, 20s, "127.0.0.2");
    other.Send(Post(kCount, 3) + "xyz");
    EXPECT_EQ(other.ReceiveResponse().body, "length=3");
    EXPECT_EQ(countingPlugIn.launched, 3);  // the holders and the other address
    EXPECT_EQ(Protocol().GetRunningPlugInCount(kLoopback), 2u);
    for (auto& holder : holders) holder->Reset();
    EXPECT_EQ(third.ReceiveResponse().body, "length=3");
    EXPECT_EQ(countingPlugIn.launched, 4);
    EXPECT_EQ(Protocol().GetRunningPlugInCount(kOtherLoopback), 0u);
}

// A slot freed goes to the request that has waited longest, whichever loop
// it waits on: with one slot, requests that each asked once the one before
// waited are launched in that order, none ahead of an older one on another
// loop. The requests are placed on the loops from the last to the first,
// again and again, so that the oldest waits on the loop woken last.
TEST_P(SharewellHTTPHostileClientTest, AFreedPlugInSlotGoesToTheRequestWaitingLongestOnAnyLoop) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().maxPlugInRequests = 1;
        protocol.GetSettings().maxPlugInRequestsPerAddress = 0;
    });
    TestClient holder(port_);
    holder.Send(Post(kCount + "?hold", 0));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetRunningPlugInCount() == 1; }));
    const std::size_t loops = Protocol().GetEventLoopCount();
    constexpr std::size_t kWaiting = 12;
    std::vector<std::unique_ptr<TestClient>> waiting;
    std::vector<std::string> asked{kCount + "?hold"};
    for (std::size_t i = 0; i < kWaiting; ++i) {
        // The loops before the one this request goes to are parked.
        const int parks = static_cast<int>(loops - 1 - i % loops);
        std::vector<std::unique_ptr<TestClient>> parked;
        for (int park = 0; park < parks; ++park) {
            parked.push_back(std::make_unique<TestClient>(port_));
            parked.back()->Send("GET /park HTTP/1.1\r\n\r\n");
            ASSERT_TRUE(loopParking.WaitParked(park + 1));
        }
        waiting.push_back(std::make_unique<TestClient>(port_));
        asked.push_back(kCount + "?n=" + std::to_string(i));
        waiting.back()->Send(Post(asked.back(), 3) + "abc");
        ASSERT_TRUE(WaitFor([&] { return Protocol().GetPlugInWaiterCount() == i + 1; }))
            << Protocol().GetPlugInWaiterCount();
        ASSERT_TRUE(loopParking.Release());
    }
    holder.Reset();
    for (auto& client : waiting) EXPECT_EQ(client->ReceiveResponse().body, "length=3");
    EXPECT_EQ(countingPlugIn.Order(), asked);
    EXPECT_EQ(Protocol().GetPlugInWaiterCount(), 0u);
}

// The minimum rate is an average over a sliding window: a client that sends
// in bursts above it passes, short body or spooled; a trickle far below it
// is dropped (and logged) once the grace time has passed. The meter's own
// test steps through the window on a clock of its own; here the honest
// clients' margin is wide (each burst pays for seconds of the minimum), so
// a busy machine that holds a thread back for a while does not drop them.
TEST_P(SharewellHTTPHostileClientTest, TricklesAreDroppedAndSlowHonestClientsPass) {
    StartServer([](HTTPProtocol& protocol) {
        protocol.GetSettings().minReceiveRate = 1000;
        protocol.GetSettings().receiveRateWindow = 10 * 1000 * 1000;
        protocol.GetSettings().receiveRateGrace = 2 * 1000 * 1000;
    });
    // In bursts with pauses: 3000 bytes every half second, and a spooled
    // body in bursts of 10,000 bytes.
    const auto honest = [this](std::size_t length, std::size_t burst, std::chrono::milliseconds pause) {
        TestClient client(port_);
        client.Send(Post(kCount, length));
        for (std::size_t sent = 0; sent < length; sent += burst) {
            if (sent > 0) std::this_thread::sleep_for(pause);
            client.Send(std::string(std::min(burst, length - sent), 'h'));
        }
        return client.ReceiveResponse().body;
    };
    std::string shortBody;
    std::string spooledBody;
    std::thread shortSender([&] { shortBody = honest(18000, 3000, 500ms); });
    std::thread spooledSender([&] { spooledBody = honest(100000, 10000, 300ms); });
    // A byte every 100 ms, short body and long.
    TestClient trickle(port_);
    trickle.Send(Post(kCount, 1000));
    TestClient longTrickle(port_);
    longTrickle.Send(Post(kCount, 1 << 20));
    bool closed = false;
    for (int i = 0; i < 100 && !closed; ++i) {
        std::this_thread::sleep_for(100ms);
        closed = !trickle.Send("t") | !longTrickle.Send("t");
    }
    EXPECT_TRUE(trickle.ServerClosed());
    EXPECT_TRUE(longTrickle.ServerClosed());
    EXPECT_TRUE(RefusalLogged("a body arriving below the minimum rate"));
    shortSender.join();
    spooledSender.join();
    EXPECT_EQ(shortBody, "length=18000");
    EXPECT_EQ(spooledBody, "length=100000");
    EXPECT_EQ(countingPlugIn.launched, 2);
    EXPECT_EQ(countingPlugIn.bodiesFailed, 0);
}

// Long bodies arrive whole and in order whichever way they take: through the
// spool (the plug-in launched only once the last byte is there), streamed
// when longer than the spool takes, and streamed on from where the spool
// stopped when its total is reached.
TEST_P(SharewellHTTPHostileClientTest, LongBodiesArriveWholeThroughTheSpoolOrStreamed) {
    folder_.Write("spool/.keep", "");
    StartServer([&](HTTPProtocol& protocol) {
        protocol.GetSettings().bodySpoolPath = folder_.Path("spool");
        protocol.GetSettings().maxSpooledBodySize = 2 << 20;
        protocol.GetSettings().bodySpoolLimit = (1 << 20) + (512 << 10);
    });
    const auto body = [](std::size_t length, int seed) {
        std::string text(length, '\0');
        for (std::size_t i = 0; i < length; ++i) text[i] = static_cast<char>('a' + (i * 7 + i / 4096 + seed) % 26);
        return text;
    };
    const std::string kEcho = "/cgi-bin/test/echo.exe";
    const auto echoed = [](const ParsedResponse& reply) { return reply.body.substr(reply.body.find('\n') + 1); };

    // Streamed: longer than the spool takes.
    const std::string over = body(3 << 20, 1);
    EXPECT_EQ(echoed(Exchange(port_, Post(kEcho, over.size()) + over)), over);

    // Spooled: no plug-in until the last byte.
    const std::string spooled = body((1 << 20) + 4321, 2);
    TestClient waiting(port_);
    waiting.Send(Post(kCount, spooled.size()) + spooled.substr(0, 1 << 20));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetSpooledBodyBytes() == (1u << 20); }));
    EXPECT_EQ(countingPlugIn.launched, 0);

    // The spool fills up in the middle of this one: the rest streams.
    const std::string split = body(1 << 20, 3);
    EXPECT_EQ(echoed(Exchange(port_, Post(kEcho, split.size()) + split)), split);
    EXPECT_TRUE(RefusalLogged("room in the body spool; the body streams to its plug-in"));

    waiting.Send(spooled.substr(1 << 20));
    EXPECT_EQ(waiting.ReceiveResponse().body, "length=" + std::to_string(spooled.size()));
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetSpooledBodyBytes() == 0; }));
    const std::string again = body((1 << 20) + 17, 4);
    EXPECT_EQ(echoed(Exchange(port_, Post(kEcho, again.size()) + again)), again);
}

// At its total the spool's bytes are shared between the addresses that hold
// them: one address fills it alone (the rest of its last body streams), and
// another address's body, within its share, takes the room of the slowest
// of the first one's bodies, which is closed (logged); the first address's
// next long body, which finds no room, streams to its plug-in (before, it was
// refused at once, as were the long bodies of an honest burst past the
// total from addresses above their shares), and the other's arrives whole.
TEST_P(SharewellHTTPHostileClientTest, AtItsTotalTheSpoolIsSharedBetweenAddresses) {
    folder_.Write("spool/.keep", "");
    StartServer([&](HTTPProtocol& protocol) {
        protocol.GetSettings().bodySpoolPath = folder_.Path("spool");
        protocol.GetSettings().bodySpoolLimit = 1 << 20;
        protocol.GetSettings().minReceiveRate = 0;  // the held bodies stay for the whole test
    });
    constexpr std::size_t kLength = 400 << 10;
    std::vector<std::unique_ptr<TestClient>> flood;
    for (int i = 0; i < 4; ++i) {
        flood.push_back(std::make_unique<TestClient>(port_));
        flood.back()->Send(Post(kCount, kLength) + std::string(300 << 10, 'f'));
    }
    ASSERT_TRUE(WaitFor([&] { return RefusalLogged("room in the body spool; the body streams to its plug-in"); }));
    ASSERT_TRUE(WaitFor([&] { return countingPlugIn.launched >= 1; })) << countingPlugIn.launched;
    EXPECT_LE(Protocol().GetSpooledBodyBytes(), 1u << 20);
    // The flood's bodies are old enough to give their room.
    std::this_thread::sleep_for(BodySpool::kLeastAgeToCut + 200ms);
    const int streamed = countingPlugIn.launched;

    TestClient other(port_, 20s, "127.0.0.2");
    constexpr std::size_t kOtherLength = 250 << 10;
    other.Send(Post(kCount, kOtherLength) + std::string(200 << 10, 'o'));
    EXPECT_TRUE(WaitFor([&] { return RefusalLogged("a spooled body closed to make room in the body spool"); }));
    EXPECT_TRUE(WaitFor([&] {
        return std::any_of(flood.begin(), flood.end(), [](auto& client) { return client->ServerClosedNow(); });
    }));
    EXPECT_EQ(countingPlugIn.launched, streamed);  // the other's body waits in the spool

    // More than the room the cut left: the body meets the total (the first
    // address's bodies still spooling stream their rests too).
    TestClient again(port_);
    again.Send(Post(kCount, kLength) + std::string(300 << 10, 'a'));
    EXPECT_TRUE(WaitFor([&] { return countingPlugIn.launched > streamed; })) << countingPlugIn.launched;
    EXPECT_FALSE(again.ServerClosedNow());

    other.Send(std::string(kOtherLength - (200 << 10), 'o'));
    EXPECT_EQ(other.ReceiveResponse().body, "length=" + std::to_string(kOtherLength));
}

// Without a spool folder long bodies stream to their plug-ins, as they did
// before there was a spool, and the log says why (once).
TEST_P(SharewellHTTPHostileClientTest, BodiesStreamWhenTheSpoolHasNoFolder) {
    StartServer([&](HTTPProtocol& protocol) { protocol.GetSettings().bodySpoolPath = folder_.Path("missing"); });
    for (int i = 0; i < 3; ++i) {
        const ParsedResponse reply = Exchange(port_, Post(kCount, 200000) + std::string(200000, 'm'));
        EXPECT_EQ(reply.body, "length=200000");
    }
    const std::vector<std::string> lines = status_.Lines();
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(),
                            [](const std::string& line) {
                                return line.rfind("HTTPServer: refused 127.0.0.1: a file in the body spool (", 0) ==
                                           0 &&
                                       line.find("missing") != std::string::npos;
                            }),
              1);
}

INSTANTIATE_TEST_SUITE_P(EventLoops, SharewellHTTPHostileClientTest, ::testing::Values(1u, 4u));

}  // namespace
