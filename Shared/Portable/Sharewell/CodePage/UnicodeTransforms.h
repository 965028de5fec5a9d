#pragma once
// Reading and writing UTF-8 and UTF-16 one character at a time. Malformed
// input never fails: each maximal ill-formed part of a UTF-8 sequence, and
// each unpaired surrogate of UTF-16, reads as U+FFFD, as the Windows
// conversions do.

#include <string>

inline constexpr char32_t kReplacementCharacter = 0xFFFD;

// Reads one character at p and moves p past it; p must be before end.
char32_t ReadUTF8Character(const unsigned char*& p, const unsigned char* end) noexcept;
char32_t ReadUTF16Character(const char16_t*& p, const char16_t* end) noexcept;

// Appends the encoding of a character (a valid code point, not a surrogate).
void AppendUTF8Character(std::string& out, char32_t character);
void AppendUTF16Character(std::u16string& out, char32_t character);
