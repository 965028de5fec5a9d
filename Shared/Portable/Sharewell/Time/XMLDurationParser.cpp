// The XML durations read by ParseXMLDurationToTimeInterval (white space around
// the text is dropped, as XML does for durations):
//
//   duration = [ "-" ] "P" ( date [ time ] | time )
//   date     = [ n "Y" ] [ n "M" ] [ n "D" ]        ; at least one in use
//   time     = "T" [ n "H" ] [ n "M" ] [ n [ "." 1*DIGIT ] "S" ]   ; at least one
//   n        = 1*DIGIT
//
// Years and months have no fixed length, so only zero counts of them convert.
// Refusals: a text outside the grammar or with years or months gives the plain
// text, a value beyond the signed 64-bit microseconds the overflow text, and a
// non-zero digit after the sixth decimal the precision text.

#include <cstdint>
#include <limits>

#include "Sharewell/Time/TimeUnits.h"
#include "Sharewell/Time/XMLTime.h"

namespace {

using time_units::kMicrosecondsPerDay;
using time_units::kMicrosecondsPerHour;
using time_units::kMicrosecondsPerMinute;
using time_units::kMicrosecondsPerSecond;

bool IsXMLSpace(char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }
bool IsDecimalDigit(char byte) { return byte >= '0' && byte <= '9'; }

class DurationReader {
public:
    explicit DurationReader(ConstData text) : next_(text.begin), end_(text.end) {
        while (next_ != end_ && IsXMLSpace(*next_)) ++next_;
        while (next_ != end_ && IsXMLSpace(end_[-1])) --end_;
    }

    TimeInterval Read() {
        const bool negative = Take('-');
        if (!Take('P')) Fail(kXMLDurationNotConvertible);
        bool any = false;
        // The date part: years, months and days, each optional, in this order.
        ReadComponent('Y', 0, any);
        ReadComponent('M', 0, any);
        ReadComponent('D', kMicrosecondsPerDay, any);
        if (Take('T')) {
            bool anyTime = false;
            ReadComponent('H', kMicrosecondsPerHour, anyTime);
            ReadComponent('M', kMicrosecondsPerMinute, anyTime);
            ReadSeconds(anyTime);
            if (!anyTime) Fail(kXMLDurationNotConvertible);
            any = true;
        }
        if (!any || next_ != end_) Fail(kXMLDurationNotConvertible);
        const std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
        if (total_ > limit) Fail(kXMLDurationOverflow);
        return TimeInterval(negative ? static_cast<std::int64_t>(0 - total_) : static_cast<std::int64_t>(total_));
    }

private:
    [[noreturn]] static void Fail(const char* message) { throw XMLDurationConversionError(message); }

    bool Take(char byte) {
        if (next_ == end_ || *next_ != byte) return false;
        ++next_;
        return true;
    }

    // The digits at the position, when followed by the designator; nothing
    // is consumed otherwise. Too many digits report overflow.
    bool TakeCount(char designator, std::uint64_t& count, bool& overflow) {
        const char* start = next_;
        const char* digitsEnd = next_;
        while (digitsEnd != end_ && IsDecimalDigit(*digitsEnd)) ++digitsEnd;
        if (digitsEnd == start || digitsEnd == end_ || *digitsEnd != designator) return false;
        count = 0;
        overflow = false;
        for (const char* digit = start; digit != digitsEnd; ++digit)
            overflow |= __builtin_mul_overflow(count, std::uint64_t{10}, &count) ||
                        __builtin_add_overflow(count, static_cast<std::uint64_t>(*digit - '0'), &count);
        next_ = digitsEnd + 1;
        return true;
    }

    void AddToTotal(std::uint64_t count, std::uint64_t unit, bool overflow) {
        std::uint64_t microseconds = 0;
        if (overflow || __builtin_mul_overflow(count, unit, &microseconds) ||
            __builtin_add_overflow(total_, microseconds, &total_))
            Fail(kXMLDurationOverflow);
    }

    // unit 0: a component without a fixed length, which converts only as 0.
    void ReadComponent(char designator, std::uint64_t unit, bool& any) {
        std::uint64_t count = 0;
        bool overflow = false;
        if (!TakeCount(designator, count, overflow)) return;
        any = true;
        if (unit == 0) {
            if (overflow || count != 0) Fail(kXMLDurationNotConvertible);
            return;
        }
        AddToTotal(count, unit, overflow);
    }

    void ReadSeconds(bool& any) {
        const char* start = next_;
        std::uint64_t whole = 0;
        bool overflow = false;
        if (TakeCount('S', whole, overflow)) {
            any = true;
            AddToTotal(whole, kMicrosecondsPerSecond, overflow);
            return;
        }
        if (!TakeCount('.', whole, overflow)) return;
        // Whole seconds and "." were taken: the decimals and "S" must follow.
        std::uint64_t fraction = 0;
        std::uint64_t scale = kMicrosecondsPerSecond;
        int decimals = 0;
        bool tooPrecise = false;
        while (next_ != end_ && IsDecimalDigit(*next_)) {
            const auto digit = static_cast<std::uint64_t>(*next_++ - '0');
            if (++decimals <= 6) {
                scale /= 10;
                fraction += digit * scale;
            } else if (digit != 0) {
                tooPrecise = true;
            }
        }
        if (decimals == 0 || !Take('S')) {
            next_ = start;
            Fail(kXMLDurationNotConvertible);
        }
        if (tooPrecise) Fail(kXMLDurationTooPrecise);
        any = true;
        AddToTotal(whole, kMicrosecondsPerSecond, overflow);
        AddToTotal(fraction, 1, false);
    }

    const char* next_;
    const char* end_;
    std::uint64_t total_ = 0;
};

}  // namespace

TimeInterval ParseXMLDurationToTimeInterval(ConstData text) { return DurationReader(text).Read(); }
