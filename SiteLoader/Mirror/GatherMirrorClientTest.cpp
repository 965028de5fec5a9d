/*
 * Drives GatherMirrorClient against a scripted HTTP peer that hands out prepared replies and
 * records the requests it gets. The tests check both sides: the request lines and headers the
 * client sends, and what it makes of the replies. They cover the parsing helpers, starting and
 * polling a gather, the loader trigger, downloads through the local address, and a server that
 * cannot be reached. Polling tests pass a pause of one millisecond in place of the default second.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "SiteLoader/Mirror/GatherMirrorClient.h"

using test_support::Reply;
using test_support::ScriptedHTTPPeer;
using test_support::StatusReply;

namespace {

// The header is passed without its line end, which is added here together with a Content-Length
// that matches the body.
test_support::ScriptedReply WithHeader(int status, const std::string& header, const std::string& body = "") {
    return Reply("HTTP/1.0 " + std::to_string(status) + " X\r\n" + header +
                 "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body);
}

// Text without a line end comes back whole, since substr takes npos as "to the end".
std::string RequestLine(const std::string& request) { return request.substr(0, request.find("\r\n")); }

// Holds a space, "?", "&" and "=", the characters that would break the mirror's own query if they
// were sent as they are.
const char kGatherURL[] = "http://sites.example/cgi/site?name=a b&x=1";
// The expected escaped form of kGatherURL, with lower-case hex digits; a change of case in the
// encoder would fail the request-line checks.
const char kEscaped[] = "http%3a%2f%2fsites.example%2fcgi%2fsite%3fname%3da%20b%26x%3d1";

class GatherMirror : public ::testing::Test {
protected:
    GatherMirror() : folder_("mirrorclient") {}
    std::string Path(const std::string& name) const { return folder_.Path() + "/" + name; }
    test_support::TemporaryFolder folder_;
};

}  // namespace

TEST(GatherMirrorStatus, ReadsStateAndVersion) {
    // "x,5" shows that a bad state also hides the version, and "4," that a comma without digits
    // leaves the version at 0.
    struct Case {
        const char* value;
        std::uint32_t state, version;
    } cases[] = {{" 3,57", 3, 57}, {"2", 2, 0}, {"3", 3, 0}, {"9,4", 9, 4}, {"", 0, 0}, {"x,5", 0, 0}, {"4,", 4, 0}};
    for (const Case& c : cases) {
        const GatherMirrorStatus status = ParseGatherMirrorStatus(c.value);
        EXPECT_EQ(status.state, c.state) << c.value;
        EXPECT_EQ(status.version, c.version) << c.value;
    }
    EXPECT_EQ(MakeMirrorPrefixPath(0), "/vntgathermirror?url=");
    EXPECT_EQ(MakeMirrorPrefixPath(12), "/vntgathermirror?listnew=1&url=");
    EXPECT_EQ(URLLeafName("http://h/x/abc.pxf"), "abc.pxf");
    EXPECT_EQ(URLLeafName("abc"), "abc");
}

TEST_F(GatherMirror, StartPostsTheMastheadAndPollsUntilTheGatherFinished) {
    // The replies answer the start, a poll in progress, a poll that fails with 500 and a poll that
    // reports version 57. The failed poll must not end the wait.
    ScriptedHTTPPeer peer({StatusReply(200, "started"), WithHeader(200, "x-vnt-gather-mirror-status: 2,0"),
                           StatusReply(500, "busy"), WithHeader(200, "x-vnt-gather-mirror-status: 3,57")});
    { std::ofstream(Path("masthead")) << "the masthead"; }
    GatherMirrorClient client(peer.URL("/"), [] { return false; });
    EXPECT_EQ(client.StartMirrorGather(FileLocation(Path("masthead")), kGatherURL, 10, std::chrono::milliseconds(1)),
              57u);
    const auto requests = peer.Requests();
    // One start and three polls; a fifth request would mean that polling went on after the
    // finished state.
    ASSERT_EQ(requests.size(), 4u);
    EXPECT_EQ(RequestLine(requests[0]), std::string("POST /vntgathermirrornew/-start?") + kEscaped + " HTTP/1.0");
    EXPECT_NE(
        requests[0].find("User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"),
        std::string::npos);
    // The blank line ends the headers, so this finds the masthead's text at the start of the body.
    EXPECT_NE(requests[0].find("\r\n\r\nthe masthead"), std::string::npos);
    EXPECT_EQ(RequestLine(requests[1]), std::string("GET /vntgathermirrornew/-status?") + kEscaped + " HTTP/1.0");

    // Another state ends the polling with 0; so does running out of attempts.
    peer.Script({StatusReply(200, ""), WithHeader(200, "x-vnt-gather-mirror-status: 9,4")});
    // State 9 is neither in progress nor finished, so version 4 is dropped and the result is 0.
    EXPECT_EQ(client.StartMirrorGather(FileLocation(Path("masthead")), kGatherURL, 10, std::chrono::milliseconds(1)),
              0u);
    peer.Script({StatusReply(200, ""), WithHeader(200, "x-vnt-gather-mirror-status: 2,0")});
    // No finished state is scripted for the three attempts, so the result is 0 once they are used
    // up.
    EXPECT_EQ(client.StartMirrorGather(FileLocation(Path("masthead")), kGatherURL, 3, std::chrono::milliseconds(1)),
              0u);
    // A refused start asks nothing more.
    peer.Script({StatusReply(403, "")});
    // The peer's list of requests grows over the whole test, so the refused start is measured as a
    // difference: exactly one more request, with no poll after it.
    const std::size_t before = peer.Requests().size();
    EXPECT_EQ(client.StartMirrorGather(FileLocation(Path("masthead")), kGatherURL, 3, std::chrono::milliseconds(1)),
              0u);
    EXPECT_EQ(peer.Requests().size(), before + 1);
}

TEST_F(GatherMirror, TheTriggerIsTrueWhenTheReplyHoldsTheWord) {
    ScriptedHTTPPeer peer({});
    GatherMirrorClient client(peer.URL("/"), [] { return false; });
    // "tru" and "false" lack the word and "untrue" contains it. The last case shows that the
    // status is checked before the body.
    struct Case {
        test_support::ScriptedReply reply;
        bool expected;
    } cases[] = {{StatusReply(200, "true"), true},
                 {StatusReply(200, "tru"), false},
                 {StatusReply(200, "false"), false},
                 {StatusReply(200, "untrue"), true},
                 {StatusReply(500, "true"), false}};
    for (const Case& c : cases) {
        peer.Script({c.reply});
        EXPECT_EQ(client.CheckLoaderTrigger(), c.expected);
    }
    EXPECT_EQ(RequestLine(peer.Requests().back()), "GET /vntgathermirrornew/-triggersiteloader?check HTTP/1.0");
}

TEST_F(GatherMirror, FileDownloadsGoThroughTheLocalAddressOfTheList) {
    // The address is relative, so the client has to resolve it against the URL of the list
    // request.
    ScriptedHTTPPeer peer(
        {WithHeader(200, "x-vnt-http-local-addr: /mirror/files/", "the list"), StatusReply(200, "file bytes")});
    GatherMirrorClient client(peer.URL("/"), [] { return false; });
    client.SetMirrorPrefix(12);
    client.DownloadFileList(kGatherURL, FileLocation(Path("list")));
    // The host and folder differ from the peer's on purpose: the request reaches the peer only if
    // the client keeps the leaf name and puts the local base in front.
    client.DownloadFile("http://elsewhere.example/x/abc.pxf", FileLocation(Path("file")));
    const auto requests = peer.Requests();
    ASSERT_EQ(requests.size(), 2u);
    const std::string listLine = RequestLine(requests[0]);
    // rfind with position 0 is a test for the beginning of the line; the value after "&Time=" is
    // left open.
    EXPECT_EQ(listLine.rfind(std::string("GET /vntgathermirror?listnew=1&url=") + kEscaped + "&Time=", 0), 0u)
        << listLine;
    for (const char* header : {"x_vantrel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n",
                               "x_vantrel_client_site_version: 0\r\n", "x_vantrel_last_server_date: 12/34/56\r\n",
                               "x_vantrel_client_valid: true\r\n"}) {
        EXPECT_NE(requests[0].find(header), std::string::npos) << header;
    }
    EXPECT_EQ(RequestLine(requests[1]), "GET /mirror/files/abc.pxf HTTP/1.0");
    EXPECT_EQ(client.GetLocalBaseURL(), peer.URL("/mirror/files/"));

    // Without the header the list's URL is used as it stands.
    peer.Script({StatusReply(200, "the list")});
    client.SetMirrorPrefix(0);
    client.DownloadFileList(kGatherURL, FileLocation(Path("list")));
    EXPECT_EQ(RequestLine(peer.Requests().back()).rfind(std::string("GET /vntgathermirror?url=") + kEscaped, 0), 0u);
    // The base from the first list must be gone, or the next file would be fetched from the
    // earlier address.
    EXPECT_TRUE(client.GetLocalBaseURL().empty());
    peer.Script({StatusReply(404, "")});
    try {
        // With no base the URL is requested as given, and the peer's 404 has to arrive as the
        // error's code.
        client.DownloadFile(peer.URL("/x/missing"), FileLocation(Path("file")));
        ADD_FAILURE() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.GetCode(), 404);
    }
}

TEST_F(GatherMirror, AnUnreachableServerIsAClientFailure) {
    std::string url;
    {
        // Lives only for this block: it lends a URL whose server is gone by the time the client
        // uses it.
        ScriptedHTTPPeer closed({});
        url = closed.URL("/");
    }
    GatherMirrorClient client(url, [] { return false; });
    try {
        // No list was downloaded first, so the local base is empty and this URL is used directly.
        client.DownloadFile(url + "file", FileLocation(Path("file")));
        ADD_FAILURE() << "no error";
    } catch (const DownloadError& error) {
        EXPECT_EQ(error.GetCode(), 1);
    }
    // Sevens rather than zeros, so that a status reset by mistake would show.
    GatherMirrorStatus status{7, 7};
    EXPECT_FALSE(client.ReadGatherMirrorStatus("-status", kGatherURL, status));
    EXPECT_EQ(status.state, 7u);
    EXPECT_FALSE(client.CheckLoaderTrigger());
}
