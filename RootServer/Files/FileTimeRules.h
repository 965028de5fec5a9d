#pragma once
// File times that survive FAT volumes, which keep last-write times in steps of
// two seconds.

#include <cstdint>

#include "Sharewell/Time/Instant.h"

// The instant with its whole seconds rounded down to an even number
// (3.9 s gives 2 s; 4 s stays 4 s).
Instant RoundDownToTwoSeconds(Instant time);

// The FILETIME value (100 ns units since 1601 UTC) of an instant. The flag
// tells whether the file lies on a FAT volume; the kernel's vfat driver already
// converts between the volume's local times and UTC, so the value is the same
// either way and a time written and read back is unchanged.
std::uint64_t InstantToFileTime(Instant time, bool onFATVolume);
