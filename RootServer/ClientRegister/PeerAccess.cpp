#include "RootServer/ClientRegister/PeerAccess.h"

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>

#include "RootServer/ClientRegister/ClientRegistrationList.h"
#include "RootServer/RelaySettings/ParentRelayConfiguration.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

bool IsLocalHost(std::uint32_t address) { return address == 0x7F000001u; }

bool IsOwnAddress(std::uint32_t address) {
    ifaddrs* list = nullptr;
    if (::getifaddrs(&list) != 0) return false;
    bool found = false;
    for (const ifaddrs* entry = list; entry && !found; entry = entry->ifa_next) {
        if (!entry->ifa_addr || entry->ifa_addr->sa_family != AF_INET) continue;
        const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ifa_addr);
        found = ntohl(inet->sin_addr.s_addr) == address;
    }
    ::freeifaddrs(list);
    return found;
}

// The host of a URL text; "" when it has none.
std::string HostOfURL(const std::string& url) {
    if (url.empty()) return {};
    try {
        const URLInfo info{ConstData(url)};
        return info.HasHost() ? info.GetHost().ToString() : std::string();
    } catch (...) {
        return {};
    }
}

bool HostMatches(const std::string& host, std::uint32_t address) {
    if (host.empty()) return false;
    const std::vector<std::uint32_t> addresses = ResolveIPv4Addresses(host);
    return std::find(addresses.begin(), addresses.end(), address) != addresses.end();
}

std::vector<std::string> SplitPeerList(const std::string& text) {
    std::vector<std::string> hosts;
    std::string current;
    for (char c : text) {
        if (c == ' ' || c == ',' || c == ';' || c == '\t') {
            if (!current.empty()) hosts.push_back(std::move(current));
            current.clear();
        } else {
            current.push_back(c);
        }
    }
    if (!current.empty()) hosts.push_back(std::move(current));
    return hosts;
}

}  // namespace

bool IsServerPeerRequestType(const std::string& requestType) {
    for (const char* type :
         {"NotifyAllClients", "NotifyClient", "UpdateSequenceNumbers", "Replicate", "TriggerReplicate"}) {
        if (EqualsIgnoringCase(ConstData(requestType), ConstData(type))) return true;
    }
    return false;
}

std::vector<std::uint32_t> ResolveIPv4Addresses(const std::string& host) {
    std::vector<std::uint32_t> addresses;
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    if (::getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0) return addresses;
    for (const addrinfo* entry = result; entry; entry = entry->ai_next) {
        const auto* inet = reinterpret_cast<const sockaddr_in*>(entry->ai_addr);
        addresses.push_back(ntohl(inet->sin_addr.s_addr));
    }
    ::freeaddrinfo(result);
    return addresses;
}

bool IsReplicationServerAddress(std::uint32_t peerAddress, ClientRegistrationList& list) {
    const ReplicationServerList servers = list.CopyReplicationServerList();
    for (const auto& [id, server] : servers.GetEntries()) {
        std::string host = HostOfURL(server.serverURL);
        if (host.empty()) host = server.serverName;
        if (HostMatches(host, peerAddress)) return true;
    }
    return false;
}

bool IsServerPeerAllowed(std::uint32_t peerAddress, const ClientRegisterConfiguration& configuration,
                         ClientRegistrationList& list) {
    if (IsLocalHost(peerAddress) || IsOwnAddress(peerAddress)) return true;
    if (!configuration.AllowedServerPeers.empty()) {
        for (const std::string& host : SplitPeerList(configuration.AllowedServerPeers)) {
            if (HostMatches(host, peerAddress)) return true;
        }
        return false;
    }
    const ReplicationServerList servers = list.CopyReplicationServerList();
    for (const auto& [id, server] : servers.GetEntries()) {
        if (HostMatches(server.serverName, peerAddress)) return true;
    }
    if (HostMatches(HostOfURL(ReadParentRelayURL()), peerAddress)) return true;
    const ParentRelayConfiguration parent;
    return HostMatches(HostOfURL(parent.ControlServer.GetText()), peerAddress);
}
