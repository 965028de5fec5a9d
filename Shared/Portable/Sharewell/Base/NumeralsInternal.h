#pragma once
// The parts of Numerals that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/Numerals.h"

// "NaN", "+infinity" or "-infinity".
std::string FormatNonFiniteReal(double value);
