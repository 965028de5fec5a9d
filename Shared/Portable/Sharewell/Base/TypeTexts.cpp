#include "Sharewell/Base/TypeTexts.h"

#include <cstdint>

namespace {

// Splits at "," found at depth 0; each "," must be followed by a blank,
// otherwise the given exception is raised. Stops after `limit` elements
// without looking at the rest.
template <typename Failure>
std::vector<std::string_view> SplitAtDepthZeroCommas(std::string_view text, std::size_t limit = SIZE_MAX) {
    std::vector<std::string_view> elements;
    while (elements.size() < limit) {
        const std::size_t comma = FindAtDepthZero(text, ',');
        elements.push_back(text.substr(0, comma));
        if (comma == text.size()) break;
        if (comma + 1 >= text.size() || text[comma + 1] != ' ') throw Failure();
        text.remove_prefix(comma + 2);
    }
    return elements;
}

}  // namespace

std::size_t FindAtDepthZero(std::string_view text, char wanted) {
    long depth = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (depth == 0 && c == wanted) return i;
        if (c == '(') {
            ++depth;
        } else if (c == ')') {
            if (depth == 0) throw MismatchedParentheses();
            --depth;
        }
    }
    if (depth != 0) throw MismatchedParentheses();
    return text.size();
}

bool EndsWithCloseParenthesis(std::string_view text) { return !text.empty() && text.back() == ')'; }

StructuredTypeName SplitStructuredTypeName(std::string_view text) {
    const std::size_t open = text.find('(');
    if (open == std::string_view::npos) throw BadStructuredTypeName();
    const std::string_view rest = text.substr(open);
    if (rest.size() < 4 || rest[1] != ' ' || rest.back() != ')' || rest[rest.size() - 2] != ' ') {
        throw BadStructuredTypeName();
    }
    return StructuredTypeName{text.substr(0, open), rest.substr(2, rest.size() - 4)};
}

std::vector<std::string_view> SplitTypeList(std::string_view members, std::size_t limit) {
    return SplitAtDepthZeroCommas<BadTypeList>(members, limit);
}

std::string_view UnwrapTupleElement(std::string_view element) {
    if (element.empty() || element.front() != '(' || element.back() != ')') return element;
    while (!element.empty() && element.front() == '(') element.remove_prefix(1);
    while (!element.empty() && element.back() == ')') element.remove_suffix(1);
    if (element.empty() || element.front() != ' ' || element.back() != ' ') throw BadTupleString();
    if (element.size() == 1) return std::string_view();
    return element.substr(1, element.size() - 2);
}

std::vector<std::string_view> SplitTuple(std::string_view tuple, std::size_t limit) {
    std::vector<std::string_view> elements = SplitAtDepthZeroCommas<BadTupleString>(tuple, limit);
    for (auto& element : elements) element = UnwrapTupleElement(element);
    return elements;
}
