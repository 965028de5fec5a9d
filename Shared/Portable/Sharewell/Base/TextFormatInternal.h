#pragma once
// The parts of TextFormat that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Base/TextFormat.h"

// The format with "%I64" rewritten to "%ll" and "%I32" removed.
std::string TranslateMSVCFormat(const char* format);
