#pragma once
// printf-style formatting into std::string. The MSVC size prefixes "%I64" and
// "%I32" are rewritten to their C99 forms before formatting.

#include <cstdarg>
#include <string>

std::string FormatToString(const char* format, ...);
std::string FormatToStringV(const char* format, va_list arguments);
