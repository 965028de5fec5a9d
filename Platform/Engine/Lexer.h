#pragma once
// Splits an expression's text into tokens: words, integer literals, string
// literals and punctuation. Lexical faults raise their parse exceptions.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

enum class TokenKind { Word, Integer, String, Symbol, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;              // word in lower case, symbol, or decoded string
    std::uint64_t integer = 0;     // value of an integer literal
    bool integerTooLarge = false;  // beyond 9223372036854775807 (ok only after "-" for the minimum)
};

inline constexpr std::size_t kMaximumWordLength = 255;
inline constexpr std::size_t kMaximumPhraseLength = 255;
inline constexpr std::size_t kMaximumStringLength = 1024 * 1024;

// The tokens of text, ending with one End token.
std::vector<Token> Tokenize(const std::string& text);
