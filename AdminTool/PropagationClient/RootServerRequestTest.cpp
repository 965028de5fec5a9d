/*
 * Checks the root server requests over local connections: a scripted peer hands out prepared
 * replies in order and records what it was sent. Replies are tied to calls by position, so adding,
 * removing or moving a call means changing the reply list and the indexes into the recorded
 * requests. An unused local port serves as the server that cannot be reached.
 */
#include "AdminTool/PropagationClient/RootServerRequest.h"

#include <gtest/gtest.h>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

// Each header passed in must end with CR LF, as it is put straight before Content-Length.
test_support::ScriptedReply Reply(int status, const std::string& headers = "") {
    return {{"HTTP/1.0 " + std::to_string(status) + " X\r\n" + headers + "Content-Length: 0\r\n\r\n"}};
}

using test_support::RequestBody;

std::string NowhereURL() { return "http://127.0.0.1:" + std::to_string(test_support::UnusedPort()) + "/"; }

// An empty string means that nothing was thrown. Only ExceptionPL is caught; another type escapes
// and fails the running test.
std::string Failure(const std::function<void()>& run) {
    try {
        run();
    } catch (const ExceptionPL& failure) {
        return failure.what();
    }
    return "";
}

TEST(RootServerRequest, MirrorRequestsAndTheirAnswers) {
    test_support::ScriptedHTTPPeer server(
        {Reply(200, "x-vnt-download-mirror-status: 2\r\n"), Reply(200, "x-vnt-download-mirror-status: 3,0\r\n"),
         Reply(200, "x-vnt-download-mirror-status: 4\r\n"), Reply(200), Reply(404), Reply(200)});
    // The server URL's own path does not matter.
    RootServerRequest request(server.URL("/some/path?x=1"));
    const std::vector<ActionDownloadItem> downloads = {{"http://files.example/a.exe", "sha1", "0a1b"},
                                                       {"http://files.example/b.exe", "sha1", ""}};
    EXPECT_EQ(Failure([&] { request.RequestMirror(downloads, 17); }), "");
    EXPECT_EQ(Failure([&] { request.RequestMirror(downloads, 17); }), "") << "3 followed by ,0 reads as 3";
    EXPECT_EQ(Failure([&] { request.RequestMirror(downloads, 17); }),
              "Download Mirror Request failed: server returned status code 4.");
    // The fourth reply is a 200 without the mirror header, so the zeroed capture buffer is read as
    // 0.
    EXPECT_EQ(Failure([&] { request.RequestMirror(downloads, 17); }),
              "Download Mirror Request failed: server returned status code 0.")
        << "no header";
    EXPECT_EQ(Failure([&] { request.RequestMirror(downloads, 17); }),
              "Download Mirror Request failed: server returned HTTP status code 404.");
    EXPECT_EQ(Failure([&] { request.CancelMirror(17); }), "");
    // The count of six below covers five downloads and one cancellation, leaving no place for a
    // request from this call.
    request.RequestMirror({}, 17);  // nothing sent

    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 6u);
    EXPECT_EQ(requests[0].rfind("POST /VNTMirrorRequest/-Request?id=17 HTTP/1.0\r\n", 0), 0u) << requests[0];
    EXPECT_EQ(RequestBody(requests[0]),
              "+\r\n17\r\nhttp://files.example/a.exe\r\nsha1:0a1b\r\nhttp://files.example/b.exe\r\nsha1:null\r\n");
    EXPECT_EQ(RequestBody(requests[5]), "-\r\n17\r\n");

    RootServerRequest nowhere(NowhereURL());
    // Compares just the beginning, up to the minus sign, so the test does not depend on which
    // error code the failed connection gives.
    EXPECT_EQ(Failure([&] {
                  nowhere.CancelMirror(3);
              }).rfind("Download Mirror Request failed: unable to initiate POST operation (-", 0),
              0u);
}

TEST(RootServerRequest, GatherRequestsCarryTheirHeadersAndNeverFail) {
    test_support::ScriptedHTTPPeer server({Reply(500), Reply(200)});
    RootServerRequest request(server.URL("/"));
    const TemporaryFile masthead;
    WriteBytesToFile(ConstData("masthead bytes"), masthead.GetLocation());
    // The peer answers this post with 500, which must not surface as an exception.
    request.StartGather(masthead.GetLocation(), "http://sites.example/cgi-bin/vngather.exe/site?x=1");
    request.TriggerSiteLoader();
    const std::vector<std::string> requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].rfind(
                  "POST /VNTGatherMirrorNew/-start?http://sites.example/cgi-bin/vngather.exe/site?x=1 HTTP/1.0\r\n", 0),
              0u)
        << requests[0];
    EXPECT_NE(
        requests[0].find("User-Agent: Vantrel Viravoziri Client\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n"),
        std::string::npos);
    EXPECT_EQ(RequestBody(requests[0]), "masthead bytes");
    EXPECT_EQ(requests[1].rfind("GET /VNTGatherMirrorNew/-triggersiteloader?trigger HTTP/1.0\r\n", 0), 0u);
    // Needs no expectation: an exception from the unreachable server would itself fail the test.
    RootServerRequest(NowhereURL()).TriggerSiteLoader();
}

}  // namespace
