#include "Sharewell/Base/TextURLInternal.h"

#include <string_view>

#include "Sharewell/Base/Numerals.h"

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Decodes "%" escapes; form decoding also turns "+" into a blank and drops a
// "%" that is not followed by two hexadecimal digits.
std::string Decode(ConstData text, bool formDecoding) {
    const std::string_view all = text.view();
    std::string decoded;
    decoded.reserve(all.size());
    for (std::size_t i = 0; i < all.size(); ++i) {
        const char c = all[i];
        if (c == '%' && i + 2 < all.size() && IsHexDigit(all[i + 1]) && IsHexDigit(all[i + 2])) {
            decoded += static_cast<char>(HexDigitValue(all[i + 1]) * 16 + HexDigitValue(all[i + 2]));
            i += 2;
        } else if (c == '%' && formDecoding) {
            // dropped
        } else if (c == '+' && formDecoding) {
            decoded += ' ';
        } else {
            decoded += c;
        }
    }
    return decoded;
}

}  // namespace

StringPL URLDecodeStringPL(ConstData text) { return StringPL(Decode(text, true)); }

std::string URLDecodeToString(ConstData text) { return Decode(text, false); }

std::string URLEncodeToString(ConstData text, const CharacterSet& keep) {
    std::string encoded;
    encoded.reserve(text.size());
    for (char c : text.view()) {
        if (keep.Contains(c)) {
            encoded += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            encoded += '%';
            encoded += HexDigitCharacter(byte >> 4);
            encoded += HexDigitCharacter(byte & 15u);
        }
    }
    return encoded;
}

ListPL<Pair<StringPL, StringPL>> ParseQueryPairs(ConstData query) {
    ListPL<Pair<StringPL, StringPL>> pairs;
    std::string name;
    std::string value;
    bool inValue = false;
    auto finishPair = [&] {
        pairs.Append(Pair<StringPL, StringPL>(URLDecodeStringPL(ConstData(name)), URLDecodeStringPL(ConstData(value))));
    };
    for (char c : query.view()) {
        if (c == '&' || c == ';') {
            if (inValue) finishPair();  // a name without "=" is dropped
            name.clear();
            value.clear();
            inValue = false;
        } else if (c == '=' && !inValue) {
            inValue = true;
        } else {
            (inValue ? value : name) += c;
        }
    }
    if (!name.empty() || !value.empty()) finishPair();
    return pairs;
}
