#pragma once
// The parts of MessageBoxes that only its own file and its tests use; not for
// other production code.

#include "Windows/Controls/MessageBoxes.h"

// The text as a box shows it ("\r\n" as one line break).
std::string DisplayedMessageText(const std::string& text);
