#pragma once
// Table-driven single-byte code pages. Every byte decodes to one UTF-16 code
// unit; a character without a byte has no encoding, and the conversions write
// "?" for it.

#include <array>
#include <optional>
#include <unordered_map>

class SingleByteCodePage {
public:
    // upperHalf: the characters of bytes 0x80 to 0xFF; the bytes below are ASCII.
    SingleByteCodePage(unsigned number, const std::array<char16_t, 128>& upperHalf);

    unsigned GetNumber() const { return number_; }
    char16_t Decode(unsigned char byte) const { return toUnicode_[byte]; }
    // The byte of a character, or none when the page lacks it.
    std::optional<unsigned char> Encode(char32_t character) const;

private:
    unsigned number_;
    std::array<char16_t, 256> toUnicode_{};
    std::unordered_map<char32_t, unsigned char> fromUnicode_;
};

// The built-in page of a number, or null; code page 0 is not resolved here.
const SingleByteCodePage* FindSingleByteCodePage(unsigned codePage) noexcept;
