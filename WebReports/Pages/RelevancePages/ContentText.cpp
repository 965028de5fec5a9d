/*
 * Cuts the first item out of a tuple text, and converts severities and packed identifiers for
 * display. A TupleCursor looks for the first comma outside parentheses, takes the range before it,
 * then strips that range. No state is kept between calls.
 */
#include "WebReports/Pages/RelevancePages/ContentTextInternal.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "Sharewell/Format/FormatString.h"

const char* FindTopLevelCharacter(const char* begin, const char* end, char character) {
    int depth = 0;
    for (const char* p = begin; p != end; ++p) {
        // Returning at the match leaves the rest unchecked: "a, b)" yields its comma without an
        // exception.
        if (depth == 0 && *p == character) return p;
        if (*p == '(') {
            ++depth;
        } else if (*p == ')') {
            if (depth == 0) throw MismatchedParentheses();
            --depth;
        }
    }
    if (depth != 0) throw MismatchedParentheses();
    return end;
}

ConstData SplitTupleFirst(const char* begin, const char* end) {
    const char* comma = FindTopLevelCharacter(begin, end, ',');
    if (comma == end) return ConstData(begin, end);
    if (comma + 1 == end || comma[1] != ' ') throw BadTupleString();
    return ConstData(begin, comma);
}

ConstData StripTupleParentheses(const char* begin, const char* end) {
    // The empty test comes first, so end[-1] is never read before the range.
    if (begin == end || *begin != '(' || end[-1] != ')') return ConstData(begin, end);
    while (begin != end && *begin == '(') ++begin;
    while (end != begin && end[-1] == ')') --end;
    // The length test keeps a single blank from counting as both ends: "( )" throws.
    if (end - begin < 2 || *begin != ' ' || end[-1] != ' ') throw BadTupleString();
    return ConstData(begin + 1, end - 1);
}

TupleCursor::TupleCursor(const char* begin, const char* end)
    : whole(begin, end),
      first(SplitTupleFirst(begin, end)),
      firstStripped(StripTupleParentheses(first.begin, first.end)) {}

namespace {

const char* const kSeverityNames[] = {"Unclassified", "Low", "Moderate", "Important", "Critical", "None"};

struct SeverityEntry {
    const char* name;
    int index;
};
// Sorted by name for the search by halving.
const SeverityEntry kSeverities[] = {{"Critical", 4}, {"Important", 3}, {"Low", 1}, {"Moderate", 2}};

}  // namespace

const char* SeverityName(int index) { return index >= 0 && index <= 5 ? kSeverityNames[index] : ""; }

int SeverityFromName(const std::string& name) {
    const auto found = std::lower_bound(
        std::begin(kSeverities), std::end(kSeverities), name,
        [](const SeverityEntry& entry, const std::string& key) { return std::strcmp(entry.name, key.c_str()) < 0; });
    // The search yields the first entry not below the name, so "High" lands on "Important"; the
    // equality test turns that into 0.
    return found != std::end(kSeverities) && name == found->name ? found->index : 0;
}

std::string FormatSplitIdentifier(std::uint32_t value) {
    char text[24];
    std::snprintf(text, sizeof text, "%02x-%u", value >> 24, value & 0xFFFFFFu);
    return text;
}
