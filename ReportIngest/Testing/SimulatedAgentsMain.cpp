// vntagents: simulated agents that register with a root server, post their
// reports and print the notifications they receive (README.md).
//
//   vntagents [--server URL] [--count N] [--first-address A] [--udp-port P]
//             [--reports] [--listen SECONDS]

#include <chrono>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>

#include "ReportIngest/Testing/SimulatedAgents.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

constexpr const char* kUsage =
    "usage: vntagents [--server URL] [--count N] [--first-address ADDRESS] [--udp-port PORT]\n"
    "                 [--reports] [--listen SECONDS]\n"
    "  --server         the root server (default http://127.0.0.1:52311; an IPv4 address)\n"
    "  --count          how many agents (default 1), each with its own loopback address\n"
    "  --first-address  the first agent's address (default 127.1.0.1)\n"
    "  --udp-port       the port the agents hear notifications on (default 52311)\n"
    "  --reports        every agent posts one report after registering\n"
    "  --listen         print the notifications that arrive within SECONDS\n";

// Names of the notification types by code.
std::string TypeName(std::uint32_t type) {
    static const char* const names[] = {"",
                                        "Gather",
                                        "GatherAction",
                                        "Refresh",
                                        "ForceRefresh",
                                        "QuickForceRefresh",
                                        "GatherNow",
                                        "Register",
                                        "DownloadAvailable",
                                        "GatherHash",
                                        "ForceRefreshHash",
                                        "QuickForceRefreshHash",
                                        "ResendReport",
                                        "GatherAction (many-version)",
                                        "ForceRefreshMV",
                                        "",
                                        "GatherHash (many-version)"};
    if (type < sizeof names / sizeof names[0] && names[type][0] != '\0') return names[type];
    return "type " + std::to_string(type);
}

int Run(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments, {.values = {"--server", "--count", "--first-address", "--udp-port", "--listen"},
                                       .flags = {"--reports"},
                                       .operands = CommandLineGrammar::Operands::Refused});
    SimulatedAgentsOptions options;
    const std::string server = line.Get("--server").value_or("http://127.0.0.1:52311");
    const URLInfo url{ConstData(server)};
    if (!url.HasHost()) throw UsageError("--server needs a URL with a host");
    options.serverHost = url.GetHost().ToString();
    options.serverPort = static_cast<std::uint16_t>(url.HasPort() ? url.GetPort() : 80);
    options.count = line.Number<std::uint32_t>("--count", 1, 1000000).value_or(1);
    options.notificationPort = line.Number<std::uint16_t>("--udp-port", 1, 65535).value_or(52311);
    if (const auto first = line.Get("--first-address")) {
        in_addr address{};
        if (::inet_pton(AF_INET, first->c_str(), &address) != 1)
            throw UsageError("--first-address needs an IPv4 address");
        options.firstAddress = ntohl(address.s_addr);
    }
    const std::uint32_t listenSeconds = line.Number<std::uint32_t>("--listen", 0, 86400).value_or(0);
    const bool verbose = options.count <= 20;

    SimulatedAgents agents(options);
    if (listenSeconds != 0) agents.StartListening();
    const std::size_t registered = agents.RegisterAll();
    for (const SimulatedAgent& agent : agents.Agents()) {
        if (!verbose) break;
        const std::string address = SimulatedAgents::FormatAddress(agent.address);
        if (agent.computerID != 0)
            std::cout << address << " registered as computer " << agent.computerID << "\n";
        else
            std::cout << address << " was not registered: " << agent.lastReply << "\n";
    }
    std::cout << registered << " of " << options.count << " agents registered with " << server << "\n";

    if (line.Has("--reports")) std::cout << agents.PostReports() << " reports taken\n";

    if (listenSeconds != 0) {
        std::cout << "listening for notifications on UDP port " << options.notificationPort << " for " << listenSeconds
                  << " s" << std::endl;
        std::this_thread::sleep_for(std::chrono::seconds(listenSeconds));
        agents.StopListening();
        for (std::size_t i = 0; verbose && i < agents.Agents().size(); ++i) {
            for (const ReceivedNotification& n : agents.ReceivedBy(i))
                std::cout << SimulatedAgents::FormatAddress(agents.Agents()[i].address) << " received "
                          << TypeName(n.type) << ", argument " << n.argument << ", second argument " << n.argument2
                          << ", sequence " << n.sequence << "\n";
        }
        std::cout << agents.ReceivedCount() << " notifications reached " << agents.AgentsNotified() << " agents\n";
    }
    return registered == options.count ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntagents", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, Run);
}
