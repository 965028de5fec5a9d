/*
 * Turns request headers and server settings into one ThrottleRequest. A fixed rate comes from the
 * headers alone, while each dynamic value falls back to its setting when the header is missing,
 * malformed or 0.
 */
#include "Sharewell/HTTP/Server/ThrottleRequest.h"

#include <charconv>
#include <cstring>

#include "Sharewell/HTTP/Server/HTTPConnectionSettings.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"

namespace {

// The header's decimal value; 0 when absent or not a number.
std::uint64_t HeaderNumber(const HTTPRequest& request, const char* name) {
    const char* value = request.FindHeader(name);
    if (!value) return 0;
    std::uint64_t number = 0;
    const char* end = value + std::strlen(value);
    const auto result = std::from_chars(value, end, number);
    // from_chars stops at the first character that is no digit, so "12k" leaves a rest and gives
    // 0. An empty value, a sign, a leading space or a number beyond 64 bits gives 0 as well.
    if (result.ec != std::errc() || result.ptr != end) return 0;
    return number;
}

}  // namespace

ThrottleRequest ReadThrottleRequest(const HTTPRequest& request, const HTTPConnectionSettings& settings) {
    ThrottleRequest wanted;
    wanted.bytesPerSecond = static_cast<double>(HeaderNumber(request, "x-vnt-download-bytespersecond"));
    if (wanted.bytesPerSecond > 0) {
        if (const char* group = request.FindHeader("x-vnt-download-throttlegroup")) wanted.group = group;
    }
    // Either side can turn this on; a header of 0 does not override the server's setting.
    wanted.dynamicEnabled = HeaderNumber(request, "x-vnt-dynamic-enabled") != 0 || settings.dynamicThrottleEnabled;
    if (!wanted.dynamicEnabled) return wanted;
    const double maxRequested = static_cast<double>(HeaderNumber(request, "x-vnt-dynamic-maxbytespersecond"));
    const double minRequested = static_cast<double>(HeaderNumber(request, "x-vnt-dynamic-minbytespersecond"));
    const double percentage = static_cast<double>(HeaderNumber(request, "x-vnt-dynamic-percentage"));
    wanted.dynamicMaxBytesPerSecond = maxRequested > 0 ? maxRequested : settings.dynamicThrottleMaxKBPS * 1024.0;
    wanted.dynamicMinBytesPerSecond = minRequested > 0 ? minRequested : settings.dynamicThrottleMinKBPS * 1024.0;
    // The header is in percent and the setting is already a fraction: 25 becomes 0.25, while a
    // setting of 0.5 is taken as it is.
    if (percentage > 0)
        wanted.dynamicFraction = percentage / 100;
    else if (settings.dynamicThrottlePercentage > 0)
        wanted.dynamicFraction = settings.dynamicThrottlePercentage;
    // A maximum of 0 means no ceiling, so it must not pull the minimum down.
    if (wanted.dynamicMaxBytesPerSecond > 0 && wanted.dynamicMinBytesPerSecond > wanted.dynamicMaxBytesPerSecond)
        wanted.dynamicMinBytesPerSecond = wanted.dynamicMaxBytesPerSecond;
    return wanted;
}
