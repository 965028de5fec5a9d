/*
 * Splits an interval greedily from the largest unit down and names the units that occur.
 */
#include "AdminTool/Utilities/IntervalText.h"

#include <array>
#include <cstdint>

namespace {

struct Unit {
    std::uint64_t microseconds;
    const char* one;
    const char* many;
};

// The order must stay descending, and the last unit must be 1 so that no remainder is lost.
constexpr std::array<Unit, 7> kUnits = {{{604800000000ULL, "week", "weeks"},
                                         {86400000000ULL, "day", "days"},
                                         {3600000000ULL, "hour", "hours"},
                                         {60000000ULL, "minute", "minutes"},
                                         {1000000ULL, "second", "seconds"},
                                         {1000ULL, "millisecond", "milliseconds"},
                                         {1ULL, "microsecond", "microseconds"}}};

}  // namespace

std::string FormatIntervalInWords(TimeInterval interval) {
    // Tested before the cast, which would turn a negative interval into a huge unsigned one.
    if (interval.GetMicroseconds() <= 0) return {};
    std::uint64_t rest = static_cast<std::uint64_t>(interval.GetMicroseconds());
    std::string text;
    for (const Unit& unit : kUnits) {
        if (rest < unit.microseconds) continue;
        const std::uint64_t count = rest / unit.microseconds;
        // 90000000 microseconds give 1 minute and leave 30000000, which gives 30 seconds: "1
        // minute, 30 seconds".
        rest %= unit.microseconds;
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + " " + (count == 1 ? unit.one : unit.many);
    }
    return text;
}
