#pragma once
// Text helpers the schema's writers share.

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

namespace schema_text {

// The text with ASCII letters in lower case.
inline std::string ToLower(std::string_view text) {
    std::string lower(text);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return lower;
}

// The text as an SQL string literal: in single quotes, each quote doubled.
inline std::string QuoteLiteral(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '\'') quoted.push_back('\'');
    }
    quoted.push_back('\'');
    return quoted;
}

}  // namespace schema_text
