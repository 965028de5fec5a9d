// The interval language read by ParseTimeInterval: what FormatTimeInterval and
// FormatTimeIntervalWithTimeOfDay write, and nothing else.
//
//   interval = [ "-" ] ( days [ ", " clock ] | clock )
//   days     = 1*DIGIT ( " day" | " days" )       ; either word for any count
//   clock    = 2DIGIT ":" 2DIGIT ":" 2DIGIT [ "." 1*6DIGIT ]
//              ; hours 00-23, minutes and seconds 00-59; the fraction is of a
//              ; second, so ".5" is 500 ms and ".000001" one microsecond
//
// No blanks other than those shown; the whole value must fit a signed 64-bit
// count of microseconds.

#include "Sharewell/Time/TimeIntervalText.h"

#include <cstdint>
#include <limits>
#include <string_view>

#include "Sharewell/Time/TimeUnits.h"

namespace {

using time_units::kMicrosecondsPerDay;
using time_units::kMicrosecondsPerSecond;

class IntervalReader {
public:
    explicit IntervalReader(ConstData text) : text_(text), next_(text.begin) {}

    TimeInterval Read() {
        const bool negative = Take("-");
        std::uint64_t magnitude = 0;
        if (NextIsDigit() && !NextIsClock()) {
            magnitude = ReadDays();
            if (Take(", ")) magnitude = Add(magnitude, ReadClock());
        } else {
            magnitude = ReadClock();
        }
        if (next_ != text_.end) Refuse();
        const std::uint64_t limit = std::uint64_t{std::numeric_limits<std::int64_t>::max()} + (negative ? 1 : 0);
        if (magnitude > limit) Refuse();
        return TimeInterval(negative ? static_cast<std::int64_t>(0 - magnitude) : static_cast<std::int64_t>(magnitude));
    }

private:
    [[noreturn]] void Refuse() const { throw InvalidTimeInterval(DescribeRefusedText("Not a time interval", text_)); }

    bool NextIsDigit() const { return next_ != text_.end && *next_ >= '0' && *next_ <= '9'; }

    // Two digits and ":" start the clock; a day count never has a ":".
    bool NextIsClock() const { return text_.end - next_ >= 3 && next_[2] == ':'; }

    bool Take(std::string_view expected) {
        if (static_cast<std::size_t>(text_.end - next_) < expected.size() ||
            std::string_view(next_, expected.size()) != expected)
            return false;
        next_ += expected.size();
        return true;
    }

    // Exactly count digits.
    std::uint64_t ReadDigits(int count) {
        std::uint64_t value = 0;
        for (int i = 0; i < count; ++i) {
            if (!NextIsDigit()) Refuse();
            value = value * 10 + static_cast<std::uint64_t>(*next_++ - '0');
        }
        return value;
    }

    std::uint64_t Add(std::uint64_t a, std::uint64_t b) const {
        std::uint64_t sum = 0;
        if (__builtin_add_overflow(a, b, &sum)) Refuse();
        return sum;
    }

    std::uint64_t ReadDays() {
        std::uint64_t days = 0;
        while (NextIsDigit()) {
            if (__builtin_mul_overflow(days, std::uint64_t{10}, &days)) Refuse();
            days = Add(days, static_cast<std::uint64_t>(*next_++ - '0'));
        }
        if (!Take(" day")) Refuse();
        Take("s");
        std::uint64_t microseconds = 0;
        if (__builtin_mul_overflow(days, kMicrosecondsPerDay, &microseconds)) Refuse();
        return microseconds;
    }

    std::uint64_t ReadClock() {
        const std::uint64_t hours = ReadDigits(2);
        if (!Take(":")) Refuse();
        const std::uint64_t minutes = ReadDigits(2);
        if (!Take(":")) Refuse();
        const std::uint64_t seconds = ReadDigits(2);
        if (hours > 23 || minutes > 59 || seconds > 59) Refuse();
        std::uint64_t microseconds = ((hours * 60 + minutes) * 60 + seconds) * kMicrosecondsPerSecond;
        if (Take(".")) {
            std::uint64_t scale = kMicrosecondsPerSecond;
            int digits = 0;
            while (NextIsDigit()) {
                if (++digits > 6) Refuse();
                scale /= 10;
                microseconds += static_cast<std::uint64_t>(*next_++ - '0') * scale;
            }
            if (digits == 0) Refuse();
        }
        return microseconds;
    }

    ConstData text_;
    const char* next_;
};

}  // namespace

TimeInterval ParseTimeInterval(ConstData text) { return IntervalReader(text).Read(); }
