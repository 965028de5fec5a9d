// The gather forwarding service against callers that are not the root
// server: another local account on the loopback port, a signature taken
// from the root server and used again, and a program that took the
// service's port while it was down. And what a signed request may still ask:
// no file it names is read or written.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <ctime>
#include <filesystem>
#include <fstream>

#include "RootServer/DownloadTransfer/ForwardingCredentialsInternal.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "RootServer/UrlFetch/UrlFetchInternal.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Tools/VNTGather/GatherServiceTestSupport.h"

using namespace gather_test;

namespace {

constexpr const char* kGetPost = "/cgi-bin/vivazododuvo/ForwardGetPost.exe";
constexpr const char* kGet = "/cgi-bin/vivazododuvo/ForwardGet.exe";

std::vector<std::string> FolderNames(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        names.push_back(entry.path().filename().string());
    return names;
}

class ForwardingRefusalTest : public GatherServiceTest {
protected:
    void SetUp() override {
        GatherServiceTest::SetUp();
        // A file only its account may read, as the site key's password is.
        secretFile_ = folder_.Path("site-key-password");
        std::ofstream(secretFile_) << "the site key's password\n";
        ::chmod(secretFile_.c_str(), 0600);
        written_ = folder_.Path("written-by-the-service");
        upstream_.SetFile("/sink", "the caller's own bytes");
    }
    // A request for the plug-in naming the file to post and the file to
    // write, with the header lines given.
    std::string Request(const char* path, const char* type, const std::string& url, const std::string& lines) {
        return std::string("GET ") + path + " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: " + type +
               "\r\nx-vnt-downloadservice-forwarding-url: " + url +
               "\r\nx-vnt-downloadservice-postfile: " + secretFile_ +
               "\r\nx-vnt-downloadservice-responsefile: " + written_ + "\r\n" + lines + "\r\n";
    }

    std::string secretFile_;
    std::string written_;
};

}  // namespace

TEST_F(ForwardingRefusalTest, RequestsTheRootServerDidNotSignFetchNothing) {
    const std::string url = upstream_.URL("/sink");
    // A signature used once by the root server, then again by someone who saw it.
    const std::string used = SignatureLine("ForwardGetPost.exe", "DoDownloadWSock", url);
    const std::string first = Raw(std::string("GET ") + kGetPost +
                                  " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: DoDownloadWSock\r\n"
                                  "x-vnt-downloadservice-forwarding-url: " +
                                  url + "\r\n" + used + "\r\n");
    ASSERT_NE(first.find(" 200 ok\r\n"), std::string::npos) << first;
    ASSERT_EQ(upstream_.RequestCount("/sink"), 1);

    struct Case {
        const char* what;
        const char* source;
        const char* path;
        const char* type;
        std::string lines;
        const char* reason;
    };
    const std::string otherSecret =
        std::string(kForwardingAuthorizationHeader) + ": " +
        MakeForwardingAuthorization(std::string(64, '7'), std::time(nullptr), std::string(32, 'c'),
                                    "ForwardGetPost.exe", "DoDownloadUrlMon", url) +
        "\r\n";
    const Case cases[] = {
        {"no signature, another address", "127.0.0.2", kGetPost, "DoDownloadUrlMon", "", "carries no signature"},
        {"no signature, the root server's address", "127.0.0.1", kGetPost, "DoDownloadWSock", "",
         "carries no signature"},
        {"no signature, ForwardGet", "127.0.0.2", kGet, "HttpUrlMonGet", "", "carries no signature"},
        {"a made-up signature", "127.0.0.2", kGetPost, "DoDownloadUrlMon",
         std::string(kForwardingAuthorizationHeader) + ": v1 1 2 3\r\n", "malformed"},
        {"another secret", "127.0.0.2", kGetPost, "DoDownloadUrlMon", otherSecret, "does not match"},
        {"signed for another URL", "127.0.0.2", kGetPost, "DoDownloadUrlMon",
         SignatureLine("ForwardGetPost.exe", "DoDownloadUrlMon", upstream_.URL("/other")), "does not match"},
        {"signed for the other plug-in", "127.0.0.2", kGet, "DoDownloadWSock", used, "does not match"},
        {"used before", "127.0.0.2", kGetPost, "DoDownloadWSock", used, "was used before"},
    };
    for (const Case& c : cases) {
        const std::string reply = ExchangeWith(c.source, "127.0.0.1", port_, Request(c.path, c.type, url, c.lines));
        EXPECT_EQ(reply.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << c.what << ": " << reply;
        EXPECT_NE(reply.find(c.reason), std::string::npos) << c.what << ": " << reply;
        EXPECT_TRUE(Child().WaitForLineContaining(std::string("Refused a request from ") + c.source)) << c.what;
    }
    // Nothing was fetched or posted, nothing written where they asked.
    EXPECT_EQ(upstream_.Requests().size(), 1u);
    EXPECT_FALSE(std::filesystem::exists(written_));
    EXPECT_EQ(FolderNames(WorkingFolder()), std::vector<std::string>{"forwarding-secret"});
}

TEST_F(ForwardingRefusalTest, SignedRequestsNameNoFileTheServiceReadsOrWrites) {
    const std::string url = upstream_.URL("/sink");
    for (const char* type : {"DoDownloadUrlMon", "DoDownloadWSock"}) {
        // A file to post: refused before anything goes upstream.
        const std::string posted =
            Raw(Request(kGetPost, type, url, SignatureLine("ForwardGetPost.exe", type, url)), "127.0.0.1");
        EXPECT_NE(posted.find("x-vnt-downloadservice-error: Non-retryable Error: Posting a file named by the request "
                              "is not offered."),
                  std::string::npos)
            << type << ": " << posted;
        EXPECT_EQ(upstream_.Requests().size(), 0u) << type;

        // Without one: the body comes back in the reply, after the head that
        // gives its length; the file the request named is not written.
        const std::string plain =
            std::string("GET ") + kGetPost + " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: " + type +
            "\r\nx-vnt-downloadservice-forwarding-url: " + url + "\r\nx-vnt-downloadservice-responsefile: " + written_ +
            "\r\n" + SignatureLine("ForwardGetPost.exe", type, url) + "\r\n";
        const std::string fetched = Raw(plain);
        const std::string body = "the caller's own bytes";
        EXPECT_NE(
            fetched.find("x-vnt-downloadservice-contentlength: " + std::to_string(body.size()) + "\r\n\r\n" + body),
            std::string::npos)
            << type << ": " << fetched;
        EXPECT_EQ(fetched.size() - fetched.find("\r\n\r\n") - 4, body.size()) << fetched;
        EXPECT_EQ(upstream_.RequestCount("/sink"), 1) << type;
        EXPECT_EQ(upstream_.Requests().back().find("responsefile"), std::string::npos);
        EXPECT_EQ(upstream_.Requests().back().find(secretFile_), std::string::npos);
        upstream_.ClearRequests();
    }
    EXPECT_FALSE(std::filesystem::exists(written_));
    // The service's own response files are gone with their requests.
    EXPECT_EQ(FolderNames(WorkingFolder()), std::vector<std::string>{"forwarding-secret"});
}

TEST_F(ForwardingRefusalTest, AProgramOnTheServicesPortLearnsNoSecret) {
    upstream_.SetFile("/listing", "the listing");
    // The service is down and another program answers on its port: it
    // announces 100 bytes and sends 10.
    service_.reset();
    const std::string claimed = "HTTP/1.0 200 OK\r\nx-vnt-downloadservice-contentlength: 100\r\n\r\nforeign...";
    test_support::ScriptedHTTPPeer squatter({test_support::Reply(claimed)});
    SetGatherSetting("HTTPServer", "PortNumber", std::to_string(squatter.Port()));
    SetFetchThroughService(true);
    EnableUrlMonikers(false);
    HeaderHandler headers;
    GetPostConnectionSettings direct;
    FetchResult result;
    const std::string target = folder_.Path("listing.txt");
    FetchFile(result, upstream_.URL("/listing"), FileLocation(target), nullptr, headers, direct, {}, {}, {});
    SetFetchThroughService(false);
    // A cut reply is no file: the target is not written.
    EXPECT_FALSE(result.IsSuccess());
    EXPECT_NE(result.GetDetail().find("ended after 10 of 100 bytes"), std::string::npos) << result.GetDetail();
    EXPECT_FALSE(std::filesystem::exists(target));

    // What it heard holds no secret and no path of the root server's, and its
    // signature serves nothing else once the service is back.
    const std::string heard = squatter.Request(0);
    std::ifstream secretFile(WorkingFolder() + "/forwarding-secret");
    std::string secret;
    secretFile >> secret;
    ASSERT_EQ(secret.size(), 64u);
    EXPECT_EQ(heard.find(secret), std::string::npos) << heard;
    EXPECT_EQ(heard.find(folder_.Path()), std::string::npos) << heard;
    const std::size_t at = heard.find("x-vnt-downloadservice-authorization: ");
    ASSERT_NE(at, std::string::npos) << heard;
    const std::string stolen = heard.substr(at, heard.find("\r\n", at) + 2 - at);
    SetGatherSetting("HTTPServer", "PortNumber", std::to_string(port_));
    service_ = std::make_unique<RunningGatherService>();
    ASSERT_TRUE(service_->IsRunning());
    const std::string other = upstream_.URL("/other");
    const std::string reply = Raw(std::string("GET ") + kGetPost +
                                  " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: DoDownloadWSock\r\n"
                                  "x-vnt-downloadservice-forwarding-url: " +
                                  other + "\r\n" + stolen + "\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << reply;
    EXPECT_EQ(upstream_.RequestCount("/other"), 0);
}

TEST_F(ForwardingRefusalTest, AnUnsafeSecretStopsBothSidesUntilItIsReplaced) {
    // Open to the group, the secret may have been read: the service serves
    // nothing until it is replaced, and says why.
    const std::string secret = WorkingFolder() + "/forwarding-secret";
    ASSERT_EQ(::chmod(secret.c_str(), 0640), 0);
    const std::string url = upstream_.URL("/sink");
    const std::string line = std::string(kForwardingAuthorizationHeader) + ": " +
                             MakeForwardingAuthorization(std::string(64, '0'), std::time(nullptr), std::string(32, 'd'),
                                                         "ForwardGet.exe", "HttpGet", url) +
                             "\r\n";
    const std::string reply = Raw(std::string("GET ") + kGet +
                                  " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: HttpGet\r\n"
                                  "x-vnt-downloadservice-forwarding-url: " +
                                  url + "\r\n" + line + "\r\n");
    EXPECT_EQ(reply.rfind("HTTP/1.1 403 Forbidden\r\n", 0), 0u) << reply;
    EXPECT_NE(reply.find("is open to other accounts (mode 0640)"), std::string::npos) << reply;
    // The root server's side signs nothing with it either and says why.
    SetFetchThroughService(true);
    HeaderHandler headers;
    GetPostConnectionSettings direct;
    FetchResult result;
    FetchFile(result, url, FileLocation(folder_.Path("fetched")), nullptr, headers, direct, {}, {}, {});
    SetFetchThroughService(false);
    EXPECT_EQ(result.GetKind(), 23u);
    EXPECT_NE(result.GetDetail().find("is open to other accounts (mode 0640)"), std::string::npos)
        << result.GetDetail();
    EXPECT_EQ(upstream_.Requests().size(), 0u);

    // Removed, the next request makes a new one on either side.
    std::filesystem::remove(secret);
    const std::string signedLine = SignatureLine("ForwardGet.exe", "HttpGet", url);
    const std::string served = Raw(std::string("GET ") + kGet +
                                   " HTTP/1.0\r\nx-vnt-downloadservice-requesttype: HttpGet\r\n"
                                   "x-vnt-downloadservice-forwarding-url: " +
                                   url + "\r\n" + signedLine + "\r\n");
    EXPECT_NE(served.find("the caller's own bytes"), std::string::npos) << served;
}

TEST(GatherServiceAddress, WithoutAHostNameItListensOnLoopbackOnly) {
    TemporaryInstallationRoot root;
    const std::uint16_t port = test_support::UnusedPort();
    SetGatherSetting("HTTPServer", "PortNumber", std::to_string(port));
    SetGatherSetting("HTTPServer", "LogFilePath", "");
    RunningGatherService service;
    ASSERT_TRUE(service.IsRunning()) << service.Child().Output();
    const std::string request = "GET / HTTP/1.0\r\n\r\n";
    EXPECT_EQ(ExchangeWith("127.0.0.1", "127.0.0.1", port, request).rfind("HTTP/1.1 501", 0), 0u);
    // Another address of the machine finds no service.
    EXPECT_EQ(ExchangeWith("127.0.0.2", "127.0.0.2", port, request), "<refused>");
}
