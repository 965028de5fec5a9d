/*
 * Gives a download handler its default steps, mostly empty ones that subclasses replace, and a
 * search for one header in raw response text.
 */
#include "RootServer/DownloadTransfer/HttpHandler.h"

#include <cstring>

void HttpHandler::WriteRequestHeaders(std::string& request) {
    if (!userAgent_.empty()) request += "User-Agent:" + userAgent_ + "\r\n";
}

void HttpHandler::HandleResponseHeaders(const char*) {}
void HttpHandler::BeginBody() {}
void HttpHandler::ReceiveBody(const char*, std::size_t) {}
void HttpHandler::EndBody() {}
void HttpHandler::SetStatusText(const char*) {}

ConstData FindHeaderValue(const char* head, const char* nameWithColon) {
    if (!head || !nameWithColon || !*nameWithColon) return ConstData();
    const std::size_t nameLength = std::strlen(nameWithColon);
    for (const char* at = head; (at = std::strstr(at, nameWithColon)) != nullptr; ++at) {
        // Skips a name found inside another: "range:" in "content-range:" follows a '-', so the
        // search moves on. Testing for the head first keeps at[-1] from reading before the text.
        if (at != head && at[-1] != '\r' && at[-1] != '\n') continue;
        const char* value = at + nameLength;
        while (*value == ' ' || *value == '\t') ++value;
        const char* end = value;
        while (*end && *end != '\r' && *end != '\n') ++end;
        return ConstData(value, end);
    }
    return ConstData();
}
