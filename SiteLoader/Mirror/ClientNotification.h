#pragma once
// After an import the loader asks the root server's client register to tell
// every agent, so that they gather the site.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"

// The root server did not confirm a notification; the message says why.
class ClientNotificationError : public NonDumpableExceptionPL {
public:
    using NonDumpableExceptionPL::NonDumpableExceptionPL;
};

// "/clientregister?RequestType=NotifyAllClients&Body=<body>&Argument=<a>&Argument2=<b>"
// resolved against the root URL.
std::string MakeClientNotificationURL(const std::string& rootURL, const std::string& body, std::uint32_t argument,
                                      std::uint32_t argument2);

// Sends the request with the client's default headers, without a stop;
// returns when the reply is 200 and its body begins with "Success", else
// ClientNotificationError.
void RequestClientNotification(const std::string& rootURL, const std::string& body, std::uint32_t argument,
                               std::uint32_t argument2);

// The CRC-32 of the gather URL's text, the second argument of "GatherHash".
std::uint32_t GatherURLChecksum(const std::string& gatherURL);
