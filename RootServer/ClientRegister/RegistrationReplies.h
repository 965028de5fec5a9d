#pragma once
// The replies of a registration (RegisterMe, RegisterMe60,
// InvalidateAndReRegisterMe), each plain text with status 200, the outcome
// in the body and in the "x-vantrel-clientregister-" headers: the success
// with the computer id, the port of the notifications and a waiting report
// command; a computer id another machine holds; a parent with too many
// children or child relays; and the other refusals of a relay.

#include <cstdint>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

class ClientRegistrationList;
class ClientWriter;
struct RegistrationOutcome;

// "x-vantrel-server: " + ThisServerID + ";" + this server's ServerName in the
// replication server list, without a line end. A server missing from its
// list has an empty name there.
std::string MakeServerHeader(ClientRegistrationList& list, const ClientRegisterConfiguration& configuration);

// "Success", the id, this server's UDPMessagePort (where the agent hears of
// its notifications), the version and the report command.
void ReplyRegistered(ClientWriter& writer, ClientRegistrationList& list,
                     const ClientRegisterConfiguration& configuration, std::uint64_t computerID,
                     const RegistrationOutcome& outcome);
// "Invalid Sequence Number": another machine holds the id presented.
void ReplyInvalidSequence(ClientWriter& writer, ClientRegistrationList& list,
                          const ClientRegisterConfiguration& configuration);
// "RelayRejectClient", "TooManyChildren" (or, for relays, "TooManyChildRelays")
// and the parent's count.
void ReplyTooManyChildren(ClientWriter& writer, ClientRegistrationList& list,
                          const ClientRegisterConfiguration& configuration, bool relays, std::uint32_t count);
// A refusal of the status "RelayRejectClient" with the body given (its first
// line "RelayRejectClient").
void ReplyRelayReject(ClientWriter& writer, const std::string& body);
