#include "RootServer/ClientRegister/RegistrationHandling.h"

#include <cstring>

#include "RootServer/ClientRegister/ClientNotifications.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/ParentRegistration.h"
#include "RootServer/ClientRegister/RegistrationReplies.h"
#include "RootServer/ClientRegister/RegistrationTakeovers.h"
#include "RootServer/ClientRegister/RegistrationThroughParent.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/RelaySettings/ActionSiteEpoch.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

// The list part of a registration and its reply.
void HandleRegistration(const RegistrationCall& call, const ClientRegisterConfiguration& configuration,
                        ClientRegistrationList& list, const RegistrationFacts& facts) {
    const ClientRegisterRequest& request = call.request;
    const std::uint32_t address = call.peer.address;
    std::uint64_t id = facts.presentedID;
    if (call.invalidate) {
        const std::uint32_t previous = list.Invalidate(id);
        if (previous != 0 && previous != address) {
            if (const auto line = RecordRegistrationTakeover(id, true, previous, address)) call.log.Log(*line);
        }
    }

    if (!facts.local) {
        if (request.isRelay && request.maxRelayChildren != 0) {
            const std::uint32_t count = list.GetChildRelayCount(facts.parentID);
            if (count > request.maxRelayChildren) {
                ReplyTooManyChildren(call.writer, list, configuration, true, count);
                return;
            }
        }
        if (!request.isRelay && request.maxChildren != 0) {
            const std::uint32_t count = list.GetChildCount(facts.parentID);
            if (count > request.maxChildren) {
                ReplyTooManyChildren(call.writer, list, configuration, false, count);
                return;
            }
        }
    }

    // The agent a child relay names for a registration it passes on, counted
    // in the relay's name (NewRegistrationLimit.h).
    const std::uint32_t namedAgent =
        facts.throughRelay && call.peer.relayedFor ? ParseReportSenderAddress(call.peer.relayedFor) : 0;
    RegistrationOutcome outcome;
    try {
        outcome = list.Register(
            id, facts.parentID, request.isRelay, facts.throughRelay, address, facts.sequence, request.canHandleMVPings,
            NewRegistrationBound{configuration.NewRegistrationsPerAddress, configuration.NewRegistrationPeriod,
                                 configuration.NewRelayRegistrationsPerAddress},
            namedAgent);
    } catch (const InvalidRegistrationSequenceNumber&) {
        ReplyInvalidSequence(call.writer, list, configuration);
        return;
    }
    if (outcome.tookOver) {
        if (const auto line = RecordRegistrationTakeover(id, false, outcome.previousAddress, address))
            call.log.Log(*line);
    }
    ReplyRegistered(call.writer, list, configuration, id, outcome);
}

}  // namespace

RegisteredIDBeyondDatabase::RegisteredIDBeyondDatabase(std::uint64_t computerID)
    : ExceptionPL("Computer ID " + FormatUnsignedDecimal(computerID) +
                  " is beyond the computer IDs the database holds (at most " +
                  FormatUnsignedDecimal(kLargestRegisteredComputerID) + ").") {}

void HandleRegistrationRequest(const RegistrationCall& call, const ClientRegisterConfiguration& configuration,
                               ClientRegistrationList& list) {
    const ClientRegisterRequest& request = call.request;
    RegistrationFacts facts;
    facts.local = call.peer.address == kLoopbackAddress;
    const std::uint32_t minLimit = configuration.MinHopEstimateLimit;
    const std::uint32_t maxLimit = configuration.MaxHopEstimateLimit;
    if (!facts.local && ((minLimit != 0 && request.minHops != 0 && request.minHops > minLimit) ||
                         (maxLimit != 0 && request.maxHops != 0 && request.maxHops > maxLimit))) {
        ReplyRelayReject(call.writer, "RelayRejectClient\r\nThis relay only accepts clients with minhop counts <= " +
                                          FormatUnsignedDecimal(minLimit) +
                                          " and maxhop counts <= " + FormatUnsignedDecimal(maxLimit) + "\r\n");
        return;
    }

    const std::string deployment = GetDeploymentServer();
    if (!deployment.empty() && !request.root.empty() &&
        !EqualsIgnoringCase(ConstData(deployment), ConstData(request.root))) {
        if (!facts.local) {
            ReplyRelayReject(call.writer, "RelayRejectClient\r\nError: Different Deployment.\r\n");
            return;
        }
        call.log.Log("Local client appears to have mismatched root server URL, allowing registration anyway.");
    }

    const char* userAgent = call.peer.userAgent;
    facts.sequence = request.clientVersion.empty() ? 0 : request.sequenceNumber;
    facts.throughRelay =
        userAgent && std::strlen(userAgent) >= 8 && EqualsIgnoringCase(ConstData(userAgent, 8), ConstData("VNTRelay"));
    facts.parentID = request.parentID != 0 ? request.parentID : configuration.OwnComputerID;
    facts.presentedID = request.body.empty() ? 0 : ParseUInt64Numeral(ConstData(request.body));
    if (facts.presentedID > kLargestRegisteredComputerID) throw RegisteredIDBeyondDatabase(facts.presentedID);

    const std::string parentURL = CurrentParentRegistrationURL();
    if (!parentURL.empty()) {
        RegisterThroughParent(call, configuration, list, facts, parentURL);
        return;
    }
    HandleRegistration(call, configuration, list, facts);
}
