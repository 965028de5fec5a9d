#include "Windows/GetPost/ResponseHeaderParser.h"

#include <cstdlib>
#include <string_view>

#include "Sharewell/Base/TextCompare.h"

namespace {

bool IsSpaceOrTab(char c) { return c == ' ' || c == '\t'; }

bool StartsIgnoringCase(std::string_view line, std::string_view prefix) {
    if (line.size() < prefix.size()) return false;
    for (std::size_t i = 0; i < prefix.size(); ++i) {
        if (AsciiLower(line[i]) != prefix[i]) return false;
    }
    return true;
}

std::size_t SkipBlanks(std::string_view text, std::size_t at) {
    while (at < text.size() && IsSpaceOrTab(text[at])) ++at;
    return at;
}

// The decimal number at the start of text, read as strtoll does (sign
// allowed, digits until the first other byte, 0 when there are none).
std::int64_t ReadDecimal(std::string_view text) {
    const std::string copy(text.substr(0, 32));
    return std::strtoll(copy.c_str(), nullptr, 10);
}

}  // namespace

ResponseHeaderParser::ResponseHeaderParser(std::size_t serverChallengeCapacity, std::size_t proxyChallengeCapacity)
    : serverCapacity_(serverChallengeCapacity), proxyCapacity_(proxyChallengeCapacity) {}

std::size_t ResponseHeaderParser::Feed(const char* data, std::size_t size) {
    if (complete_) return 0;
    for (std::size_t i = 0; i < size; ++i) {
        const char byte = data[i];
        const char before = previous_;
        previous_ = byte;
        if (byte == '\n' && before == '\r') continue;  // the LF of a CR LF pair
        if (byte == '\r' || byte == '\n') {
            if (lastSeen_ == '\r' || lastSeen_ == '\n') {
                lastSeen_ = byte;
                complete_ = true;
                headAsSent_ = head_;
                for (char& c : head_) c = AsciiLower(c);
                return i + 1;
            }
            head_ += byte;
            lastSeen_ = byte;
            ExamineLine(lineStart_, head_.size());
            lineStart_ = head_.size();
            ++lineCount_;
            continue;
        }
        head_ += byte;
        lastSeen_ = byte;
    }
    return size;
}

void ResponseHeaderParser::ExamineLine(std::size_t begin, std::size_t end) {
    // end includes the line-end byte.
    const std::string_view whole(head_.data() + begin, end - begin);
    const std::string_view line = whole.substr(0, whole.size() - 1);
    if (lineCount_ == 0 && StartsIgnoringCase(line, "http/")) {
        std::size_t at = 0;
        while (at < line.size() && !IsSpaceOrTab(line[at])) ++at;
        status_ = static_cast<int>(ReadDecimal(line.substr(SkipBlanks(line, at))));
        return;
    }
    if (StartsIgnoringCase(line, "content-length:")) {
        contentLength_ = ReadDecimal(line.substr(SkipBlanks(line, 15)));
        lengthGiven_ = true;
    } else if (StartsIgnoringCase(line, "www-authenticate:")) {
        const std::string_view value = whole.substr(SkipBlanks(whole, 17));
        serverChallenge_ = value.substr(0, serverCapacity_ > 0 ? serverCapacity_ - 1 : 0);
    } else if (StartsIgnoringCase(line, "proxy-authenticate:")) {
        const std::string_view value = whole.substr(SkipBlanks(whole, 19));
        proxyChallenge_ = value.substr(0, proxyCapacity_ > 0 ? proxyCapacity_ - 1 : 0);
    }
}
