#pragma once
// One client-register request: parses the query, checks the method and the
// peer, dispatches on RequestType and writes exactly one plain-text reply.
// Every reply has status 200; the outcome is in the body and in the
// "x-vantrel-" headers. Failures become the reply "\r\nError: " + text +
// "\r\n" (also logged); nothing escapes.

#include <cstdint>
#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

class ClientRegistrationList;
class ClientWriter;
class GenericFunctor;
class GetStopFunctor;

// What the request brings besides its body.
struct ClientRegisterCall {
    std::string url;  // path and query
    const char* method = nullptr;
    std::uint32_t peerAddress = 0;  // IPv4, first octet high
    const char* userAgent = nullptr;
    std::int64_t contentLength = 0;
};

void HandleClientRegisterRequest(ClientWriter& writer, const ClientRegisterConfiguration& configuration,
                                 ClientRegistrationList& list, const ClientRegisterCall& call,
                                 const GenericFunctor& log, GetStopFunctor& stop);

// The error reply: "\r\nError: " + text + "\r\n", logged as well.
void WriteClientRegisterError(ClientWriter& writer, const GenericFunctor& log, const std::string& text);
