#include "Sharewell/HTTP/Server/RequestPath.h"

#include <algorithm>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

namespace {

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           EqualsIgnoringCase(ConstData(text.substr(0, prefix.size())), ConstData(prefix));
}

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// Decodes one raw segment; false when it is refused.
bool DecodeSegment(std::string_view raw, std::string& decoded) {
    decoded.clear();
    for (std::size_t i = 0; i < raw.size(); ++i) {
        char c = raw[i];
        if (c == '%') {
            if (i + 2 >= raw.size() || !IsHexDigit(raw[i + 1]) || !IsHexDigit(raw[i + 2])) return false;
            c = static_cast<char>(HexDigitValue(raw[i + 1]) * 16 + HexDigitValue(raw[i + 2]));
            i += 2;
            if (c == '/' || c == '\\' || c == '\0') return false;
        } else if (c == '\\') {
            return false;
        }
        decoded += c;
    }
    return decoded != "." && decoded != "..";
}

}  // namespace

std::string_view RequestURLPath(std::string_view url) {
    if (StartsWithIgnoringCase(url, "http://") || StartsWithIgnoringCase(url, "https://")) {
        const std::size_t authority = url.find("//") + 2;
        const std::size_t pathStart = url.find_first_of("/?#", authority);
        if (pathStart == std::string_view::npos || url[pathStart] != '/') return "/";
        url.remove_prefix(pathStart);
    } else if (url.empty() || url.front() != '/') {
        return {};
    }
    return url.substr(0, url.find_first_of("?#"));
}

bool DecodeRequestPath(std::string_view url, std::string& path) {
    const std::string_view raw = RequestURLPath(url);
    if (raw.empty()) return false;
    std::string result;
    std::string segment;
    std::size_t position = 1;
    while (position <= raw.size()) {
        const std::size_t end = std::min(raw.find('/', position), raw.size());
        const std::string_view rawSegment = raw.substr(position, end - position);
        position = end + 1;
        if (rawSegment.empty()) continue;
        if (!DecodeSegment(rawSegment, segment)) return false;
        result += '/';
        result += segment;
    }
    path = result.empty() ? "/" : result;
    return true;
}

bool JoinUnderRoot(std::string_view root, std::string_view relative, std::string& full) {
    if (root.empty()) return false;
    std::string result(root);
    for (char& c : result) {
        if (c == '\\') c = '/';
    }
    while (result.size() > 1 && result.back() == '/') result.pop_back();
    bool named = false;
    std::size_t position = 0;
    while (position < relative.size()) {
        std::size_t end = relative.find_first_of("/\\", position);
        if (end == std::string_view::npos) end = relative.size();
        const std::string_view segment = relative.substr(position, end - position);
        position = end + 1;
        if (segment.empty()) continue;
        if (segment == "." || segment == ".." || segment.find('\0') != std::string_view::npos) return false;
        if (result.back() != '/') result += '/';
        result += segment;
        named = true;
    }
    if (!named) return false;
    full = std::move(result);
    return true;
}
