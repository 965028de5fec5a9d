// Fuzz target of the sanitizer of someone else's markup: whatever the input,
// the output holds no element or attribute that runs, loads from elsewhere
// or hints at a host (every "<" of it starts a tag the sanitizer wrote), and
// sanitized again it gives itself, byte for byte.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Web/Html/ForeignHtml.h"

namespace {

constexpr std::string_view kForbiddenTags[] = {
    "script", "iframe",   "frame",    "frameset", "object", "embed", "applet", "svg",    "math",     "meta",  "form",
    "input",  "template", "textarea", "select",   "video",  "audio", "source", "portal", "noscript", "title", "button"};

bool StartsForbiddenTag(std::string_view name) {
    for (std::string_view forbidden : kForbiddenTags)
        if (name == forbidden) return true;
    return false;
}

std::string LowerFuzzText(std::string_view text) {
    std::string lower(text);
    for (char& c : lower) c = AsciiLower(c);
    return lower;
}

bool IsForbiddenAttribute(std::string_view name) {
    if (name.rfind("on", 0) == 0) return true;
    for (std::string_view forbidden :
         {"srcset", "ping", "action", "poster", "data", "http-equiv", "formaction", "content", "srcdoc"})
        if (name == forbidden) return true;
    return false;
}

// Each tag of the output, as the sanitizer writes them (`<name`, then
// ` name="value"` with every quote of a value escaped, then `>`): its name
// allowed, no event or fetch attribute, a target only "_top" on a link with
// an address, a link element only a style sheet.
void CheckTags(const std::string& output) {
    for (std::size_t at = output.find('<'); at != std::string::npos; at = output.find('<', at + 1)) {
        const std::size_t end = output.find('>', at);
        if (end == std::string::npos) __builtin_trap();
        const std::string tag = LowerFuzzText(std::string_view(output).substr(at + 1, end - at - 1));
        const bool closing = tag[0] == '/';
        std::size_t position = closing ? 1 : 0;
        const std::size_t nameEnd = std::min(tag.find(' ', position), tag.size());
        const std::string name = tag.substr(position, nameEnd - position);
        if (name.empty() || StartsForbiddenTag(name)) __builtin_trap();
        bool styleSheet = false;
        bool address = false;
        for (position = nameEnd; position < tag.size();) {
            if (closing || tag[position] != ' ') __builtin_trap();
            const std::size_t equals = tag.find("=\"", position);
            if (equals == std::string::npos) __builtin_trap();
            const std::size_t valueEnd = tag.find('"', equals + 2);
            if (valueEnd == std::string::npos) __builtin_trap();
            const std::string attribute = tag.substr(position + 1, equals - position - 1);
            const std::string value = tag.substr(equals + 2, valueEnd - equals - 2);
            if (IsForbiddenAttribute(attribute)) __builtin_trap();
            if (attribute == "rel") styleSheet = value == "stylesheet";
            if (attribute == "href") address = true;
            if (attribute == "target" && (name != "a" || value != "_top" || !address)) __builtin_trap();
            position = valueEnd + 1;
        }
        if (name == "link" && !closing && !styleSheet) __builtin_trap();
        at = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const ForeignHtmlPlace place{{"http://reports.example:52380"}, "", {}};
    const std::string output = SanitizeForeignHtml(html, place).markup;
    CheckTags(output);
    if (SanitizeForeignHtml(output, place).markup != output) __builtin_trap();
    return 0;
}
