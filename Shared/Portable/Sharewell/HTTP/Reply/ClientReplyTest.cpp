#include "Sharewell/HTTP/Reply/ClientReply.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <utility>
#include <vector>

namespace {

// Keeps what it is given, one entry per Write; the write numbered failAt
// (counting from 1) fails.
class RecordingClientWriter : public ClientWriter {
public:
    explicit RecordingClientWriter(int failAt = 0) : failAt_(failAt) {}

    bool Write(const void* data, std::size_t length) override {
        if (++count_ == failAt_) return false;
        writes.emplace_back(static_cast<const char*>(data), length);
        return true;
    }
    bool Read(void*, std::size_t, std::size_t& bytesRead) override {
        bytesRead = 0;
        return false;
    }
    void Report(int status, const char* text) override { reports.emplace_back(status, text); }

    std::string All() const {
        std::string all;
        for (const auto& w : writes) all += w;
        return all;
    }

    std::vector<std::string> writes;
    std::vector<std::pair<int, std::string>> reports;

private:
    int failAt_;
    int count_ = 0;
};

constexpr const char* kFixedDate = "Date: Sun, 06 Nov 1994 08:49:37 GMT\r\n";
constexpr const char* kNoCache =
    "Cache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\nContent-Length: ";

// The exact bytes of each status, with a Date line among the extra headers so
// that the server's own date is left out and the reply is fixed.
TEST(SharewellHTTPReplyTest, ExactBytesForEachStatus) {
    const struct {
        int status;
        const char* statusLine;
        const char* tail;
    } cases[] = {
        {200, "HTTP/1.1 200 OK\r\n", "\r\nx-vantrel-zazadivi-status: 1\r\n\r\n"},
        {400, "HTTP/1.1 400 Bad Request\r\n", "\r\n\r\n"},
        {401, "HTTP/1.1 401 Unauthorized\r\n", "\r\n\r\n"},
        {404, "HTTP/1.1 404 Not Found\r\n", "\r\n\r\n"},
        {503, "HTTP/1.1 503 Service Unavailable\r\n", "\r\n\r\n"},
        {500, "HTTP/1.1 500 Internal Error\r\n", "\r\n\r\n"},
        {403, "HTTP/1.1 500 Internal Error\r\n", "\r\n\r\n"},
        {201, "HTTP/1.1 500 Internal Error\r\n", "\r\n\r\n"},
        {0, "HTTP/1.1 500 Internal Error\r\n", "\r\n\r\n"},
    };
    for (const auto& c : cases) {
        RecordingClientWriter writer;
        ASSERT_TRUE(WriteCGIResponse(writer, "hello", kFixedDate, c.status, false, kPlainTextContentType));
        ASSERT_EQ(writer.writes.size(), 2u) << c.status;
        EXPECT_EQ(writer.writes[0], std::string(c.statusLine) + "MIME-Version: 1.0\r\nContent-Type: text/plain\r\n" +
                                        kFixedDate + kNoCache + "5" + c.tail)
            << c.status;
        EXPECT_EQ(writer.writes[1], "hello");
        ASSERT_EQ(writer.reports.size(), 1u);
        EXPECT_EQ(writer.reports[0], std::make_pair(c.status, std::string("hello")));
    }
}

TEST(SharewellHTTPReplyTest, DateLineAddedUnlessTheCallerGivesOne) {
    const std::regex dated(
        "HTTP/1\\.1 404 Not Found\r\nDate: [A-Z][a-z]{2}, \\d{2} [A-Z][a-z]{2} \\d{4} \\d{2}:\\d{2}:\\d{2} GMT\r\n"
        "MIME-Version: 1\\.0\r\nContent-Type: text/html\r\nx-last-date: 1\r\n[^]*");
    RecordingClientWriter writer;
    // A header whose name only ends in "date" does not replace the Date line.
    ASSERT_TRUE(WriteCGIResponse(writer, "", "x-last-date: 1\r\n", 404, false, kHTMLContentType));
    EXPECT_TRUE(std::regex_match(writer.All(), dated)) << writer.All();
    // An empty body is not written at all.
    EXPECT_EQ(writer.writes.size(), 1u);

    // A Date line anywhere in the extra headers, in any case, suppresses it.
    RecordingClientWriter second;
    ASSERT_TRUE(WriteCGIResponse(second, "", "X-A: 1\r\nDATE: then\r\n", 200, false, nullptr));
    EXPECT_EQ(second.writes[0], std::string("HTTP/1.1 200 OK\r\nMIME-Version: 1.0\r\nX-A: 1\r\nDATE: then\r\n") +
                                    kNoCache + "0\r\nx-vantrel-zazadivi-status: 1\r\n\r\n");
}

// With the flag set the status line and the Date line are left to the caller.
TEST(SharewellHTTPReplyTest, FlagLeavesOutStatusAndDate) {
    RecordingClientWriter writer;
    ASSERT_TRUE(WritePlainTextResponse(writer, "ok", 200, true));
    EXPECT_EQ(writer.All(), std::string("MIME-Version: 1.0\r\nContent-Type: text/plain\r\n") + kNoCache +
                                "2\r\nx-vantrel-zazadivi-status: 1\r\n\r\nok");

    RecordingClientWriter withHeaders;
    ASSERT_TRUE(WritePlainTextResponseWithHeaders(withHeaders, "x", "A: b\r\n", 401, true));
    EXPECT_EQ(withHeaders.All(),
              std::string("MIME-Version: 1.0\r\nContent-Type: text/plain\r\nA: b\r\n") + kNoCache + "1\r\n\r\nx");
}

// The head may fill 8192 bytes exactly; one byte more is refused before
// anything is written.
TEST(SharewellHTTPReplyTest, HeadLimit) {
    const std::string fixedPart = std::string("HTTP/1.1 404 Not Found\r\nMIME-Version: 1.0\r\n") + kFixedDate +
                                  "X-Pad: \r\n" + kNoCache + "0\r\n\r\n";
    const std::string pad(kReplyHeadLimit - fixedPart.size(), 'p');
    const std::string fits = std::string(kFixedDate) + "X-Pad: " + pad + "\r\n";

    RecordingClientWriter writer;
    ASSERT_TRUE(WriteCGIResponse(writer, "", fits.c_str(), 404, false, nullptr));
    EXPECT_EQ(writer.writes.at(0).size(), kReplyHeadLimit);

    const std::string tooLong = std::string(kFixedDate) + "X-Pad: " + pad + "p\r\n";
    RecordingClientWriter refused;
    EXPECT_FALSE(WriteCGIResponse(refused, "", tooLong.c_str(), 404, false, nullptr));
    EXPECT_TRUE(refused.writes.empty());
    ASSERT_EQ(refused.reports.size(), 1u);
    EXPECT_EQ(refused.reports[0], std::make_pair(0, std::string("Header block too large.")));
}

TEST(SharewellHTTPReplyTest, FailedWritesAreReported) {
    const struct {
        int failAt;
        const char* report;
    } cases[] = {{1, "Unable to WriteClient header"}, {2, "Unable to WriteClient body"}};
    for (const auto& c : cases) {
        RecordingClientWriter writer(c.failAt);
        EXPECT_FALSE(WritePlainTextResponse(writer, "body", 200));
        ASSERT_EQ(writer.reports.size(), 1u);
        EXPECT_EQ(writer.reports[0], std::make_pair(0, std::string(c.report)));
    }
}

}  // namespace
