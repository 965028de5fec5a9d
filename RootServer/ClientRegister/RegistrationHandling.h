#pragma once
// Registration of agents and relays (RegisterMe, RegisterMe60,
// InvalidateAndReRegisterMe): the request-level refusals (hop limits, another
// deployment, a parent with too many children), the list's Register, and
// every reply. Requests from 127.0.0.1 are never refused.

#include <cstdint>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ClientRegisterRequest.h"

#include "Sharewell/Base/Exceptions.h"

class ClientRegistrationList;
class ClientWriter;
class GenericFunctor;

// The largest computer id a registration may present: the reporting
// database's ComputerID is a 32-bit signed integer, so the reports of a
// larger id could never be stored. Ids this server makes stay below it (its
// ThisServerID, 0 to 127, in bits 24 to 30).
inline constexpr std::uint64_t kLargestRegisteredComputerID = 2147483647;

// A presented id above kLargestRegisteredComputerID; nothing was stored or
// invalidated.
class RegisteredIDBeyondDatabase : public ExceptionPL {
public:
    explicit RegisteredIDBeyondDatabase(std::uint64_t computerID);
};

// "x-vantrel-server: " + ThisServerID + ";" + this server's ServerName in the
// replication server list, without a line end. A server missing from its
// list has an empty name there.
std::string MakeServerHeader(ClientRegistrationList& list, const ClientRegisterConfiguration& configuration);

struct RegistrationPeer {
    std::uint32_t address = 0;
    const char* userAgent = nullptr;  // null when absent
};

// The whole registration request: checks, registration and reply. Parse
// failures of the presented id, and RegisteredIDBeyondDatabase, pass on (the
// caller replies with them).
void HandleRegistrationRequest(ClientWriter& writer, const ClientRegisterConfiguration& configuration,
                               ClientRegistrationList& list, const ClientRegisterRequest& request,
                               const RegistrationPeer& peer, bool invalidate, const GenericFunctor& log);
