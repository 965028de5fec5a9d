/*
 * Converts between 64-bit numbers and their text or byte forms, keeping no state between calls.
 * One digit decoder, which gives -1 for anything not hexadecimal, serves both the lenient prefix
 * parser and the strict pending-name test. The length writer and reader both put the most
 * significant byte first, so they must change together.
 */
#include "RootServer/Results/BufferFileNames.h"

#include "RootServer/Results/ResultsErrors.h"

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

std::string FormatFileNumber(std::uint64_t number) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text(16, '0');
    // Fills from the right, lowest four bits first: 42 puts A at 15 and 2 at 14.
    for (int position = 15; position >= 0; --position) {
        text[static_cast<std::size_t>(position)] = kDigits[number & 0xF];
        number >>= 4;
    }
    return text;
}

std::uint64_t ParseHexPrefix(std::string_view name) {
    std::uint64_t value = 0;
    for (const char c : name) {
        const int digit = HexDigitValue(c);
        if (digit < 0) break;
        value = value * 16 + static_cast<std::uint64_t>(digit);
    }
    return value;
}

bool IsPendingReportName(std::string_view name) {
    // Checking the size first keeps name[0] from being read on an empty name.
    if (name.size() != 17 || name[0] != kPendingFilePrefix) return false;
    for (const char c : name.substr(1))
        if (HexDigitValue(c) < 0) return false;
    return true;
}

std::uint64_t ReadBigEndianLength(ConstData range) {
    if (range.size() < 8) throw ConstDataTooSmall();
    std::uint64_t value = 0;
    for (std::size_t index = 0; index < 8; ++index) value = (value << 8) | range.bytes()[index];
    return value;
}

std::string MakeBundleRecordHead(std::uint64_t length) {
    std::string head(kBundleRecordTag);
    for (int shift = 56; shift >= 0; shift -= 8) head += static_cast<char>((length >> shift) & 0xFF);
    return head;
}
