#pragma once
// The parts of TextUtilities that only its own file and its tests use; not for
// other production code.

#include "WebReports/Web/Html/TextUtilities.h"

// The ASCII letters and digits of the text and the bytes of extra, in order.
std::string StripToAlphanumeric(std::string_view text, std::string_view extra);
