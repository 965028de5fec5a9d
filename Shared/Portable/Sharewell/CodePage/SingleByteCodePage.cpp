#include "Sharewell/CodePage/SingleByteCodePage.h"

#include "Sharewell/CodePage/CodePage.h"

namespace {

// Windows-1252 from 0x80. The five bytes the page leaves undefined (0x81,
// 0x8D, 0x8F, 0x90, 0x9D) map to the C1 controls of the same value, as the
// Windows conversion does, so that every byte survives a round trip.
constexpr std::array<char16_t, 128> kWindows1252UpperHalf = [] {
    std::array<char16_t, 128> table{};
    constexpr char16_t kC1Row[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                     0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                     0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                     0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};
    for (unsigned i = 0; i < 32; ++i) table[i] = kC1Row[i];
    for (unsigned i = 32; i < 128; ++i) table[i] = static_cast<char16_t>(0x80 + i);
    return table;
}();

// ISO 8859-1: every byte is the character of the same value.
constexpr std::array<char16_t, 128> kLatin1UpperHalf = [] {
    std::array<char16_t, 128> table{};
    for (unsigned i = 0; i < 128; ++i) table[i] = static_cast<char16_t>(0x80 + i);
    return table;
}();

}  // namespace

SingleByteCodePage::SingleByteCodePage(unsigned number, const std::array<char16_t, 128>& upperHalf) : number_(number) {
    for (unsigned byte = 0; byte < 128; ++byte) toUnicode_[byte] = static_cast<char16_t>(byte);
    for (unsigned i = 0; i < 128; ++i) {
        toUnicode_[0x80 + i] = upperHalf[i];
        // The first byte of a character wins should a table name it twice.
        fromUnicode_.emplace(upperHalf[i], static_cast<unsigned char>(0x80 + i));
    }
}

std::optional<unsigned char> SingleByteCodePage::Encode(char32_t character) const {
    if (character < 0x80) return static_cast<unsigned char>(character);
    auto found = fromUnicode_.find(character);
    if (found == fromUnicode_.end()) return std::nullopt;
    return found->second;
}

const SingleByteCodePage* FindSingleByteCodePage(unsigned codePage) noexcept {
    static const SingleByteCodePage windows1252(kCodePageWindows1252, kWindows1252UpperHalf);
    static const SingleByteCodePage latin1(kCodePageLatin1, kLatin1UpperHalf);
    switch (codePage) {
        case kCodePageWindows1252: return &windows1252;
        case kCodePageLatin1: return &latin1;
        default: return nullptr;
    }
}
