#include "Sharewell/Base/TextUtilities.h"

#include <string>
#include <string_view>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

void ReplaceEvery(std::string& text, std::string_view find, char replacement) {
    std::string result;
    result.reserve(text.size());
    std::size_t from = 0;
    for (std::size_t at = text.find(find); at != std::string::npos; at = text.find(find, from)) {
        result.append(text, from, at - from);
        result += replacement;
        from = at + find.size();
    }
    result.append(text, from, std::string::npos);
    text = std::move(result);
}

bool IsLineBreak(char c) { return c == '\r' || c == '\n'; }

}  // namespace

StringPL FlattenLineBreaks(ConstData text) {
    std::string flat = text.ToString();
    ReplaceEvery(flat, "\r\n", ' ');
    ReplaceEvery(flat, "\n\r", ' ');
    ReplaceEvery(flat, "\n", ' ');
    ReplaceEvery(flat, "\r", ' ');
    return StringPL(std::move(flat));
}

StringPL ReplaceInvalidFileNameCharacters(ConstData text, char replacement) {
    constexpr std::string_view kInvalid = "\"*/:<>?\\|";
    std::string copy = text.ToString();
    for (char& c : copy)
        if (kInvalid.find(c) != std::string_view::npos) c = replacement;
    return StringPL(std::move(copy));
}

StringPL EscapeHTML(ConstData text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (char c : text.view()) {
        switch (c) {
            case '&': escaped += "&amp;"; break;
            case '<': escaped += "&lt;"; break;
            case '>': escaped += "&gt;"; break;
            case '"': escaped += "&quot;"; break;
            default: escaped += c; break;
        }
    }
    return StringPL(std::move(escaped));
}

Pair<StringPL, StringPL> SplitNameEqualsValue(ConstData text) {
    const std::string_view whole = text.view();
    const std::size_t equals = whole.find('=');
    if (equals == std::string_view::npos) throw NotNameEqualsValue();
    return {StringPL(whole.data(), equals), StringPL(whole.data() + equals + 1, whole.size() - equals - 1)};
}

ConstData FindHeaderField(ConstData text, ConstData name) {
    constexpr std::string_view kTrimmed = " \t\r\n";
    std::string_view trimmed = name.view();
    while (!trimmed.empty() && kTrimmed.find(trimmed.front()) != std::string_view::npos) trimmed.remove_prefix(1);
    while (!trimmed.empty() && kTrimmed.find(trimmed.back()) != std::string_view::npos) trimmed.remove_suffix(1);
    std::string field(trimmed);
    if (field.empty() || field.back() != ':') field += ':';

    const std::string_view all = text.view();
    for (std::size_t start = 0; start + field.size() <= all.size(); ++start) {
        if (start != 0 && !IsLineBreak(all[start - 1])) continue;
        if (!EqualsIgnoringCase(ConstData(all.substr(start, field.size())), ConstData(field))) continue;
        // Extend over the line and any folded continuation lines.
        std::size_t end = start;
        for (;;) {
            while (end < all.size() && !IsLineBreak(all[end])) ++end;
            std::size_t next = end;
            if (next < all.size() && all[next] == '\r') ++next;
            if (next < all.size() && all[next] == '\n' && (next == end || all[end] == '\r')) ++next;
            if (next < all.size() && next != end && (all[next] == ' ' || all[next] == '\t')) {
                end = next;
                continue;
            }
            break;
        }
        return ConstData(text.begin + start, text.begin + end);
    }
    return ConstData();
}
