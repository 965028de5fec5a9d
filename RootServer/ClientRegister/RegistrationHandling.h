#pragma once
// Registration of agents and relays (RegisterMe, RegisterMe60,
// InvalidateAndReRegisterMe): the request-level refusals (hop limits, another
// deployment, a parent with too many children), the list's Register, and
// every reply. Requests from 127.0.0.1 are never refused.

#include <cstdint>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ClientRegisterRequest.h"

class ClientRegistrationList;
class ClientWriter;
class GenericFunctor;

// "x-vantrel-server: " + ThisServerID + ";" + this server's ServerName in the
// replication server list, without a line end. A server missing from its
// list has an empty name there.
std::string MakeServerHeader(ClientRegistrationList& list, const ClientRegisterConfiguration& configuration);

struct RegistrationPeer {
    std::uint32_t address = 0;
    const char* userAgent = nullptr;  // null when absent
};

// The whole registration request: checks, registration and reply. Parse
// failures of the presented id pass on (the caller replies with them).
void HandleRegistrationRequest(ClientWriter& writer, const ClientRegisterConfiguration& configuration,
                               ClientRegistrationList& list, const ClientRegisterRequest& request,
                               const RegistrationPeer& peer, bool invalidate, const GenericFunctor& log);
