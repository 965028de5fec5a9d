#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "Sharewell/HTTP/Server/AccessLog.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Sharewell/Time/Clock.h"

namespace {

using namespace http_test;
using namespace test_support;

// 2024-05-01T12:00:00Z
constexpr std::int64_t kNoon = 1714564800LL * 1000000;
constexpr std::int64_t kDay = 86400LL * 1000000;

class SharewellHTTPAccessLogTest : public ::testing::Test {
protected:
    AccessLogPlace Place(unsigned days) {
        AccessLogPlace place;
        place.folder = folder_.Path("logs");
        place.stem = "access";
        place.extension = ".log";
        place.expirationDays = days;
        return place;
    }
    TemporaryFolder folder_;
    Instant now_{kNoon};
};

TEST_F(SharewellHTTPAccessLogTest, LineFormat) {
    HTTPRequest request;
    request.method = "GET";
    request.target = "/a \"b\"\x01";
    request.versionMinor = 0;
    RequestRecord record;
    record.clientAddress = 2130706433;
    record.request = &request;
    record.status = 200;
    record.bytesSent = 1234;
    record.started = Instant(kNoon);
    record.finished = Instant(kNoon + 5400);
    record.completed = true;
    EXPECT_EQ(AccessLog::FormatLine(record),
              "2024-05-01T12:00:00Z 127.0.0.1 \"GET /a \\\"b\\\"\\x01 HTTP/1.0\" 200 1234 5ms completed");
    record.request = nullptr;
    record.url = "/x";
    record.status = 0;
    record.completed = false;
    EXPECT_EQ(AccessLog::FormatLine(record), "2024-05-01T12:00:00Z 127.0.0.1 \"/x\" 0 1234 5ms broken");
}

TEST_F(SharewellHTTPAccessLogTest, OneFilePerDayAndExpiredFilesDeleted) {
    folder_.Write("logs/access-2024-04-28.log", "old\n");
    folder_.Write("logs/access-2024-04-29.log", "kept\n");
    folder_.Write("logs/access-2024-04-30.log", "kept\n");
    folder_.Write("logs/other-2024-01-01.log", "not ours\n");
    folder_.Write("logs/access-notadate.log", "not ours\n");
    AccessLog log(Place(3), [this] { return now_; });
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("logs/access-2024-04-28.log")));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/access-2024-04-29.log")));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/other-2024-01-01.log")));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/access-notadate.log")));

    RequestRecord record;
    record.url = "/first";
    log.LogRequest(record);
    record.url = "/second";
    log.LogRequest(record);
    EXPECT_EQ(ReadWholeFile(folder_.Path("logs/access-2024-05-01.log")),
              "1970-01-01T00:00:00Z 0.0.0.0 \"/first\" 0 0 0ms broken\n"
              "1970-01-01T00:00:00Z 0.0.0.0 \"/second\" 0 0 0ms broken\n");

    now_ = Instant(kNoon + kDay);  // the next day: a new file, and the 29th expires
    log.LogRequest(record);
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/access-2024-05-02.log")));
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("logs/access-2024-04-29.log")));
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/access-2024-04-30.log")));
}

TEST_F(SharewellHTTPAccessLogTest, ZeroDaysKeepsEverything) {
    folder_.Write("logs/access-2000-01-01.log", "old\n");
    AccessLog log(Place(0), [this] { return now_; });
    EXPECT_EQ(log.DeleteExpired(Instant(kNoon + 1000 * kDay)), 0u);
    EXPECT_TRUE(std::filesystem::exists(folder_.Path("logs/access-2000-01-01.log")));
}

// Every request of a real server lands in the log.
TEST_F(SharewellHTTPAccessLogTest, ServerRequestsAreLogged) {
    folder_.Write("www/index.html", "hello");
    AccessLog log(Place(3));
    RecordingStatusUpdater status;
    HTTPServer server(status);
    server.GetProtocol().SetPort(0);
    server.GetProtocol().SetHostName("127.0.0.1");
    server.GetProtocol().GetSettings().serverRootPath = folder_.Path("www");
    server.GetProtocol().SetRequestLog(&log);
    server.Initialize();
    {
        ServerThread thread(server, status);
        EXPECT_EQ(Exchange(server.GetProtocol().GetPort(), "GET /index.html HTTP/1.0\r\n\r\n").status, 200);
        EXPECT_EQ(Exchange(server.GetProtocol().GetPort(), "GET /missing HTTP/1.0\r\n\r\n").status, 404);
    }
    const std::string text = ReadWholeFile(folder_.Path("logs/" + log.FileNameFor(GetCurrentInstant())));
    EXPECT_NE(text.find(" 127.0.0.1 \"GET /index.html HTTP/1.0\" 200 "), std::string::npos) << text;
    EXPECT_NE(text.find(" 127.0.0.1 \"GET /missing HTTP/1.0\" 404 "), std::string::npos) << text;
}

}  // namespace
