#pragma once
// Byte-wise text comparisons. Case is folded for ASCII letters only, so the
// result never depends on the process locale.

#include <cstddef>
#include <string>

#include "Sharewell/Base/ConstData.h"

// The ASCII lower-case form of a byte; other bytes are returned unchanged.
constexpr char AsciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// A text with its ASCII letters in lower case.
inline std::string AsciiLowerCased(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

// Length of a NUL-terminated text; 0 for null.
std::size_t TextLength(const char* text);

// Three-way comparison of two byte ranges with ASCII letters folded to lower
// case, byte by byte as unsigned values; on a common prefix the shorter range
// comes first. Below zero means a < b, 0 equal.
int CompareIgnoringCase(ConstData a, ConstData b);

// True when both ranges have the same length and are equal with ASCII letters
// folded to one case.
bool EqualsIgnoringCase(ConstData a, ConstData b);

// Three-way byte comparison of a NUL-terminated text (null is empty) with a
// byte range; 0 when equal.
int CompareTextWithRange(const char* text, ConstData range);
