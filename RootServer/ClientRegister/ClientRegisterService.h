#pragma once
// The client register as the root server runs it: the plug-in's request
// work (a fresh settings copy per request, the process-wide registration
// list), the notification worker's cycle, and the registration list's
// periodic and final writes.

#include <cstdint>
#include <functional>
#include <optional>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

class ClientWriter;
class GenericFunctor;
class GetStopFunctor;
class HTTPPlugInInterface;

// One request of the plug-in: answers a list that cannot be created with the
// error reply, otherwise HandleClientRegisterRequest.
void ServeClientRegisterRequest(ClientWriter& writer, HTTPPlugInInterface& request, const GenericFunctor& log,
                                GetStopFunctor& stop);

// The notification worker: reads BatchCount, UDPMessagePort, BatchDelay and
// PingRepetitionCount once, then each RunCycle sends one batch of the UDP
// queue (SocketError and a registration list that cannot be created pass
// on). Its pauses end early once the stop test answers true.
class ClientNotificationWorker {
public:
    explicit ClientNotificationWorker(std::function<bool()> stopRequested);
    // Returns the number of datagrams sent.
    std::uint64_t RunCycle();

private:
    std::function<bool()> stopRequested_;
    std::optional<ClientRegisterConfiguration> configuration_;
};

// The process-wide list's WriteIfLoaded.
void WriteProcessRegistrationList();
// RegistrationListWritePeriod as the registry holds it now.
std::uint32_t ReadRegistrationListWritePeriod();
