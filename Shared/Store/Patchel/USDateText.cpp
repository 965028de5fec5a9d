/*
 * Turns date text into a date in two steps: the text is cut into number and month tokens, then the
 * kinds and digit counts of the tokens decide which number is the day, the month and the year. A
 * weekday name must be a known one but leaves no token, and separators do no more than divide
 * tokens, so "6/10/2008" and "6-10-2008" read alike. An unknown word or character ends the reading
 * with no date. Whichever order is chosen, MakeDate decides last whether the date exists.
 */
#include "Store/Patchel/USDateText.h"

#include <cctype>
#include <string>
#include <vector>

#include "Sharewell/Base/TextCompare.h"

namespace {

struct Token {
    enum Kind { Number, Month, Weekday } kind;
    int value;
    std::size_t digits;
};

constexpr const char* kMonths[] = {"january", "february", "march",     "april",   "may",      "june",
                                   "july",    "august",   "september", "october", "november", "december"};
constexpr const char* kWeekdays[] = {"sunday", "monday", "tuesday", "wednesday", "thursday", "friday", "saturday"};

// A month or weekday name, whole or cut to at least three letters.
bool MatchesName(const std::string& word, const char* name) {
    // Three letters are enough to tell all these names apart, and longer cuts such as "Sept" pass
    // too.
    const std::size_t length = std::char_traits<char>::length(name);
    if (word.size() < 3 || word.size() > length) return false;
    return EqualsIgnoringCase(word, std::string_view(name, word.size()));
}

// The number of digits counts, not just the value: "08" becomes 2008, but "0008" stays 8 and is
// then refused by MakeDate.
int ExpandYear(int year, std::size_t digits) {
    if (digits > 2) return year;
    return year < 30 ? 2000 + year : 1900 + year;
}

std::optional<Date> MakeDate(int year, int month, int day) {
    Date date{static_cast<std::uint8_t>(day), month, year};
    // The day is checked as an int because the cast above wraps: 266 would be stored as 10.
    // February 30 passes this range and is left to IsValid.
    if (day < 1 || day > 31 || year < 100 || year > 9999 || !date.IsValid()) return std::nullopt;
    return date;
}

}  // namespace

std::optional<Date> ParseUSDateText(ConstData text) {
    std::vector<Token> tokens;
    const std::string_view view = text.view();
    std::size_t i = 0;
    while (i < view.size()) {
        const unsigned char c = static_cast<unsigned char>(view[i]);
        if (std::isdigit(c)) {
            std::size_t start = i;
            int value = 0;
            // Stopping at six digits keeps the value below 1,000,000, so the int cannot overflow.
            while (i < view.size() && std::isdigit(static_cast<unsigned char>(view[i])) && i - start < 6)
                value = value * 10 + (view[i++] - '0');
            // In "6/10/2008 12:00:00 AM" the 12 is dropped here, before it could become a fourth
            // number.
            if (i < view.size() && view[i] == ':') break;  // a time of day: the date ended before it
            tokens.push_back(Token{Token::Number, value, i - start});
        } else if (std::isalpha(c)) {
            std::string word;
            while (i < view.size() && std::isalpha(static_cast<unsigned char>(view[i]))) word += view[i++];
            if (EqualsIgnoringCase(word, "am") || EqualsIgnoringCase(word, "pm")) break;
            bool known = false;
            for (int m = 0; m < 12 && !known; ++m)
                if (MatchesName(word, kMonths[m])) {
                    tokens.push_back(Token{Token::Month, m + 1, 0});
                    known = true;
                }
            for (int d = 0; d < 7 && !known; ++d)
                if (MatchesName(word, kWeekdays[d])) known = true;  // weekday names are read over
            if (!known) return std::nullopt;
            if (i < view.size() && view[i] == '.') ++i;
        } else if (c == '/' || c == '-' || c == ',' || c == ' ' || c == '\t' || c == '.') {
            ++i;
        } else {
            return std::nullopt;
        }
    }

    std::vector<Token> numbers;
    // Points into tokens, which must not grow from here on.
    const Token* month = nullptr;
    for (const Token& token : tokens) {
        if (token.kind == Token::Number) numbers.push_back(token);
        if (token.kind == Token::Month) {
            if (month) return std::nullopt;
            month = &token;
        }
    }
    if (month) {
        if (numbers.size() != 2) return std::nullopt;
        // "June 10, 2008" and "10 June 2008": the day is the number of at most
        // two digits that fits a day; the other is the year.
        const Token& first = numbers[0];
        const Token& second = numbers[1];
        // In "10 Jun 2008" the 10 passes and is the day; in "2008 June 10" the four digits fail
        // the test, so the second number is the day.
        if (first.digits <= 2 && first.value <= 31 && second.digits != 0)
            return MakeDate(ExpandYear(second.value, second.digits), month->value, first.value);
        return MakeDate(ExpandYear(first.value, first.digits), month->value, second.value);
    }
    if (numbers.size() != 3) return std::nullopt;
    // Three or more digits in front mean year, month, day, as in "2008-06-10"; otherwise the order
    // is month, day, year.
    if (numbers[0].digits >= 3) return MakeDate(numbers[0].value, numbers[1].value, numbers[2].value);
    return MakeDate(ExpandYear(numbers[2].value, numbers[2].digits), numbers[0].value, numbers[1].value);
}
