#pragma once
// Microseconds in the units of time the module's texts and parsers count in.

#include <cstdint>

namespace time_units {

inline constexpr std::uint64_t kMicrosecondsPerSecond = 1000000;
inline constexpr std::uint64_t kMicrosecondsPerMinute = 60 * kMicrosecondsPerSecond;
inline constexpr std::uint64_t kMicrosecondsPerHour = 60 * kMicrosecondsPerMinute;
inline constexpr std::uint64_t kMicrosecondsPerDay = 24 * kMicrosecondsPerHour;

}  // namespace time_units
