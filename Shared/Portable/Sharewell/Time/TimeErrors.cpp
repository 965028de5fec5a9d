/*
 * Builds the quoted message byte by byte; the dots mark a cut, so a text of exactly 64 bytes gets
 * none.
 */
#include "Sharewell/Time/TimeErrors.h"

std::string DescribeRefusedText(const char* what, ConstData text) {
    constexpr std::size_t kShown = 64;
    std::string message = what;
    message += ": \"";
    for (std::size_t i = 0; i < text.size() && i < kShown; ++i) {
        const char byte = text.begin[i];
        message += (byte >= 0x20 && byte < 0x7f) ? byte : '?';
    }
    if (text.size() > kShown) message += "...";
    message += '"';
    return message;
}
