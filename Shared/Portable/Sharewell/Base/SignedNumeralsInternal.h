#pragma once
// The parts of SignedNumerals that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/SignedNumerals.h"

std::string FormatInt64WithSign(std::int64_t value);
// The same for an unsigned 16-bit value: "+" or a blank.
std::string FormatUInt16WithSign(std::uint16_t value);
