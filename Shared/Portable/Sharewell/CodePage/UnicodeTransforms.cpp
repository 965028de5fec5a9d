#include "Sharewell/CodePage/UnicodeTransforms.h"

namespace {
bool IsContinuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }
}  // namespace

char32_t ReadUTF8Character(const unsigned char*& p, const unsigned char* end) noexcept {
    unsigned char lead = *p++;
    if (lead < 0x80) return lead;

    // The well-formed sequences of the Unicode standard: the lead byte fixes
    // the number of continuation bytes and the range of the first one.
    int continuations = 0;
    unsigned char low = 0x80;
    unsigned char high = 0xBF;
    char32_t character = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        continuations = 1;
        character = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        continuations = 2;
        character = lead & 0x0F;
        if (lead == 0xE0) low = 0xA0;   // no overlong forms
        if (lead == 0xED) high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        continuations = 3;
        character = lead & 0x07;
        if (lead == 0xF0) low = 0x90;   // no overlong forms
        if (lead == 0xF4) high = 0x8F;  // nothing above U+10FFFF
    } else {
        return kReplacementCharacter;  // a stray continuation or an invalid lead
    }

    for (int i = 0; i < continuations; ++i) {
        if (p == end) return kReplacementCharacter;
        unsigned char byte = *p;
        bool valid = i == 0 ? (byte >= low && byte <= high) : IsContinuation(byte);
        // The offending byte is not consumed: it starts the next character.
        if (!valid) return kReplacementCharacter;
        character = (character << 6) | (byte & 0x3F);
        ++p;
    }
    return character;
}

char32_t ReadUTF16Character(const char16_t*& p, const char16_t* end) noexcept {
    char16_t unit = *p++;
    if (unit < 0xD800 || unit > 0xDFFF) return unit;
    if (unit >= 0xDC00) return kReplacementCharacter;  // a trailing surrogate alone
    if (p == end || *p < 0xDC00 || *p > 0xDFFF) return kReplacementCharacter;
    char16_t trail = *p++;
    return 0x10000 + ((char32_t(unit) - 0xD800) << 10) + (char32_t(trail) - 0xDC00);
}

void AppendUTF8Character(std::string& out, char32_t character) {
    if (character < 0x80) {
        out += static_cast<char>(character);
    } else if (character < 0x800) {
        out += static_cast<char>(0xC0 | (character >> 6));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else if (character < 0x10000) {
        out += static_cast<char>(0xE0 | (character >> 12));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (character >> 18));
        out += static_cast<char>(0x80 | ((character >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((character >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (character & 0x3F));
    }
}

void AppendUTF16Character(std::u16string& out, char32_t character) {
    if (character < 0x10000) {
        out += static_cast<char16_t>(character);
    } else {
        character -= 0x10000;
        out += static_cast<char16_t>(0xD800 + (character >> 10));
        out += static_cast<char16_t>(0xDC00 + (character & 0x3FF));
    }
}
