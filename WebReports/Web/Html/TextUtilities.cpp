/*
 * Shortens, filters and splits text byte by byte, without regard to character encoding. The
 * functions do not depend on one another. HTMLTagReader alone keeps state: a cursor that NextToken
 * moves forward until AtEnd.
 */
#include "WebReports/Web/Html/TextUtilitiesInternal.h"

#include <algorithm>
#include <cstdint>

std::string ShortenText(std::string_view text, std::size_t maxLength, std::size_t minHead) {
    if (text.size() <= maxLength) return std::string(text);
    for (const char* separator : {" - ", "(", "[", ":"}) {
        const std::size_t at = text.rfind(separator);
        if (at == std::string_view::npos) continue;
        const std::string_view tail = text.substr(at);
        // Signed, because a tail longer than maxLength would wrap an unsigned difference to a huge
        // head. With maxLength 75 and a tail of 12 bytes the head gets 60, and 60 + 3 + 12 is 75.
        const std::int64_t head = static_cast<std::int64_t>(maxLength) - 3 - static_cast<std::int64_t>(tail.size());
        if (head >= static_cast<std::int64_t>(minHead)) {
            return std::string(text.substr(0, static_cast<std::size_t>(head))) + "..." + std::string(tail);
        }
    }
    // maxLength below 3 cannot hold the dots; the text is cut to it.
    if (maxLength < 3) return std::string(text.substr(0, maxLength));
    // Cuts excess bytes around the middle, the dots included. For 100 bytes and maxLength 75,
    // excess is 28 and half 50, so bytes 0 to 35 and 64 to 99 stay: 36 + 3 + 36 is 75.
    const std::size_t excess = text.size() + 3 - maxLength;
    const std::size_t half = text.size() / 2;
    const std::size_t headLength = half >= excess / 2 ? half - excess / 2 : 0;
    const std::size_t tailStart = std::min(text.size(), half + (excess + 1) / 2);
    return std::string(text.substr(0, headLength)) + "..." + std::string(text.substr(tailStart));
}

std::string StripToAlphanumeric(std::string_view text, std::string_view extra) {
    std::string kept;
    for (char c : text) {
        const bool alphanumeric = (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        if (alphanumeric || extra.find(c) != std::string_view::npos) kept += c;
    }
    return kept;
}

std::string HTMLTagReader::NextToken() {
    if (AtEnd()) return std::string();
    std::size_t end;
    if (text_[cursor_] == '<') {
        end = text_.find('>', cursor_);
        end = end == std::string::npos ? text_.size() : end + 1;
    } else {
        end = text_.find('<', cursor_);
        if (end == std::string::npos) end = text_.size();
    }
    std::string token = text_.substr(cursor_, end - cursor_);
    // Each token holds at least one byte, so a loop until AtEnd finishes.
    cursor_ = end;
    return token;
}

std::string LineBreaksAsHTML(std::string_view text) {
    std::string html;
    html.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '\r' || c == '\n') {
            html += "<br />\n";
            // Skips the LF of a CR LF pair, which would otherwise count as a second break.
            if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        } else {
            html += c;
        }
    }
    return html;
}
