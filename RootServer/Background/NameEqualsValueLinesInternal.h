#pragma once
// The parts of NameEqualsValueLines that only its own file and its tests use; not for
// other production code.

#include "RootServer/Background/NameEqualsValueLines.h"

// True when the NUL-terminated text (null is empty) equals the range byte for byte.
bool TextEqualsRange(const char* text, ConstData range);
