#pragma once
// Passing a notification on to another root server or a child relay: an HTTP
// GET of its client register, on a detached thread of its own, through the
// proxy of the ClientRegister settings, with a time-out of 60 seconds. The
// reply (the other side's count) is not acted on; a failure is logged (at
// most once a minute) and otherwise passed over.

#include <cstdint>
#include <optional>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

// The received notification as it travels on.
struct ForwardedPing {
    std::string requestType;  // "NotifyAllClients" or "NotifyClient"
    std::string typeName;     // the Body: the ping type's name
    std::uint32_t argument = 0;
    bool hasArgument1MV = false;
    std::uint32_t argument1MV = 0;
    std::uint32_t argument2 = 0;
    std::uint64_t computerID = 0;
    std::uint32_t pingSequence = 0;
    std::string relayPath;
    std::optional<std::uint32_t> destinationServer;
};

// Starts the forwarding thread; a failure to start it passes on.
void ForwardPingRequest(const ClientRegisterConfiguration& configuration, const std::string& host, std::uint32_t port,
                        const ForwardedPing& ping);

// To a child relay: its address in dotted decimal at PingRequestPort (or
// UDPMessagePort when that is 0).
void ForwardPingToRelay(const ClientRegisterConfiguration& configuration, std::uint32_t relayAddress,
                        const ForwardedPing& ping);

// Waits until every forwarding thread started so far has ended (for tests
// and for the end of the service); true when they did within the time.
bool WaitForPingForwards(std::uint32_t milliseconds);
