// Conversions and arithmetic on the engine's built-in values that inspector
// libraries use.

#include "Platform/Engine/EngineValues.h"

#include <cmath>
#include <limits>

#include "Platform/Engine/EngineErrors.h"
#include "Sharewell/Time/Date.h"
#include "Sharewell/Time/Instant.h"

namespace {

constexpr double kSmallestNormal = 2.2250738585072014e-308;
constexpr double kUnitRoundoff = 1.1102230246251565e-16;  // 2^-53

// An infinite value leaves with an infinite error bound whatever the caller computed. This also
// covers a NaN bound, such as the one infinity times a zero error produces.
floating_point Make(double value, double error, std::uint32_t flags) {
    floating_point result;
    result.value = value;
    result.error = error;
    result.flags = flags;
    if (std::isinf(value) && !std::isinf(error)) result.error = std::numeric_limits<double>::infinity();
    return result;
}

// Exception bits of one operation, in the order of the flags word.
std::uint32_t Flags(double value, bool zeroDivide) {
    // The zero-divide and overflow bits exclude each other: 1/0 gives 0x08 alone, though its
    // result is infinite. 0/0 arrives with zeroDivide false and gives 0x10. Inexact and underflow
    // are not tracked here.
    std::uint32_t flags = 0;
    if (zeroDivide) flags |= 0x08;
    if (std::isnan(value)) flags |= 0x10;
    if (std::isinf(value) && !zeroDivide) flags |= 0x04;
    return flags;
}

// Bounds what rounding to the nearest double can add to one result. The floor keeps the bound
// above zero for zero and tiny values; a NaN fails the comparison and is returned as NaN.
double RoundingError(double value) {
    double error = std::fabs(value) * kUnitRoundoff;
    return error < kSmallestNormal ? kSmallestNormal : error;
}

}  // namespace

moment AsMoment(const Instant& instant) { return moment{instant.GetMicroseconds()}; }

Instant AsInstant(const moment& time) { return Instant(time.microseconds); }

inspector_date AsInspectorDate(int year, int month, int day) {
    Date date;
    date.year = year;
    date.month = month;
    date.day = static_cast<std::uint8_t>(day);
    // The day is tested as the original int because the cast above wraps: 257 would be stored as 1
    // and pass as a real day.
    if (year < 0 || year > 9999 || day < 1 || day > 31 || !date.IsValid()) throw NoSuchObject();
    return inspector_date{static_cast<std::int64_t>(date.ToDayNumber())};
}

time_of_day AsTime_of_day(int hours, int minutes, int seconds) {
    if (hours < 0 || hours > 23 || minutes < 0 || minutes > 59 || seconds < 0 || seconds > 59) throw NoSuchObject();
    // The LL factors force 64-bit arithmetic: 23:59:59 is 86,399 seconds, or 86,399,000,000
    // microseconds, too large for 32 bits.
    return time_of_day{(hours * 3600LL + minutes * 60LL + seconds) * 1000000LL};
}

ipv4_address AsIPAddress(const char* begin, const char* end) {
    std::uint32_t address = 0;
    const char* position = begin;
    for (int octet = 0; octet < 4; ++octet) {
        if (octet > 0) {
            if (position == end || *position != '.') throw NoSuchObject();
            ++position;
        }
        int digits = 0;
        std::uint32_t value = 0;
        // Stopping after three digits keeps value at 999 or less, so it cannot overflow. A fourth
        // digit is then refused by the dot test of the next octet or by the final end test.
        // Leading zeros stay decimal: "010" is 10.
        while (position != end && *position >= '0' && *position <= '9' && digits < 3) {
            value = value * 10 + static_cast<std::uint32_t>(*position - '0');
            ++position;
            ++digits;
        }
        if (digits == 0 || value > 255) throw NoSuchObject();
        address = (address << 8) | value;
    }
    if (position != end) throw NoSuchObject();
    return ipv4_address{address};
}

ipv4_address AsIPAddress(const inspector_string& text) { return AsIPAddress(text.text, text.text + text.length); }

// Above 2^53 the cast may round, and the bound covers it: 2^53 + 1 becomes 2^53, with an error
// bound of 1.
floating_point asFloatingPoint(integer x) { return asFloatingPoint(static_cast<double>(x)); }

floating_point asFloatingPoint(double x) {
    // Zero needs its own case, since RoundingError would give it only the tiny floor.
    if (x == 0.0) return Make(0.0, kUnitRoundoff, 0);
    if (std::isnan(x)) return Make(x, x, 0);
    return Make(x, RoundingError(x), 0);
}

time_interval MicrosecondsToTimeInterval(integer microseconds) { return time_interval{microseconds}; }

TimeInterval AsTimeInterval(const time_interval& interval) { return TimeInterval(interval.microseconds); }

floating_point operator+(const floating_point& a, const floating_point& b) {
    double value = a.value + b.value;
    // Operand flags are merged into the result, so an exception bit raised early survives to the
    // end of a calculation.
    return Make(value, a.error + b.error + RoundingError(value), a.flags | b.flags | Flags(value, false));
}

floating_point operator-(const floating_point& a, const floating_point& b) {
    double value = a.value - b.value;
    return Make(value, a.error + b.error + RoundingError(value), a.flags | b.flags | Flags(value, false));
}

floating_point operator*(const floating_point& a, const floating_point& b) {
    double value = a.value * b.value;
    // The widest deviation of the product: for 10±1 times 20±2 it is 20 + 20 + 2 = 42, which
    // matches 11 * 22 = 242 against 200.
    double error =
        std::fabs(a.value) * b.error + std::fabs(b.value) * a.error + a.error * b.error + RoundingError(value);
    return Make(value, error, a.flags | b.flags | Flags(value, false));
}

floating_point operator/(const floating_point& a, const floating_point& b) {
    bool zeroDivide = b.value == 0.0 && a.value != 0.0 && !std::isnan(a.value);
    double value = a.value / b.value;
    double error;
    // The smallest magnitude the divisor may really have. For 10±1 by 5±1 it is 4, and the bound
    // is (1 + 2 * 1) / 4 = 0.75, matching 11 / 4 = 2.75 against 2.
    double denominator = std::fabs(b.value) - b.error;
    // When the divisor's error range reaches zero the true quotient is unbounded, even if the
    // computed value is finite.
    if (b.value == 0.0 || denominator <= 0.0) {
        error = std::numeric_limits<double>::infinity();
    } else {
        error = (a.error + std::fabs(value) * b.error) / denominator + RoundingError(value);
    }
    if (std::isnan(value)) error = value;
    return Make(value, error, a.flags | b.flags | Flags(value, zeroDivide));
}

// Negation is exact, so no rounding error is added.
floating_point operator-(const floating_point& a) { return Make(-a.value, a.error, a.flags); }

floating_point operator+(const floating_point& a, integer b) { return a + asFloatingPoint(b); }
floating_point operator-(const floating_point& a, integer b) { return a - asFloatingPoint(b); }
floating_point operator*(const floating_point& a, integer b) { return a * asFloatingPoint(b); }

floating_point operator/(const floating_point& a, integer b) {
    // An integer is exact: its own error bound does not widen the quotient.
    floating_point divisor = asFloatingPoint(b);
    divisor.error = 0.0;
    return a / divisor;
}

// Comparisons look at the values alone; error bounds and flags play no part, and a NaN is not
// equal even to itself.
bool operator==(const floating_point& a, const floating_point& b) { return a.value == b.value; }
bool operator<(const floating_point& a, const floating_point& b) { return a.value < b.value; }
bool operator<=(const floating_point& a, const floating_point& b) { return a.value <= b.value; }

time_interval operator*(integer factor, const time_interval& interval) {
    integer product = 0;
    // A product outside 64 bits counts as no value instead of wrapping round.
    if (__builtin_mul_overflow(factor, interval.microseconds, &product)) throw NoSuchObject();
    return time_interval{product};
}

integer operator/(const time_interval& a, const time_interval& b) {
    if (b.microseconds == 0) throw NoSuchObject();
    // The one quotient that does not fit: the minimum divided by -1 would be 2^63, one above the
    // maximum.
    if (b.microseconds == -1 && a.microseconds == std::numeric_limits<integer>::min()) throw NoSuchObject();
    // Integer division drops the fraction towards zero: 7 by 2 gives 3, and -7 by 2 gives -3.
    return a.microseconds / b.microseconds;
}
