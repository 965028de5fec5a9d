/*
 * Scans the text once from left to right, choosing the token's kind from its first character and
 * consuming as much as belongs to it. White space only separates tokens. The first fault throws,
 * so a caller gets either the full list, closed by an End token, or none.
 */
#include "Platform/Engine/Lexer.h"

#include "Platform/Engine/EngineErrors.h"

namespace {

bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }
bool IsLetter(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_'; }
bool IsDigit(unsigned char c) { return c >= '0' && c <= '9'; }
int HexValue(unsigned char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}
bool IsComparisonCharacter(unsigned char c) { return c == '=' || c == '!' || c == '<' || c == '>'; }
bool IsSingleSymbol(unsigned char c) {
    return c == '(' || c == ')' || c == ',' || c == ';' || c == '+' || c == '-' || c == '*' || c == '/' || c == '&';
}

}  // namespace

std::vector<Token> Tokenize(const std::string& text) {
    std::vector<Token> tokens;
    std::size_t i = 0;
    const std::size_t n = text.size();
    while (i < n) {
        // Unsigned, so that bytes from 0x80 up compare as large values instead of negative ones.
        auto c = static_cast<unsigned char>(text[i]);
        if (IsWhite(c)) {
            ++i;
            continue;
        }
        Token token;
        if (IsLetter(c)) {
            std::size_t start = i;
            while (i < n &&
                   (IsLetter(static_cast<unsigned char>(text[i])) || IsDigit(static_cast<unsigned char>(text[i]))))
                ++i;
            if (i - start > kMaximumWordLength) throw WordTooLong();
            token.kind = TokenKind::Word;
            token.text = text.substr(start, i - start);
            // Folds ASCII letters only, independent of the locale.
            for (char& ch : token.text) ch = (ch >= 'A' && ch <= 'Z') ? static_cast<char>(ch - 'A' + 'a') : ch;
        } else if (IsDigit(c)) {
            token.kind = TokenKind::Integer;
            std::uint64_t value = 0;
            while (i < n && IsDigit(static_cast<unsigned char>(text[i]))) {
                unsigned digit = static_cast<unsigned>(text[i] - '0');
                // Tests before multiplying, so the value never wraps. At 1844674407370955161 a
                // further digit 5 still fits and gives 18446744073709551615, while a 6 sets the
                // flag. Once set, the flag stays and the value means nothing.
                if (value > (UINT64_MAX - digit) / 10)
                    token.integerTooLarge = true;
                else
                    value = value * 10 + digit;
                ++i;
            }
            // 9223372036854775808 itself passes unflagged, because after a minus sign it is the
            // smallest signed 64-bit number. Whoever reads the token must tell the two uses apart.
            if (value > 9223372036854775808ull) token.integerTooLarge = true;
            token.integer = value;
            // A numeral run straight into letters ("3rd") is no token of the language.
            if (i < n && IsLetter(static_cast<unsigned char>(text[i]))) throw ParsingFailure();
        } else if (c == '"') {
            token.kind = TokenKind::String;
            ++i;
            bool closed = false;
            while (i < n) {
                auto b = static_cast<unsigned char>(text[i]);
                if (b == '"') {
                    closed = true;
                    ++i;
                    break;
                }
                // An escape is a percent sign and two hex digits: %41 gives "A", and %22 is the
                // way to put a quote inside a string. In "a%4" the closing quote stands where the
                // second digit belongs, so StringEncodingError is thrown.
                if (b == '%') {
                    int high = i + 1 < n ? HexValue(static_cast<unsigned char>(text[i + 1])) : -1;
                    int low = i + 2 < n ? HexValue(static_cast<unsigned char>(text[i + 2])) : -1;
                    if (high < 0 || low < 0) {
                        // An unfinished text is reported as such before its escapes.
                        if (text.find('"', i) == std::string::npos) throw UnfinishedStringConstant();
                        throw StringEncodingError();
                    }
                    token.text += static_cast<char>(high * 16 + low);
                    i += 3;
                } else {
                    token.text += static_cast<char>(b);
                    ++i;
                }
                // Counts decoded bytes, so an escape counts as one.
                if (token.text.size() > kMaximumStringLength) throw StringConstantTooLong();
            }
            if (!closed) throw UnfinishedStringConstant();
        } else if (IsComparisonCharacter(c)) {
            std::size_t start = i;
            while (i < n && IsComparisonCharacter(static_cast<unsigned char>(text[i]))) ++i;
            std::string run = text.substr(start, i - start);
            if (run != "=" && run != "!=" && run != "<" && run != "<=" && run != ">" && run != ">=")
                throw InvalidOperator();
            token.kind = TokenKind::Symbol;
            token.text = run;
        } else if (IsSingleSymbol(c)) {
            token.kind = TokenKind::Symbol;
            token.text = std::string(1, static_cast<char>(c));
            ++i;
        } else if (c >= 0x21 && c <= 0x7E) {
            // Printable ASCII with no role outside strings, such as "?", is reported as a bad
            // operator; control characters and bytes above 0x7E go to the branch below.
            throw InvalidOperator();
        } else {
            throw UnexpectedCharacter();
        }
        tokens.push_back(std::move(token));
    }
    tokens.push_back(Token{});
    return tokens;
}
