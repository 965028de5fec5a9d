#pragma once
// The parts of DatabaseObject that only its own file and its tests use; not for
// other production code.

#include "Database/Objects/DatabaseObject.h"

// Whether bit 31 of the first 32-bit word of an identity key is set.
inline bool HasTopBit(std::uint32_t firstWord) { return (firstWord & 0x80000000u) != 0; }
