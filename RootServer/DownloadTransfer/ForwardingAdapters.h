#pragma once
// Downloads carried out by the gather forwarding service on this machine:
// one HTTP request to the service on 127.0.0.1 names the real URL and what
// to do in request headers, signed with the secret the two programs share
// (ForwardingCredentials.h), and the service fetches it. Two adapters make
// that invisible to the code that consumes the download:
//
//   HttpHandlerAdapter    wraps a download handler for ForwardGet.exe and
//                         unpacks the service's framed reply into the calls
//                         a direct download would have made;
//   HeaderHandlerAdapter  wraps a GetPost header handler for
//                         ForwardGetPost.exe, whose reply carries the
//                         fetched body; it keeps the error text the service
//                         reports and shows the real content length.
//
// The framed reply: messages of a 4-byte big-endian type, a 4-byte
// big-endian length (at most 65,536) and the payload. Types: 0 body begins,
// 1 body bytes, 2 body ends, 3 status text, 4 retryable error, 5 failure.

#include <cstdint>
#include <string>
#include <vector>

#include "RootServer/HTTPGet/HttpHandlerBase.h"
#include "Sharewell/Base/ConstData.h"
#include "Sharewell/Time/Instant.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/HeaderHandler.h"

// The largest payload of one framed message.
inline constexpr std::uint32_t kForwardFrameLimit = 65536;

// The forwarding service's port: _GatherService_HTTPServer_PortNumber
// (agent-style), 52310 when absent; read at each call.
std::uint16_t GetForwardingServicePort();
// "http://127.0.0.1:<port>/cgi-bin/vivazododuvo/" + the plug-in's file name.
std::string ForwardingServiceURL(const char* plugInFile);

class HttpHandlerAdapter : public HttpHandlerBase {
public:
    // requestType: "HttpUrlMonGet" or "HttpGet".
    HttpHandlerAdapter(HttpHandlerBase& wrapped, std::string requestType, TimeInterval timeout);
    ~HttpHandlerAdapter() override;

    Stringy GetUrl() override;
    // The forwarding URL, the request type, the time-out and the signature,
    // then the wrapped handler's own headers.
    void WriteRequestHeaders(std::string& request) override;
    // The service's content-length lines renamed to "content-length".
    void HandleResponseHeaders(const char* head) override;
    void SetStatus(int status) override;
    void SetContentLength(int length) override;
    void HeadersDone() override;
    void BeginBody() override {}
    // Reads the framed reply, pieces cut anywhere.
    void ReceiveBody(const char* data, std::size_t length) override;
    void EndBody() override {}
    void SetStatusText(const char*) override {}
    void CheckAbort() override;

private:
    void ActOnMessage();

    HttpHandlerBase& wrapped_;
    std::string serviceURL_;
    std::string requestType_;
    TimeInterval timeout_;
    bool readingPayload_ = false;
    unsigned char header_[8] = {};
    std::size_t headerFill_ = 0;
    std::uint32_t type_ = 0;
    std::uint32_t length_ = 0;
    std::vector<char> payload_;
    std::size_t payloadFill_ = 0;
};

class HeaderHandlerAdapter : public HeaderHandler {
public:
    // Signs the request (ForwardingSecretError when the secret is unusable).
    HeaderHandlerAdapter(HeaderHandler& wrapped, bool getDirectory, std::string forwardingURL, std::string requestType);

    // Keeps the service's error header and the length of the body it sends,
    // renames its content-length lines and hands the result to the wrapped
    // handler.
    void HandleResponseHeaders(const char* text) override;
    // The request type, the get-directory flag, the forwarding URL and the
    // signature, then the wrapped handler's own headers. The service writes
    // no file the request names: the fetched body comes in its reply.
    void WriteRequestHeaders(std::string& request) override;
    bool IsLengthUnknown() override { return wrapped_.IsLengthUnknown(); }
    int GetContentLength() override { return wrapped_.GetContentLength(); }
    int GetStatusCode() override { return wrapped_.GetStatusCode(); }
    bool WantsBackChannel() override { return wrapped_.WantsBackChannel(); }

    bool ReceivedError() const { return errorReceived_; }
    const std::string& GetErrorText() const { return errorText_; }
    // The length of the fetched body the service's reply carries, from its
    // x-vnt-downloadservice-contentlength header; -1 when it gave none.
    std::int64_t GetBodyLength() const { return bodyLength_; }

private:
    HeaderHandler& wrapped_;
    bool getDirectory_;
    std::string forwardingURL_;
    std::string requestType_;
    std::string authorization_;
    std::string errorText_;
    bool errorReceived_ = false;
    std::int64_t bodyLength_ = -1;
};

// The handler-driven GET of the wrapped handler's URL, carried out by the
// forwarding service with its library transport ("HttpUrlMonGet", no proxy)
// or its socket client ("HttpGet", the caller's connection settings).
void ForwardUrlMonGet(HttpHandlerBase& handler, TimeInterval timeout);
void ForwardHttpGet(HttpHandlerBase& handler, GetPostConnectionSettings& settings, TimeInterval timeout);

// The header text with every line that begins with the old name (exact
// bytes) beginning with the new name instead; text after the last line end
// is dropped.
std::string RenameHeaderLines(const std::string& text, const std::string& oldName, const std::string& newName);
// The index of the last character of the first line end (LF, CR LF or a lone
// CR), or -1.
long FindLineEnd(ConstData text);
// The value after "name:" of a header line (FindHeaderField), leading blanks
// and folded lines kept; empty when not found.
ConstData FindHeaderFieldValue(ConstData text, ConstData name);
