#pragma once
// Asking a root server to notify its agents: one GET of the client register
// at "/clientregister" on the server URL's scheme and authority (the URL's
// own path and query are replaced), with the query parameters RequestType
// ("NotifyAllClients", or "NotifyClient" when a computer is named), Body (the
// notification type), Argument, Argument2 and, for NotifyClient, ComputerID.
// The request succeeded when the server answered 200 with a body that begins
// with "Success".

#include <cstdint>
#include <optional>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// A client notification did not succeed; the text says why.
class ClientNotificationError : public NonDumpableExceptionPL {
public:
    using NonDumpableExceptionPL::NonDumpableExceptionPL;
};

// Sends the request; returns the number of agents the server notified, which
// it writes on the line after "Success" (none when the reply has no number
// there). ClientNotificationError with
//   "Client Notification Request failed: unable to initiate GET operation (%i)",
//   "Client Notification Request failed: server returned status code %i." or
//   "Client Notification Request failed: request server answered with \"%s\"".
std::optional<std::uint64_t> SendClientNotificationRequest(const std::string& serverURL, const std::string& type,
                                                           std::uint32_t argument, std::uint32_t argument2,
                                                           std::optional<std::uint32_t> computerID);
