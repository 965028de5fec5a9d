// The refusal log: one line per reason and interval, the refusals left out
// counted on the reason's next line, reasons kept apart.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "Sharewell/HTTP/Server/RefusalLog.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

namespace {

using namespace std::chrono_literals;

TEST(SharewellHTTPRefusalLog, OneLinePerReasonAndIntervalWithTheCountLeftOut) {
    test_support::RecordingStatusUpdater status;
    RefusalLog log(status);
    log.SetInterval(200ms);
    for (int i = 0; i < 4; ++i) log.Refused("too many header lines", 0x0a000001 + i);
    log.Refused("a body arriving below the minimum rate", 0xc0a80001);
    EXPECT_EQ(status.Lines(), (std::vector<std::string>{
                                  "HTTPServer: refused 10.0.0.1: too many header lines",
                                  "HTTPServer: refused 192.168.0.1: a body arriving below the minimum rate",
                              }));
    std::this_thread::sleep_for(250ms);
    log.Refused("too many header lines", 0x0a000009);
    ASSERT_EQ(status.Lines().size(), 3u);
    EXPECT_EQ(
        status.Lines()[2],
        "HTTPServer: refused 10.0.0.9: too many header lines (3 more refused for this reason since its last line)");

    // With no interval every refusal has its line.
    log.SetInterval(0ms);
    log.Refused("too many header lines", 0x7f000001);
    log.Refused("too many header lines", 0x7f000001);
    EXPECT_EQ(status.Lines().size(), 5u);
    EXPECT_EQ(status.Lines()[4], RefusalLog::LineFor("too many header lines", 0x7f000001));
}

}  // namespace
