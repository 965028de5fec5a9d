#pragma once
// The parts of UTF8Text that only its own file and its tests use; not for
// other production code.

#include "Sharewell/Pipeline/UTF8Text.h"

inline std::string ToUTF8TextFromRange(ConstData ansi) { return ToUTF8Text(ansi); }

// UTF-16 text (a BSTR on Windows) to UTF-8.
inline std::string ConvertWideTextToUTF8(std::u16string_view text) { return ConvertUTF16ToUTF8(text); }
