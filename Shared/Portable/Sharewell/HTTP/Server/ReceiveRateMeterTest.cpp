#include "Sharewell/HTTP/Server/ReceiveRateMeter.h"

#include <gtest/gtest.h>

#include <utility>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = ReceiveRateMeter::Clock;

// A body's arrivals on a stepped clock: bytes at milliseconds after the
// start, then the judgement at a later millisecond.
struct RateCase {
    const char* name;
    std::vector<std::pair<int, std::uint64_t>> arrivals;  // {ms, bytes}
    int judgedAtMs;
    bool tooSlow;
};

// Window 2 s (eight steps of 250 ms), grace 1 s, minimum 1000 bytes a second.
const RateCase kRateCases[] = {
    {"within the grace nothing is too slow", {}, 999, false},
    {"nothing at all after the grace", {}, 1000, true},
    {"a steady rate at the minimum", {{0, 250}, {250, 250}, {500, 250}, {750, 250}, {1000, 250}}, 1249, false},
    {"a trickle far below it", {{0, 1}, {100, 1}, {200, 1}, {900, 1}}, 1100, true},
    {"bursts with pauses average above it", {{0, 3000}, {1500, 3000}, {3000, 3000}}, 3400, false},
    // The burst at 0 has slid out of the window by 4.5 s; the 3000 bytes
    // left are judged over the steps the window still holds.
    {"old bursts slide out of the window", {{0, 100000}, {3000, 1500}, {4000, 1500}}, 4500, false},
    {"a big early burst does not pay for a later stall", {{0, 100000}}, 2600, true},
    {"a long stall after an honest start", {{0, 3000}, {500, 3000}}, 4000, true},
};

class ReceiveRateMeterTest : public testing::TestWithParam<RateCase> {};

TEST_P(ReceiveRateMeterTest, JudgesTheAverageOverTheSlidingWindow) {
    const RateCase& rate = GetParam();
    const Clock::time_point start{};
    ReceiveRateMeter meter;
    meter.Start(start, 2s, 1s);
    for (const auto& [ms, bytes] : rate.arrivals) meter.Add(bytes, start + std::chrono::milliseconds(ms));
    EXPECT_EQ(meter.TooSlow(start + std::chrono::milliseconds(rate.judgedAtMs), 1000), rate.tooSlow) << rate.name;
}

INSTANTIATE_TEST_SUITE_P(Arrivals, ReceiveRateMeterTest, testing::ValuesIn(kRateCases));

TEST(ReceiveRateMeterZeroRateTest, ARateOfZeroIsNeverTooSlow) {
    ReceiveRateMeter meter;
    meter.Start(Clock::time_point{}, 2s, 0s);
    EXPECT_FALSE(meter.TooSlow(Clock::time_point{} + 1h, 0));
}

}  // namespace
