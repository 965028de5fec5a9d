/*
 * Checks the way from received bytes to what is served: finding the end of a request head, parsing
 * it, decoding the path, joining a path to a root directory, and choosing the byte range and
 * content type. Tables of inputs and expected results drive many of the tests, each row streaming
 * its input into the failure message so that the failing one can be told. The two path functions
 * are also checked for leaving their output argument alone when they refuse.
 */
#include <gtest/gtest.h>

#include <string>

#include "Sharewell/HTTP/Server/ByteRange.h"
#include "Sharewell/HTTP/Server/ContentTypes.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"
#include "Sharewell/HTTP/Server/RequestPath.h"

namespace {

TEST(SharewellHTTPServerParsingTest, RequestHeads) {
    // status is what the parser returns: 0 for an accepted head, otherwise the HTTP status to
    // answer with. Refused rows carry filler in the last three fields, which the loop does not
    // compare. A Content-Length that is no number gets 400, while one that is too large gets 413,
    // even when its digits would overflow 64 bits.
    const struct {
        const char* head;
        int status;
        const char* method;
        const char* target;
        int minor;
    } cases[] = {
        {"GET /a?b=1 HTTP/1.1\r\nHost: x\r\n\r\n", 0, "GET", "/a?b=1", 1},
        {"POST /p HTTP/1.0\r\nContent-Length: 5\r\n\r\n", 0, "POST", "/p", 0},
        {"GET / HTTP/1.1\n\n", 0, "GET", "/", 1},      // bare line feeds
        {"get / HTTP/1.1\r\n\r\n", 0, "get", "/", 1},  // methods are case-sensitive: UNKNOWN later
        {"GET http://h:1/x HTTP/1.1\r\n\r\n", 0, "GET", "http://h:1/x", 1},
        {"GET /  HTTP/1.1\r\n\r\n", 400, "", "", 1},  // two blanks
        {"GET /\r\n\r\n", 400, "", "", 1},            // no version
        {"GET / HTTP/1.1 x\r\n\r\n", 400, "", "", 1},
        {"GET / FTP/1.0\r\n\r\n", 400, "", "", 1},
        {"GET / HTTP/2.0\r\n\r\n", 505, "", "", 1},
        {"G(T / HTTP/1.1\r\n\r\n", 400, "", "", 1},
        {"GET /a\x01 HTTP/1.1\r\n\r\n", 400, "", "", 1},
        {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", 400, "", "", 1},
        {"GET / HTTP/1.1\r\nName : v\r\n\r\n", 400, "", "", 1},  // blank before the colon
        {"GET / HTTP/1.1\r\nA: b\r\n  folded\r\n\r\n", 400, "", "", 1},
        {"GET / HTTP/1.1\r\nA: b\x01\r\n\r\n", 400, "", "", 1},
        {"POST / HTTP/1.1\r\nContent-Length: -1\r\n\r\n", 400, "", "", 1},
        {"POST / HTTP/1.1\r\nContent-Length: 1x\r\n\r\n", 400, "", "", 1},
        {"POST / HTTP/1.1\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n", 400, "", "", 1},
        {"POST / HTTP/1.1\r\nContent-Length: 2147483648\r\n\r\n", 413, "", "", 1},
        {"POST / HTTP/1.1\r\nContent-Length: 99999999999999999999999\r\n\r\n", 413, "", "", 1},
        {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n", 501, "", "", 1},
    };
    for (const auto& c : cases) {
        // A new request for each row, so that nothing parsed from one head can show up in the
        // next.
        HTTPRequest request;
        EXPECT_EQ(ParseRequestHead(c.head, RequestLimits(), request), c.status) << c.head;
        if (c.status == 0) {
            EXPECT_EQ(request.method, c.method);
            EXPECT_EQ(request.target, c.target);
            EXPECT_EQ(request.versionMinor, c.minor);
        }
    }
}

TEST(SharewellHTTPServerParsingTest, HeadersAndMethods) {
    HTTPRequest request;
    // Two Content-Length lines are accepted here because 007 and 7 are the same number; the table
    // above has 5 and 6 refused with 400. ASSERT, as everything below reads the parsed request.
    ASSERT_EQ(ParseRequestHead("POST /x HTTP/1.1\r\nHost:  h \r\ncontent-length: 007\r\nX-A: 1\r\nx-a: 2\r\n"
                               "Content-Length: 7\r\n\r\n",
                               RequestLimits(), request),
              0);
    EXPECT_TRUE(request.hasContentLength);
    EXPECT_EQ(request.contentLength, 7u);
    EXPECT_STREQ(request.FindHeader("HOST"), "h");
    EXPECT_STREQ(request.FindHeader("x-a"), "1");  // the first of two
    EXPECT_EQ(request.FindHeader("missing"), nullptr);
    // Repeated names are kept as lines of their own: Host, content-length, X-A, x-a and
    // Content-Length make 5.
    ASSERT_EQ(request.GetHeaderCount(), 5u);
    EXPECT_EQ(request.GetHeaderName(1), "content-length");  // as sent, in order
    EXPECT_EQ(request.GetHeaderValue(0), "h");

    const struct {
        const char* method;
        const char* name;
    } methods[] = {{"GET", "GET"},         {"POST", "POST"},   {"HEAD", "HEAD"},     {"PUT", "PUT"},
                   {"OPTIONS", "OPTIONS"}, {"TRACE", "TRACE"}, {"DELETE", "DELETE"}, {"CONNECT", "CONNECT"},
                   {"PATCH", "UNKNOWN"},   {"get", "UNKNOWN"}};
    for (const auto& m : methods) {
        // Only the field is changed, with no new parse: MethodName works from its current value.
        // The comparison is case-sensitive, so "get" is UNKNOWN although the parser accepts it.
        request.method = m.method;
        EXPECT_STREQ(request.MethodName(), m.name);
    }
}

// The header lines of a head are counted against their limit.
TEST(SharewellHTTPServerParsingTest, HeaderCountLimit) {
    RequestLimits limits;
    limits.maxHeaderCount = 3;
    HTTPRequest request;
    // Exactly at the limit passes. The line "C:" has no value but counts as a header, and is found
    // as an empty string, where a missing header would give nullptr.
    EXPECT_EQ(ParseRequestHead("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC:\r\n\r\n", limits, request), 0);
    EXPECT_EQ(request.GetHeaderCount(), 3u);
    EXPECT_STREQ(request.FindHeader("C"), "");
    // One line over the limit refuses the whole head; the extra header is not just dropped.
    EXPECT_EQ(ParseRequestHead("GET / HTTP/1.1\r\nA: 1\r\nB: 2\r\nC:\r\nD: 4\r\n\r\n", limits, request), 400);
    EXPECT_EQ(RequestLimits().maxHeaderCount, 100u);
}

TEST(SharewellHTTPServerParsingTest, KeepAliveWishes) {
    // Without a Connection header the version decides: 1.1 keeps the connection, 1.0 does not.
    // "close" wins in any case of letters, inside a list, and over a keep-alive on another line.
    const struct {
        const char* head;
        bool keepAlive;
    } cases[] = {
        {"GET / HTTP/1.1\r\n\r\n", true},
        {"GET / HTTP/1.1\r\nConnection: close\r\n\r\n", false},
        {"GET / HTTP/1.1\r\nConnection: Upgrade, CLOSE\r\n\r\n", false},
        {"GET / HTTP/1.0\r\n\r\n", false},
        {"GET / HTTP/1.0\r\nConnection: Keep-Alive\r\n\r\n", true},
        {"GET / HTTP/1.0\r\nConnection: keep-alive\r\nConnection: close\r\n\r\n", false},
    };
    for (const auto& c : cases) {
        HTTPRequest request;
        ASSERT_EQ(ParseRequestHead(c.head, RequestLimits(), request), 0);
        EXPECT_EQ(request.WantsKeepAlive(), c.keepAlive) << c.head;
    }
}

// The end of the head is found however the bytes arrive, and the limits
// answer 414 (request line) and 400 (header block).
TEST(SharewellHTTPServerParsingTest, FindingTheHeadEnd) {
    const std::string head = "GET /abc HTTP/1.1\r\nA: 1\r\n\r\nBODY";
    // Cuts the 31 bytes at every place, including between the CR and LF that end the head. The
    // head is 27 bytes long, so a cut at 27 or later already holds all of it, and the BODY bytes
    // must not be counted in.
    for (std::size_t split = 0; split <= head.size(); ++split) {
        std::size_t scanFrom = 0;
        RequestHeadScan scan = FindRequestHeadEnd(std::string_view(head).substr(0, split), scanFrom, RequestLimits());
        EXPECT_EQ(scan.errorStatus, 0);
        if (split >= head.size() - 4) {
            EXPECT_EQ(scan.headLength, head.size() - 4);
            continue;
        }
        // A length of 0 with no error means that more bytes are needed.
        EXPECT_EQ(scan.headLength, 0u);
        // Goes on with the scanFrom left by the first call. If that had moved past the beginning
        // of a line end split by the cut, the end of the head would be missed here.
        scan = FindRequestHeadEnd(head, scanFrom, RequestLimits());
        EXPECT_EQ(scan.headLength, head.size() - 4) << split;
    }

    RequestLimits limits;
    limits.maxRequestLine = 20;
    limits.maxHeaderBlock = 30;
    // The request line is measured without its line end: 5 + 6 + 9 characters make 20. The header
    // block counts the line ends of its headers but not the closing empty line: 3 + 25 + 2 make
    // 30, and with the 16 bytes of the first line and the final 2 the head is 48. Input already
    // over a limit is refused before its end arrives.
    const struct {
        std::string received;
        std::size_t headLength;
        int status;
    } cases[] = {
        {"GET /" + std::string(6, 'a') + " HTTP/1.1\r\n\r\n", 24, 0},          // a line of 20
        {"GET /" + std::string(7, 'a') + " HTTP/1.1\r\n\r\n", 0, 414},         // 21
        {"GET /" + std::string(30, 'a'), 0, 414},                              // no line end yet
        {"GET / HTTP/1.1\r\nA: " + std::string(25, 'x') + "\r\n\r\n", 48, 0},  // 30 + final CR LF
        {"GET / HTTP/1.1\r\nA: " + std::string(26, 'x') + "\r\n\r\n", 0, 400},
        {"GET / HTTP/1.1\r\nA: " + std::string(40, 'x'), 0, 400},  // no end yet
        {"GET / HTTP/1.1\n\n", 16, 0},
    };
    for (const auto& c : cases) {
        std::size_t scanFrom = 0;
        const RequestHeadScan scan = FindRequestHeadEnd(c.received, scanFrom, limits);
        EXPECT_EQ(scan.headLength, c.headLength) << c.received;
        EXPECT_EQ(scan.errorStatus, c.status) << c.received;
    }
}

TEST(SharewellHTTPServerParsingTest, RequestPathsAndRefusals) {
    // The query is cut off before the path is judged, so "/../" after the "?" does no harm to a
    // row. Dots are judged after decoding, which is why "/.%2e/a" is refused like "/..", and an
    // encoded slash or backslash is refused, not taken as a separator. Runs of slashes collapse
    // and a trailing one goes, but "+" stays a plus sign.
    const struct {
        const char* url;
        bool accepted;
        const char* path;
    } cases[] = {
        {"/", true, "/"},
        {"/a/b.html?x=/../y#f", true, "/a/b.html"},
        {"//a///b/", true, "/a/b"},
        {"/a%20b/%41", true, "/a b/A"},
        {"/a+b", true, "/a+b"},
        {"http://host:8/a/b?q", true, "/a/b"},
        {"HTTPS://host", true, "/"},
        {"/..", false, ""},
        {"/a/../b", false, ""},
        {"/./a", false, ""},
        {"/%2e%2e/a", false, ""},
        {"/%2E%2e/a", false, ""},
        {"/.%2e/a", false, ""},
        {"/%2e/a", false, ""},
        {"/a%2f..%2fb", false, ""},
        {"/a%2Fb", false, ""},
        {"/a%5c..%5cb", false, ""},
        {"/a\\b", false, ""},
        {"/a%00b", false, ""},
        {"/a%zz", false, ""},
        {"/a%4", false, ""},
        {"http://host/../a", false, ""},
        {"*", false, ""},
        {"a/b", false, ""},
        {"C:/x", false, ""},
        {"\\..\\a", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        // A value that no row expects as a path, so that a write on refusal is noticed.
        std::string path = "untouched";
        EXPECT_EQ(DecodeRequestPath(c.url, path), c.accepted) << c.url;
        EXPECT_EQ(path, c.accepted ? c.path : "untouched") << c.url;
    }
}

TEST(SharewellHTTPServerParsingTest, FilesUnderTheRoot) {
    // Both kinds of slash separate components, in the root as in the relative path, and the result
    // has "/" only. A relative path that names nothing ("" or "/") is refused, as is an empty
    // root, while the root "/" works without doubling its slash.
    const struct {
        const char* root;
        const char* relative;
        bool accepted;
        const char* full;
    } cases[] = {
        {"/srv/www", "a/b.txt", true, "/srv/www/a/b.txt"},
        {"/srv/www/", "/a\\b.txt", true, "/srv/www/a/b.txt"},
        {"\\srv\\www", "vnmirror\\downloads\\1\\dl_1", true, "/srv/www/vnmirror/downloads/1/dl_1"},
        {"/", "etc", true, "/etc"},
        {"/srv/www", "a//b", true, "/srv/www/a/b"},
        {"/srv/www", "", false, ""},
        {"/srv/www", "/", false, ""},
        {"/srv/www", "../x", false, ""},
        {"/srv/www", "a\\..\\..\\x", false, ""},
        {"/srv/www", "a/./b", false, ""},
        {"", "a", false, ""},
    };
    for (const auto& c : cases) {
        std::string full = "untouched";
        EXPECT_EQ(JoinUnderRoot(c.root, c.relative, full), c.accepted) << c.relative;
        EXPECT_EQ(full, c.accepted ? c.full : "untouched") << c.relative;
    }
    std::string full;
    // The length is given because a plain C string would end at the zero byte and pass as "a".
    EXPECT_FALSE(JoinUnderRoot("/srv", std::string_view("a\0b", 3), full));
}

TEST(SharewellHTTPServerParsingTest, ByteRanges) {
    using K = ByteRange;
    // An end past the last byte is cut to it: 10 to 1000 of 100 bytes gives 10 to 99, a length of
    // 90. A suffix counts from the end, so -30 starts at 70, and -300 covers everything but is
    // still partial. A well-formed range with no byte in the file is unsatisfiable; one that is
    // malformed, reversed or multiple falls back to the whole file.
    const struct {
        const char* header;
        std::uint64_t size;
        ByteRange::Kind kind;
        std::uint64_t first;
        std::uint64_t length;
    } cases[] = {
        {nullptr, 100, K::kWhole, 0, 0},
        {"bytes=10-", 100, K::kPartial, 10, 90},
        {"bytes=0-", 100, K::kPartial, 0, 100},
        {"bytes=10-19", 100, K::kPartial, 10, 10},
        {"Bytes= 10 - 1000", 100, K::kPartial, 10, 90},
        {"bytes=99-99", 100, K::kPartial, 99, 1},
        {"bytes=-30", 100, K::kPartial, 70, 30},
        {"bytes=-300", 100, K::kPartial, 0, 100},
        {"bytes=100-", 100, K::kUnsatisfiable, 0, 0},
        {"bytes=100-200", 100, K::kUnsatisfiable, 0, 0},
        {"bytes=-0", 100, K::kUnsatisfiable, 0, 0},
        {"bytes=0-", 0, K::kUnsatisfiable, 0, 0},
        {"bytes=20-10", 100, K::kWhole, 0, 0},
        {"bytes=1-2,5-6", 100, K::kWhole, 0, 0},
        {"items=1-2", 100, K::kWhole, 0, 0},
        {"bytes=a-", 100, K::kWhole, 0, 0},
        {"bytes=-", 100, K::kWhole, 0, 0},
        {"bytes=5", 100, K::kWhole, 0, 0},
        {"bytes=9999999999999999999-", 100, K::kWhole, 0, 0},
    };
    for (const auto& c : cases) {
        const ByteRange range = ParseByteRange(c.header, c.size);
        // The first row has a null header, which must not be streamed as a C string. The two
        // messages below need no such test, as that row is not partial.
        EXPECT_EQ(range.kind, c.kind) << (c.header ? c.header : "null");
        if (c.kind == K::kPartial) {
            EXPECT_EQ(range.first, c.first) << c.header;
            EXPECT_EQ(range.length, c.length) << c.header;
        }
    }
}

TEST(SharewellHTTPServerParsingTest, ContentTypes) {
    EXPECT_STREQ(ContentTypeForPath("/a/index.HTML"), "text/html");
    EXPECT_STREQ(ContentTypeForPath("x.txt"), "text/plain");
    EXPECT_STREQ(ContentTypeForPath("x.png"), "image/png");
    // The dot belongs to the directory, so it starts no extension.
    EXPECT_STREQ(ContentTypeForPath("/a.b/noextension"), "application/octet-stream");
    EXPECT_STREQ(ContentTypeForPath("archive.unknown"), "application/octet-stream");
}

}  // namespace
