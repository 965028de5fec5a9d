#include "AdminTool/Utilities/IntervalText.h"

#include <array>
#include <cstdint>
#include <cstdio>

#include "Sharewell/Base/Exceptions.h"

namespace {

struct Unit {
    std::uint64_t microseconds;
    const char* one;
    const char* many;
};

constexpr std::array<Unit, 7> kUnits = {{{604800000000ULL, "week", "weeks"},
                                         {86400000000ULL, "day", "days"},
                                         {3600000000ULL, "hour", "hours"},
                                         {60000000ULL, "minute", "minutes"},
                                         {1000000ULL, "second", "seconds"},
                                         {1000ULL, "millisecond", "milliseconds"},
                                         {1ULL, "microsecond", "microseconds"}}};

constexpr std::size_t kClockCapacity = 33;

// The size of an interval, whatever its sign (the most negative one included).
std::uint64_t Magnitude(std::int64_t value) {
    return value < 0 ? static_cast<std::uint64_t>(-(value + 1)) + 1 : static_cast<std::uint64_t>(value);
}

}  // namespace

std::string FormatIntervalInWords(TimeInterval interval) {
    if (interval.GetMicroseconds() <= 0) return {};
    std::uint64_t rest = static_cast<std::uint64_t>(interval.GetMicroseconds());
    std::string text;
    for (const Unit& unit : kUnits) {
        if (rest < unit.microseconds) continue;
        const std::uint64_t count = rest / unit.microseconds;
        rest %= unit.microseconds;
        if (!text.empty()) text += ", ";
        text += std::to_string(count) + " " + (count == 1 ? unit.one : unit.many);
    }
    return text;
}

std::string FormatIntervalClock(TimeInterval interval) {
    std::uint64_t rest = Magnitude(interval.GetMicroseconds());
    std::string text = interval.GetMicroseconds() < 0 ? "-" : "";
    const std::uint64_t days = rest / 86400000000ULL;
    rest %= 86400000000ULL;
    if (days > 0) {
        text += std::to_string(days) + (days == 1 ? " day" : " days");
        if (rest == 0) return text;
        text += ", ";
    }
    const std::uint64_t seconds = rest / 1000000ULL;
    const std::uint64_t fraction = rest % 1000000ULL;
    char clock[32];
    std::snprintf(clock, sizeof clock, "%02u:%02u:%02u", static_cast<unsigned>(seconds / 3600),
                  static_cast<unsigned>(seconds / 60 % 60), static_cast<unsigned>(seconds % 60));
    text += clock;
    if (fraction != 0) {
        char part[16];
        if (fraction % 1000 == 0) {
            std::snprintf(part, sizeof part, ".%03u", static_cast<unsigned>(fraction / 1000));
        } else {
            std::snprintf(part, sizeof part, ".%06u", static_cast<unsigned>(fraction));
        }
        text += part;
    }
    if (text.size() > kClockCapacity) throw ConstDataCapacityExceeded();
    return text;
}
