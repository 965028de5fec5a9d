/*
 * Wraps the same 64-bit microsecond count in two types, so that only meaningful combinations
 * compile: the difference of two instants is an interval, an instant plus an interval is an
 * instant, and two instants cannot be added. Arithmetic runs directly on the counts without
 * overflow checks, so results must stay within signed 64 bits, about 292,000 years either way.
 */
#pragma once
// The program's time values: an Instant is a point in time as signed 64-bit
// microseconds since 1970-01-01 00:00:00 UTC; a TimeInterval is a span of
// time as signed 64-bit microseconds.

#include <compare>
#include <cstdint>

// Only a reference to it is used below, so this declaration is enough and its header need not be
// included.
struct ZonedTime;

class TimeInterval {
public:
    constexpr TimeInterval() = default;
    // Being explicit, it keeps a bare number of some other unit from passing silently as
    // microseconds.
    constexpr explicit TimeInterval(std::int64_t microseconds) : microseconds_(microseconds) {}

    static constexpr TimeInterval Microseconds(std::int64_t count) { return TimeInterval(count); }
    static constexpr TimeInterval Milliseconds(std::int64_t count) { return TimeInterval(count * 1000); }
    // The product must fit 64 bits, which limits the count to about 9.2 trillion seconds; the
    // larger units below pass through here as well.
    static constexpr TimeInterval Seconds(std::int64_t count) { return TimeInterval(count * 1000000); }
    static constexpr TimeInterval Minutes(std::int64_t count) { return Seconds(count * 60); }
    static constexpr TimeInterval Hours(std::int64_t count) { return Seconds(count * 3600); }
    // A day is a fixed 86,400 seconds, whatever a local zone's clock changes do.
    static constexpr TimeInterval Days(std::int64_t count) { return Seconds(count * 86400); }

    constexpr std::int64_t GetMicroseconds() const { return microseconds_; }
    // Whole units, truncated towards zero.
    constexpr std::int64_t GetMilliseconds() const { return microseconds_ / 1000; }
    // -1,500,000 us gives -1 here, while Instant::GetSeconds rounds the same count down to -2.
    constexpr std::int64_t GetSeconds() const { return microseconds_ / 1000000; }

    // The lowest 64-bit value has no positive counterpart and must not be negated.
    constexpr TimeInterval operator-() const { return TimeInterval(-microseconds_); }
    constexpr TimeInterval& operator+=(TimeInterval other) {
        microseconds_ += other.microseconds_;
        return *this;
    }
    constexpr TimeInterval& operator-=(TimeInterval other) {
        microseconds_ -= other.microseconds_;
        return *this;
    }
    // The operand a is a copy, so building on += leaves the caller's value as it was.
    friend constexpr TimeInterval operator+(TimeInterval a, TimeInterval b) { return a += b; }
    friend constexpr TimeInterval operator-(TimeInterval a, TimeInterval b) { return a -= b; }
    friend constexpr TimeInterval operator*(TimeInterval a, std::int64_t factor) {
        return TimeInterval(a.microseconds_ * factor);
    }
    friend constexpr TimeInterval operator*(std::int64_t factor, TimeInterval a) { return a * factor; }
    friend constexpr TimeInterval operator/(TimeInterval a, std::int64_t divisor) {
        return TimeInterval(a.microseconds_ / divisor);
    }
    // How many whole b fit into a (truncated towards zero).
    friend constexpr std::int64_t operator/(TimeInterval a, TimeInterval b) {
        // b must not be zero, as this is plain integer division; the same holds for the remainder
        // below.
        return a.microseconds_ / b.microseconds_;
    }
    // The remainder takes the sign of a: -7 s % 3 s is -1 s, and (a / b) * b + a % b gives a
    // again.
    friend constexpr TimeInterval operator%(TimeInterval a, TimeInterval b) {
        return TimeInterval(a.microseconds_ % b.microseconds_);
    }

    // Defaulting this also supplies ==, so all six comparisons work on the count.
    friend constexpr auto operator<=>(TimeInterval, TimeInterval) = default;

private:
    std::int64_t microseconds_ = 0;
};

class Instant {
public:
    // 1970-01-01 00:00:00 UTC.
    constexpr Instant() = default;
    constexpr explicit Instant(std::int64_t microsecondsSince1970) : microseconds_(microsecondsSince1970) {}

    // The instant of a broken-down date-time, its offset taken off:
    // days x 86,400,000,000 + seconds of the day x 1,000,000 - offset x 1,000,000.
    static Instant FromZonedTime(const ZonedTime& time);

    constexpr std::int64_t GetMicroseconds() const { return microseconds_; }
    // Whole seconds since 1970, rounded down (so -1 us is second -1).
    constexpr std::int64_t GetSeconds() const {
        std::int64_t seconds = microseconds_ / 1000000;
        // A count of -1,500,000 has quotient -1 and a negative remainder, so it gives -2;
        // -2,000,000 divides evenly and stays -2.
        return (microseconds_ % 1000000 < 0) ? seconds - 1 : seconds;
    }

    constexpr Instant& operator+=(TimeInterval interval) {
        microseconds_ += interval.GetMicroseconds();
        return *this;
    }
    constexpr Instant& operator-=(TimeInterval interval) {
        microseconds_ -= interval.GetMicroseconds();
        return *this;
    }
    friend constexpr Instant operator+(Instant a, TimeInterval b) { return a += b; }
    friend constexpr Instant operator+(TimeInterval a, Instant b) { return b += a; }
    friend constexpr Instant operator-(Instant a, TimeInterval b) { return a -= b; }
    // Negative when a is the earlier instant.
    friend constexpr TimeInterval operator-(Instant a, Instant b) {
        return TimeInterval(a.microseconds_ - b.microseconds_);
    }

    friend constexpr auto operator<=>(Instant, Instant) = default;

private:
    std::int64_t microseconds_ = 0;
};
