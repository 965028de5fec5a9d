/*
 * Runs the URL fetching code against small HTTP servers inside the test process and checks both
 * the file that arrives and the way each failure is reported. The first two tests drive a
 * restartable handler directly: Setup, then PrepareTarget, then the transfer. The third goes
 * through FetchFile, FetchListing and UrlFetcher, which choose a transport from the URL and from
 * two process-wide switches. The fixture sets those switches before each test, so a test that
 * changes one has to leave it as the next expects.
 */
#include "RootServer/UrlFetch/UrlFetch.h"

#include <gtest/gtest.h>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/HttpRestartableHandler.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/UrlFetch/UrlFetchInternal.h"
#include "Sharewell/Files/TestFolder.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

// Makes bytes that depend on their position: the i / 1001 term shifts the sequence every 1001
// bytes, so a piece written at a wrong offset shows up in a comparison. Byte 1001 is (7007 + 1) %
// 253 = 177.
std::string Pattern(std::size_t size) {
    std::string data(size, '\0');
    for (std::size_t i = 0; i < size; ++i) data[i] = static_cast<char>((i * 7 + i / 1001) % 253);
    return data;
}

class UrlFetchTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        EnableUrlMonikers(true);
        SetFetchThroughService(false);
    }
    void TearDown() override {
        EnableUrlMonikers(false);
        TestFolder::TearDown();
    }
    download_test::UpstreamServer upstream_;
};

}  // namespace

TEST_F(UrlFetchTest, LibraryTransferResumesACutDownload) {
    const std::string file = Pattern(250001);
    upstream_.SetFile("/big.bin", file);
    // The server drops the connection 123456 bytes into a file of 250001, so the first attempt has
    // to fail part way.
    upstream_.CutAfter("/big.bin", 123456);
    DownloadItemList items;
    // The expected SHA-1 is of the whole file, so the two parts must join without a gap or
    // overlap.
    items.Add(ConstData(""), ConstData(""), ConstData("sha1:" + ComputeHash(ConstData(file), GetSHA1Digest()).ToHex()));
    HttpRestartableHandler handler;
    bool timedOut = false;
    for (int attempt = 0; attempt < 2; ++attempt) {
        // Both attempts set up the same item, folder and number 1; that is how the second finds
        // the partial file of the first.
        handler.Setup(items[0], upstream_.URL("/big.bin"), Location(), 1, DownloadThrottle{});
        ASSERT_TRUE(handler.PrepareTarget());
        if (attempt == 0) {
            EXPECT_THROW(RunMonikerTransfer(handler, TimeInterval::Seconds(10), timedOut), Http_err_UrlMonError);
            // Closes the partial file before the next round sets the same handler up again.
            handler.CloseFiles();
        } else {
            // The resume point lies below the 123456 bytes sent, so the last 3456 are requested
            // again and the second request brings 130001 bytes.
            EXPECT_EQ(handler.GetResumeOffset(), 120000u);
            RunMonikerTransfer(handler, TimeInterval::Seconds(10), timedOut);
        }
    }
    EXPECT_TRUE(handler.IsComplete());
    EXPECT_EQ(ReadFile("1"), file);
    EXPECT_NE(upstream_.Requests().back().find("Range:bytes=120000-\r\n"), std::string::npos);
    EXPECT_NE(upstream_.Requests().back().find("User-Agent:Vantrel VNTGather 7.0.9.110\r\n"), std::string::npos);
}

TEST_F(UrlFetchTest, LibraryTransferFailures) {
    DownloadItemList items;
    items.Add(ConstData(""), ConstData(""), ConstData(""));
    HttpRestartableHandler handler;
    bool timedOut = false;
    handler.Setup(items[0], "HTTP://127.0.0.1/x", Location(), 1, DownloadThrottle{});
    // The scheme in capitals is refused before any transfer, so this case needs no PrepareTarget.
    EXPECT_THROW(RunMonikerTransfer(handler, TimeInterval(), timedOut), Http_err_BAD_URL);

    handler.Setup(items[0], upstream_.URL("/missing"), Location(), 1, DownloadThrottle{});
    handler.PrepareTarget();
    EXPECT_THROW(RunMonikerTransfer(handler, TimeInterval(), timedOut), HttpRestartableBadHttpStatus);

    // A server that goes quiet after its head.
    test_support::ScriptedReply stall;
    // The head promises 100 bytes but only 3 come before a pause of 4 seconds. The limit of 1
    // second below must therefore expire first.
    stall.pieces = {"HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\nabc", "rest"};
    stall.pause = std::chrono::milliseconds(4000);
    test_support::ScriptedHTTPPeer quiet({stall});
    handler.Setup(items[0], quiet.URL("/slow"), Location(), 1, DownloadThrottle{});
    handler.PrepareTarget();
    EXPECT_THROW(RunMonikerTransfer(handler, TimeInterval::Seconds(1), timedOut), DownloadInactivityTimeout);
    EXPECT_TRUE(timedOut);
    handler.CloseFiles();

    handler.Setup(items[0], upstream_.URL("/missing"), Location(), 1, DownloadThrottle{});
    // Without the cancel this URL would fail with a bad status, as above, so the exception type
    // shows that the cancel takes precedence.
    handler.RequestCancel();
    EXPECT_THROW(RunMonikerTransfer(handler, TimeInterval(), timedOut), HttpHandlerCANCEL);
}

TEST_F(UrlFetchTest, FetchFileThroughEachTransport) {
    upstream_.SetFile("/site/file.txt", "content of the file");
    upstream_.SetFile("/site/page", "<html>not a listing</html>");
    // Runs the same three fetches with the library switched on and off; result is reused, so each
    // fetch has to replace the outcome of the one before.
    for (bool library : {true, false}) {
        EnableUrlMonikers(library);
        HeaderHandler headers;
        GetPostConnectionSettings direct;
        FetchResult result;
        FetchFile(result, upstream_.URL("/site/file.txt"), Location("out.txt"), nullptr, headers, direct, {}, {}, {});
        EXPECT_TRUE(result.IsSuccess()) << library << " " << result.DescribeWithDetail();
        EXPECT_EQ(ReadFile("out.txt"), "content of the file");

        FetchFile(result, upstream_.URL("/site/nothing"), Location("none.txt"), nullptr, headers, direct, {}, {}, {});
        EXPECT_FALSE(result.IsSuccess());
        // The transports describe a missing file differently: the library's is checked by its
        // kind, the other's by its exact text with the 404.
        if (library) {
            EXPECT_EQ(result.GetKind(), 10u) << result.DescribeWithDetail();
        } else {
            EXPECT_EQ(result.GetDetail(), "'" + upstream_.URL("/site/nothing") + "' http failure code 404");
        }

        FetchFile(result, upstream_.URL("/site/file.txt"), Location("stopped.txt"), nullptr, headers, direct, {}, {},
                  [] { return true; });
        EXPECT_TRUE(result.WasInterrupted()) << library << " " << result.DescribeWithDetail();
    }
    // The loop ended with the library switched off.
    EnableUrlMonikers(true);
    HeaderHandler headers;
    GetPostConnectionSettings direct;
    FetchResult listing;
    // The page downloads well but is no listing, so the fetch must fail and leave none of the page
    // in the target.
    FetchListing(listing, upstream_.URL("/site/page"), Location("listing"), headers, {}, direct);
    EXPECT_FALSE(listing.IsSuccess());
    EXPECT_EQ(listing.GetCode(), FetchCodes::kFail);
    EXPECT_EQ(ReadFile("listing"), "");

    UrlFetcher capitals("HTTP://127.0.0.1/x");
    EXPECT_EQ(capitals.GetTransport(), UrlFetcher::Transport::None);
    FetchResult invalid;
    capitals.Fetch(invalid, Location("x"), nullptr, false, headers, direct, {}, {}, {});
    EXPECT_EQ(invalid.GetKind(), 2u);
    EXPECT_FALSE(IsMonikerUrl("HTTP://127.0.0.1/x"));
    EXPECT_TRUE(IsMonikerUrl("ftp://127.0.0.1/x"));
    // Forwarding is decided before the scheme is looked at: the URL that had no transport above
    // now has one.
    SetFetchThroughService(true);
    EXPECT_EQ(UrlFetcher("HTTP://127.0.0.1/x").GetTransport(), UrlFetcher::Transport::Forwarded);
    // TearDown does not reset this switch.
    SetFetchThroughService(false);
}
