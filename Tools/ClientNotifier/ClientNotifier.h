#pragma once
// The ClientNotifier program: asks a root server to notify its agents, all of
// them or one computer.
//
//   clientnotifier <url of server> <notification type>
//                  [<payload> [<computerID> [<gatherURL>]]]
//
// The payload becomes Argument; a computer id makes it a NotifyClient (also
// when the id is 0, unless a gather URL follows: then id 0 means all
// agents); the gather URL's checksum (SiteURLChecksum.h) becomes Argument2.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

// The usage text, printed for --help and for a wrong command line.
extern const char* const kClientNotifierUsage;

// What the arguments ask for.
struct ClientNotifierRequest {
    std::string serverURL;
    std::string type;
    std::uint32_t argument = 0;
    std::uint32_t argument2 = 0;
    std::optional<std::uint32_t> computerID;  // none: NotifyAllClients
};

// Reads two to five arguments; UsageError for another count, or for a
// payload or computer id that is no 32-bit decimal number.
ClientNotifierRequest ParseClientNotifierArguments(const std::vector<std::string>& arguments);

// What a successful request did, as the program says it: the number of
// agents the server notified (it notifies a named computer without a count).
std::string DescribeNotified(const ClientNotifierRequest& request, std::optional<std::uint64_t> notified);

// Runs the program (Sharewell/CommandLine/ToolRun.h): 0 after a successful
// request (what it did, DescribeNotified, on out) or --help, 2 and the usage for a wrong command line, 1 after a
// failed request ("ClientNotifier: could not ask the server URL to notify its
// agents: " and why, on err).
int RunClientNotifier(const std::vector<std::string>& arguments, std::ostream& out, std::ostream& err);
