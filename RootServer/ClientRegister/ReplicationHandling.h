#pragma once
// The requests that root servers send each other about registrations:
// Replicate (a server-sequence list posted; the registrations changed since
// come back as a record list) and TriggerReplicate (a new replication server
// list posted; it is installed and a pull from every server follows at once).

#include <cstdint>

class ClientRegistrationList;
class ClientWriter;
class GetStopFunctor;

// Reads the posted server-sequence list and replies with the records. Every
// failure is an ExceptionPL (or a numeral parser's exception) whose text the
// caller sends as the error reply.
void HandleReplicate(std::int64_t contentLength, ClientWriter& writer, ClientRegistrationList& list);

// Installs the posted list, pulls from its servers, tells the gather state
// about newly listed servers and replies with an empty body.
void HandleTriggerReplicate(ClientRegistrationList& list, ClientWriter& writer, std::int64_t contentLength,
                            GetStopFunctor& stop);
