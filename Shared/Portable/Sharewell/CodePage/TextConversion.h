#pragma once
// Conversions between the process's ANSI code page, UTF-8 and UTF-16, with
// our own tables. They never fail on the text: a character that the target
// code page lacks becomes "?", and malformed UTF-8 or UTF-16 reads as U+FFFD
// (so "?" again in a single-byte page). Embedded NUL bytes are converted like
// any other character.

#include <string>
#include <string_view>

#include "Sharewell/CodePage/CodePage.h"

std::u16string ConvertAnsiToUTF16(std::string_view ansi);
std::string ConvertUTF16ToAnsi(std::u16string_view text);

std::string ConvertAnsiToUTF8(std::string_view ansi);
std::string ConvertUTF8ToAnsi(std::string_view utf8);

std::u16string ConvertUTF8ToUTF16(std::string_view utf8);
std::string ConvertUTF16ToUTF8(std::u16string_view text);
