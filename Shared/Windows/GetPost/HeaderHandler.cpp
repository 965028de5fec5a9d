#include "Windows/GetPost/HeaderHandler.h"

#include <cstdlib>
#include <cstring>
#include <vector>

#include "Windows/Registry/RegistryValues.h"

namespace {

// The decimal number at text, as atoi reads it.
int ReadDecimal(const char* text) { return std::atoi(text); }

void AppendNumberHeader(std::string& request, const char* name, int value) {
    request += name;
    request += std::to_string(value);
    request += "\r\n";
}

}  // namespace

HeaderHandler::HeaderHandler(std::function<void(int)> contentLengthCallback, const char* userAgent)
    : userAgent_(userAgent), contentLengthCallback_(std::move(contentLengthCallback)) {}

HeaderHandler::~HeaderHandler() = default;

void HeaderHandler::HandleResponseHeadersAsSent(const char*) {}

void HeaderHandler::HandleResponseHeaders(const char* text) {
    if (!text) text = "";
    if (const char* length = std::strstr(text, "content-length:")) {
        length += std::strlen("content-length:");
        while (*length == ' ') ++length;
        const int value = ReadDecimal(length);
        if (value > 0) {
            contentLength_ = value;
            lengthUnknown_ = false;
            if (contentLengthCallback_) contentLengthCallback_(value);
        } else {
            contentLength_ = 0;
            lengthUnknown_ = true;
        }
    } else {
        // No length at all is as unknown as a useless one.
        contentLength_ = 0;
        lengthUnknown_ = true;
    }
    if (const char* status = std::strstr(text, "http/")) {
        while (*status && *status != ' ' && *status != '\t') ++status;
        while (*status == ' ' || *status == '\t') ++status;
        statusCode_ = ReadDecimal(status);
    }
    sendBackChannel_ = std::strstr(text, "x-vnt-sendbackchannel:") != nullptr;
}

void HeaderHandler::WriteRequestHeaders(std::string& request) {
    if (downloadBytesPerSecond != 0) {
        AppendNumberHeader(request, "x-vnt-download-bytespersecond:", downloadBytesPerSecond);
        if (!throttleGroup.IsEmpty()) {
            request += "x-vnt-download-throttlegroup:";
            request += throttleGroup.view();
            request += "\r\n";
        }
    }
    if (dynamicEnabled) {
        request += "x-vnt-dynamic-enabled: 1\r\n";
        AppendNumberHeader(request, "x-vnt-dynamic-maxbytespersecond:", dynamicMaxBytesPerSecond);
        AppendNumberHeader(request, "x-vnt-dynamic-minbytespersecond:", dynamicMinBytesPerSecond);
        AppendNumberHeader(request, "x-vnt-dynamic-percentage:", dynamicPercentage);
    }
    WriteUserAgent(request);
}

void HeaderHandler::WriteUserAgent(std::string& request) const {
    // The browser's agent gets our word and version as the last item of its
    // closing comment; without one, the word and version form the comment.
    std::string agent;
    const std::size_t room = userAgent_.Length() < 992 ? 992 - userAgent_.Length() : 0;
    std::vector<char> buffer(room + 1, '\0');
    std::uint32_t size = static_cast<std::uint32_t>(room);
    if (room > 0 && ReadRegistryString(HKEY_CURRENT_USER, kInternetSettingsKey, "User Agent", buffer.data(), size))
        agent = buffer.data();
    if (!agent.empty() && agent.back() == ')') {
        agent.back() = ';';
        agent += ' ';
    } else {
        agent += '(';
    }
    agent += userAgent_.view();
    agent += ' ';
    agent += kGetPostProgramVersion;
    request += "User-Agent: ";
    request += agent;
    request += ")\r\n";
}

bool HeaderHandler::IsLengthUnknown() { return lengthUnknown_; }

int HeaderHandler::GetContentLength() { return contentLength_; }

int HeaderHandler::GetStatusCode() { return statusCode_; }

bool HeaderHandler::WantsBackChannel() { return sendBackChannel_; }

ReplaceRequestHeaderHandler::ReplaceRequestHeaderHandler(const char* requestHeaders, const char* captureName)
    : HeaderHandler({}, kGetPostDefaultUserAgent), captureName_(captureName), requestHeaders_(requestHeaders) {}

void ReplaceRequestHeaderHandler::HandleResponseHeaders(const char* text) {
    HeaderHandler::HandleResponseHeaders(text);
    if (!text || captureName_.IsEmpty()) return;
    const std::string_view head(text);
    const std::string_view name = captureName_.view();
    for (std::size_t at = head.find(name); at != std::string_view::npos; at = head.find(name, at + 1)) {
        if (at != 0 && head[at - 1] != '\r' && head[at - 1] != '\n') continue;  // inside a line: another header's value
        std::size_t value = at + name.size();
        while (value < head.size() && (head[value] == ' ' || head[value] == '\t')) ++value;
        std::size_t end = value;
        while (end < head.size() && head[end] != '\r' && head[end] != '\n') ++end;
        capturedValue_ = Stringy(head.data() + value, end - value);
        return;
    }
}

void ReplaceRequestHeaderHandler::WriteRequestHeaders(std::string& request) {
    if (!requestHeaders_.IsEmpty()) {
        request += requestHeaders_.view();
        return;
    }
    request += "User-Agent: ";
    request += kGetPostDefaultUserAgent;
    request += "\r\n";
}
