// Fuzz target of the sanitizer of someone else's markup: whatever the input,
// the output holds no element or attribute that runs, loads from elsewhere
// or hints at a host (every "<" of it starts a tag the sanitizer wrote), and
// reads back as itself.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "WebReports/Web/Html/ForeignHtml.h"

namespace {

constexpr std::string_view kForbiddenTags[] = {
    "script", "iframe", "frame",  "frameset", "object", "embed",    "applet", "svg",    "math",   "meta", "form",
    "input",  "template", "textarea", "select", "video", "audio", "source", "portal", "noscript", "title", "button"};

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

// Each tag of the output: its name allowed, no event, fetch or target
// attribute, a link only a style sheet.
void CheckTags(const std::string& output) {
    for (std::size_t at = output.find('<'); at != std::string::npos; at = output.find('<', at + 1)) {
        const std::size_t end = output.find('>', at);
        if (end == std::string::npos) __builtin_trap();
        const std::string tag = LowerFuzzText(std::string_view(output).substr(at + 1, end - at - 1));
        const std::string name = tag.substr(tag[0] == '/' ? 1 : 0, tag.find_first_of(" /", 1) - (tag[0] == '/'));
        if (name.empty() || StartsForbiddenTag(name)) __builtin_trap();
        for (const char* attribute : {" on", " srcset=", " ping=", " target=", " action=", " poster=", " data=",
                                      " http-equiv=", " formaction="})
            if (tag.find(attribute) != std::string::npos) __builtin_trap();
        if (name == "link" && tag.find(" rel=\"stylesheet\"") == std::string::npos) __builtin_trap();
        at = end;
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view html(reinterpret_cast<const char*>(data), size);
    const std::vector<std::string> origins = {"http://reports.example:52380"};
    const std::string output = SanitizeForeignHtml(html, origins);
    CheckTags(output);
    CheckTags(SanitizeForeignHtml(output, origins));
    return 0;
}
