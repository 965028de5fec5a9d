#pragma once
// Passing a notification on to another root server or a child relay: an HTTP
// GET of its client register, through the proxy of the ClientRegister
// settings. The reply (the other side's count) is not acted on; a failure is
// logged (at most once a minute) and otherwise passed over. To another root
// server (those of the replication server list, a few) the GET runs on a
// detached thread of its own with a time-out of 60 seconds; to child relays,
// whom anyone can become, it goes through the process's RelayNotifier
// (RelayNotifier.h), which waits for them all on one thread.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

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

// To child relays, one round of the RelayNotifier: each address in dotted
// decimal at PingRequestPort (or UDPMessagePort when that is 0). Returns at
// once.
void ForwardPingToRelays(const ClientRegisterConfiguration& configuration,
                         const std::vector<std::uint32_t>& relayAddresses, const ForwardedPing& ping);
// The same for one relay.
void ForwardPingToRelay(const ClientRegisterConfiguration& configuration, std::uint32_t relayAddress,
                        const ForwardedPing& ping);

// Waits until every forward started so far has ended (for tests and for the
// end of the service); true when they did within the time.
bool WaitForPingForwards(std::uint32_t milliseconds);
