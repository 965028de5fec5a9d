#include "RootServer/DownloadTransfer/ForwardingAdapters.h"

#include <gtest/gtest.h>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/ForwardingCredentials.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"

namespace {

// Keeps every call as a line.
class RecordingHandler : public HttpHandlerBase {
public:
    Stringy GetUrl() override { return Stringy("http://example.invalid/file"); }
    void WriteRequestHeaders(std::string& request) override { request += "x-own: 1\r\n"; }
    void HandleResponseHeaders(const char* head) override { calls += std::string("head ") + head; }
    void SetStatus(int status) override { calls += "status " + std::to_string(status) + "\n"; }
    void SetContentLength(int length) override { calls += "length " + std::to_string(length) + "\n"; }
    void HeadersDone() override { calls += "done\n"; }
    void BeginBody() override { calls += "begin\n"; }
    void ReceiveBody(const char* data, std::size_t length) override {
        calls += "data [" + std::string(data ? data : "", length) + "]\n";
    }
    void EndBody() override { calls += "end\n"; }
    void SetStatusText(const char* text) override { calls += std::string("text ") + text + "\n"; }
    void CheckAbort() override {}
    std::string calls;
};

// The value of the header line in the request, or "".
std::string HeaderValue(const std::string& request, const std::string& name) {
    const std::size_t at = request.find(name + ": ");
    if (at == std::string::npos) return "";
    const std::size_t start = at + name.size() + 2;
    return request.substr(start, request.find("\r\n", start) - start);
}

std::string Frame(std::uint32_t type, const std::string& payload) {
    std::string frame;
    for (std::uint32_t value : {type, static_cast<std::uint32_t>(payload.size())}) {
        for (int shift = 24; shift >= 0; shift -= 8) frame += static_cast<char>((value >> shift) & 0xFF);
    }
    return frame + payload;
}

}  // namespace

TEST(ForwardingAdapters, FramedReplyGivesTheSameCallsWhateverItsPieces) {
    const std::string reply = Frame(3, "Connecting") + Frame(0, "") + Frame(1, "hello ") + Frame(1, "") +
                              Frame(1, "world") + Frame(9, "ignored") + Frame(2, "");
    RecordingHandler whole;
    HttpHandlerAdapter wholeAdapter(whole, "HttpGet", TimeInterval::Seconds(1));
    wholeAdapter.ReceiveBody(reply.data(), reply.size());

    RecordingHandler bytes;
    HttpHandlerAdapter byteAdapter(bytes, "HttpGet", TimeInterval::Seconds(1));
    byteAdapter.ReceiveBody("", 0);
    for (char c : reply) byteAdapter.ReceiveBody(&c, 1);

    EXPECT_EQ(whole.calls, "text Connecting\nbegin\ndata [hello ]\ndata []\ndata [world]\nend\n");
    EXPECT_EQ(bytes.calls, whole.calls);
}

TEST(ForwardingAdapters, ErrorMessagesAndBadLengthsStopTheTransfer) {
    RecordingHandler handler;
    HttpHandlerAdapter retry(handler, "HttpGet", TimeInterval::Seconds(1));
    const std::string retryFrame = Frame(4, "Retryable Error: later");
    try {
        retry.ReceiveBody(retryFrame.data(), retryFrame.size());
        FAIL();
    } catch (const HttpRetryError& error) {
        EXPECT_STREQ(error.GetMessage(), "Retryable Error: later");
    }
    HttpHandlerAdapter failure(handler, "HttpGet", TimeInterval::Seconds(1));
    const std::string failureFrame = Frame(5, "Non-retryable Error: no");
    EXPECT_THROW(failure.ReceiveBody(failureFrame.data(), failureFrame.size()), HttpFailureError);

    HttpHandlerAdapter largest(handler, "HttpGet", TimeInterval::Seconds(1));
    const std::string limit = Frame(1, std::string(65536, 'x'));
    EXPECT_NO_THROW(largest.ReceiveBody(limit.data(), limit.size()));
    HttpHandlerAdapter tooLarge(handler, "HttpGet", TimeInterval::Seconds(1));
    std::string bogus = Frame(1, "");
    bogus[4] = 0;
    bogus[5] = 1;
    bogus[6] = 0;
    bogus[7] = 1;  // 65,537
    try {
        tooLarge.ReceiveBody(bogus.data(), bogus.size());
        FAIL();
    } catch (const ExceptionPL& error) {
        EXPECT_STREQ(error.GetMessage(), "HttpHandlerAdapter bogus receive length (65537): giving up.");
    }
}

TEST(ForwardingAdapters, RequestHeadersAndRenamedLength) {
    TemporaryInstallationRoot root;
    ForwardingRequestVerifier verifier;
    RecordingHandler handler;
    HttpHandlerAdapter adapter(handler, "HttpUrlMonGet", TimeInterval::Microseconds(30000000));
    std::string request;
    adapter.WriteRequestHeaders(request);
    const std::string signature = HeaderValue(request, kForwardingAuthorizationHeader);
    EXPECT_EQ(request,
              "x-vnt-downloadservice-forwarding-url: http://example.invalid/file\r\n"
              "x-vnt-downloadservice-requesttype: HttpUrlMonGet\r\n"
              "x-vnt-downloadservice-timeoutinterval: 30000000\r\n"
              "x-vnt-downloadservice-authorization: " +
                  signature +
                  "\r\n"
                  "x-own: 1\r\n");
    // Signed for this plug-in, request type and URL.
    EXPECT_NO_THROW(verifier.Verify(signature, "ForwardGet.exe", "HttpUrlMonGet", "http://example.invalid/file"));
    EXPECT_EQ(adapter.GetUrl().ToString(), "http://127.0.0.1:52310/cgi-bin/vivazododuvo/ForwardGet.exe");
    adapter.HandleResponseHeaders(
        "http/1.1 200 ok\r\nx-vnt-downloadservice-contentlength: 1234\r\nX-VNT-DOWNLOADSERVICE-CONTENTLENGTH: "
        "5\r\n\r\n");
    EXPECT_EQ(handler.calls,
              "head http/1.1 200 ok\r\ncontent-length: 1234\r\nX-VNT-DOWNLOADSERVICE-CONTENTLENGTH: 5\r\n\r\n");

    HeaderHandler plain;
    HeaderHandlerAdapter headers(plain, true, "http://x/y", "DoDownloadWSock");
    headers.HandleResponseHeaders(
        "http/1.1 404 not found\r\nx-vnt-downloadservice-error: Transport error 5: no\r\n\r\n");
    EXPECT_TRUE(headers.ReceivedError());
    EXPECT_EQ(headers.GetErrorText(), "Transport error 5: no");
    EXPECT_EQ(headers.GetStatusCode(), 404);
    EXPECT_EQ(headers.GetBodyLength(), -1);
    HeaderHandlerAdapter body(plain, true, "http://x/y", "DoDownloadWSock");
    body.HandleResponseHeaders("http/1.1 200 ok\r\nx-vnt-downloadservice-contentlength: 5000000000\r\n\r\n");
    EXPECT_EQ(body.GetBodyLength(), 5000000000);

    // No response file: the body comes back in the reply.
    std::string post;
    HeaderHandler quiet({}, "");
    HeaderHandlerAdapter postHeaders(quiet, false, "http://x/y", "DoDownloadUrlMon");
    postHeaders.WriteRequestHeaders(post);
    EXPECT_EQ(post.find("x-vnt-downloadservice-requesttype: DoDownloadUrlMon\r\n"
                        "x-vnt-downloadservice-getdirectory: false\r\n"
                        "x-vnt-downloadservice-forwarding-url: http://x/y\r\n"
                        "x-vnt-downloadservice-authorization: v1 "),
              0u)
        << post;
    EXPECT_EQ(post.find("responsefile"), std::string::npos) << post;
    const std::string postSignature = HeaderValue(post, kForwardingAuthorizationHeader);
    EXPECT_THROW(verifier.Verify(postSignature, "ForwardGet.exe", "DoDownloadUrlMon", "http://x/y"),
                 ForwardingRequestRefused);
    EXPECT_NO_THROW(verifier.Verify(postSignature, "ForwardGetPost.exe", "DoDownloadUrlMon", "http://x/y"));
}

TEST(ForwardingAdapters, HeaderTextHelpers) {
    EXPECT_EQ(FindLineEnd(ConstData("ab\r\ncd")), 3);
    EXPECT_EQ(FindLineEnd(ConstData("ab\rcd")), 2);
    EXPECT_EQ(FindLineEnd(ConstData("ab")), -1);
    EXPECT_EQ(RenameHeaderLines("old: 1\nold\r\nkeep: 2\rold: 3", "old", "new"), "new: 1\nnew\r\nkeep: 2\r");
    EXPECT_EQ(FindHeaderFieldValue(ConstData("A: 1\r\nName:  two\r\n\tthree\r\nB: 4"), ConstData("name")).ToString(),
              "  two\r\n\tthree");
    EXPECT_TRUE(FindHeaderFieldValue(ConstData("A: 1\r\n"), ConstData("name")).empty());
}
