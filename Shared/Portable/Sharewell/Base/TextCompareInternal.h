#pragma once
// The parts of TextCompare that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/TextCompare.h"

// True when two NUL-terminated texts hold the same bytes; null counts as the
// empty text.
bool TextsEqual(const char* a, const char* b);
