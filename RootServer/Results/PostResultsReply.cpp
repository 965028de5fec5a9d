#include "RootServer/Results/PostResultsReply.h"

#include <string>

#include "Sharewell/Time/HTTPDate.h"

namespace {

constexpr std::size_t kResponseCapacity = 16384;
constexpr std::size_t kBodyCapacity = 8192;

const char* StatusDigits(int status) {
    switch (status) {
        case 200: return "200";
        case 400: return "400";
        case 401: return "401";
        case 404: return "404";
        case 503: return "503";
        default: return "500";
    }
}

}  // namespace

bool SendPostResultsReply(std::string_view text, ClientWriter& writer, int status, bool taken,
                          std::uint32_t retryAfterSeconds) {
    // The text and its terminator must fit the body buffer, the whole reply
    // the response buffer (each with room for a terminator).
    std::string response;
    if (text.size() + 1 <= kBodyCapacity) {
        response = "HTTP/1.1 ";
        response += StatusDigits(status);
        response += "\r\n";
        char date[64];
        if (FormatHTTPDate(MutableData(date, sizeof date), true)) {
            response += "Date: ";
            response += date;
            response += "\r\n";
        }
        response +=
            "MIME-Version: 1.0\r\nContent-Type: text/plain\r\nCache-Control: no-cache\r\n"
            "Cache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\nContent-Length: ";
        response += std::to_string(text.size());
        if (retryAfterSeconds != 0) {
            response += "\r\nRetry-After: ";
            response += std::to_string(retryAfterSeconds);
        }
        response += taken ? "\r\nx-vantrel-zazadivi-status: 1\r\n\r\n" : "\r\nx-vantrel-zazadivi-status: 0\r\n\r\n";
        response += text;
    }
    if (response.empty() || response.size() + 1 > kResponseCapacity) {
        writer.Report(0, "Header block too large.");
        return false;
    }
    if (!writer.Write(response.data(), response.size())) {
        writer.Report(0, "Unable to WriteClient");
        return false;
    }
    const std::string reported(text);
    writer.Report(status, reported.c_str());
    return true;
}

bool LogAndSendPostResultsReply(const PostResultsLog& log, std::string_view text, ClientWriter& writer, int status,
                                std::string_view reason) {
    if (log) log(text, reason);
    return SendPostResultsReply(text, writer, status, false);
}
