#include "RootServer/ClientRegister/RegistrationThroughParent.h"

#include <chrono>
#include <random>

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/ClientRegister/RegistrationReplies.h"
#include "RootServer/ClientRegister/RegistrationReplyReader.h"
#include "RootServer/ClientRegister/RegistrationTakeovers.h"
#include "RootServer/ClientRegister/RegistrationThroughParentInternal.h"
#include "RootServer/ClientRegister/RelayRegistrationGet.h"
#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/ReportSender/ReportSender.h"

namespace {

// An agent waits for its registration's reply while the parent is asked;
// a parent that does not answer by then is one that cannot be reached.
constexpr std::chrono::seconds kParentAnswerTimeout{30};

// This process's mark on the registrations it passes on: random, so that it
// tells this relay from every other even before the parent gave it an id.
const std::string& ThisRelaysMark() {
    static const std::string mark = [] {
        std::random_device device;
        std::uniform_int_distribution<std::uint32_t> digits(0, 15);
        std::string text;
        for (int i = 0; i < 16; ++i) text += "0123456789abcdef"[digits(device)];
        return text;
    }();
    return mark;
}

// The agent the parent is told of: the one a relay below named, else the
// address the registration came from.
std::string AgentOf(const RegistrationCall& call, const RegistrationFacts& facts) {
    if (facts.throughRelay && call.peer.relayedFor) {
        const std::uint32_t named = ParseReportSenderAddress(call.peer.relayedFor);
        if (named != 0) return FormatReportSender(named);
    }
    return FormatReportSender(call.peer.address);
}

// The report command the agent is told of: the parent's when it holds one,
// else the one waiting here (a ResendReport the parent passed on).
RegistrationOutcome CommandToTell(const RegistrationReply& parent, const RegistrationOutcome& here) {
    if (here.resendPending && !parent.resendPending) return here;
    RegistrationOutcome told = here;
    told.resendPending = parent.resendPending;
    told.reportSequence = parent.reportSequence;
    told.resendArgument2 = parent.resendArgument2;
    return told;
}

}  // namespace

RegistrationCameBack::RegistrationCameBack(const std::string& parentURL)
    : ExceptionPL("The registration came back to this relay from its parent " + parentURL +
                  ": the relays' parents lead back to this one (their ParentRelayURL settings).") {}

ParentRegistrationUnavailable::ParentRegistrationUnavailable(const std::string& parentURL, const std::string& reason)
    : ExceptionPL("This relay could not pass the registration on to its parent " + parentURL + " (" + reason +
                  "); try again later.") {}

std::string BuildForwardedRegistrationURL(const std::string& parentURL, std::string_view query, const std::string& mark,
                                          std::uint64_t parentID) {
    std::string url = parentURL;
    url += url.find('?') == std::string::npos ? '?' : '&';
    url += query;
    url += "&RelayMark=" + mark;
    if (parentID != 0) url += "&ParentID=" + FormatUnsignedDecimal(parentID);
    return url;
}

bool PassedThisRelay(std::string_view query, const std::string& mark) {
    return query.find("RelayMark=" + mark) != std::string_view::npos;
}

void RegisterThroughParent(const RegistrationCall& call, const ClientRegisterConfiguration& configuration,
                           ClientRegistrationList& list, const RegistrationFacts& facts, const std::string& parentURL) {
    // Relays whose parents lead back to one of them would pass a
    // registration on again and again until their connections ran out.
    if (PassedThisRelay(call.query, ThisRelaysMark())) throw RegistrationCameBack(parentURL);
    RelayRegistrationExchange answer;
    try {
        answer = GetAsRelay(BuildForwardedRegistrationURL(parentURL, call.query, ThisRelaysMark(), facts.parentID),
                            configuration, AgentOf(call, facts), kParentAnswerTimeout, &call.stop);
    } catch (const RelayRegistrationStopped&) {
        throw ParentRegistrationUnavailable(parentURL, "this relay stopped asking it");
    } catch (...) {
        throw ParentRegistrationUnavailable(parentURL, DescribeCurrentException());
    }
    const RegistrationReply reply = ReadRegistrationReply(answer.status, answer.body);
    if (reply.kind == RegistrationReply::Kind::Unreadable) throw ParentRegistrationUnavailable(parentURL, reply.text);

    const std::uint32_t address = call.peer.address;
    if (call.invalidate) {
        // The parent invalidated the id before it judged the registration;
        // so does the list here.
        const std::uint32_t previous = list.Invalidate(facts.presentedID);
        if (previous != 0 && previous != address) {
            if (const auto line = RecordRegistrationTakeover(facts.presentedID, true, previous, address))
                call.log.Log(*line);
        }
    }
    switch (reply.kind) {
        case RegistrationReply::Kind::Registered: {
            const ClientRegisterRequest& request = call.request;
            const RegistrationOutcome here =
                list.StoreParentRegistration(reply.computerID, facts.parentID, request.isRelay, facts.throughRelay,
                                             address, facts.sequence, request.canHandleMVPings);
            if (here.tookOver) {
                if (const auto line =
                        RecordRegistrationTakeover(reply.computerID, false, here.previousAddress, address))
                    call.log.Log(*line);
            }
            ReplyRegistered(call.writer, list, configuration, reply.computerID, CommandToTell(reply, here));
            return;
        }
        case RegistrationReply::Kind::InvalidSequence: ReplyInvalidSequence(call.writer, list, configuration); return;
        case RegistrationReply::Kind::TooManyChildren:
        case RegistrationReply::Kind::TooManyChildRelays:
            ReplyTooManyChildren(call.writer, list, configuration,
                                 reply.kind == RegistrationReply::Kind::TooManyChildRelays, reply.count);
            return;
        case RegistrationReply::Kind::Rejected: ReplyRelayReject(call.writer, reply.text); return;
        case RegistrationReply::Kind::Error: throw ParentRefusedRegistration(reply.text);
        case RegistrationReply::Kind::Unreadable: break;
    }
    throw ParentRegistrationUnavailable(parentURL, reply.text);
}
