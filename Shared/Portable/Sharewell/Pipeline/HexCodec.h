#pragma once
// Hexadecimal text: bytes as two lower-case digits each, and back.

#include <string>

#include "Sharewell/Pipeline/DataFilter.h"

// Writes each byte as two lower-case hexadecimal digits, high digit first.
class HexEncoder : public DataFilter {
public:
    void Filter(ConstData& input, MutableData& output) override;
};

// Reads hexadecimal digits (either case) in pairs, the first giving the high
// four bits; every other byte is skipped. A digit left over at the end of the
// data gives nothing. Stops when the output is full.
class HexDecoder : public DataFilter {
public:
    void Filter(ConstData& input, MutableData& output) override;
    // Forgets a half-read pair.
    void Reset() { haveHighDigit_ = false; }

private:
    bool haveHighDigit_ = false;
    unsigned char highDigit_ = 0;
};

std::string HexEncodeToString(ConstData data);

// Decodes into a fixed range; once the range is full the rest of the text is
// ignored. Returns the number of bytes written.
std::size_t DecodeHexInto(ConstData text, MutableData output);

// The value of a hexadecimal digit of either case, or -1 for any other byte.
constexpr int HexDigitValueOrNone(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
