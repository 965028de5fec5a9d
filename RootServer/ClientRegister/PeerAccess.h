#pragma once
// Who may send the requests that act for the whole deployment: the
// notifications (NotifyAllClients, NotifyClient) and the server-to-server
// requests (UpdateSequenceNumbers, Replicate, TriggerReplicate). They are
// taken from this machine (loopback and the machine's own addresses) and
// from the peers of the deployment: by default the hosts of the replication
// server list and this relay's parent (ParentRelayURL, the relay's control
// server); when the AllowedServerPeers setting is not empty, from the
// addresses and host names it lists instead.

#include <cstdint>
#include <string>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"

class ClientRegistrationList;

// True for the request types above (letter case ignored).
bool IsServerPeerRequestType(const std::string& requestType);

// True when the peer (IPv4, first octet high) may send those requests.
bool IsServerPeerAllowed(std::uint32_t peerAddress, const ClientRegisterConfiguration& configuration,
                         ClientRegistrationList& list);

// True when a server of the replication server list (the host of its URL,
// else its name) stands for the peer.
bool IsReplicationServerAddress(std::uint32_t peerAddress, ClientRegistrationList& list);

// The IPv4 addresses a host name or dotted address stands for (empty when
// it cannot be resolved).
std::vector<std::uint32_t> ResolveIPv4Addresses(const std::string& host);
