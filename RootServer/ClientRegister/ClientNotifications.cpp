#include "RootServer/ClientRegister/ClientNotifications.h"

#include <ctime>
#include <map>
#include <set>

#include "RootServer/ClientRegister/ClientNotificationsInternal.h"
#include "RootServer/ClientRegister/CommandHistory.h"
#include "RootServer/ClientRegister/DownloadNotificationChecks.h"
#include "RootServer/ClientRegister/GatherStateLink.h"
#include "RootServer/ClientRegister/PingForwarding.h"
#include "RootServer/ClientRegister/PingQueue.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "Sharewell/Base/Numerals.h"

namespace {

bool IsGatherActionOrHash(std::uint32_t type) { return type == kPingGatherAction || type == kPingGatherHash; }

std::uint32_t ManyVersionType(std::uint32_t type) {
    return type == kPingGatherAction ? kPingGatherActionMV : kPingGatherHashMV;
}

// A relay tells its agents of a new site version only once it holds it:
// they gather the site from it, and told of a version it has not gathered
// yet they would take the old one and wait for the next notification. Its
// parent's announcement queues the gather instead, and the commit announces
// the version here again (from this machine), which then goes on. (Before,
// a relay took these notifications from this machine only, and its
// parent's never reached the agents behind it.)
bool RelayHoldsAnnouncedVersion(std::uint32_t type, const NotificationArguments& arguments) {
    GatherStateLink* link = GetGatherStateLink();
    if (link == nullptr) return true;
    AnnouncedSiteVersion announced;
    announced.masterActionSite = type == kPingGatherAction;
    announced.urlChecksum = arguments.argument2;
    announced.version = arguments.argument;
    if (arguments.hasArgument1MV) announced.manyVersionCRC = arguments.argument1MV;
    return link->HoldsAnnouncedVersion(announced);
}

// Whether the notification may go out; a NotifyClient of ResendReport also
// marks the registration so that the next registration reply carries it.
// The peers a notification may come from at all are PeerAccess.h's.
bool CheckPingAllowed(ClientRegistrationList& list, std::uint32_t type, const NotificationArguments& arguments,
                      std::uint64_t computerID, std::uint32_t peerAddress, bool forAll) {
    switch (type) {
        case kPingGatherAction:
        case kPingGatherHash:
            if (!ReadParentRelayURL().empty()) return RelayHoldsAnnouncedVersion(type, arguments);
            return peerAddress == kLoopbackAddress;
        case kPingDownloadAvailable:
            return IsDownloadComplete(arguments.argument) || !RequeueDownloadRequest(arguments.argument);
        case kPingResendReport:
            if (forAll) return false;
            list.SetResendReport(computerID, arguments.argument, arguments.argument2);
            return true;
        case kPingGatherHASite: {
            GatherStateLink* link = GetGatherStateLink();
            return link && link->NewSiteVersionByURLCRC(arguments.argument, arguments.argument2);
        }
        default: return true;
    }
}

ForwardedPing MakeForward(const char* requestType, const NotificationArguments& arguments, std::uint64_t computerID,
                          std::uint32_t sequence, const std::string& relayPath) {
    ForwardedPing ping;
    ping.requestType = requestType;
    ping.typeName = arguments.typeName;
    ping.argument = arguments.argument;
    ping.hasArgument1MV = arguments.hasArgument1MV;
    ping.argument1MV = arguments.argument1MV;
    ping.argument2 = arguments.argument2;
    ping.computerID = computerID;
    ping.pingSequence = sequence;
    ping.relayPath = relayPath;
    return ping;
}

std::string Decimal(std::uint64_t value) { return FormatUnsignedDecimal(value); }

}  // namespace

std::string ExtendRelayPath(const std::string& path, std::uint64_t ownComputerID, std::uint32_t maxMarks) {
    const std::string id = FormatUnsignedDecimal(ownComputerID);
    if (path.find("!" + id + "!") != std::string::npos) throw RelayLoopDetected();
    std::string extended = path.empty() ? "!" : path;
    extended += id;
    extended += '!';
    std::size_t marks = 0;
    for (char c : extended) marks += c == '!' ? 1 : 0;
    if (marks > maxMarks) throw ExceptionPL("Client notification relay path too deep.");
    return extended;
}

std::uint32_t QueueClientPing(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                              std::uint64_t computerID, std::uint32_t sequence) {
    if (sequence == 0) sequence = NewPingSequenceNumber(type);
    // 0 is no computer's id: it stands for the agent of this machine when
    // the machine has none, and for nobody in a NotifyClient.
    if (computerID == 0) return sequence;
    PingQueue::The().Add(type, argument, argument2, computerID, sequence);
    CommandHistory::The().Record(computerID, type, argument, argument2, sequence);
    return sequence;
}

namespace {

// The agents registered directly here that one NotifyAllClients reaches by
// UDP, one per address: several registrations of one address (an agent that
// registered again under a new id, machines behind one address) would
// otherwise each send that address the same packet. The agent of this
// machine keeps its address (it gets its own packet, QueueClientPing
// above), else the address's newest registration gets the packet; the
// others only have the notification in their command history, for their
// FetchCommands.
struct AgentsByAddress {
    std::map<std::uint32_t, ClientRegistrationListItem> sentTo;  // by address
    std::vector<std::uint64_t> recordedOnly;

    void Add(const ClientRegistrationListItem& item, std::uint64_t ownComputerID) {
        const auto [place, added] = sentTo.try_emplace(item.address, item);
        if (added) return;
        ClientRegistrationListItem& held = place->second;
        if (held.computerID != ownComputerID &&
            (item.computerID == ownComputerID || item.registrationTime > held.registrationTime)) {
            recordedOnly.push_back(held.computerID);
            held = item;
        } else {
            recordedOnly.push_back(item.computerID);
        }
    }
};

}  // namespace

void QueueClientPings(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                      const std::vector<std::uint64_t>& computers, std::uint32_t sequence) {
    if (sequence == 0) sequence = NewPingSequenceNumber(type);
    for (std::uint64_t computer : computers) QueueClientPing(type, argument, argument2, computer, sequence);
}

std::uint32_t HandleNotifyAllClients(const ClientRegisterConfiguration& configuration, ClientRegistrationList& list,
                                     const NotificationArguments& arguments, std::uint32_t pingSequence,
                                     const std::string& relayPath, std::uint32_t peerAddress, bool forwardToServers,
                                     std::uint32_t destinationServer) {
    const std::uint32_t type = PingTypeFromName(ConstData(arguments.typeName));
    std::string path;
    try {
        path = ExtendRelayPath(relayPath, configuration.OwnComputerID, configuration.MaxRelayPathLength);
    } catch (const RelayLoopDetected&) {
        return 0;
    }

    const std::uint32_t thisServer = configuration.ThisServerID;
    if (destinationServer != thisServer) {
        const ReplicationServerList servers = list.CopyReplicationServerList();
        if (!servers.Contains(destinationServer))
            throw ExceptionPL("Attempt to forward ping to unknown server #" + Decimal(destinationServer) + ".");
        const std::uint32_t nextHop = servers.Get(destinationServer).lastUpdateServerID;
        if (!servers.Contains(nextHop))
            throw ExceptionPL("Attempt to forward ping to server #" + Decimal(destinationServer) +
                              " through unknown server #" + Decimal(nextHop) + ".");
        const ReplicationServerEntry& hop = servers.Get(nextHop);
        ForwardedPing ping = MakeForward("NotifyAllClients", arguments, 0, pingSequence, path);
        ping.destinationServer = destinationServer;
        ForwardPingRequest(configuration, hop.serverName, hop.serverPort, ping);
        return 1;
    }

    if (!CheckPingAllowed(list, type, arguments, 0, peerAddress, true)) return 0;

    std::uint32_t ownType = type;
    std::uint32_t ownArgument = arguments.argument;
    ClientRegistrationListItem own;
    const bool ownListed = list.GetItem(configuration.OwnComputerID, own);
    if (arguments.hasArgument1MV && IsGatherActionOrHash(type) && ownListed && own.canHandleMVPings) {
        ownType = ManyVersionType(type);
        ownArgument = arguments.argument1MV;
    }
    // The agent of this machine gets its packet when it is registered here;
    // an id no registration names (a relay's own, which its parent gave it)
    // has no address to send to, and each notification would log that it
    // found none. It is counted all the same, as the machine's agent always is.
    const std::uint32_t sequence = QueueClientPing(ownType, ownArgument, arguments.argument2,
                                                   ownListed ? configuration.OwnComputerID : 0, pingSequence);

    const std::uint32_t now = static_cast<std::uint32_t>(std::time(nullptr));
    const std::uint64_t expiry = static_cast<std::uint64_t>(configuration.ClientRegistrationExpirationPeriod) * 60;
    std::set<std::uint32_t> relayAddresses;
    AgentsByAddress agents;
    const ReplicationServerList servers = list.CopyReplicationServerList();
    const auto isLive = [&](const ClientRegistrationListItem& item) {
        return static_cast<std::int64_t>(now) - static_cast<std::int64_t>(expiry) <
               static_cast<std::int64_t>(item.registrationTime);
    };
    for (const ClientRegistrationListItem& item : list.CopyAllItems()) {
        if (!isLive(item)) {
            CommandHistory::The().Forget(item.computerID);
        } else if (item.originServer == thisServer) {
            if (item.throughRelay)
                relayAddresses.insert(item.address);
            else
                agents.Add(item, configuration.OwnComputerID);
        }
    }
    std::vector<std::uint64_t> manyVersionAgents;
    std::vector<std::uint64_t> plainAgents;
    for (const auto& [address, item] : agents.sentTo) {
        if (item.canHandleMVPings && IsGatherActionOrHash(type))
            manyVersionAgents.push_back(item.computerID);
        else
            plainAgents.push_back(item.computerID);
    }

    if (forwardToServers) {
        for (const auto& [id, server] : servers.GetEntries()) {
            if (id == thisServer || server.lastUpdateServerID != id) continue;
            ForwardedPing ping = MakeForward("NotifyAllClients", arguments, 0, sequence, path);
            ping.destinationServer = id;
            ForwardPingRequest(configuration, server.serverName, server.serverPort, ping);
        }
    }

    if (type == kPingGatherHASite) return 1;

    ForwardPingToRelays(configuration, std::vector<std::uint32_t>(relayAddresses.begin(), relayAddresses.end()),
                        MakeForward("NotifyAllClients", arguments, 0, sequence, path));
    std::uint32_t count = static_cast<std::uint32_t>(relayAddresses.size()) + 1;

    if (configuration.DisableChildUDPMessages == 0) {
        QueueClientPings(type, arguments.argument, arguments.argument2, plainAgents, sequence);
        count += static_cast<std::uint32_t>(plainAgents.size());
        if (IsGatherActionOrHash(type)) {
            QueueClientPings(ownType, ownArgument, arguments.argument2, manyVersionAgents, sequence);
            count += static_cast<std::uint32_t>(manyVersionAgents.size());
        }
        for (std::uint64_t computer : agents.recordedOnly)
            CommandHistory::The().Record(computer, type, arguments.argument, arguments.argument2, sequence);
    }
    return count;
}

void HandleNotifyClient(const ClientRegisterConfiguration& configuration, ClientRegistrationList& list,
                        const NotificationArguments& arguments, std::uint64_t computerID, const std::string& relayPath,
                        std::uint32_t peerAddress) {
    const std::uint32_t type = PingTypeFromName(ConstData(arguments.typeName));
    const std::string path = ExtendRelayPath(relayPath, configuration.OwnComputerID, configuration.MaxRelayPathLength);
    CheckPingAllowed(list, type, arguments, computerID, peerAddress, false);

    ClientRegistrationListItem item;
    list.GetItem(computerID, item);

    if (item.originServer != configuration.ThisServerID) {
        const ReplicationServerList servers = list.CopyReplicationServerList();
        if (!servers.Contains(item.originServer)) return;
        const ReplicationServerEntry& owner = servers.Get(servers.Get(item.originServer).lastUpdateServerID);
        ForwardPingRequest(configuration, owner.serverName, owner.serverPort,
                           MakeForward("NotifyClient", arguments, computerID, 0, path));
        return;
    }
    if (item.throughRelay) {
        ForwardPingToRelay(configuration, list.GetPingAddress(computerID),
                           MakeForward("NotifyClient", arguments, computerID, 0, path));
        return;
    }
    if (configuration.DisableChildUDPMessages != 0) return;
    std::uint32_t queuedType = type;
    std::uint32_t queuedArgument = arguments.argument;
    if (item.canHandleMVPings && IsGatherActionOrHash(type)) {
        queuedType = ManyVersionType(type);
        queuedArgument = arguments.hasArgument1MV ? arguments.argument1MV : 0;
    }
    QueueClientPing(queuedType, queuedArgument, arguments.argument2, computerID, 0);
}

std::string MakeFetchCommandsHeaders(std::uint64_t computerID, bool canHandleMVPings) {
    const CommandRecord record = CommandHistory::The().Take(computerID);
    std::string headers;
    if (record.registerSequence != 0) headers += "x-vnt-command-register: " + Decimal(record.registerSequence) + "\r\n";
    if (record.forceRefreshSequence != 0)
        headers += "x-vnt-command-forcerefresh: " + Decimal(record.forceRefreshSequence) + " " +
                   Decimal(canHandleMVPings ? record.forceRefreshMVArgument : record.forceRefreshArgument) + "\r\n";
    if (record.resendSequence != 0)
        headers += "x-vnt-command-resendreport: " + Decimal(record.resendSequence) + " " +
                   Decimal(record.resendLowestArgument) + " " + Decimal(record.resendHighestArgument2) + "\r\n";
    if (GatherStateLink* link = GetGatherStateLink()) {
        for (const SiteVersionLine& site : link->GetSiteVersions()) {
            if (canHandleMVPings) {
                const bool manyVersion = site.expectedManyVersionCRC != 0;
                headers += "x-vnt-command-hasiteversion: " + site.url + (manyVersion ? " 1 " : " 0 ") +
                           Decimal(manyVersion ? site.expectedManyVersionCRC : site.expectedVersion) + "\r\n";
            } else {
                headers += "x-vnt-command-siteversion: " + site.url + " " + Decimal(site.expectedVersion) + "\r\n";
            }
        }
    }
    return headers;
}
