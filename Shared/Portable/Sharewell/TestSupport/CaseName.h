#pragma once
// Names for table-driven test cases.

#include <string>
#include <string_view>

// A name for a case in test listings: letters and digits as they are, every
// other byte as "_" and two hexadecimal digits (test runners choke on some
// punctuation, and the names must stay distinct).
inline std::string CaseName(std::string_view text) {
    static constexpr char kHex[] = "0123456789abcdef";
    std::string name;
    for (char c : text) {
        const bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
        if (keep) {
            name += c;
        } else {
            const auto byte = static_cast<unsigned char>(c);
            name += {'_', kHex[byte >> 4], kHex[byte & 15]};
        }
    }
    return name.empty() ? "empty" : name;
}
