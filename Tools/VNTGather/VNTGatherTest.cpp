// The gather forwarding service as the root server meets it: the VNTGather
// program runs in the console with a private installation root, and the
// root server's forwarding adapters, its download engine and its fetches
// have an upstream server's files fetched through it.

#include <gtest/gtest.h>

#include <thread>

#include "RootServer/DownloadEngine/DownloadManager.h"
#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/DownloadTransfer/ForwardingAdapters.h"
#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "RootServer/UrlFetch/UrlFetchInternal.h"
#include "Tools/VNTGather/ForwardingPlugInsInternal.h"
#include "Tools/VNTGather/GatherServiceTestSupport.h"

using namespace gather_test;

namespace {

class VNTGatherTest : public GatherServiceTest {
protected:
    // One attempt of a download handler through the service.
    void Forward(HttpRestartableHandler& handler, DownloadItem& item, const std::string& url, bool library) {
        handler.Setup(item, url, FileLocation(folder_.Path()), 1, DownloadThrottle{});
        ASSERT_TRUE(handler.PrepareTarget());
        GetPostConnectionSettings direct;
        try {
            if (library)
                ForwardUrlMonGet(handler, TimeInterval::Seconds(20));
            else
                ForwardHttpGet(handler, direct, TimeInterval::Seconds(20));
        } catch (...) {
            handler.CloseFiles();
            throw;
        }
    }
};

}  // namespace

TEST(ForwardingRules, HostRewritingAndUserAgent) {
    const std::string rule = "updates.example.com:mirror.example.net";
    struct Case {
        const char* url;
        const char* expected;
    };
    const Case cases[] = {
        {"http://UPDATES.example.com/a/b?x=1#f", "http://mirror.example.net/a/b?x=1#f"},
        {"https://user:pw@updates.example.com:8443/p", "https://user:pw@mirror.example.net:8443/p"},
        {"http://other.example.com/a", "http://other.example.com/a"},
        {"updates.example.com/a", "updates.example.com/a"},
        {"mailto:updates.example.com", "mailto:updates.example.com"},
    };
    for (const Case& c : cases) EXPECT_EQ(ApplyReplaceHostName(c.url, rule), c.expected) << c.url;
    EXPECT_EQ(ApplyReplaceHostName("http://updates.example.com/a", "no-colon"), "http://updates.example.com/a");
    TemporaryInstallationRoot root;
    std::string block;
    MakeUserAgentHeader(block, "Agent 1");
    EXPECT_EQ(block, "user-agent: Agent 1\r\n");
    ASSERT_TRUE(WriteConfigurationString(2, "GatherService", "ForwardGet", "UserAgentOverride", ConstData("Ours")));
    block.clear();
    MakeUserAgentHeader(block, "Agent 1");
    EXPECT_EQ(block, "user-agent: Ours\r\n");
}

TEST_F(VNTGatherTest, ForwardGetCarriesDownloadsAndResumes) {
    const std::string file = Pattern(300001, 1);
    upstream_.SetFile("/big.bin", file);
    upstream_.CutAfter("/big.bin", 120000);
    DownloadItemList items;
    items.Add(ConstData(""), ConstData(""), ConstData("sha1:" + Sha1(file)));
    HttpRestartableHandler handler;
    // The upstream breaks off: the service reports an error worth a retry.
    try {
        Forward(handler, items[0], upstream_.URL("/big.bin"), false);
        FAIL() << "the cut transfer must fail";
    } catch (const HttpRetryError& error) {
        EXPECT_EQ(std::string(error.GetMessage()).rfind("Retryable Error: Http_err_", 0), 0u) << error.GetMessage();
    }
    // The next attempt resumes through the service at a verified block.
    Forward(handler, items[0], upstream_.URL("/big.bin"), false);
    EXPECT_TRUE(handler.IsComplete());
    EXPECT_TRUE(test_support::ReadWholeFile(folder_.Path("1")) == file);
    const std::string resumed = upstream_.Requests().back();
    // The service passes the range on as a header line of its own.
    EXPECT_NE(resumed.find("Range: bytes="), std::string::npos) << resumed;
    EXPECT_EQ(resumed.find("bytes=0-"), std::string::npos) << resumed;

    // The library transfer in the service, with the host rewritten.
    std::filesystem::remove(folder_.Path("1"));
    const std::string small = Pattern(5000, 2);
    upstream_.SetFile("/small.bin", small);
    DownloadItemList more;
    more.Add(ConstData(""), ConstData(""), ConstData("sha1:" + Sha1(small)));
    HttpRestartableHandler library;
    Forward(library, more[0], "http://updates.example.invalid:" + std::to_string(upstream_.Port()) + "/small.bin",
            true);
    EXPECT_TRUE(test_support::ReadWholeFile(folder_.Path("1")) == small);

    // A wrong hash is refused by the root side, whatever carried the bytes.
    std::filesystem::remove(folder_.Path("1"));
    DownloadItemList wrong;
    wrong.Add(ConstData(""), ConstData(""), ConstData("sha1:" + Sha1("other")));
    HttpRestartableHandler refused;
    EXPECT_THROW(Forward(refused, wrong[0], upstream_.URL("/small.bin"), false), HttpRestartableHashMismatch);
    EXPECT_FALSE(std::filesystem::exists(folder_.Path("1")));
}

TEST_F(VNTGatherTest, RequestsItDoesNotServe) {
    EXPECT_EQ(Raw("GET / HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 501", 0), 0u);
    EXPECT_EQ(Raw("GET /index.html HTTP/1.0\r\n\r\n").rfind("HTTP/1.1 501", 0), 0u);

    upstream_.SetFile("/f", "bytes");
    const std::string reply =
        Raw("GET /cgi-bin/vivazododuvo/ForwardGet.exe HTTP/1.0\r\nHost: gather\r\nConnection: close-me\r\n"
            "x-vnt-downloadservice-requesttype: httpget\r\nx-vnt-downloadservice-forwarding-url: " +
            upstream_.URL("/f") + "\r\n" + SignatureLine("ForwardGet.exe", "httpget", upstream_.URL("/f")) + "\r\n");
    const std::string message = "Non-retryable Error: Unsupported request type.";
    std::string record("\0\0\0\5\0\0\0", 7);
    record += static_cast<char>(message.size());
    EXPECT_NE(reply.find(record + message), std::string::npos) << reply;

    // Headers: "Host" is dropped, the others pass upstream.
    const std::string passed =
        Raw("GET /cgi-bin/vivazododuvo/ForwardGet.exe HTTP/1.0\r\nHost: gather\r\nConnection: close-me\r\n"
            "User-Agent: The Agent\r\nx-vnt-downloadservice-requesttype: HttpGet\r\n"
            "x-vnt-downloadservice-forwarding-url: " +
            upstream_.URL("/f") + "\r\n" + SignatureLine("ForwardGet.exe", "HttpGet", upstream_.URL("/f")) + "\r\n");
    ASSERT_EQ(upstream_.Requests().size(), 1u) << passed;
    const std::string upstreamRequest = upstream_.Requests().back();
    EXPECT_NE(upstreamRequest.find("Connection: close-me\r\n"), std::string::npos) << upstreamRequest;
    EXPECT_NE(upstreamRequest.find("user-agent: The Agent\r\n"), std::string::npos) << upstreamRequest;
    EXPECT_EQ(upstreamRequest.find("gather"), std::string::npos) << upstreamRequest;
    // The signature is the service's, not the upstream's.
    EXPECT_EQ(upstreamRequest.find("authorization"), std::string::npos) << upstreamRequest;
    // The upstream head with its length hidden, then the records 0, 1, 2.
    EXPECT_NE(passed.find("x-vnt-downloadservice-contentlength: 5\r\n"), std::string::npos) << passed;
    EXPECT_NE(passed.find(std::string("\0\0\0\0\0\0\0\0", 8) + std::string("\0\0\0\1\0\0\0\5", 8) + "bytes" +
                          std::string("\0\0\0\2\0\0\0\0", 8)),
              std::string::npos);
}

TEST_F(VNTGatherTest, ForwardGetPostFetchesIntoTheResponseFile) {
    upstream_.SetFile("/listing", "the listing");
    EnableUrlMonikers(false);
    SetFetchThroughService(true);
    for (bool library : {false, true}) {
        EnableUrlMonikers(library);
        HeaderHandler headers;
        GetPostConnectionSettings direct;
        FetchResult result;
        const std::string target = folder_.Path(library ? "library.txt" : "socket.txt");
        FetchFile(result, upstream_.URL("/listing"), FileLocation(target), nullptr, headers, direct, {}, {}, {});
        EXPECT_TRUE(result.IsSuccess()) << result.DescribeWithDetail();
        EXPECT_EQ(test_support::ReadWholeFile(target), "the listing");

        FetchFile(result, upstream_.URL("/missing?Expect404Flag=true"), FileLocation(folder_.Path("none")), nullptr,
                  headers, direct, {}, {}, {});
        EXPECT_FALSE(result.IsSuccess());
        EXPECT_EQ(result.GetKind(), 23u);
        // The error header reaches the caller through the client's lower-cased head.
        EXPECT_EQ(result.GetDetail().rfind("non-retryable error: transport error ", 0), 0u) << result.GetDetail();
        EXPECT_EQ(result.GetDetail().find('\r'), std::string::npos);
    }
    SetFetchThroughService(false);
    EnableUrlMonikers(false);
    // An expected 404 is not logged while VerboseErrors is 0.
    EXPECT_EQ(Child().Output().find("Expect404Flag"), std::string::npos) << Child().Output();

    // With VerboseErrors set it is logged, and the message, one line in the
    // error header, names the URL.
    SetGatherSetting("HTTPServer", "VerboseErrors", "1");
    SetFetchThroughService(true);
    HeaderHandler headers;
    GetPostConnectionSettings direct;
    FetchResult result;
    FetchFile(result, upstream_.URL("/missing?Expect404Flag=true"), FileLocation(folder_.Path("none")), nullptr,
              headers, direct, {}, {}, {});
    SetFetchThroughService(false);
    EXPECT_EQ(result.GetKind(), 23u);
    EXPECT_NE(result.GetDetail().find("url: "), std::string::npos) << result.GetDetail();
    EXPECT_EQ(result.GetDetail().find('\n'), std::string::npos) << result.GetDetail();
    EXPECT_TRUE(Child().WaitForLineContaining("Expect404Flag")) << Child().Output();
}

TEST_F(VNTGatherTest, DownloadEngineForwardsItsJobs) {
    const std::string file = Pattern(64000, 3);
    upstream_.SetFile("/job.bin", file);
    SetUseDownloadService(true);
    ServiceDownloadManager manager;
    manager.SetDownloadDirectory(FileLocation(folder_.Path()));
    manager.SetCacheDirectory(FileLocation(folder_.Path()));
    manager.SetMaxJobs(2);
    DownloadItemList items;
    items.Add(ConstData(upstream_.URL("/job.bin")), ConstData(""), ConstData("sha1:" + Sha1(file)));
    DownloadSourceConfiguration source;
    source.SetAllowOriginalUrl(true);
    source.SetSingleSource(false);
    ASSERT_EQ(manager.StartJob(9, "", items, source, true), 4);
    std::uint64_t id = 0;
    for (int i = 0; i < 1000 && id == 0; ++i) {
        manager.CollectFinishedJob(id, "");
        if (id == 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    SetUseDownloadService(false);
    EXPECT_EQ(id, 9u);
    EXPECT_TRUE(test_support::ReadWholeFile(folder_.Path("sha1/" + Sha1(file))) == file);
}
