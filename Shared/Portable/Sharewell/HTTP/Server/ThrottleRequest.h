#pragma once
// The throttle a request asks for, from its headers, with the server's
// settings filling in what the request leaves out:
//
//   x-vnt-download-bytespersecond:N     a fixed rate for this download
//   x-vnt-download-throttlegroup:NAME   the rate is shared with the group
//   x-vnt-dynamic-enabled: 1            dynamic throttling, fed by the
//   x-vnt-dynamic-maxbytespersecond:N   client's back channel, between the
//   x-vnt-dynamic-minbytespersecond:N   minimum and maximum, at the
//   x-vnt-dynamic-percentage:N          percentage of the measured throughput
//
// A value that is not a decimal number counts as absent; 0 means no limit.

#include <cstdint>
#include <string>

class HTTPRequest;
struct HTTPConnectionSettings;

struct ThrottleRequest {
    double bytesPerSecond = 0;  // 0: no fixed rate
    std::string group;          // empty: none (needs a fixed rate)
    bool dynamicEnabled = false;
    double dynamicMaxBytesPerSecond = 0;  // 0: no ceiling
    double dynamicMinBytesPerSecond = 0;
    double dynamicFraction = 1;  // the percentage / 100; 1 when not given
};

// The server settings give the dynamic defaults (KBPS counted in 1024 bytes).
ThrottleRequest ReadThrottleRequest(const HTTPRequest& request, const HTTPConnectionSettings& settings);
