#pragma once
// The parts of ListItemTextComparison that only its own file and its tests use; not for
// other production code.

#include "Windows/Controls/ListItemTextComparison.h"

// -1, 0 or 1 for the numeric and date steps; for the text steps the result
// of the case-insensitive comparison (any negative, zero or positive value).
int CompareTextNatural(std::string_view a, std::string_view b);
