#pragma once
// Registration of agents and relays (RegisterMe, RegisterMe60,
// InvalidateAndReRegisterMe): the request-level refusals (hop limits, another
// deployment, a parent with too many children), the list's Register, and
// every reply. Requests from 127.0.0.1 are never refused. A relay below a
// parent passes the registration on to its parent instead
// (RegistrationThroughParent.h).

#include <cstdint>
#include <string>
#include <string_view>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ClientRegisterRequest.h"

#include "Sharewell/Base/Exceptions.h"

class ClientRegistrationList;
class ClientWriter;
class GenericFunctor;
class GetStopFunctor;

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

struct RegistrationPeer {
    std::uint32_t address = 0;
    const char* userAgent = nullptr;   // null when absent
    const char* relayedFor = nullptr;  // the agent a relay names (x-vnt-relayed-for); null when absent
};

// One registration request.
struct RegistrationCall {
    ClientWriter& writer;
    const ClientRegisterRequest& request;
    std::string_view query;  // as it came, after the "?"
    RegistrationPeer peer;
    bool invalidate = false;  // InvalidateAndReRegisterMe
    const GenericFunctor& log;
    GetStopFunctor& stop;  // the request's connection has gone
};

// What the request-level steps made of a registration.
struct RegistrationFacts {
    std::uint64_t presentedID = 0;  // 0: none
    std::uint32_t sequence = 0;     // 0 without a ClientVersion
    bool throughRelay = false;      // the User-Agent begins with "VNTRelay"
    std::uint64_t parentID = 0;     // the request's, or this server's own computer id
    bool local = false;             // from 127.0.0.1
};

// The whole registration request: checks, registration and reply. Parse
// failures of the presented id, and RegisteredIDBeyondDatabase, pass on (the
// caller replies with them), as do the failures of a parent that a relay
// could not ask (RegistrationThroughParent.h).
void HandleRegistrationRequest(const RegistrationCall& call, const ClientRegisterConfiguration& configuration,
                               ClientRegistrationList& list);
