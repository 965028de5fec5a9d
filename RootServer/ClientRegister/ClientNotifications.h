#pragma once
// Notifications (pings) to agents: to every registered computer
// (NotifyAllClients) or to one (NotifyClient). A notification goes on to the
// other root servers and the child relays by HTTP and to the agents
// registered directly with this server by UDP (PingQueue.h); each computer's
// last commands are kept for FetchCommands (CommandHistory.h).

#include <cstdint>
#include <string>
#include <vector>

#include "RootServer/ClientRegister/ClientRegisterConfiguration.h"
#include "RootServer/ClientRegister/ClientRegistrationList.h"

class ClientWriter;

// A relay path that already names this server.
class RelayLoopDetected : public ExceptionPL {
public:
    RelayLoopDetected() : ExceptionPL("Client notification relay loop detected.") {}
};

// What a notification request carries besides its target.
struct NotificationArguments {
    std::string typeName;
    std::uint32_t argument = 0;
    bool hasArgument1MV = false;
    std::uint32_t argument1MV = 0;
    std::uint32_t argument2 = 0;
};

inline constexpr std::uint32_t kLoopbackAddress = 0x7F000001u;

// The relay path with this server's id appended ("!" first when empty).
// RelayLoopDetected when it names the id already; ExceptionPL "Client
// notification relay path too deep." when it holds more than maxMarks "!".
std::string ExtendRelayPath(const std::string& path, std::uint64_t ownComputerID, std::uint32_t maxMarks);

// Notifies every computer; returns the number of notifications sent on.
std::uint32_t HandleNotifyAllClients(const ClientRegisterConfiguration& configuration, ClientRegistrationList& list,
                                     const NotificationArguments& arguments, std::uint32_t pingSequence,
                                     const std::string& relayPath, std::uint32_t peerAddress, bool forwardToServers,
                                     std::uint32_t destinationServer);

// Notifies one computer (through its root server or relay when it is not
// registered directly here).
void HandleNotifyClient(const ClientRegisterConfiguration& configuration, ClientRegistrationList& list,
                        const NotificationArguments& arguments, std::uint64_t computerID, const std::string& relayPath,
                        std::uint32_t peerAddress);

// Queues one UDP notification and records it in the command history; a
// sequence number of 0 is replaced by a new one. Returns the number used.
std::uint32_t QueueClientPing(std::uint32_t type, std::uint32_t argument, std::uint32_t argument2,
                              std::uint64_t computerID, std::uint32_t sequence);

// The header lines of a FetchCommands reply: the computer's stored commands
// (taken out of the history) and one line per site of the gather state.
std::string MakeFetchCommandsHeaders(std::uint64_t computerID, bool canHandleMVPings);
