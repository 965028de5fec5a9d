#include "Windows/GetPost/DirectoryRequest.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "Sharewell/Time/TimeText.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool IsLineStart(const char* head, const char* at) { return at == head || at[-1] == '\r' || at[-1] == '\n'; }

// The first occurrence of the name at a line start; null when none.
const char* FindHeader(const char* head, const char* name) {
    for (const char* at = std::strstr(head, name); at != nullptr; at = std::strstr(at + 1, name)) {
        if (IsLineStart(head, at)) return at + std::strlen(name);
    }
    return nullptr;
}

const char* SkipBlanks(const char* at) {
    while (*at == ' ' || *at == '\t') ++at;
    return at;
}

void ReadText(const char* head, const char* name, std::string& field) {
    const char* at = FindHeader(head, name);
    if (at == nullptr) return;
    at = SkipBlanks(at);
    const char* end = at;
    while (*end != '\0' && *end != '\r' && *end != '\n') ++end;
    field.assign(at, end);
}

void ReadNumber(const char* head, const char* name, std::uint32_t& field) {
    const char* at = FindHeader(head, name);
    if (at == nullptr) return;
    at = SkipBlanks(at);
    std::uint32_t value = 0;
    for (; *at >= '0' && *at <= '9'; ++at) value = value * 10 + static_cast<std::uint32_t>(*at - '0');
    field = value;
}

std::atomic<std::uint32_t> callCounter{0};
std::atomic<std::int64_t> generator{0};

std::int64_t SeedFromClock() {
    const auto ticks = std::chrono::steady_clock::now().time_since_epoch().count();
    const std::int64_t seconds = static_cast<std::int64_t>(std::time(nullptr));
    std::int64_t seed = (((static_cast<std::int64_t>(ticks) & 0xFFFF) << 12) | (seconds & 0xFFF)) << 3;
    seed |= callCounter.load() & 7;
    seed &= 0x7FFFFFFF;
    return seed == 0 ? 1 : seed;
}

std::int64_t NextRandom() {
    std::int64_t x = generator.load();
    if (x == 0) x = SeedFromClock();
    x = 16807 * (x % 127773) - 2836 * (x / 127773);
    if (x <= 0) x += 2147483647;
    generator.store(x);
    return x;
}

}  // namespace

DirectoryHeaderHandler::DirectoryHeaderHandler(const char* userAgent, std::string lastServerDate,
                                               std::int32_t clientSiteVersion, bool clientValid,
                                               std::uint32_t deploymentSerialNumber)
    : HeaderHandler({}, userAgent),
      lastServerDate_(std::move(lastServerDate)),
      clientSiteVersion_(clientSiteVersion),
      clientValid_(clientValid),
      deploymentSerialNumber_(deploymentSerialNumber) {}

void DirectoryHeaderHandler::HandleResponseHeadersAsSent(const char* text) {
    if (text == nullptr) return;
    ReadText(text, "x-vantrel-directory-server-date:", serverDate);
    ReadNumber(text, "x-vantrel-directory-server-site-version:", serverSiteVersion);
    ReadText(text, "x-vnt-http-local-addr:", localAddressURL);
    ReadText(text, "x-vntgather-diffsite-url:", diffSiteURL);
    ReadText(text, "x-vntgather-fullsite-url:", fullSiteURL);
    ReadText(text, "x-vntgather-mdirlist-url:", manyDirListURL);
    ReadText(text, "x-vntgather-alldiffs-url:", allDiffsURL);
    ReadText(text, "x-vntgather-single-fullsite-url:", singleFullSiteURL);
    ReadNumber(text, "x-vntgather-diffsite-size:", diffSiteSize);
    ReadNumber(text, "x-vntgather-fullsite-size:", fullSiteSize);
    ReadNumber(text, "x-vntgather-single-fullsite-size:", singleFullSiteSize);
}

void DirectoryHeaderHandler::WriteRequestHeaders(std::string& request) {
    HeaderHandler::WriteRequestHeaders(request);
    request += "x_vantrel_directory: signed\r\nPragma: no-cache\r\nCache-Control: no-cache\r\n";
    if (clientSiteVersion_ != -1)
        request += "x_vantrel_client_site_version: " + std::to_string(clientSiteVersion_) + "\r\n";
    if (!lastServerDate_.empty()) request += "x_vantrel_last_server_date: " + lastServerDate_ + "\r\n";
    if (clientValid_) request += "x_vantrel_client_valid: true\r\n";
    if (deploymentSerialNumber_ != 0)
        request += "x_vantrel_deployment_serial_number: " + std::to_string(deploymentSerialNumber_) + "\r\n";
}

std::string ResolveReplyURL(const std::string& headerValue, const std::string& requestURL) {
    if (headerValue.empty()) return std::string();
    try {
        const URLInfo value(ConstData(headerValue.data(), headerValue.size()));
        const URLInfo request(ConstData(requestURL.data(), requestURL.size()));
        if (!value.HasPath()) return headerValue;
        std::string result;
        if (request.HasScheme()) result += request.GetScheme().ToString() + ":";
        if (request.HasAuthority()) {
            result += "//";
            if (request.HasUserInfo()) result += request.GetUserInfo().ToString() + "@";
            result += request.GetAuthority().ToString();
        }
        return result + value.GetPath().ToString();
    } catch (...) {
        return headerValue;
    }
}

std::string MakeCacheBusterQuery() {
    callCounter.fetch_add(1);
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char day[3];
    std::snprintf(day, sizeof day, "%02d", local.tm_mday);
    char time[7];
    std::snprintf(time, sizeof time, "%02d%02d%02d", local.tm_hour, local.tm_min, local.tm_sec);
    return std::string("Time=") + day + MonthName(local.tm_mon + 1) + time + "&rand=" + std::to_string(NextRandom());
}
