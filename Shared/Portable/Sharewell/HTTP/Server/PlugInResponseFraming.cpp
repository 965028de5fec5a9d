#include "Sharewell/HTTP/Server/PlugInResponseFraming.h"

#include <algorithm>
#include <string_view>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Server/HTTPRequest.h"

namespace {

bool EqualsFolded(std::string_view a, std::string_view b) { return EqualsIgnoringCase(ConstData(a), ConstData(b)); }

// A head longer than this is not followed: the connection ends after it.
constexpr std::size_t kMostHeadBytes = 64 * 1024;

std::string_view TrimmedHeadText(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

// The decimal value of text made of digits only; false for anything else.
bool DigitsValue(std::string_view text, std::uint64_t& value) {
    if (text.empty() || text.size() > 18) return false;
    value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    return true;
}

}  // namespace

void PlugInResponseFraming::Feed(ConstData data) {
    if (unframed_ || data.empty()) return;
    if (headComplete_) {
        bodyBytes_ += data.size();
        return;
    }
    // Looks for the empty line from where the last feed ended, keeping the
    // line ends seen before so that an empty line split over feeds counts.
    const std::size_t before = head_.size();
    const std::size_t room = kMostHeadBytes - before;
    head_.append(data.begin, std::min(room, data.size()));
    std::size_t scan = before > 2 ? before - 2 : 0;
    for (std::size_t newline = head_.find('\n', scan); newline != std::string::npos;
         newline = head_.find('\n', newline + 1)) {
        // The line ending at this newline is empty (a CR alone counts as empty).
        std::size_t lineStart = newline;
        while (lineStart > 0 && head_[lineStart - 1] != '\n') --lineStart;
        const std::string_view line(head_.data() + lineStart, newline - lineStart);
        if (line.empty() || line == "\r") {
            if (lineStart == 0) {
                unframed_ = true;  // no status line first
                return;
            }
            const std::size_t headEnd = newline + 1;
            bodyBytes_ = (before + data.size()) - headEnd;
            head_.resize(headEnd);
            headComplete_ = true;
            ParseHead();
            return;
        }
    }
    if (head_.size() >= kMostHeadBytes) unframed_ = true;
}

void PlugInResponseFraming::ParseHead() {
    std::string_view rest(head_);
    bool statusSeen = false;
    while (!rest.empty()) {
        const std::size_t newline = rest.find('\n');
        const std::string_view raw = rest.substr(0, newline);
        rest = newline == std::string_view::npos ? std::string_view() : rest.substr(newline + 1);
        const std::string_view line = TrimmedHeadText(raw);
        if (line.empty()) break;
        if (!statusSeen) {
            statusSeen = true;
            // "HTTP/1.x NNN ..."
            if (line.size() < 12 || line.substr(0, 7) != "HTTP/1." || line[8] != ' ' || line[7] < '0' ||
                line[7] > '9') {
                unframed_ = true;
                return;
            }
            minorVersion_ = static_cast<unsigned>(line[7] - '0');
            std::uint64_t status = 0;
            if (!DigitsValue(line.substr(9, 3), status) || (line.size() > 12 && line[12] != ' ')) {
                unframed_ = true;
                return;
            }
            status_ = static_cast<int>(status);
            continue;
        }
        if (raw.front() == ' ' || raw.front() == '\t') {
            unframed_ = true;  // a folded header line: not worth following
            return;
        }
        const std::size_t colon = line.find(':');
        if (colon == std::string_view::npos) continue;
        const std::string_view name = TrimmedHeadText(line.substr(0, colon));
        const std::string_view value = TrimmedHeadText(line.substr(colon + 1));
        if (EqualsFolded(name, "Content-Length")) {
            std::uint64_t length = 0;
            if (!DigitsValue(value, length) || (hasLength_ && length != contentLength_)) {
                unframed_ = true;
                return;
            }
            hasLength_ = true;
            contentLength_ = length;
        } else if (EqualsFolded(name, "Transfer-Encoding")) {
            unframed_ = true;
            return;
        } else if (EqualsFolded(name, "Connection")) {
            AddConnectionOptions(value, connection_);
        }
    }
}

bool PlugInResponseFraming::AllowsNextRequest(unsigned requestMinorVersion) const {
    if (!headComplete_ || unframed_ || !hasLength_ || connection_.close) return false;
    if (status_ < 200 || bodyBytes_ != contentLength_) return false;
    if ((status_ == 204 || status_ == 304) && bodyBytes_ != 0) return false;
    // An HTTP/1.0 party keeps the connection only when the response says so.
    if ((minorVersion_ == 0 || requestMinorVersion == 0) && !connection_.keepAlive) return false;
    return true;
}
