// The GetPost client's pieces without a network: the response-head parser,
// Basic credentials and challenges, the header handlers and URL splitting.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/TestSupport/CaseName.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetPostResult.h"
#include "Windows/GetPost/GetPostSocket.h"
#include "Windows/GetPost/HeaderHandler.h"
#include "Windows/GetPost/ResponseHeaderParser.h"
#include "Windows/Registry/Registry.h"

namespace {

// ---- Response-head parser ----

struct ParsedHead {
    bool complete = false;
    std::size_t bodyOffset = 0;  // where the body starts in the whole input
    int status = 0;
    bool lengthGiven = false;
    std::int64_t length = 0;
    std::string serverChallenge;
    std::string proxyChallenge;
    std::string head;
    bool endedWithCR = false;
};

// Feeds the input in pieces cut at the given offsets.
ParsedHead Parse(const std::string& input, std::vector<std::size_t> cuts = {}) {
    ResponseHeaderParser parser;
    ParsedHead result;
    cuts.push_back(input.size());
    std::size_t at = 0;
    for (const std::size_t cut : cuts) {
        if (parser.IsComplete()) break;
        const std::size_t taken = parser.Feed(input.data() + at, cut - at);
        at += taken;
        if (parser.IsComplete())
            result.bodyOffset = at;
        else
            at = cut;
    }
    result.complete = parser.IsComplete();
    result.status = parser.GetStatus();
    result.lengthGiven = parser.IsContentLengthGiven();
    result.length = parser.GetContentLength();
    result.serverChallenge = parser.GetServerChallenge();
    result.proxyChallenge = parser.GetProxyChallenge();
    result.head = parser.GetHead();
    result.endedWithCR = parser.EndedWithCR();
    return result;
}

TEST(GetPostResponseHeaderParser, LineEndsAndWhereTheBodyStarts) {
    const struct {
        std::string input;
        std::size_t bodyOffset;
        bool endedWithCR;
    } cases[] = {
        {"HTTP/1.0 200 OK\n\nbody", 17, false},
        {"HTTP/1.0 200 OK\r\n\r\nbody", 18, true},  // the LF after the last CR is left to the caller
        {"HTTP/1.0 200 OK\r\n\nbody", 18, false},   // LF right after a CR LF
        {"HTTP/1.0 200 OK\r\rbody", 17, true},
        {"HTTP/1.0 200 OK\r\nA: b\r\n\r\nbody", 24, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(CaseName(c.input));
        const ParsedHead parsed = Parse(c.input);
        ASSERT_TRUE(parsed.complete);
        EXPECT_EQ(parsed.status, 200);
        EXPECT_EQ(parsed.bodyOffset, c.bodyOffset);
        EXPECT_EQ(parsed.endedWithCR, c.endedWithCR);
    }
    EXPECT_FALSE(Parse("HTTP/1.0 200 OK\r\nA: b\r\n").complete);
}

TEST(GetPostResponseHeaderParser, EveryCutGivesTheSameResult) {
    const std::string input =
        "HTTP/1.1 401 Unauthorized\r\nContent-Length:17\r\nWWW-Authenticate: Basic realm=\"r\"\r\n"
        "Proxy-Authenticate:\tBasic realm=p\r\nX-Other: www-authenticate: no\r\n\r\nbody";
    const ParsedHead whole = Parse(input);
    ASSERT_TRUE(whole.complete);
    EXPECT_EQ(whole.status, 401);
    EXPECT_TRUE(whole.lengthGiven);
    EXPECT_EQ(whole.length, 17);
    EXPECT_EQ(whole.serverChallenge, "Basic realm=\"r\"\r");
    EXPECT_EQ(whole.proxyChallenge, "Basic realm=p\r");
    EXPECT_EQ(whole.head.substr(0, 26), "http/1.1 401 unauthorized\r");
    for (std::size_t cut = 1; cut < input.size(); ++cut) {
        SCOPED_TRACE(cut);
        const ParsedHead parsed = Parse(input, {cut});
        EXPECT_EQ(parsed.status, whole.status);
        EXPECT_EQ(parsed.length, whole.length);
        EXPECT_EQ(parsed.serverChallenge, whole.serverChallenge);
        EXPECT_EQ(parsed.proxyChallenge, whole.proxyChallenge);
        EXPECT_EQ(parsed.bodyOffset, whole.bodyOffset);
        EXPECT_EQ(parsed.head, whole.head);
    }
}

TEST(GetPostResponseHeaderParser, StatusOnlyFromTheFirstLineAndChallengesCut) {
    EXPECT_EQ(Parse("X: y\r\nHTTP/1.0 200 OK\r\n\r\n").status, 0);
    EXPECT_FALSE(Parse("HTTP/1.0 200 OK\r\n\r\n").lengthGiven);
    ResponseHeaderParser parser(6, 1024);
    const std::string input = "HTTP/1.0 401 No\r\nWWW-Authenticate: Basic x\r\n\r\n";
    parser.Feed(input.data(), input.size());
    EXPECT_EQ(parser.GetServerChallenge(), "Basic");
}

// ---- Basic credentials and challenges ----

TEST(GetPostCredentials, BasicCredentialsAreUnpaddedBase64) {
    const struct {
        std::string user;
        std::string password;
        std::string expected;
    } cases[] = {
        {"Aladdin", "open sesame", "Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ"},
        {"a", "b", "Basic YTpi"},
        {"ab", "c", "Basic YWI6Yw"},
        {"\xff", "\xfe", "Basic /zr+"},
    };
    for (const auto& c : cases) {
        char out[256];
        ASSERT_TRUE(
            GetPostConnectionSettings::MakeBasicCredentials(out, sizeof out, c.user.c_str(), c.password.c_str()));
        EXPECT_EQ(std::string(out), c.expected);
    }
    char out[2048];
    EXPECT_TRUE(GetPostConnectionSettings::MakeBasicCredentials(out, sizeof out, std::string(200, 'u').c_str(),
                                                                std::string(53, 'p').c_str()));
    EXPECT_FALSE(GetPostConnectionSettings::MakeBasicCredentials(out, sizeof out, std::string(200, 'u').c_str(),
                                                                 std::string(54, 'p').c_str()));
    EXPECT_FALSE(GetPostConnectionSettings::MakeBasicCredentials(nullptr, 100, "a", "b"));
    EXPECT_FALSE(GetPostConnectionSettings::MakeBasicCredentials(out, 10, "a", "b"));  // "Basic YTpi" + NUL is 11
    EXPECT_TRUE(GetPostConnectionSettings::MakeBasicCredentials(out, 11, "a", "b"));
}

TEST(GetPostCredentials, AnswerChallengePicksTheCredentialsOfTheStatus) {
    GetPostConnectionSettings settings("puser", "ppass", "user", "pass", nullptr, 0);
    char authorization[1024] = "";
    char realm[1024] = "";
    ASSERT_TRUE(settings.AnswerChallenge("  BASIC Realm=\"Site A\", charset=x\r", "h", "/", authorization,
                                         sizeof authorization, realm, sizeof realm, true, 401));
    EXPECT_STREQ(authorization, "Basic dXNlcjpwYXNz");
    EXPECT_STREQ(realm, "\"Site A\"");
    ASSERT_TRUE(settings.AnswerChallenge("Digest x, Basic realm=p", "h", "/", authorization, sizeof authorization,
                                         realm, sizeof realm, true, 407));
    EXPECT_STREQ(authorization, "Basic cHVzZXI6cHBhc3M");
    EXPECT_STREQ(realm, "p");
    // Cut to the output size.
    char small[8];
    ASSERT_TRUE(settings.AnswerChallenge("Basic", "h", "/", small, sizeof small, realm, sizeof realm, true, 401));
    EXPECT_STREQ(small, "Basic d");

    EXPECT_FALSE(settings.AnswerChallenge("Basic realm=x", "h", "/", authorization, 1024, realm, 1024, false, 401));
    EXPECT_FALSE(settings.AnswerChallenge("Digest realm=x", "h", "/", authorization, 1024, realm, 1024, true, 401));
    EXPECT_FALSE(settings.AnswerChallenge(nullptr, "h", "/", authorization, 1024, realm, 1024, true, 401));
    GetPostConnectionSettings noPassword(nullptr, nullptr, "user", nullptr, nullptr, 0);
    EXPECT_FALSE(noPassword.AnswerChallenge("Basic", "h", "/", authorization, 1024, realm, 1024, true, 401));
    EXPECT_FALSE(noPassword.AnswerChallenge("Basic", "h", "/", authorization, 1024, realm, 1024, true, 407));
}

// ---- Header handlers ----

class GetPostHeaderHandlerTest : public ::testing::Test {
protected:
    void SetUserAgent(const char* agent) {
        ASSERT_TRUE(CreateRegistryKey(HKEY_CURRENT_USER, kInternetSettingsKey));
        RegistryKey key = OpenRegistryKey(HKEY_CURRENT_USER, kInternetSettingsKey, KEY_ALL_ACCESS);
        ASSERT_EQ(key->SetValue("User Agent", REG_SZ, agent), 0u);
    }
    static std::string Written(HeaderHandler& handler) {
        std::string request;
        handler.WriteRequestHeaders(request);
        return request;
    }

    TemporaryInstallationRoot root_;
};

TEST_F(GetPostHeaderHandlerTest, UserAgentJoinsTheBrowserAgent) {
    HeaderHandler handler({}, "Vantrel Word");
    EXPECT_EQ(Written(handler), "User-Agent: (Vantrel Word 7.0.9.110)\r\n");
    SetUserAgent("Mozilla/4.0 (compatible; MSIE 7.0)");
    EXPECT_EQ(Written(handler), "User-Agent: Mozilla/4.0 (compatible; MSIE 7.0; Vantrel Word 7.0.9.110)\r\n");
    SetUserAgent("Plain/1.0");
    EXPECT_EQ(Written(handler), "User-Agent: Plain/1.0(Vantrel Word 7.0.9.110)\r\n");
    // Longer than the room left beside the word: not read at all.
    SetUserAgent(std::string(992, 'x').c_str());
    EXPECT_EQ(Written(handler), "User-Agent: (Vantrel Word 7.0.9.110)\r\n");
}

TEST_F(GetPostHeaderHandlerTest, ThrottlingHeadersComeFirst) {
    HeaderHandler handler;
    handler.downloadBytesPerSecond = 5000;
    handler.throttleGroup = "site";
    handler.dynamicEnabled = true;
    handler.dynamicMaxBytesPerSecond = 900;
    handler.dynamicMinBytesPerSecond = 100;
    handler.dynamicPercentage = 50;
    EXPECT_EQ(Written(handler),
              "x-vnt-download-bytespersecond:5000\r\nx-vnt-download-throttlegroup:site\r\n"
              "x-vnt-dynamic-enabled: 1\r\nx-vnt-dynamic-maxbytespersecond:900\r\n"
              "x-vnt-dynamic-minbytespersecond:100\r\nx-vnt-dynamic-percentage:50\r\n"
              "User-Agent: ( 7.0.9.110)\r\n");
    HeaderHandler groupOnly;
    groupOnly.throttleGroup = "site";  // without a rate the group is not sent
    EXPECT_EQ(Written(groupOnly), "User-Agent: ( 7.0.9.110)\r\n");
}

TEST_F(GetPostHeaderHandlerTest, ResponseHeadersGiveLengthStatusAndBackChannel) {
    int reported = 0;
    HeaderHandler handler([&](int length) { reported = length; });
    handler.HandleResponseHeaders("http/1.0 206 partial\rcontent-length:   42\rx-vnt-sendbackchannel: 1\r");
    EXPECT_EQ(handler.GetStatusCode(), 206);
    EXPECT_EQ(handler.GetContentLength(), 42);
    EXPECT_EQ(reported, 42);
    EXPECT_FALSE(handler.IsLengthUnknown());
    EXPECT_TRUE(handler.WantsBackChannel());
    handler.HandleResponseHeaders("http/1.0 200 ok\rcontent-length: 0\r");
    EXPECT_TRUE(handler.IsLengthUnknown());
    EXPECT_EQ(handler.GetContentLength(), 0);
    EXPECT_FALSE(handler.WantsBackChannel());
}

TEST_F(GetPostHeaderHandlerTest, ReplaceHandlerCapturesOnlyAtLineStarts) {
    const struct {
        const char* head;
        const char* captured;
    } cases[] = {
        {"http/1.0 200 ok\r\nx-id:  \tabc def\r\n", "abc def"},
        {"x-id:first\rx-id:second\r", "first"},
        {"http/1.0 200 ok\r\nx-other: x-id:inside\r\n", ""},
        {"http/1.0 200 ok\r\nx-other: x-id:inside\nx-id:7\n", "7"},
    };
    for (const auto& c : cases) {
        ReplaceRequestHeaderHandler handler(nullptr, "x-id:");
        handler.HandleResponseHeaders(c.head);
        EXPECT_EQ(handler.GetCapturedValue().ToString(), c.captured) << c.head;
    }
    ReplaceRequestHeaderHandler plain(nullptr, nullptr);
    EXPECT_EQ(Written(plain), "User-Agent: Vantrel RorUvevUVAV\r\n");
    ReplaceRequestHeaderHandler own("X-A: 1\r\nUser-Agent: Mine\r\n", nullptr);
    own.downloadBytesPerSecond = 10;  // the caller's lines replace everything of ours
    EXPECT_EQ(Written(own), "X-A: 1\r\nUser-Agent: Mine\r\n");
}

// ---- URLs, request heads, texts ----

TEST(GetPostURL, SplitHostPortAndPath) {
    const struct {
        const char* rest;
        const char* host;
        std::uint16_t port;
        const char* path;
        bool hasPath;
    } cases[] = {
        {"example.com:8080/a/b?x=1&y=/z", "example.com", 8080, "/a/b?x=1&y=/z", true},
        {"example.com/", "example.com", 80, "/", true},
        {"example.com:0/p", "example.com", 80, "/p", true},
        {"example.com:70000/p", "example.com", 80, "/p", true},
        {"example.com:65535/p", "example.com", 65535, "/p", true},
        {"example.com:abc/p", "example.com", 80, "/p", true},
        {"example.com", "example.com", 80, "", false},
        {"/p", "", 80, "/p", true},
    };
    for (const auto& c : cases) {
        const HTTPURLParts parts = SplitHTTPURL(c.rest, 80);
        EXPECT_EQ(parts.host, c.host) << c.rest;
        EXPECT_EQ(parts.port, c.port) << c.rest;
        EXPECT_EQ(parts.path, c.path) << c.rest;
        EXPECT_EQ(parts.hasPath, c.hasPath) << c.rest;
    }
    // Only this machine's loopback is reached directly.
    for (const char* host : {"127.0.0.1", "127.0.0.2", "127.1.2.3", "LocalHost", "::1", "[::1]"})
        EXPECT_FALSE(ShouldUseProxy("proxy", host)) << host;
    for (const char* host : {"127.0.0.1.example.com", "127.0.0.100x", "127.0.0.1:80", "localhost.example.com",
                             "128.0.0.1", "example.com", ""})
        EXPECT_TRUE(ShouldUseProxy("proxy", host)) << host;
    EXPECT_FALSE(ShouldUseProxy("", "example.com"));
}

TEST(GetPostURL, RequestHeadsDirectAndThroughAProxy) {
    EXPECT_EQ(ComposeRequestHead("GET", false, "h", 8080, "/p?q", -1, "", ""),
              "GET /p?q HTTP/1.0\r\nConnection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n");
    EXPECT_EQ(ComposeRequestHead("GET", true, "h", 80, "/p", -1, "", ""),
              "GET http://h/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nHost: h\r\nAccept: */*\r\n");
    EXPECT_EQ(ComposeRequestHead("POST", true, "h", 81, "/p", 12, "Basic a", "Basic b"),
              "POST http://h:81/p HTTP/1.0\r\nProxy-Connection: Keep-Alive\r\nContent-Length: 12\r\nHost: h\r\n"
              "Accept: */*\r\nAuthorization: Basic a\r\nProxy-Authorization: Basic b\r\n");
}

TEST(GetPostResultText, PostFailuresHaveTheirTexts) {
    EXPECT_STREQ(GetPostErrorText(kGetPostFileNotFound), "File not found during POST operation.");
    EXPECT_STREQ(GetPostErrorText(kGetPostFileOpen), "Sharing violation during POST opeartion.");
    EXPECT_STREQ(GetPostErrorText(kGetPostSSL2), "SSL error during Post operation. (#2)");
    EXPECT_STREQ(GetPostErrorText(kGetPostStopped), "Unkown error encountered during POST operation.");
}

}  // namespace
