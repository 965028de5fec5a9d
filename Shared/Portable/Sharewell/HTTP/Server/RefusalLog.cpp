/*
 * Turns a refusal into a status log line: Refused asks reasons_ whether the reason may have a line
 * now, and if so joins LineFor's text with the note on the count left out.
 */
#include "Sharewell/HTTP/Server/RefusalLog.h"

#include <arpa/inet.h>
#include <netinet/in.h>

#include "Sharewell/Log/StatusUpdater.h"

std::string DottedIPv4Address(std::uint32_t address) {
    in_addr raw{};
    raw.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    inet_ntop(AF_INET, &raw, text, sizeof text);
    return text;
}

void RefusalLog::SetInterval(Clock::duration interval) { reasons_.SetInterval(interval); }

std::string RefusalLog::LineFor(std::string_view reason, std::uint32_t clientAddress) {
    std::string line = "HTTPServer: refused ";
    line += DottedIPv4Address(clientAddress);
    line += ": ";
    line += reason;
    return line;
}

void RefusalLog::Refused(std::string_view reason, std::uint32_t clientAddress) {
    const std::optional<std::uint64_t> leftOut = reasons_.Admit(reason);
    // Empty means no line; a count of 0 still logs.
    if (!leftOut) return;
    // The status updater may write a file: not under the table's lock.
    status_.LogMessage(LineFor(reason, clientAddress) + RefusalsLeftOutNote(*leftOut));
}
