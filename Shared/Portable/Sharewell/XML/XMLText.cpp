/*
 * Checks names byte by byte and converts text to and from its escaped form. Both converters append
 * to the caller's string and copy unchanged stretches as whole runs, with a marker for where the
 * next run starts. The decoder reverses each replacement the escaper makes except the decimal one
 * for CR, which it leaves as it stands.
 */
#include "Sharewell/XML/XMLText.h"

#include <string_view>

bool IsXMLNameStartByte(unsigned char byte) {
    return (byte >= 'A' && byte <= 'Z') || (byte >= 'a' && byte <= 'z') || byte == '_' || byte == ':' || byte >= 0x80;
}

bool IsXMLNameByte(unsigned char byte) {
    return IsXMLNameStartByte(byte) || (byte >= '0' && byte <= '9') || byte == '-' || byte == '.';
}

bool IsValidXMLName(ConstData name) {
    // The empty test comes first because byte 0 is read right after it. "a-1" passes, while "1a"
    // and "-a" fail here.
    if (name.empty() || !IsXMLNameStartByte(name.bytes()[0])) return false;
    for (std::size_t i = 1; i < name.size(); ++i) {
        if (!IsXMLNameByte(name.bytes()[i])) return false;
    }
    return true;
}

bool IsXMLWhitespace(unsigned char byte) { return byte == ' ' || byte == '\t' || byte == '\r' || byte == '\n'; }

void AppendXMLEscaped(std::string& out, ConstData text, unsigned flags) {
    static const char kHex[] = "0123456789abcdef";
    const char* copied = text.begin;  // start of the bytes not yet copied
    for (const char* p = text.begin; p != text.end; ++p) {
        // Plain char may be signed, so without the cast a high byte could be negative and miss the
        // 0x80 test.
        const auto byte = static_cast<unsigned char>(*p);
        std::string_view replacement;
        // The replacement may point into this buffer, so it has to be appended within the same
        // pass of the loop.
        char reference[6];
        switch (byte) {
            case '&': replacement = "&amp;"; break;
            case '<': replacement = "&lt;"; break;
            case '>': replacement = "&gt;"; break;
            case '"':
                if (flags & kEscapeQuote) replacement = "&quot;";
                break;
            case '\r':
                if (flags & kEscapeCarriageReturn) replacement = "&#13;";
                break;
            default:
                // Works on bytes, not characters: 0xE9 becomes "&#xe9;", and a two-byte UTF-8
                // character becomes two references.
                if (byte >= 0x80 && (flags & kEscapeHighBytes)) {
                    reference[0] = '&';
                    reference[1] = '#';
                    reference[2] = 'x';
                    reference[3] = kHex[byte >> 4];
                    reference[4] = kHex[byte & 0x0F];
                    reference[5] = ';';
                    replacement = std::string_view(reference, sizeof reference);
                }
                break;
        }
        // An empty replacement leaves the byte in the pending run, to be copied later.
        if (replacement.empty()) continue;
        out.append(copied, p);
        out.append(replacement);
        copied = p + 1;
    }
    out.append(copied, text.end);
}

namespace {

int HexDigitValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The byte a reference at the start of `rest` stands for, and its length;
// -1 when it is none the reader decodes.
int DecodeReference(std::string_view rest, std::size_t& length) {
    static const struct {
        std::string_view text;
        char byte;
    } kNamed[] = {{"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}};
    for (const auto& named : kNamed) {
        if (rest.starts_with(named.text)) {
            length = named.text.size();
            return static_cast<unsigned char>(named.byte);
        }
    }
    if (!rest.starts_with("&#x")) return -1;
    // For "&#xe9;" the value is 14 * 16 + 9 = 233, the loop stops at index 5 and the length is 6.
    unsigned value = 0;
    std::size_t i = 3;
    for (; i < rest.size(); ++i) {
        const int digit = HexDigitValue(rest[i]);
        if (digit < 0) break;
        value = value * 16 + static_cast<unsigned>(digit);
        if (value > 0xFF) return -1;  // stays literal; also keeps the value from overflowing
    }
    // Refuses a reference with no digits, one cut off by the end of the text, or one without ";".
    // The end test must precede the read of rest[i].
    if (i == 3 || i == rest.size() || rest[i] != ';') return -1;
    length = i + 1;
    return static_cast<int>(value);
}

}  // namespace

void AppendXMLDecoded(std::string& out, ConstData text) {
    const std::string_view all = text.view();
    std::size_t copied = 0;
    // Decoded bytes are not scanned again, so "&amp;lt;" gives "&lt;" and not "<".
    for (std::size_t at = all.find('&'); at != std::string_view::npos; at = all.find('&', at)) {
        std::size_t length = 0;
        const int byte = DecodeReference(all.substr(at), length);
        // Zero is a valid decoded byte, so only a negative result means no reference. The search
        // then moves on by one byte, so "&&lt;" still gives "&<".
        if (byte < 0) {
            ++at;
            continue;
        }
        out.append(all.substr(copied, at - copied));
        out.push_back(static_cast<char>(byte));
        at += length;
        copied = at;
    }
    out.append(all.substr(copied));
}
