#pragma once
// The parts of ControlTexts that only its own file and its tests use; not for
// other production code.

#include "Windows/Controls/ControlTexts.h"

// The texts in order with the separator between neighbours (none after the
// last); an empty list gives an empty text.
std::string JoinTexts(const std::vector<std::string>& texts, std::string_view separator);
