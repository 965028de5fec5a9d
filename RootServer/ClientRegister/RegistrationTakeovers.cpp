#include "RootServer/ClientRegister/RegistrationTakeovers.h"

#include <atomic>

#include "RootServer/ClientRegister/RegistrationRecord.h"

namespace {

std::atomic<std::uint64_t>& TakeoverCount() {
    static std::atomic<std::uint64_t> count{0};
    return count;
}

}  // namespace

std::string RecordRegistrationTakeover(std::uint64_t computerID, bool invalidated, std::uint32_t previousAddress,
                                       std::uint32_t newAddress) {
    ++TakeoverCount();
    return "ClientRegister: computer id " + std::to_string(computerID) + " registered from " +
           FormatIPv4Address(previousAddress) + (invalidated ? " was invalidated by " : " was taken over by ") +
           FormatIPv4Address(newAddress) + ".";
}

std::uint64_t GetRegistrationTakeoverCount() { return TakeoverCount().load(); }
