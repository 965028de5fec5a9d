#include "Windows/Controls/ListItemTextComparison.h"

#include <cstdint>
#include <limits>

#include "Sharewell/Base/TextCompare.h"
#include "Windows/Controls/ListItemTextComparisonInternal.h"

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

std::string_view WithoutLeadingBlanks(std::string_view text) {
    while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
    return text;
}

// An optional sign and the decimal digits that follow, up to the first
// other character; 0 when there are none. Values beyond 64 bits stay at the
// largest one of their sign.
std::int64_t LeadingNumber(std::string_view text) {
    std::size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '-' || text[at] == '+')) {
        negative = text[at] == '-';
        ++at;
    }
    std::uint64_t magnitude = 0;
    const std::uint64_t limit = negative ? static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1
                                         : static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
    for (; at < text.size() && IsDigit(text[at]); ++at) {
        const auto digit = static_cast<std::uint64_t>(text[at] - '0');
        magnitude = magnitude > (limit - digit) / 10 ? limit : magnitude * 10 + digit;
    }
    if (!negative) return static_cast<std::int64_t>(magnitude);
    return magnitude == limit ? std::numeric_limits<std::int64_t>::min() : -static_cast<std::int64_t>(magnitude);
}

int CompareText(std::string_view a, std::string_view b) { return CompareIgnoringCase(ConstData(a), ConstData(b)); }

int CompareNumbers(std::int64_t a, std::int64_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

int CompareWhenOneIsEmpty(std::string_view a, std::string_view b) {
    if (a.empty()) return b.empty() ? 0 : -1;
    return 1;
}

std::string_view DropLeading(std::string_view text, bool (*wanted)(char)) {
    while (!text.empty() && wanted(text.front())) text.remove_prefix(1);
    return text;
}

bool IsNotDigit(char c) { return !IsDigit(c); }

std::string_view LeadingRun(std::string_view text, bool (*wanted)(char)) {
    std::size_t length = 0;
    while (length < text.size() && wanted(text[length])) ++length;
    return text.substr(0, length);
}

}  // namespace

int CompareTextNatural(std::string_view a, std::string_view b) {
    a = WithoutLeadingBlanks(a);
    b = WithoutLeadingBlanks(b);
    if (a.empty() || b.empty()) return CompareWhenOneIsEmpty(a, b);

    std::int64_t numA = LeadingNumber(a);
    if (numA == 0 && a.front() != '0') return CompareText(a, b);
    std::int64_t numB = LeadingNumber(b);
    if (numB == 0 && b.front() != '0') return CompareText(a, b);

    // first/second/year, then the time after a blank.
    const std::size_t slashA1 = a.find('/');
    const std::size_t slashB1 = b.find('/');
    const std::size_t slashA2 = slashA1 == std::string_view::npos ? slashA1 : a.find('/', slashA1 + 1);
    const std::size_t slashB2 = slashB1 == std::string_view::npos ? slashB1 : b.find('/', slashB1 + 1);
    if (slashA2 != std::string_view::npos && slashB2 != std::string_view::npos) {
        if (const int order =
                CompareNumbers(LeadingNumber(a.substr(slashA2 + 1)), LeadingNumber(b.substr(slashB2 + 1))))
            return order;
        if (const int order = CompareNumbers(numA, numB)) return order;
        if (const int order =
                CompareNumbers(LeadingNumber(a.substr(slashA1 + 1)), LeadingNumber(b.substr(slashB1 + 1))))
            return order;
        const std::size_t blankA = a.find(' ', slashA2 + 1);
        const std::size_t blankB = b.find(' ', slashB2 + 1);
        if (blankA != std::string_view::npos && blankB != std::string_view::npos) {
            a = a.substr(blankA + 1);
            b = b.substr(blankB + 1);
            numA = LeadingNumber(a);
            numB = LeadingNumber(b);
        }
    }

    if (const int order = CompareNumbers(numA, numB)) return order;
    if (!a.empty() && (a.front() == '-' || a.front() == '+')) a.remove_prefix(1);
    if (!b.empty() && (b.front() == '-' || b.front() == '+')) b.remove_prefix(1);
    for (;;) {
        a = DropLeading(a, IsDigit);
        b = DropLeading(b, IsDigit);
        if (a.empty() || b.empty()) return CompareWhenOneIsEmpty(a, b);
        const std::string_view wordA = LeadingRun(a, IsNotDigit);
        const std::string_view wordB = LeadingRun(b, IsNotDigit);
        if (const int order = CompareText(wordA, wordB)) return order;
        a.remove_prefix(wordA.size());
        b.remove_prefix(wordB.size());
        if (a.empty() || b.empty()) return CompareWhenOneIsEmpty(a, b);
        if (const int order = CompareNumbers(LeadingNumber(a), LeadingNumber(b))) return order;
    }
}

int CompareItemTextPlain(std::string_view a, std::string_view b, bool descending) {
    const int sign = descending ? -1 : 1;
    a = WithoutLeadingBlanks(a);
    b = WithoutLeadingBlanks(b);
    if (!a.empty() && !b.empty()) return CompareText(a, b) * sign;
    if (a.empty() && !b.empty()) return -sign;
    if (!a.empty()) return sign;
    return 0;
}

int CompareItemTextNatural(std::string_view a, std::string_view b, bool descending) {
    return CompareTextNatural(a, b) * (descending ? -1 : 1);
}
