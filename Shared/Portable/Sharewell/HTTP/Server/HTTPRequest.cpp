/*
 * Finds where a request head ends in bytes that may still be arriving, then turns the finished
 * head into an HTTPRequest or a status to refuse it with. FindRequestHeadEnd only delimits and
 * bounds the head; ParseRequestHead then walks it line by line, the request line first. Accepted
 * headers go into one text buffer addressed by offsets. The lookups hand out views and pointers
 * into that buffer, so these go stale once the request is cleared or gains a header.
 */
#include "Sharewell/HTTP/Server/HTTPRequest.h"

#include <algorithm>

#include "Sharewell/Base/TextCompare.h"

namespace {

constexpr const char* kRequestLineTooLong = "a request line over the size limit";

bool IsTokenCharacter(char c) {
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
    // A NUL is no token character either: the view built from the literal ends before its
    // terminator.
    return std::string_view("!#$%&'*+-.^_`|~").find(c) != std::string_view::npos;
}

// all_of holds for an empty range, so emptiness needs its own test.
bool IsToken(std::string_view text) { return !text.empty() && std::all_of(text.begin(), text.end(), IsTokenCharacter); }

bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return EqualsIgnoringCase(ConstData(a), ConstData(b));
}

std::string_view TrimBlanks(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
    return text;
}

// The next line of the head without its line end; advances position past it.
std::string_view NextLine(std::string_view head, std::size_t& position) {
    // Without a line feed the rest of the head is the last line, and position lands on
    // head.size(), which ends the caller's loop.
    const std::size_t end = head.find('\n', position);
    std::string_view line =
        head.substr(position, end == std::string_view::npos ? std::string_view::npos : end - position);
    position = end == std::string_view::npos ? head.size() : end + 1;
    // Only one CR goes: "X: a" ended by CR CR LF keeps a CR in its value, which ParseRequestHead
    // refuses.
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    return line;
}

int ParseRequestLine(std::string_view line, HTTPRequest& request) {
    const std::size_t firstBlank = line.find(' ');
    if (firstBlank == std::string_view::npos) return 400;
    const std::size_t secondBlank = line.find(' ', firstBlank + 1);
    if (secondBlank == std::string_view::npos) return 400;
    const std::string_view method = line.substr(0, firstBlank);
    const std::string_view target = line.substr(firstBlank + 1, secondBlank - firstBlank - 1);
    // A third blank ends up in the version and fails the length test there; two blanks in a row
    // leave the target empty.
    const std::string_view version = line.substr(secondBlank + 1);
    if (!IsToken(method) || target.empty()) return 400;
    for (const char c : target) {
        // Where char is signed, bytes from 0x80 up would compare as negative and be refused; cast,
        // they pass.
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7f) return 400;
    }
    // The length is tested first so that the indexes up to 7 exist. "HTTP/2.0" passes here and
    // gets 505 below; "http/1.1" and "HTTP/1.10" get 400.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || version[6] != '.' || version[5] < '0' ||
        version[5] > '9' || version[7] < '0' || version[7] > '9')
        return 400;
    if (version[5] != '1') return 505;
    request.method = std::string(method);
    request.target = std::string(target);
    request.versionMinor = version[7] - '0';
    return 0;
}

int ReadContentLength(std::string_view value, const RequestLimits& limits, HTTPRequest& request) {
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
        return 400;
    while (value.size() > 1 && value.front() == '0') value.remove_prefix(1);
    // With leading zeros gone, 19 digits are at most 9999999999999999999, which fits 64 bits.
    // Longer values are refused before the sum could overflow.
    if (value.size() > 19) return 413;
    std::uint64_t length = 0;
    for (const char c : value) length = length * 10 + static_cast<std::uint64_t>(c - '0');
    // A repeated header of equal value passes, even "5" after "05"; 5 followed by 6 is refused.
    if (request.hasContentLength && request.contentLength != length) return 400;
    if (length > limits.maxContentLength) return 413;
    request.hasContentLength = true;
    request.contentLength = length;
    return 0;
}

}  // namespace

void HTTPRequest::Clear() {
    method.clear();
    target.clear();
    versionMinor = 1;
    headerText_.clear();
    headers_.clear();
    // A length left from an earlier request would count as a conflicting one in ReadContentLength.
    hasContentLength = false;
    contentLength = 0;
}

std::string_view HTTPRequest::GetHeaderName(std::size_t index) const {
    // at() throws std::out_of_range for an index beyond the headers.
    const HeaderField& field = headers_.at(index);
    return std::string_view(headerText_).substr(field.nameStart, field.nameLength);
}

std::string_view HTTPRequest::GetHeaderValue(std::size_t index) const {
    const HeaderField& field = headers_.at(index);
    return std::string_view(headerText_).substr(field.valueStart, field.valueLength);
}

void HTTPRequest::AddHeader(std::string_view name, std::string_view value) {
    HeaderField field{};
    // Offsets stay valid when headerText_ reallocates; pointers would not. "Host" with value "a"
    // as the first header gives name 0/4 and value 5/1, and leaves 7 bytes of text.
    field.nameStart = static_cast<std::uint32_t>(headerText_.size());
    field.nameLength = static_cast<std::uint32_t>(name.size());
    headerText_.append(name);
    headerText_.push_back('\0');
    field.valueStart = static_cast<std::uint32_t>(headerText_.size());
    field.valueLength = static_cast<std::uint32_t>(value.size());
    headerText_.append(value);
    headerText_.push_back('\0');
    headers_.push_back(field);
}

const char* HTTPRequest::FindHeader(std::string_view name) const {
    for (const HeaderField& field : headers_) {
        if (EqualsIgnoringAsciiCase(std::string_view(headerText_).substr(field.nameStart, field.nameLength), name))
            return headerText_.c_str() + field.valueStart;
    }
    return nullptr;
}

const char* HTTPRequest::MethodName() const {
    static const char* const kKnown[] = {"GET", "POST", "HEAD", "PUT", "OPTIONS", "TRACE", "DELETE", "CONNECT"};
    for (const char* known : kKnown) {
        // Returns the literal, not the request's string, so the result outlives the request.
        if (method == known) return known;
    }
    return "UNKNOWN";
}

bool HTTPRequest::WantsKeepAlive() const {
    ConnectionOptions options;
    for (std::size_t i = 0; i < headers_.size(); ++i) {
        if (EqualsIgnoringAsciiCase(GetHeaderName(i), "Connection")) AddConnectionOptions(GetHeaderValue(i), options);
    }
    // Close wins over keep-alive, whichever comes first and in whichever Connection header.
    if (options.close) return false;
    return versionMinor >= 1 || options.keepAlive;
}

void AddConnectionOptions(std::string_view value, ConnectionOptions& options) {
    while (!value.empty()) {
        const std::size_t comma = value.find(',');
        const std::string_view option = TrimBlanks(value.substr(0, comma));
        options.close = options.close || EqualsIgnoringAsciiCase(option, "close");
        options.keepAlive = options.keepAlive || EqualsIgnoringAsciiCase(option, "keep-alive");
        // An empty element, as in "close,,keep-alive", matches neither option and is passed over.
        value = comma == std::string_view::npos ? std::string_view() : value.substr(comma + 1);
    }
}

RequestHeadScan FindRequestHeadEnd(std::string_view received, std::size_t& scanFrom, const RequestLimits& limits) {
    RequestHeadScan scan;
    const std::size_t firstLineEnd = received.find('\n');
    if (firstLineEnd == std::string_view::npos) {
        // The line end may still be on its way after a CR.
        if (received.size() > limits.maxRequestLine + 1) {
            scan.errorStatus = 414;
            scan.reason = kRequestLineTooLong;
        }
        return scan;
    }
    const std::size_t lineLength =
        firstLineEnd > 0 && received[firstLineEnd - 1] == '\r' ? firstLineEnd - 1 : firstLineEnd;
    if (lineLength > limits.maxRequestLine) {
        scan.errorStatus = 414;
        scan.reason = kRequestLineTooLong;
        return scan;
    }
    // Starting at the request line's own LF lets a head without headers end: "GET / HTTP/1.0" CR
    // LF CR LF has that LF at 15 and gives headLength 18.
    std::size_t position = std::max(scanFrom, firstLineEnd);
    while (position < received.size()) {
        const std::size_t lineEnd = received.find('\n', position);
        if (lineEnd == std::string_view::npos) break;
        if (lineEnd + 1 < received.size() && received[lineEnd + 1] == '\n') {
            scan.headLength = lineEnd + 2;
            break;
        }
        if (lineEnd + 2 < received.size() && received[lineEnd + 1] == '\r' && received[lineEnd + 2] == '\n') {
            scan.headLength = lineEnd + 3;
            break;
        }
        position = lineEnd + 1;
    }
    // Body bytes after a complete head are not counted. The 2 extra bytes allowed below are the
    // empty line's CR LF.
    const std::size_t headerBytes = (scan.headLength ? scan.headLength : received.size()) - (firstLineEnd + 1);
    if (headerBytes > limits.maxHeaderBlock + 2) {
        scan.headLength = 0;
        scan.errorStatus = 400;
        scan.reason = "header lines over the size limit";
        return scan;
    }
    // Two bytes are looked at again because the input may stop after LF CR, with the final LF
    // still to come.
    if (!scan.headLength) scanFrom = std::max(firstLineEnd, received.size() >= 2 ? received.size() - 2 : 0);
    return scan;
}

int ParseRequestHead(std::string_view head, const RequestLimits& limits, HTTPRequest& request, const char** reason) {
    const char* ignored = nullptr;
    // Binding to a local when no reason is wanted lets the code below assign why without testing
    // for null.
    const char*& why = reason ? *reason : ignored;
    why = nullptr;
    request.Clear();
    std::size_t position = 0;
    const std::string_view requestLine = NextLine(head, position);
    if (requestLine.size() > limits.maxRequestLine) {
        why = kRequestLineTooLong;
        return 414;
    }
    if (const int status = ParseRequestLine(requestLine, request)) {
        why = status == 505 ? "an HTTP version other than 1" : "a malformed request line";
        return status;
    }

    while (position < head.size()) {
        const std::string_view line = NextLine(head, position);
        if (line.empty()) break;
        // Set ahead for the refusals that follow, and cleared once the line is accepted, so
        // success leaves null.
        why = "a malformed header line";
        if (line.front() == ' ' || line.front() == '\t') return 400;  // folded header lines are refused
        const std::size_t colon = line.find(':');
        // A blank before the colon, as in "Host : a", makes the name no token.
        if (colon == std::string_view::npos || !IsToken(line.substr(0, colon))) return 400;
        const std::string_view name = line.substr(0, colon);
        const std::string_view value = TrimBlanks(line.substr(colon + 1));
        // A NUL here would cut short the string FindHeader returns. Tabs inside the value are
        // kept.
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if ((byte < 0x20 && c != '\t') || byte == 0x7f) return 400;
        }
        if (EqualsIgnoringAsciiCase(name, "Content-Length")) {
            if (const int status = ReadContentLength(value, limits, request)) {
                why = status == 413 ? "a body over the size limit" : "a malformed Content-Length";
                return status;
            }
        } else if (EqualsIgnoringAsciiCase(name, "Transfer-Encoding")) {
            why = "a transfer coding";
            return 501;
        }
        // Tested before adding, so with a limit of 100 the 101st line is the first refused.
        if (request.GetHeaderCount() >= limits.maxHeaderCount) {
            why = "too many header lines";
            return 400;
        }
        why = nullptr;
        request.AddHeader(name, value);
    }
    return 0;
}
