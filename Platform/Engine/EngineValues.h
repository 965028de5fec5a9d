#pragma once
// The layouts of the engine's built-in values, as the engine stores them and
// as inspector libraries read and build them, with the conversions and the
// arithmetic the engine lends to inspector libraries.
//
// Built-in type names and value sizes on this platform (bytes):
//   "boolean"            bool                 1
//   "integer"            integer              8  (signed 64-bit)
//   "string"             inspector_string    16  (pointer, length; no terminator)
//   "utf8 string"        inspector_string    16  (a string whose bytes are UTF-8;
//                                                 its base type is "string")
//   "floating point"     floating_point      24  (value, error bound, flags word)
//   "time"               moment               8  (microseconds since 1970 UTC)
//   "time interval"      time_interval        8  (microseconds)
//   "date"               inspector_date       8  (day number, see below)
//   "time of day"        time_of_day          8  (microseconds since midnight)
//   "ipv4 address"       ipv4_address         4  (host byte order)
//   "distinguished name" distinguished_name  24  (pointer, length, reference)
//   "time range"         time_range          16  (start, end times)
// A tuple value "( a, b )" is a chain of InspectorTupleCell, component i
// reached after i links.

#include <cstddef>
#include <cstdint>

#include "Platform/Engine/EngineExport.h"

// What these headers declare is the engine's interface: it keeps default
// visibility while the engine's own internals stay hidden.
#pragma GCC visibility push(default)

class Instant;
class TimeInterval;

using integer = std::int64_t;

struct inspector_string {
    const char* text = nullptr;
    std::size_t length = 0;
};

// A number known within an error bound; flags collect floating-point
// exception bits (inexact 0x01, underflow 0x02, overflow 0x04, zero divide
// 0x08, invalid 0x10).
struct floating_point {
    double value = 0.0;
    double error = 2.2250738585072014e-308;
    std::uint32_t flags = 0;
};

struct moment {
    std::int64_t microseconds = 0;  // since 1970-01-01 00:00:00 UTC
};

struct time_interval {
    std::int64_t microseconds = 0;
};

// Day 0 is 0000-01-01 of the proleptic Gregorian calendar (the day numbers of
// the Time module's Date), so 1970-01-01 is 719528.
struct inspector_date {
    std::int64_t dayNumber = 0;
};

struct time_of_day {
    std::int64_t microseconds = 0;  // 0 to 86,399,999,999
};

struct ipv4_address {
    std::uint32_t address = 0;  // 192.168.0.1 is 0xC0A80001
};

// "reference" stands where the original platform kept a directory-service
// object; here it is an opaque pointer that inspectors may leave null.
struct distinguished_name {
    const char* text = nullptr;
    std::size_t length = 0;
    void* reference = nullptr;
};

struct time_range {
    moment start;
    moment end;
};

struct InspectorTupleCell {
    const void* value = nullptr;
    const InspectorTupleCell* next = nullptr;
};

// Conversions lent to inspector libraries.
VNT_ENGINE_API moment AsMoment(const Instant& instant);
VNT_ENGINE_API Instant AsInstant(const moment& time);
// A calendar date (year 0 to 9999, month 1 to 12, day 1 to 31);
// NoSuchObject for a date that does not exist.
VNT_ENGINE_API inspector_date AsInspectorDate(int year, int month, int day);
// NoSuchObject outside 0:00:00 to 23:59:59.
VNT_ENGINE_API time_of_day AsTime_of_day(int hours, int minutes, int seconds);
// A dotted IPv4 text ("10.0.0.1"); NoSuchObject for any other text.
VNT_ENGINE_API ipv4_address AsIPAddress(const char* begin, const char* end);
VNT_ENGINE_API ipv4_address AsIPAddress(const inspector_string& text);
// value x, error bound max(|x| * 2^-53, smallest normal double), or 2^-53 for 0.
VNT_ENGINE_API floating_point asFloatingPoint(integer x);
VNT_ENGINE_API floating_point asFloatingPoint(double x);
VNT_ENGINE_API time_interval MicrosecondsToTimeInterval(integer microseconds);
VNT_ENGINE_API TimeInterval AsTimeInterval(const time_interval& interval);

// The engine's one-microsecond interval.
inline constexpr time_interval microsecond_of{1};

// Arithmetic lent to inspector libraries. Errors bounds add up on + and -,
// scale on * and /; a division by zero gives an infinite or NaN value with the
// zero-divide or invalid flag set.
VNT_ENGINE_API floating_point operator+(const floating_point& a, const floating_point& b);
VNT_ENGINE_API floating_point operator-(const floating_point& a, const floating_point& b);
VNT_ENGINE_API floating_point operator*(const floating_point& a, const floating_point& b);
VNT_ENGINE_API floating_point operator/(const floating_point& a, const floating_point& b);
VNT_ENGINE_API floating_point operator-(const floating_point& a);
VNT_ENGINE_API floating_point operator+(const floating_point& a, integer b);
VNT_ENGINE_API floating_point operator-(const floating_point& a, integer b);
VNT_ENGINE_API floating_point operator*(const floating_point& a, integer b);
VNT_ENGINE_API floating_point operator/(const floating_point& a, integer b);
VNT_ENGINE_API bool operator==(const floating_point& a, const floating_point& b);
VNT_ENGINE_API bool operator<(const floating_point& a, const floating_point& b);
VNT_ENGINE_API bool operator<=(const floating_point& a, const floating_point& b);
VNT_ENGINE_API time_interval operator*(integer factor, const time_interval& interval);
// How many whole b fit into a; NoSuchObject when b is zero.
VNT_ENGINE_API integer operator/(const time_interval& a, const time_interval& b);

#pragma GCC visibility pop
