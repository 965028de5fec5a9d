/*
 * Counts each take-over or invalidation of a computer id and builds its log line when the rate
 * limit lets one through. The caller does the logging; the count goes up either way.
 */
#include "RootServer/ClientRegister/RegistrationTakeovers.h"

#include <atomic>

#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"

namespace {

// A static inside a function is set up on first use, whichever thread comes first.
std::atomic<std::uint64_t>& TakeoverCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

}  // namespace

std::optional<std::string> RecordRegistrationTakeover(std::uint64_t computerID, bool invalidated,
                                                      std::uint32_t previousAddress, std::uint32_t newAddress) {
    ++TakeoverCount();
    // Each kind has its own reason text and so its own limit: many take-overs don't hold back the
    // line of an invalidation.
    const std::optional<std::uint64_t> leftOut = PlugInRefusalLog::Instance().Admit(
        invalidated ? "ClientRegister: a computer id invalidated" : "ClientRegister: a computer id taken over");
    if (!leftOut) return std::nullopt;
    std::string line = "ClientRegister: computer id " + std::to_string(computerID) + " registered from " +
                       FormatIPv4Address(previousAddress) +
                       (invalidated ? " was invalidated by " : " was taken over by ") + FormatIPv4Address(newAddress) +
                       ".";
    // With 4 left out, a take-over's line ends in " (4 more take-overs since its last line)".
    if (*leftOut > 0)
        line += " (" + std::to_string(*leftOut) + (invalidated ? " more invalidations" : " more take-overs") +
                " since its last line)";
    return line;
}

std::uint64_t GetRegistrationTakeoverCount() { return TakeoverCount().load(); }
