#pragma once
// The parts of TextConversion that only its own file and its tests use; not for
// other production code.

#include "Sharewell/CodePage/TextConversion.h"

// Any code page: kCodePageAnsi (the process's ANSI page), kCodePageUTF8 or a
// built-in single-byte page; UnsupportedCodePage otherwise.
std::u16string ConvertMultiByteToUTF16(unsigned codePage, std::string_view bytes);
std::string ConvertUTF16ToMultiByte(unsigned codePage, std::u16string_view text);
