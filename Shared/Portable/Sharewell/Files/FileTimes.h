#pragma once
// File times. The program's times are Instants (microseconds since 1970 UTC);
// the platform's file times are FILETIME values (100-nanosecond units since
// 1601-01-01 UTC). The two epochs lie 11,644,473,600 seconds apart.
//
// FAT volumes store local times. The platform this program came from shifted
// such times by the daylight-saving bias itself; here the vfat driver already
// converts between the volume's local times and UTC, so the conversions below
// are the same on every volume.

#include <sys/types.h>

#include <cstdint>
#include <ctime>

#include "Sharewell/Time/Instant.h"

class FileLocation;

inline constexpr std::int64_t kFileTimeEpochOffsetSeconds = 11644473600LL;

// (t + 11,644,473,600 s) in 100 ns units; 0 for an instant before 1601.
std::uint64_t InstantToFileTime(Instant time);
Instant FileTimeToInstant(std::uint64_t fileTime);

Instant InstantFromTimespec(const timespec& time);
timespec TimespecFromInstant(Instant time);
