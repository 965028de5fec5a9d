/*
 * Splits a template into literal and field tokens and builds the expanded text from them. Listing
 * and expanding both go through the same splitter, so they accept the same templates and raise the
 * same errors. Tokens and names are views into the template, which has to outlive them.
 */
#include "Sharewell/Format/FormatTemplate.h"

#include <algorithm>

#include "Sharewell/Format/FormatErrors.h"

namespace {

// Plain ASCII ranges, independent of the C locale; bytes of non-ASCII UTF-8 characters are
// refused.
bool IsNameCharacter(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

}  // namespace

std::vector<FormatToken> SplitFormatTemplate(std::string_view text) {
    std::vector<FormatToken> tokens;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t open = text.find('{', at);
        // Text before the next brace becomes a literal. "a{x}b" gives literal "a", field "x",
        // literal "b"; adjacent fields get no empty literal between them.
        if (open != at) {
            const std::size_t literalEnd = open == std::string_view::npos ? text.size() : open;
            tokens.push_back({false, text.substr(at, literalEnd - at)});
            if (open == std::string_view::npos) break;
        }
        const std::size_t close = text.find('}', open + 1);
        if (close == std::string_view::npos) throw BadFormatStringError();
        const std::string_view name = text.substr(open + 1, close - open - 1);
        if (name.empty() || !std::all_of(name.begin(), name.end(), IsNameCharacter)) {
            throw ImproperFormatVariableName();
        }
        tokens.push_back({true, name});
        at = close + 1;
    }
    return tokens;
}

std::string_view BuiltInFormatField(std::string_view name) {
    if (name == "_obrace") return "{";
    if (name == "_cbrace") return "}";
    if (name == "_tab") return "\t";
    if (name == "_cr") return "\r";
    if (name == "_lf") return "\n";
    if (name == "_crlf") return "\r\n";
    throw UndefinedFormatVariable();
}

std::vector<std::string_view> ListFormatArgumentFields(std::string_view text) {
    std::vector<std::string_view> names;
    for (const FormatToken& token : SplitFormatTemplate(text)) {
        if (!token.isField || IsBuiltInFormatFieldName(token.text)) continue;
        // A repeated name keeps its first place, so "{x}{y}{x}" lists x, y.
        if (std::find(names.begin(), names.end(), token.text) == names.end()) names.push_back(token.text);
    }
    return names;
}

std::string ExpandFormatTemplate(std::string_view text,
                                 const std::function<std::string_view(std::string_view)>& lookup) {
    std::string expanded;
    expanded.reserve(text.size());
    for (const FormatToken& token : SplitFormatTemplate(text)) {
        if (!token.isField) {
            expanded += token.text;
        } else if (IsBuiltInFormatFieldName(token.text)) {
            expanded += BuiltInFormatField(token.text);
        } else {
            // Appended as it is and not split again, so braces in a value stay text.
            expanded += lookup(token.text);
        }
    }
    return expanded;
}
