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

void RefusalLog::SetInterval(Clock::duration interval) {
    std::lock_guard<std::mutex> lock(mutex_);
    interval_ = interval;
    reasons_.clear();  // the reasons' limits start again at the new interval
}

std::string RefusalLog::LineFor(std::string_view reason, std::uint32_t clientAddress) {
    std::string line = "HTTPServer: refused ";
    line += DottedIPv4Address(clientAddress);
    line += ": ";
    line += reason;
    return line;
}

void RefusalLog::Refused(std::string_view reason, std::uint32_t clientAddress) {
    std::optional<std::uint64_t> leftOut;
    {
        std::lock_guard<std::mutex> lock(mutex_);
        auto found = reasons_.find(reason);
        if (found == reasons_.end())
            found = reasons_.emplace(std::string(reason), std::make_unique<LogRateLimit>(interval_)).first;
        leftOut = found->second->Admit();
    }
    if (!leftOut) return;
    // The status updater may write a file: not under the lock.
    std::string line = LineFor(reason, clientAddress);
    if (*leftOut > 0) line += " (" + std::to_string(*leftOut) + " more refused for this reason since its last line)";
    status_.LogMessage(line);
}
