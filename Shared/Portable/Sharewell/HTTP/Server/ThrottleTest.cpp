/*
 * Tests throttling from the inside out. The bucket, the group registry and the header reading are
 * tested alone, the bucket with simulated time; DynamicThrottle is fed made-up arrival records;
 * and a real server on loopback then sends a file under ThrottleHooks while the client measures
 * the elapsed time. The loopback tests share a fixture that starts the server on its own thread
 * and stops it after each test.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include "Sharewell/Base/BufferFiller.h"
#include "Sharewell/HTTP/Server/ArrivalTimeWriter.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/HTTP/Server/ThrottleDynamic.h"
#include "Sharewell/HTTP/Server/ThrottleGroup.h"
#include "Sharewell/HTTP/Server/ThrottleHooks.h"
#include "Sharewell/HTTP/Server/ThrottleRequest.h"
#include "Sharewell/HTTP/Server/ThrottleTokenBucket.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

using namespace http_test;
using namespace test_support;
using namespace std::chrono_literals;
using Clock = ThrottleTokenBucket::Clock;

// Sends whatever the bucket allows, as a connection does, over one simulated
// second after the first burst, and counts the bytes.
TEST(SharewellHTTPThrottle, BucketDeliversItsRateAfterOneBurst) {
    // Time is a value handed to the bucket, so the test moves through a second without sleeping.
    const Clock::time_point start{};
    ThrottleTokenBucket bucket(50000, start);
    EXPECT_EQ(bucket.Allowance(start), 5000u);  // a full bucket: a tenth of a second
    bucket.Consumed(5000, start);
    EXPECT_EQ(bucket.Allowance(start), 0u);
    // The empty bucket has to gather 1024 bytes, which takes 1024 / 50000 s = 20.48 ms. The
    // rounding up matches that in RetryAt.
    EXPECT_EQ(bucket.RetryAt(start),
              start + std::chrono::ceil<Clock::duration>(std::chrono::duration<double>(1024.0 / 50000)));

    std::size_t sent = 0;
    Clock::time_point now = start;
    while (now < start + 1s) {
        const std::size_t allowed = bucket.Allowance(now);
        if (allowed == 0) {
            // The only place where time moves on; without it the loop would not end once the
            // bucket is empty.
            now = bucket.RetryAt(now);
            continue;
        }
        bucket.Consumed(allowed, now);
        sent += allowed;
    }
    // A send of 1024 bytes every 20.48 ms fits about 48 times into the second, some 49152 bytes.
    // The bounds leave room for the part still gathering at the end.
    EXPECT_GE(sent, 48000u);
    EXPECT_LE(sent, 50000u + 1024u);
}

TEST(SharewellHTTPThrottle, GroupsAreSharedByNameWhileInUse) {
    ThrottleGroupRegistry registry;
    const Clock::time_point now{};
    // The pointers are kept in variables because the registry does not keep a group alive itself.
    auto first = registry.Join("Mirror", 1000, now);
    auto second = registry.Join("mirror", 2000, now);
    EXPECT_EQ(first, second);
    EXPECT_EQ(first->GetRate(), 2000);  // the latest request sets the rate
    auto other = registry.Join("other", 1000, now);
    EXPECT_NE(first, other);
    EXPECT_EQ(registry.GetGroupCount(), 2u);
    // Both pointers hold the same group, so both must go before it stops counting; "other" is the
    // one left.
    first.reset();
    second.reset();
    EXPECT_EQ(registry.GetGroupCount(), 1u);
}

TEST(SharewellHTTPThrottle, RequestHeadersAndServerDefaults) {
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> headers;
        HTTPConnectionSettings settings;
        ThrottleRequest expected;
    };
    // The KBPS settings are multiplied by 1024, so 100 and 10 are expected as 102400 and 10240
    // below.
    HTTPConnectionSettings dynamicServer;
    dynamicServer.dynamicThrottleEnabled = true;
    dynamicServer.dynamicThrottleMaxKBPS = 100;
    dynamicServer.dynamicThrottleMinKBPS = 10;
    dynamicServer.dynamicThrottlePercentage = 0.5;
    // The expected values follow the order of ThrottleRequest's fields: rate, group, dynamic on,
    // maximum, minimum, fraction. The maximum comes before the minimum, unlike in
    // DynamicThrottle's constructor. The mixed-case group header also checks that header names are
    // found whatever their case.
    const std::vector<Case> cases = {
        {"none", {}, {}, {}},
        {"fixed rate and group",
         {{"x-vnt-download-bytespersecond", "5000"}, {"X-VNT-Download-ThrottleGroup", "site"}},
         {},
         {5000, "site", false, 0, 0, 1}},
        {"group without a rate is ignored", {{"x-vnt-download-throttlegroup", "site"}}, {}, {}},
        {"not a number", {{"x-vnt-download-bytespersecond", "12k"}}, {}, {}},
        {"dynamic from the request",
         {{"x-vnt-dynamic-enabled", "1"},
          {"x-vnt-dynamic-maxbytespersecond", "90000"},
          {"x-vnt-dynamic-minbytespersecond", "1000"},
          {"x-vnt-dynamic-percentage", "25"}},
         {},
         {0, "", true, 90000, 1000, 0.25}},
        {"dynamic from the server", {}, dynamicServer, {0, "", true, 102400, 10240, 0.5}},
        {"minimum above maximum",
         {{"x-vnt-dynamic-enabled", "1"},
          {"x-vnt-dynamic-maxbytespersecond", "2000"},
          {"x-vnt-dynamic-minbytespersecond", "3000"}},
         {},
         {0, "", true, 2000, 2000, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        HTTPRequest request;
        for (const auto& [name, value] : c.headers) request.AddHeader(name, value);
        const ThrottleRequest got = ReadThrottleRequest(request, c.settings);
        EXPECT_EQ(got.bytesPerSecond, c.expected.bytesPerSecond);
        EXPECT_EQ(got.group, c.expected.group);
        EXPECT_EQ(got.dynamicEnabled, c.expected.dynamicEnabled);
        EXPECT_EQ(got.dynamicMaxBytesPerSecond, c.expected.dynamicMaxBytesPerSecond);
        EXPECT_EQ(got.dynamicMinBytesPerSecond, c.expected.dynamicMinBytesPerSecond);
        EXPECT_DOUBLE_EQ(got.dynamicFraction, c.expected.dynamicFraction);
    }
}

// Feeds one window per call: bytes that arrived over 250 ms of client time.
class SharewellHTTPDynamicThrottleTest : public ::testing::Test {
protected:
    // A window is 250000 microseconds, a quarter of a second, so a quarter of the rate is what
    // arrives in it: 200000 bytes per second gives 50000 bytes.
    void Window(double bytesPerSecond) {
        time_ += 250000;
        throttle_.Receive(0, static_cast<std::uint64_t>(bytesPerSecond / 4), time_);
    }
    // Declared before throttle_, which is built with a reference to it. The rate of 1 is replaced
    // in SetUp.
    ThrottleTokenBucket bucket_{1, Clock::now()};
    DynamicThrottle throttle_{bucket_, 10000, 1000000, 0.5};
    std::uint64_t time_ = 5000000;

    void SetUp() override {
        // The throttle only names its initial rate; the owner must apply it, as ThrottleHooks
        // does.
        bucket_.SetRate(throttle_.InitialRate(), Clock::now());
        throttle_.Receive(0, 1000, time_);  // starts the clock only
    }
};

TEST_F(SharewellHTTPDynamicThrottleTest, SettlesAtTheFractionOfWhatGetsThroughAndProbesUpward) {
    EXPECT_EQ(bucket_.GetRate(), 1000000);
    Window(200000);  // the path carries 200000 at most
    // Half of the measured 200000, by the fraction of 0.5.
    EXPECT_DOUBLE_EQ(bucket_.GetRate(), 100000);
    Window(100000);  // the client keeps up with the rate: probe
    // Arrival at the full current rate raises it by a tenth instead of halving it.
    EXPECT_DOUBLE_EQ(bucket_.GetRate(), 110000);
    Window(30000);  // congestion
    EXPECT_DOUBLE_EQ(bucket_.GetRate(), 15000);
    Window(1000);  // never below the minimum
    // Half of 1000 would be 500, which is raised to the minimum of 10000.
    EXPECT_DOUBLE_EQ(bucket_.GetRate(), 10000);
    // With a tenth more per window, going from 10000 to 1000000 takes about 49 windows, so 100 are
    // enough to reach the maximum and press against it.
    for (int i = 0; i < 100; ++i) Window(bucket_.GetRate());
    EXPECT_DOUBLE_EQ(bucket_.GetRate(), 1000000);  // nor above the maximum
}

// ---- Over real loopback sockets ----

class SharewellHTTPThrottleLoopbackTest : public ::testing::Test {
protected:
    // At kLimit one file takes about 1.5 s, long enough for the first burst of 10000 bytes to
    // matter little.
    static constexpr std::size_t kFileSize = 150000;
    static constexpr double kLimit = 100000;

    void SetUp() override {
        folder_.Write("www/big.bin", std::string(kFileSize, 'x'));
        server_ = std::make_unique<HTTPServer>(status_);
        HTTPProtocol& protocol = server_->GetProtocol();
        // Port 0 lets the system pick a free port; the real one is read back after Initialize.
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = folder_.Path("www");
        // The protocol gets a plain pointer, so hooks_ must outlive the server. It is declared
        // before server_ and thread_ and is therefore destroyed after them.
        protocol.SetConnectionHooks(&hooks_);
        server_->Initialize();
        thread_ = std::make_unique<ServerThread>(*server_, status_);
        port_ = protocol.GetPort();
    }
    void TearDown() override {
        thread_->Stop();
        EXPECT_EQ(thread_->Failure(), "");
    }

    ParsedResponse Get(const std::string& headers) {
        // Each header passed in must end with its own line break; the one added here is the empty
        // line that ends the head.
        return Exchange(port_, "GET /big.bin HTTP/1.0\r\n" + headers + "\r\n");
    }
    static double Seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

    // Bounds on behaviour, not speed claims: never faster than 1.5 times the
    // limit, and not done sooner than 70% of bytes / limit.
    static void ExpectRateHeld(std::size_t bytes, Clock::duration elapsed) {
        const double seconds = Seconds(elapsed);
        // For 150000 bytes this asks for at least 1.05 s. Neither check limits how long a transfer
        // may take, so a slow machine does not fail the test.
        EXPECT_GE(seconds, static_cast<double>(bytes) / kLimit * 0.7);
        EXPECT_LE(static_cast<double>(bytes) / seconds, kLimit * 1.5);
    }

    TemporaryFolder folder_;
    RecordingStatusUpdater status_;
    ThrottleHooks hooks_;
    std::unique_ptr<HTTPServer> server_;
    std::unique_ptr<ServerThread> thread_;
    std::uint32_t port_ = 0;
};

TEST_F(SharewellHTTPThrottleLoopbackTest, ConnectionRateIsHeld) {
    const auto start = Clock::now();
    const ParsedResponse response = Get("x-vnt-download-bytespersecond:100000\r\n");
    const auto elapsed = Clock::now() - start;
    ASSERT_TRUE(response.complete);
    EXPECT_EQ(response.body.size(), kFileSize);
    // A fixed rate alone must not ask the client for a back channel.
    EXPECT_EQ(response.Header("x-vnt-sendbackchannel"), "");
    ExpectRateHeld(kFileSize, elapsed);
}

TEST_F(SharewellHTTPThrottleLoopbackTest, GroupSharesOneRate) {
    const auto start = Clock::now();
    // launch::async makes the two downloads overlap; run one after the other, they would pass
    // without sharing anything.
    auto first = std::async(std::launch::async, [&] {
        return Get("x-vnt-download-bytespersecond:100000\r\nx-vnt-download-throttlegroup:Site\r\n");
    });
    auto second = std::async(std::launch::async, [&] {
        return Get("x-vnt-download-bytespersecond:100000\r\nx-vnt-download-throttlegroup:site\r\n");
    });
    const ParsedResponse a = first.get();
    const ParsedResponse b = second.get();
    const auto elapsed = Clock::now() - start;
    EXPECT_EQ(a.body.size(), kFileSize);
    EXPECT_EQ(b.body.size(), kFileSize);
    // Both files through one bucket take about 3 s, and the check asks for at least 2.1 s. Two
    // separate buckets would finish in about 1.5 s and fail it.
    ExpectRateHeld(2 * kFileSize, elapsed);
    // The client may have its last byte before the server lets go of the group, hence the wait.
    EXPECT_TRUE(WaitFor([&] { return hooks_.GetGroups().GetGroupCount() == 0; }));
}

// A client as the download engine is: it answers each receive with an
// arrival record once the server asked for the back channel.
TEST_F(SharewellHTTPThrottleLoopbackTest, BackChannelRecordsAreReadUnderDynamicThrottling) {
    TestClient client(port_);
    ASSERT_TRUE(
        client.Send("GET /big.bin HTTP/1.0\r\nx-vnt-dynamic-enabled: 1\r\n"
                    "x-vnt-dynamic-maxbytespersecond:200000\r\nx-vnt-dynamic-minbytespersecond:50000\r\n"
                    "x-vnt-dynamic-percentage:50\r\n\r\n"));
    char storage[1024];
    BufferFiller filler(MutableData(storage, sizeof storage));
    ArrivalTimeWriter writer(filler);
    writer.Begin();
    const auto start = Clock::now();
    std::string received;
    std::uint64_t recorded = 0;
    for (std::string more = client.ReceiveSome(); !more.empty(); more = client.ReceiveSome()) {
        received += more;
        // Bytes received before the header has been seen are not lost to the records: recorded
        // stays 0, so the first record covers them.
        if (received.find("x-vnt-sendbackchannel: 1\r\n") == std::string::npos) continue;
        const auto micros = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
        writer.Receive(recorded, received.size() - recorded, static_cast<std::uint64_t>(micros));
        recorded = received.size();
        // The filler is emptied only after a successful send; otherwise its records stay and go
        // out with the next one.
        if (client.Send(filler.GetFilled().ToString())) filler.Clear();
    }
    const std::size_t headEnd = received.find("\r\n\r\n");
    ASSERT_NE(headEnd, std::string::npos);
    EXPECT_NE(received.substr(0, headEnd).find("x-vnt-sendbackchannel: 1"), std::string::npos);
    // The 4 is the length of the line breaks that end the head.
    EXPECT_EQ(received.size() - headEnd - 4, kFileSize);
    EXPECT_GT(hooks_.GetBackChannelRecordCount(), 0u);
    EXPECT_TRUE(WaitFor([&] { return hooks_.GetDynamicCount() == 0; }));
}

}  // namespace
