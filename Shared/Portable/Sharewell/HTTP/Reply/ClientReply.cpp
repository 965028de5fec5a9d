/*
 * Assembles the head of an HTTP reply in one string, then sends head and body through the
 * ClientWriter. The plain-text functions only fix the content type and call WriteCGIResponse. The
 * size check comes before the first write, so an oversized head sends nothing, whereas a failing
 * body write leaves the head already sent.
 */
#include "Sharewell/HTTP/Reply/ClientReply.h"

#include <string>
#include <string_view>

#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Time/HTTPDate.h"

namespace {

// True when one of the header lines begins with "Date:" (any case). A name
// that merely ends in "date", such as "x-last-date:", does not count.
bool HasDateLine(std::string_view headers) {
    constexpr std::string_view kName = "date:";
    std::size_t lineStart = 0;
    while (lineStart < headers.size()) {
        const std::string_view rest = headers.substr(lineStart);
        // The length test keeps a short last line from being compared with the name.
        if (rest.size() >= kName.size() &&
            EqualsIgnoringCase(ConstData(rest.substr(0, kName.size())), ConstData(kName)))
            return true;
        const std::size_t lineEnd = headers.find('\n', lineStart);
        if (lineEnd == std::string_view::npos) break;
        // Lines are split at LF alone: in "X: 1\r\nDate: y" the LF is at 5, so the next line
        // starts at 6.
        lineStart = lineEnd + 1;
    }
    return false;
}

}  // namespace

const char* StandardReplyStatusText(int status) {
    switch (status) {
        case 200: return "200 OK";
        case 400: return "400 Bad Request";
        case 401: return "401 Unauthorized";
        case 404: return "404 Not Found";
        case 503: return "503 Service Unavailable";
        default: return "500 Internal Error";
    }
}

bool WriteCGIResponse(ClientWriter& writer, ConstData body, const char* extraHeaders, int status, bool omitStatusLine,
                      const char* contentTypeLine) {
    const std::string_view extra = extraHeaders ? std::string_view(extraHeaders) : std::string_view();

    std::string head;
    head.reserve(512 + extra.size());
    if (!omitStatusLine) {
        head += "HTTP/1.1 ";
        head += StandardReplyStatusText(status);
        head += "\r\n";
        char date[64];
        // If the date cannot be formatted, the reply goes out without a Date line instead of
        // failing.
        if (!HasDateLine(extra) && FormatHTTPDate(MutableData(date, sizeof date), true)) {
            head += "Date: ";
            head += date;
            head += "\r\n";
        }
    }
    head += "MIME-Version: 1.0\r\n";
    if (contentTypeLine) head += contentTypeLine;
    head += extra;
    // Ends without CR LF because the length follows; the next literal begins with the CR LF that
    // closes this line.
    head += "Cache-Control: no-cache\r\nCache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\nContent-Length: ";
    AppendUnsignedDecimal(head, body.size());
    head += status == 200 ? "\r\nx-vantrel-zazadivi-status: 1\r\n\r\n" : "\r\n\r\n";

    // A head of exactly 8192 bytes still passes.
    if (head.size() > kReplyHeadLimit) {
        writer.Report(0, "Header block too large.");
        return false;
    }
    if (!writer.Write(head.data(), head.size())) {
        writer.Report(0, "Unable to WriteClient header");
        return false;
    }
    // An empty body causes no second write.
    if (!body.empty() && !writer.Write(body.begin, body.size())) {
        writer.Report(0, "Unable to WriteClient body");
        return false;
    }
    // Reports the status as passed in: 403 is reported as 403 although the status line reads "500
    // Internal Error".
    writer.Report(status, body.ToString().c_str());
    return true;
}

bool WritePlainTextResponse(ClientWriter& writer, ConstData text, int status, bool omitStatusLine) {
    return WriteCGIResponse(writer, text, nullptr, status, omitStatusLine, kPlainTextContentType);
}

bool WritePlainTextResponseWithHeaders(ClientWriter& writer, ConstData text, const char* extraHeaders, int status,
                                       bool omitStatusLine) {
    return WriteCGIResponse(writer, text, extraHeaders, status, omitStatusLine, kPlainTextContentType);
}
