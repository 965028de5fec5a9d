#pragma once
// One client-register request: parses the query, checks the method and the
// peer, dispatches on RequestType and writes exactly one plain-text reply.
// Every reply has status 200; the outcome is in the body and in the
// "x-vantrel-" headers. Failures become the reply "\r\nError: " + text +
// "\r\n" (also logged); nothing escapes.

#include <string>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/PlugIn/ClientRegistrationSubsystem.h"

class ClientRegistrationList;

void HandleClientRegisterRequest(const ClientRegisterCall& call, const ClientRegisterConfiguration& configuration,
                                 ClientRegistrationList& list);

// The error reply: "\r\nError: " + text + "\r\n", logged as well as a
// refusal of the reason (a text of the code: the failure's exception type),
// whose lines are bounded per interval.
void WriteClientRegisterError(ClientWriter& writer, const GenericFunctor& log, const std::string& reason,
                              const std::string& text);
