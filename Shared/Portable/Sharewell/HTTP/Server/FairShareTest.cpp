// The places at the connection limit shared between client addresses, over
// real loopback sockets, on one event loop and on four: the room for a
// newcomer comes from the address holding the most places, responses it
// never reads included, and never from an address within its share while
// another is above it; a response taken below the minimum send rate gives
// way whoever holds it.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace std::chrono_literals;
using namespace http_test;
using namespace test_support;

const std::string kFairIndex = "<html>fair</html>";
constexpr std::uint32_t kReader = 0x7f000001;  // 127.0.0.1
const char* const kSlowResponse = "a slow response closed to make room at the connection limit";
const char* const kSlowRequest = "a slow request closed to make room at the connection limit";

class SharewellHTTPFairShareTest : public ::testing::TestWithParam<std::uint32_t> {
protected:
    void SetUp() override {
        folder_.Write("www/index.html", kFairIndex);
        // Far more than the socket buffers of both ends take: a client that
        // reads nothing keeps its response under way.
        folder_.Write("www/big.bin", std::string(16 << 20, 'd'));
    }

    void StartServer(std::uint32_t places, const std::function<void(HTTPConnectionSettings&)>& adjust = nullptr) {
        server_ = std::make_unique<TestServer>(status_);
        HTTPProtocol& protocol = server_->Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.SetMaxConnections(places);
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        protocol.GetSettings().eventLoops = GetParam();
        if (adjust) adjust(protocol.GetSettings());
        server_->Initialize();
        port_ = protocol.GetPort();
        thread_ = std::make_unique<ServerThread>(*server_, status_);
    }

    void TearDown() override { thread_.reset(); }

    HTTPProtocol& Protocol() { return server_->Protocol(); }

    // A client from source that asks for the big file and never reads it.
    std::unique_ptr<TestClient> Reader(const char* source) {
        auto reader = std::make_unique<TestClient>(port_, 20s, source);
        reader->Send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
        return reader;
    }

    // An ordinary client's request for the index from source: answered whole.
    bool IndexServedTo(const char* source) {
        TestClient client(port_, 20s, source);
        client.Send("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
        const ParsedResponse response = client.ReceiveResponse();
        return response.complete && response.body == kFairIndex;
    }

    bool Logged(const char* reason, std::uint32_t address) {
        return WaitFor([&] { return status_.HasLine(RefusalLog::LineFor(reason, address)); });
    }

    RecordingStatusUpdater status_;
    TemporaryFolder folder_;
    std::unique_ptr<TestServer> server_;
    std::unique_ptr<ServerThread> thread_;
    std::uint32_t port_ = 0;
};

// One address fills every place with downloads it never reads: its own
// newcomer is refused at once, another address's newcomer gets its answer
// in place of one of those responses, each time.
TEST_P(SharewellHTTPFairShareTest, ResponsesOfAnAddressHoldingEveryPlaceGiveWay) {
    StartServer(8);
    std::vector<std::unique_ptr<TestClient>> readers;
    for (int i = 0; i < 8; ++i) readers.push_back(Reader("127.0.0.1"));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount(kReader) == 8; }));

    TestClient same(port_, 20s, "127.0.0.1");
    same.Send("GET /index.html HTTP/1.1\r\n\r\n");
    EXPECT_TRUE(same.ServerClosed());
    EXPECT_TRUE(Logged("a connection beyond the address's share at the connection limit", kReader));

    // Each newcomer stays connected (kept alive), so that the next needs
    // room again.
    std::vector<std::unique_ptr<TestClient>> others;
    for (const char* other : {"127.0.0.2", "127.0.0.3", "127.0.0.4"}) {
        others.push_back(std::make_unique<TestClient>(port_, 20s, other));
        others.back()->Send("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
        EXPECT_EQ(others.back()->ReceiveResponse().body, kFairIndex) << other;
    }
    EXPECT_TRUE(Logged(kSlowResponse, kReader));
    EXPECT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount(kReader) == 5; }));
    EXPECT_LE(Protocol().GetOpenConnectionCount(), 8u);
}

// A burst of heads from one address, each too young to be closed, reaches
// the limit while another address's body is under way (older and within
// its share): the newcomer waits until a head of the burst may be closed,
// and the body arrives whole.
TEST_P(SharewellHTTPFairShareTest, AnAddressWithinItsShareKeepsItsRequestWhileAnotherIsAbove) {
    StartServer(8);
    TestClient agent(port_, 20s, "127.0.0.2");
    agent.Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'b'));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount(0x7f000002) == 1; }));
    // Old enough to be closed for room, as the burst's heads are not yet.
    std::this_thread::sleep_for(HTTPConnection::kLeastAgeToMakeRoom + 200ms);
    std::vector<std::unique_ptr<TestClient>> burst;
    for (int i = 0; i < 7; ++i) {
        burst.push_back(std::make_unique<TestClient>(port_, 20s, "127.0.0.1"));
        burst.back()->Send("GET /index.html HTTP/1.1\r\nHost: x\r\n");
    }
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 8; }));

    EXPECT_TRUE(IndexServedTo("127.0.0.3"));
    EXPECT_TRUE(Logged(kSlowRequest, kReader));
    EXPECT_FALSE(status_.HasLine(RefusalLog::LineFor(kSlowRequest, 0x7f000002)));
    EXPECT_FALSE(agent.ServerClosedNow());
    agent.Send(std::string(600, 'b'));
    const ParsedResponse echoed = agent.ReceiveResponse();
    EXPECT_EQ(echoed.status, 200);
    EXPECT_NE(echoed.body.find(std::string(1000, 'b')), std::string::npos);
}

// Every address holds one place, within its share, each with a download it
// has stopped reading: once the pace over the window falls below the
// minimum send rate, such a response gives way to a newcomer.
TEST_P(SharewellHTTPFairShareTest, AResponseBelowTheMinimumSendRateGivesWay) {
    StartServer(4, [](HTTPConnectionSettings& settings) {
        settings.minSendRate = 4096;
        settings.receiveRateWindow = 800 * 1000;
        settings.receiveRateGrace = 200 * 1000;
    });
    std::vector<std::unique_ptr<TestClient>> readers;
    for (const char* source : {"127.0.0.11", "127.0.0.12", "127.0.0.13", "127.0.0.14"})
        readers.push_back(Reader(source));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 4; }));
    EXPECT_TRUE(IndexServedTo("127.0.0.21"));
    EXPECT_TRUE(WaitFor([&] {
        for (std::uint32_t address = 0x7f00000b; address <= 0x7f00000e; ++address)
            if (status_.HasLine(RefusalLog::LineFor(kSlowResponse, address))) return true;
        return false;
    }));
}

// Many addresses hold one place each with a head that never ends, within
// their share, and a client whose earlier request is still under way opens
// a second connection: among equals the room comes from a slow head, and
// both of its requests are answered.
TEST_P(SharewellHTTPFairShareTest, AClientWithAnEarlierConnectionOpenGetsRoomAmongEquals) {
    StartServer(4);
    std::vector<std::unique_ptr<TestClient>> heads;
    for (const char* source : {"127.0.0.11", "127.0.0.12", "127.0.0.13"}) {
        heads.push_back(std::make_unique<TestClient>(port_, 20s, source));
        heads.back()->Send("GET /index.html HTTP/1.1\r\nHost: x\r\n");
    }
    TestClient earlier(port_, 20s, "127.0.0.21");
    earlier.Send("POST /cgi-bin/test/echo.exe HTTP/1.1\r\nContent-Length: 1000\r\n\r\n" + std::string(400, 'b'));
    ASSERT_TRUE(WaitFor([&] { return Protocol().GetOpenConnectionCount() == 4; }));
    // The heads old enough to be closed for room.
    std::this_thread::sleep_for(HTTPConnection::kLeastAgeToMakeRoom + 200ms);

    EXPECT_TRUE(IndexServedTo("127.0.0.21"));
    EXPECT_FALSE(status_.HasLine(
        RefusalLog::LineFor("a connection beyond the address's share at the connection limit", 0x7f000015)));
    earlier.Send(std::string(600, 'b'));
    const ParsedResponse echoed = earlier.ReceiveResponse();
    EXPECT_EQ(echoed.status, 200);
    EXPECT_NE(echoed.body.find(std::string(1000, 'b')), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(EventLoops, SharewellHTTPFairShareTest, ::testing::Values(1u, 4u));

}  // namespace
