#include "RootServer/ClientRegister/ClientRegisterHandler.h"

#include <ctime>

#include "RootServer/ClientRegister/ClientNotifications.h"
#include "RootServer/ClientRegister/ClientRegisterRequest.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/PeerAccess.h"
#include "RootServer/ClientRegister/RegistrationHandling.h"
#include "RootServer/ClientRegister/RegistrationRecord.h"
#include "RootServer/ClientRegister/ReplicationHandling.h"
#include "RootServer/ClientRegister/SequenceUpdate.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRefusalLog.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

const std::string kVersion = kClientRegisterVersion;

bool Is(const std::string& text, const char* name) { return EqualsIgnoringCase(ConstData(text), ConstData(name)); }

void Reply(ClientWriter& writer, const std::string& body, const std::string& headers = {}) {
    WritePlainTextResponseWithHeaders(writer, ConstData(body), headers.empty() ? nullptr : headers.c_str(), 200);
}

void ReplyCount(ClientWriter& writer, std::uint64_t count) {
    Reply(writer, "Success\r\n" + FormatUnsignedDecimal(count) + "\r\n");
}

NotificationArguments ArgumentsOf(const ClientRegisterRequest& request) {
    NotificationArguments arguments;
    arguments.typeName = request.body;
    arguments.argument = request.argument;
    arguments.hasArgument1MV = request.hasArgument1MV;
    arguments.argument1MV = request.argument1MV;
    arguments.argument2 = request.argument2;
    return arguments;
}

void Dispatch(const ClientRegisterCall& call, const ClientRegisterConfiguration& configuration,
              ClientRegistrationList& list, const ClientRegisterRequest& request) {
    ClientWriter& writer = call.writer;
    const std::string& type = request.requestType;
    if (IsServerPeerRequestType(type) && !IsServerPeerAllowed(call.clientAddress, configuration, list)) {
        throw ExceptionPL("This server does not take " + type + " requests from " +
                          FormatIPv4Address(call.clientAddress) + ".");
    }

    if (Is(type, "NotifyAllClients")) {
        ReplyCount(writer, HandleNotifyAllClients(configuration, list, ArgumentsOf(request), request.pingSequenceNumber,
                                                  request.relayPath, call.clientAddress, request.forwardToServers,
                                                  request.destinationServer));
    } else if (Is(type, "RegisterMe") || Is(type, "RegisterMe60") || Is(type, "InvalidateAndReRegisterMe")) {
        const std::string_view url = call.url.view();
        HandleRegistrationRequest(
            RegistrationCall{writer, request, url.substr(url.find('?') + 1),
                             RegistrationPeer{call.clientAddress, call.userAgent, call.relayedFor},
                             Is(type, "InvalidateAndReRegisterMe"), call.log, call.stop},
            configuration, list);
    } else if (Is(type, "NotifyClient")) {
        HandleNotifyClient(configuration, list, ArgumentsOf(request), request.computerID, request.relayPath,
                           call.clientAddress);
        ReplyCount(writer, 1);
    } else if (Is(type, "GetComputerID")) {
        const std::string id = FormatUnsignedDecimal(configuration.OwnComputerID);
        Reply(writer, "Success\r\n" + id + "\r\n",
              "x-vantrel-zazadivi-getcomputerid-result: " + id + "\r\nx-vantrel-clientregister-version: " + kVersion +
                  "\r\n");
    } else if (Is(type, "IsDescendant")) {
        ClientRegistrationListItem item;
        const std::int64_t limit = static_cast<std::int64_t>(std::time(nullptr)) -
                                   static_cast<std::int64_t>(configuration.IsDescendantExpirationAge);
        const char* result =
            list.GetItem(request.computerID, item) && static_cast<std::int64_t>(item.registrationTime) > limit
                ? "true"
                : "false";
        Reply(writer, std::string("Success\r\n") + result + "\r\n",
              std::string("x-vantrel-zazadivi-isdescendant-result: ") + result +
                  "\r\nx-vantrel-clientregister-version: " + kVersion + "\r\n");
    } else if (Is(type, "Version")) {
        Reply(writer, "\r\nClientRegister\r\nVersion " + kVersion + "\r\n",
              "Server: VantrelHTTPServer/" + kVersion + "\r\nx-vantrel-clientregister-version: " + kVersion +
                  "\r\nx-patchel-site-gather-url: " + ReadRelayRootServer() + "\r\n");
    } else if (Is(type, "FetchCommands")) {
        Reply(writer, "", MakeFetchCommandsHeaders(request.computerID, request.canHandleMVPings));
    } else if (Is(type, "UpdateSequenceNumbers")) {
        HandleSequenceUpdate(writer, call.contentLength, list);
        Reply(writer, "Sequence number update successful.");
    } else if (Is(type, "Replicate")) {
        HandleReplicate(call.contentLength, writer, list);
    } else if (Is(type, "TriggerReplicate")) {
        HandleTriggerReplicate(list, writer, call.contentLength, call.stop);
    } else {
        Reply(writer, "\r\nError: unknown request type\r\n");
    }
}

}  // namespace

void WriteClientRegisterError(ClientWriter& writer, const GenericFunctor& log, const std::string& reason,
                              const std::string& text) {
    const std::string reply = "\r\nError: " + text + "\r\n";
    try {
        log.LogRefusal(reason, reply);
    } catch (const HTTPPlugInAbortException&) {
        // The client left; the reply below is not sent either.
    }
    try {
        Reply(writer, reply);
    } catch (...) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not send the client register's error reply \"" + text + "\"");
    }
}

void HandleClientRegisterRequest(const ClientRegisterCall& call, const ClientRegisterConfiguration& configuration,
                                 ClientRegistrationList& list) {
    ClientWriter& writer = call.writer;
    const GenericFunctor& log = call.log;
    try {
        const std::string_view url = call.url.view();
        const std::size_t mark = url.find('?');
        if (mark == std::string::npos) {
            Reply(writer, "\r\nError: no query parameters specified -- unknown request type\r\n");
            return;
        }
        const ClientRegisterRequest request =
            ParseClientRegisterRequest(ConstData(url.substr(mark + 1)), configuration.ThisServerID);

        const bool postOnly = Is(request.requestType, "Replicate") ||
                              Is(request.requestType, "UpdateSequenceNumbers") ||
                              Is(request.requestType, "TriggerReplicate");
        const char* method = postOnly ? "POST" : "GET";
        if (!call.method || !EqualsIgnoringCase(ConstData(call.method), ConstData(method))) {
            Reply(writer, postOnly ? "\r\nError: this request type only accepts POST operations\r\n"
                                   : "\r\nError: this request type only accepts GET operations\r\n");
            return;
        }
        try {
            Dispatch(call, configuration, list, request);
        } catch (const std::exception&) {
            WriteClientRegisterError(writer, log, RefusalReasonOfCurrentException(), DescribeCurrentException());
        }
    } catch (...) {
        try {
            log.LogRefusal("an unknown exception", "Unknown exception.");
        } catch (const HTTPPlugInAbortException&) {
            // The client left; the reply below is not sent either.
        }
        try {
            Reply(writer, "\r\nError: Unhandled Exception\r\n");
        } catch (...) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not send the client register's reply to an unknown exception");
        }
    }
}
