#include "RootServer/DownloadTransfer/ForwardingAdapters.h"

#include <cstring>

#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/ForwardingCredentials.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "Sharewell/Base/TextUtilities.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

constexpr const char* kForwardingURLHeader = "x-vnt-downloadservice-forwarding-url";
constexpr const char* kRequestTypeHeader = "x-vnt-downloadservice-requesttype";
constexpr const char* kTimeoutHeader = "x-vnt-downloadservice-timeoutinterval";
constexpr const char* kGetDirectoryHeader = "x-vnt-downloadservice-getdirectory";
constexpr const char* kServiceLengthHeader = "x-vnt-downloadservice-contentlength";
constexpr const char* kServiceErrorHeader = "x-vnt-downloadservice-error";

void AppendHeader(std::string& request, const char* name, const std::string& value) {
    request += name;
    request += ": ";
    request += value;
    request += "\r\n";
}

std::uint32_t BigEndian(const unsigned char* bytes) {
    return (std::uint32_t{bytes[0]} << 24) | (std::uint32_t{bytes[1]} << 16) | (std::uint32_t{bytes[2]} << 8) |
           std::uint32_t{bytes[3]};
}

}  // namespace

std::uint16_t GetForwardingServicePort() {
    const std::uint32_t port = ConfigurationNumber(2, "GatherService", "HTTPServer", "PortNumber", 52310);
    return static_cast<std::uint16_t>(port);
}

std::string ForwardingServiceURL(const char* plugInFile) {
    return "http://127.0.0.1:" + std::to_string(GetForwardingServicePort()) + "/cgi-bin/vivazododuvo/" + plugInFile;
}

// ---- HttpHandlerAdapter ----

HttpHandlerAdapter::HttpHandlerAdapter(HttpHandlerBase& wrapped, std::string requestType, TimeInterval timeout)
    : wrapped_(wrapped),
      serviceURL_(ForwardingServiceURL("ForwardGet.exe")),
      requestType_(std::move(requestType)),
      timeout_(timeout) {}

HttpHandlerAdapter::~HttpHandlerAdapter() = default;

Stringy HttpHandlerAdapter::GetUrl() { return Stringy(serviceURL_); }

void HttpHandlerAdapter::WriteRequestHeaders(std::string& request) {
    AppendHeader(request, kForwardingURLHeader, wrapped_.GetUrl().ToString());
    AppendHeader(request, kRequestTypeHeader, requestType_);
    AppendHeader(request, kTimeoutHeader, std::to_string(timeout_.GetMicroseconds()));
    AppendHeader(request, kForwardingAuthorizationHeader,
                 SignForwardingRequest("ForwardGet.exe", requestType_, wrapped_.GetUrl().ToString()));
    wrapped_.WriteRequestHeaders(request);
}

void HttpHandlerAdapter::HandleResponseHeaders(const char* head) {
    const std::string renamed = RenameHeaderLines(head ? head : "", kServiceLengthHeader, "content-length");
    wrapped_.HandleResponseHeaders(renamed.c_str());
}

void HttpHandlerAdapter::SetStatus(int status) { wrapped_.SetStatus(status); }
void HttpHandlerAdapter::SetContentLength(int length) { wrapped_.SetContentLength(length); }
void HttpHandlerAdapter::HeadersDone() { wrapped_.HeadersDone(); }
void HttpHandlerAdapter::CheckAbort() { wrapped_.CheckAbort(); }

void HttpHandlerAdapter::ReceiveBody(const char* data, std::size_t length) {
    while (length > 0 || (readingPayload_ && payloadFill_ == length_)) {
        if (!readingPayload_) {
            const std::size_t take = std::min(length, sizeof header_ - headerFill_);
            std::memcpy(header_ + headerFill_, data, take);
            headerFill_ += take;
            data += take;
            length -= take;
            if (headerFill_ < sizeof header_) return;
            type_ = BigEndian(header_);
            length_ = BigEndian(header_ + 4);
            if (length_ > kForwardFrameLimit)
                throw ExceptionPL("HttpHandlerAdapter bogus receive length (" + std::to_string(length_) +
                                  "): giving up.");
            payload_.assign(length_, '\0');
            payloadFill_ = 0;
            headerFill_ = 0;
            readingPayload_ = true;
        }
        const std::size_t take = std::min(length, static_cast<std::size_t>(length_) - payloadFill_);
        if (take > 0) std::memcpy(payload_.data() + payloadFill_, data, take);
        payloadFill_ += take;
        data += take;
        length -= take;
        if (payloadFill_ < length_) return;
        readingPayload_ = false;
        ActOnMessage();
    }
}

void HttpHandlerAdapter::ActOnMessage() {
    const std::string text(payload_.data(), payload_.size());
    switch (type_) {
        case 0: wrapped_.BeginBody(); break;
        case 1: wrapped_.ReceiveBody(payload_.data(), payload_.size()); break;
        case 2: wrapped_.EndBody(); break;
        case 3: wrapped_.SetStatusText(text.c_str()); break;
        case 4: throw HttpRetryError(text);
        case 5: throw HttpFailureError(text);
        default: break;
    }
}

// ---- HeaderHandlerAdapter ----

HeaderHandlerAdapter::HeaderHandlerAdapter(HeaderHandler& wrapped, bool getDirectory, std::string forwardingURL,
                                           std::string requestType)
    : HeaderHandler({}, ""),
      wrapped_(wrapped),
      getDirectory_(getDirectory),
      forwardingURL_(std::move(forwardingURL)),
      requestType_(std::move(requestType)),
      // Signed here, on the caller's thread: an unusable secret fails the
      // fetch with its reason before the client's worker runs.
      authorization_(SignForwardingRequest("ForwardGetPost.exe", requestType_, forwardingURL_)) {}

void HeaderHandlerAdapter::WriteRequestHeaders(std::string& request) {
    AppendHeader(request, kRequestTypeHeader, requestType_);
    AppendHeader(request, kGetDirectoryHeader, getDirectory_ ? "true" : "false");
    AppendHeader(request, kForwardingURLHeader, forwardingURL_);
    AppendHeader(request, kForwardingAuthorizationHeader, authorization_);
    wrapped_.WriteRequestHeaders(request);
}

void HeaderHandlerAdapter::HandleResponseHeaders(const char* text) {
    const char* head = text ? text : "";
    const std::size_t nameLength = std::strlen(kServiceErrorHeader);
    for (const char* at = head; (at = std::strstr(at, kServiceErrorHeader)) != nullptr; ++at) {
        if (at != head && at[-1] != '\r' && at[-1] != '\n') continue;
        const char* value = at + nameLength;
        if (*value == ':') ++value;
        while (*value == ' ' || *value == '\t') ++value;
        const char* end = value;
        while (*end && *end != '\r' && *end != '\n') ++end;
        errorText_.assign(value, end);
        errorReceived_ = true;
        break;
    }
    const ConstData length = FindHeaderFieldValue(ConstData(head), ConstData(kServiceLengthHeader));
    if (!length.empty()) {
        const std::string digits = length.ToString();
        char* end = nullptr;
        const long long value = std::strtoll(digits.c_str(), &end, 10);
        if (end != digits.c_str() && value >= 0) bodyLength_ = value;
    }
    const std::string renamed = RenameHeaderLines(head, kServiceLengthHeader, "content-length");
    wrapped_.HandleResponseHeaders(renamed.c_str());
}

// ---- The forwarded GETs ----

void ForwardUrlMonGet(HttpHandlerBase& handler, TimeInterval timeout) {
    HttpHandlerAdapter adapter(handler, "HttpUrlMonGet", timeout);
    GetPostConnectionSettings direct;
    HandlerHttpGet(adapter, direct, timeout);
}

void ForwardHttpGet(HttpHandlerBase& handler, GetPostConnectionSettings& settings, TimeInterval timeout) {
    HttpHandlerAdapter adapter(handler, "HttpGet", timeout);
    HandlerHttpGet(adapter, settings, timeout);
}

// ---- Header text ----

long FindLineEnd(ConstData text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text.begin[i] == '\n') return static_cast<long>(i);
        if (text.begin[i] == '\r') {
            if (i + 1 < text.size() && text.begin[i + 1] == '\n') return static_cast<long>(i + 1);
            return static_cast<long>(i);
        }
    }
    return -1;
}

std::string RenameHeaderLines(const std::string& text, const std::string& oldName, const std::string& newName) {
    std::string result;
    std::size_t start = 0;
    while (start < text.size()) {
        const long end = FindLineEnd(ConstData(text.data() + start, text.size() - start));
        if (end < 0) break;
        const std::size_t lineLength = static_cast<std::size_t>(end) + 1;
        const std::string_view line(text.data() + start, lineLength);
        if (line.size() > oldName.size() && line.substr(0, oldName.size()) == oldName) {
            result += newName;
            result += line.substr(oldName.size());
        } else {
            result += line;
        }
        start += lineLength;
    }
    return result;
}

ConstData FindHeaderFieldValue(ConstData text, ConstData name) {
    const ConstData field = FindHeaderField(text, name);
    if (field.empty()) return ConstData();
    const char* colon = static_cast<const char*>(std::memchr(field.begin, ':', field.size()));
    if (!colon || colon + 1 >= field.end) return ConstData();
    return ConstData(colon + 1, field.end);
}
