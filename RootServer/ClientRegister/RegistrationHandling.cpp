#include "RootServer/ClientRegister/RegistrationHandling.h"

#include <cstring>

#include "RootServer/ClientRegister/ClientNotifications.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/RegistrationTakeovers.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/RelaySettings/ActionSiteEpoch.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"

namespace {

const std::string kRegistrationVersion = kClientRegisterVersion;

std::string DecimalText(std::uint64_t value) { return FormatUnsignedDecimal(value); }

void ReplyPlainText(ClientWriter& writer, const std::string& body, const std::string& headers) {
    WritePlainTextResponseWithHeaders(writer, ConstData(body), headers.c_str(), 200);
}

std::string StatusAndVersion(const char* status) {
    return std::string("x-vantrel-clientregister-status: ") + status +
           "\r\nx-vantrel-clientregister-version: " + kRegistrationVersion + "\r\n";
}

void ReplyRelayReject(ClientWriter& writer, const std::string& body, const std::string& extraHeaders) {
    ReplyPlainText(writer, body, StatusAndVersion("RelayRejectClient") + extraHeaders);
}

void ReplyTooMany(ClientWriter& writer, ClientRegistrationList& list, const ClientRegisterConfiguration& configuration,
                  const char* header, const char* reason, std::uint32_t count) {
    ReplyRelayReject(
        writer, std::string("RelayRejectClient\r\n") + reason + "\r\n" + DecimalText(count) + "\r\n",
        std::string(header) + ": " + DecimalText(count) + "\r\n" + MakeServerHeader(list, configuration) + "\r\n");
}

// The list part of a registration and its reply.
void HandleRegistration(ClientWriter& writer, const ClientRegisterConfiguration& configuration,
                        ClientRegistrationList& list, std::uint64_t parentID, bool throughRelay, std::uint32_t address,
                        std::uint32_t sequence, bool invalidate, const ClientRegisterRequest& request, bool local,
                        const GenericFunctor& log) {
    std::uint64_t id = request.body.empty() ? 0 : ParseUInt64Numeral(ConstData(request.body));
    if (id > kLargestRegisteredComputerID) throw RegisteredIDBeyondDatabase(id);
    if (invalidate) {
        const std::uint32_t previous = list.Invalidate(id);
        if (previous != 0 && previous != address) {
            if (const auto line = RecordRegistrationTakeover(id, true, previous, address)) log.Log(*line);
        }
    }

    if (!local) {
        if (request.isRelay && request.maxRelayChildren != 0) {
            const std::uint32_t count = list.GetChildRelayCount(parentID);
            if (count > request.maxRelayChildren) {
                ReplyTooMany(writer, list, configuration, "x-vantrel-clientregister-toomanychildrelays",
                             "TooManyChildRelays", count);
                return;
            }
        }
        if (!request.isRelay && request.maxChildren != 0) {
            const std::uint32_t count = list.GetChildCount(parentID);
            if (count > request.maxChildren) {
                ReplyTooMany(writer, list, configuration, "x-vantrel-clientregister-toomanychildren", "TooManyChildren",
                             count);
                return;
            }
        }
    }

    RegistrationOutcome outcome;
    try {
        outcome = list.Register(
            id, parentID, request.isRelay, throughRelay, address, sequence, request.canHandleMVPings,
            NewRegistrationBound{configuration.NewRegistrationsPerAddress, configuration.NewRegistrationPeriod,
                                 configuration.NewRelayRegistrationsPerAddress});
    } catch (const InvalidRegistrationSequenceNumber&) {
        ReplyPlainText(writer, "Invalid Sequence Number\r\n",
                       StatusAndVersion("Invalid Sequence Number") + MakeServerHeader(list, configuration) + "\r\n");
        return;
    }
    if (outcome.tookOver) {
        if (const auto line = RecordRegistrationTakeover(id, false, outcome.previousAddress, address)) log.Log(*line);
    }

    const std::string fields = DecimalText(id) + "," + DecimalText(configuration.UDPMessagePort) + "," +
                               (outcome.resendPending ? "1" : "0") + "," + DecimalText(outcome.reportSequence) + "," +
                               DecimalText(outcome.resendArgument2);
    const std::string headers = "x-vantrel-clientregister-status: Success\r\nx-vantrel-zazadivi-computerid: " + fields +
                                "\r\nx-vantrel-clientregister-version: " + kRegistrationVersion +
                                "\r\nx-vantrel-localrelay-version: " + kRegistrationVersion + "\r\n" +
                                MakeServerHeader(list, configuration) + "\r\n";
    const std::string body = "Success\r\n" + DecimalText(id) + "\r\n" + DecimalText(configuration.UDPMessagePort) +
                             "\r\n" + kRegistrationVersion + "\r\n" + (outcome.resendPending ? "1" : "0") + "\r\n" +
                             DecimalText(outcome.reportSequence) + "\r\n" + DecimalText(outcome.resendArgument2) +
                             "\r\n";
    ReplyPlainText(writer, body, headers);
}

}  // namespace

RegisteredIDBeyondDatabase::RegisteredIDBeyondDatabase(std::uint64_t computerID)
    : ExceptionPL("Computer ID " + DecimalText(computerID) +
                  " is beyond the computer IDs the database holds (at most " +
                  DecimalText(kLargestRegisteredComputerID) + ").") {}

std::string MakeServerHeader(ClientRegistrationList& list, const ClientRegisterConfiguration& configuration) {
    const ReplicationServerList servers = list.CopyReplicationServerList();
    const std::uint32_t id = configuration.ThisServerID;
    const std::string name = servers.Contains(id) ? servers.Get(id).serverName : std::string();
    return "x-vantrel-server: " + DecimalText(id) + ";" + name;
}

void HandleRegistrationRequest(ClientWriter& writer, const ClientRegisterConfiguration& configuration,
                               ClientRegistrationList& list, const ClientRegisterRequest& request,
                               const RegistrationPeer& peer, bool invalidate, const GenericFunctor& log) {
    const bool local = peer.address == kLoopbackAddress;
    const std::uint32_t minLimit = configuration.MinHopEstimateLimit;
    const std::uint32_t maxLimit = configuration.MaxHopEstimateLimit;
    if (!local && ((minLimit != 0 && request.minHops != 0 && request.minHops > minLimit) ||
                   (maxLimit != 0 && request.maxHops != 0 && request.maxHops > maxLimit))) {
        ReplyRelayReject(writer,
                         "RelayRejectClient\r\nThis relay only accepts clients with minhop counts <= " +
                             DecimalText(minLimit) + " and maxhop counts <= " + DecimalText(maxLimit) + "\r\n",
                         "");
        return;
    }

    const std::string deployment = GetDeploymentServer();
    if (!deployment.empty() && !request.root.empty() &&
        !EqualsIgnoringCase(ConstData(deployment), ConstData(request.root))) {
        if (!local) {
            ReplyRelayReject(writer, "RelayRejectClient\r\nError: Different Deployment.\r\n", "");
            return;
        }
        log.Log("Local client appears to have mismatched root server URL, allowing registration anyway.");
    }

    const std::uint32_t sequence = request.clientVersion.empty() ? 0 : request.sequenceNumber;
    const bool throughRelay = peer.userAgent && std::strlen(peer.userAgent) >= 8 &&
                              EqualsIgnoringCase(ConstData(peer.userAgent, 8), ConstData("VNTRelay"));
    const std::uint64_t parentID = request.parentID != 0 ? request.parentID : configuration.OwnComputerID;
    HandleRegistration(writer, configuration, list, parentID, throughRelay, peer.address, sequence, invalidate, request,
                       local, log);
}
