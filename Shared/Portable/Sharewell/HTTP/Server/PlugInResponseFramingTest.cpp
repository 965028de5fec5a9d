/*
 * Feeds written-out responses to PlugInResponseFraming and checks whether another request may
 * follow on the connection. One table holds the responses with their expected answers; two tests
 * run over it, first with each response whole, then cut in pieces, both through a helper that uses
 * a fresh framing for each run. A third test covers the status and a head too long to follow.
 */
#include "Sharewell/HTTP/Server/PlugInResponseFraming.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// The name appears only in failure messages; requestMinor is the request's minor version, 0 for
// HTTP/1.0.
struct FramingCase {
    const char* name;
    std::string response;
    unsigned requestMinor;
    bool allows;
};

// Whether the response, fed in the pieces that the split points give, lets
// the next request follow.
bool Allows(const FramingCase& c, const std::vector<std::size_t>& splits) {
    PlugInResponseFraming framing;
    std::size_t from = 0;
    // Split points must ascend and lie within the response. A split equal to the last one feeds an
    // empty piece, which Feed ignores.
    for (const std::size_t split : splits) {
        framing.Feed(ConstData(c.response.data() + from, c.response.data() + split));
        from = split;
    }
    // The rest goes in here, so an empty list of splits feeds the response in one piece.
    framing.Feed(ConstData(c.response.data() + from, c.response.data() + c.response.size()));
    return framing.AllowsNextRequest(c.requestMinor);
}

// A refused case should fail for its named reason alone. In "close asked" the five bytes of hello
// match the length, so Close decides, even beside keep-alive; in "interim status" the empty body
// matches its length of 0, so the 100 decides.
const std::vector<FramingCase> kCases{
    {"length", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 1, true},
    {"line feeds alone", "HTTP/1.1 200 OK\nDate: x\nContent-Length: 5\n\nhello", 1, true},
    {"empty body", "HTTP/1.1 500 Internal Error\r\nContent-Length: 0\r\n\r\n", 1, true},
    {"length given twice alike", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\ncontent-length:  2 \r\n\r\nab", 1, true},
    {"lengths that differ", "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nContent-Length: 3\r\n\r\nab", 1, false},
    {"no length", "HTTP/1.1 200 OK\r\n\r\nhello", 1, false},
    {"length not a number", "HTTP/1.1 200 OK\r\nContent-Length: 5x\r\n\r\nhello", 1, false},
    {"negative length", "HTTP/1.1 200 OK\r\nContent-Length: -5\r\n\r\nhello", 1, false},
    {"body short of its length", "HTTP/1.1 200 OK\r\nContent-Length: 6\r\n\r\nhello", 1, false},
    {"body beyond its length", "HTTP/1.1 200 OK\r\nContent-Length: 4\r\n\r\nhello", 1, false},
    {"transfer coding", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"close asked", "HTTP/1.1 200 OK\r\nConnection: keep-alive, Close\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"HTTP/1.0 response", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"HTTP/1.0 response with keep-alive", "HTTP/1.0 200 OK\r\nConnection: keep-alive\r\nContent-Length: 5\r\n\r\nhello",
     1, true},
    {"HTTP/1.0 request", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 0, false},
    {"HTTP/1.0 request, keep-alive answered",
     "HTTP/1.1 200 OK\r\nConnection: Keep-Alive\r\nContent-Length: 5\r\n\r\nhello", 0, true},
    {"interim status", "HTTP/1.1 100 Continue\r\nContent-Length: 0\r\n\r\n", 1, false},
    {"304 with a body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"304 without a body", "HTTP/1.1 304 Not Modified\r\nContent-Length: 0\r\n\r\n", 1, true},
    {"no status line", "Content-Length: 5\r\n\r\nhello", 1, false},
    {"blank line first", "\r\nHTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"status not a number", "HTTP/1.1 2x0 OK\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"folded header line", "HTTP/1.1 200 OK\r\nX-A: 1\r\n more\r\nContent-Length: 5\r\n\r\nhello", 1, false},
    {"head never ends", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n", 1, false},
};

TEST(PlugInResponseFramingTest, WholeResponses) {
    for (const FramingCase& c : kCases) EXPECT_EQ(Allows(c, {}), c.allows) << c.name;
}

// Plug-ins write in pieces of any size: every single split point, and the
// response a byte at a time, give the same answer.
TEST(PlugInResponseFramingTest, ResponsesInPieces) {
    for (const FramingCase& c : kCases) {
        // Splits at 0 and at the full size are included, so an empty first or last piece is
        // covered too.
        for (std::size_t split = 0; split <= c.response.size(); ++split)
            EXPECT_EQ(Allows(c, {split}), c.allows) << c.name << " split at " << split;
        std::vector<std::size_t> bytes;
        // Starts at 1 and stops before the size because the last byte goes in with the final feed:
        // a response of 5 bytes gets the splits 1, 2, 3, 4.
        for (std::size_t i = 1; i < c.response.size(); ++i) bytes.push_back(i);
        EXPECT_EQ(Allows(c, bytes), c.allows) << c.name << " byte by byte";
    }
}

TEST(PlugInResponseFramingTest, StatusAndALongHead) {
    PlugInResponseFraming framing;
    EXPECT_EQ(framing.Status(), 0);
    framing.Feed(ConstData(std::string("HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\n\r\n")));
    EXPECT_EQ(framing.Status(), 404);
    EXPECT_TRUE(framing.AllowsNextRequest(1));

    // A head beyond what is followed ends the connection, whatever comes after.
    PlugInResponseFraming longHead;
    // 70 KB of header value passes the 64 KB kept of a head with no empty line found, so the
    // framing gives up here. The next feed would complete a valid head, yet it is ignored.
    longHead.Feed(ConstData(std::string("HTTP/1.1 200 OK\r\nX-Long: ") + std::string(70 * 1024, 'a') + "\r\n"));
    longHead.Feed(ConstData(std::string("Content-Length: 0\r\n\r\n")));
    EXPECT_FALSE(longHead.AllowsNextRequest(1));
}

}  // namespace
