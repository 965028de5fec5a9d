#pragma once
// One registration GET as a relay sends it to its parent's client register:
// the User-Agent "VNTRelay <version>" that marks a relay, the agent the
// relay passes a registration on for (the header x-vnt-relayed-for, left
// out for the relay's own), through the proxy of the client register's
// settings, within a time-out. The status and the first 4 KiB of the body
// come back; the caller reads them.
//
//   const RelayRegistrationExchange answer =
//       GetAsRelay(url, configuration, "10.0.0.5", std::chrono::seconds(30), &stop);

#include <chrono>
#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

class ClientRegisterConfiguration;
class GetStopFunctor;

struct RelayRegistrationExchange {
    int status = 0;
    std::string body;
};

// The exchange was stopped: the service stops, or the stop given asked it.
class RelayRegistrationStopped {};

// The exchange failed on its way; the text says where ("no connection to
// the parent could be made", ...).
class RelayRegistrationFailed : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// RelayRegistrationFailed when the parent could not be asked; the URL's own
// faults pass on as the HTTP client's (HttpErrors.h).
RelayRegistrationExchange GetAsRelay(const std::string& url, const ClientRegisterConfiguration& configuration,
                                     const std::string& relayedFor, std::chrono::seconds timeout,
                                     GetStopFunctor* stop = nullptr);
