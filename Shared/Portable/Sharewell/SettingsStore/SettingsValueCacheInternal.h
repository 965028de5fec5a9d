#pragma once
// The parts of SettingsValueCache that only its own file and its tests use; not for
// other production code.

#include "Sharewell/SettingsStore/SettingsValueCache.h"

// How many reads went to the store itself since the process started (for
// tests and benchmarks).
std::uint64_t SettingsValueCacheMisses();
