// vntagents: simulated agents that register with a root server, post their
// reports and print the notifications they receive (README.md).
//
//   vntagents [--server URL] [--count N] [--first-address A] [--udp-port P]
//             [--masthead FILE [--trust-anchors FOLDER] [--gather-folder FOLDER]
//             [--gather-wait SECONDS]] [--site FILE ...] [--reports] [--listen SECONDS
//             [--gather-when-told]]

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <unistd.h>

#include "ReportIngest/Testing/SimulatedAgents.h"
#include "Sharewell/CommandLine/CommandLine.h"
#include "Sharewell/CommandLine/ToolRun.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

// The defaults quoted here are only text. The values in force are the value_or calls in Run and
// the initial values of SimulatedAgentsOptions, so a default changed there has to be changed here
// too, and a new option also needs an entry in Run's grammar.
constexpr const char* kUsage =
    "usage: vntagents [--server URL] [--count N] [--first-address ADDRESS] [--udp-port PORT]\n"
    "                 [--masthead FILE [--trust-anchors FOLDER] [--gather-folder FOLDER] [--gather-wait SECONDS]]\n"
    "                 [--site FILE ...] [--reports] [--listen SECONDS [--gather-when-told]]\n"
    "  --server         the root server (default http://127.0.0.1:$VNT_ROOT_PORT, 52311 when it is not\n"
    "                   set; an IPv4 address)\n"
    "  --count          how many agents (default 1), each with its own loopback address\n"
    "  --first-address  the first agent's address (default 127.1.0.1)\n"
    "  --udp-port       the port the agents hear notifications on (default 52311)\n"
    "  --masthead       the action site's masthead: the agents gather the site through the server's gather\n"
    "                   mirror and report every action they found as fixed, with their computer names\n"
    "  --trust-anchors  the folder of the root certificates the masthead is checked with (default: the\n"
    "                   installation's trust anchors)\n"
    "  --gather-folder  where the gathered site is kept (default: a folder of its own below /tmp)\n"
    "  --gather-wait    how long to wait for the site, in seconds (default 60)\n"
    "  --site           a content site's masthead (again for each): the agents gather the site through the\n"
    "                   server's gather mirror and report a result of each of its Patchels\n"
    "  --reports        every agent posts one report after registering\n"
    "  --listen         print the notifications that arrive within SECONDS\n"
    "  --gather-when-told  with --masthead: a GatherAction notification while listening makes the agents\n"
    "                   gather the action site again, as agents do; the listening ends once a gather\n"
    "                   brought the version a notification told of, newer than the first\n";

// Names of the notification types by code.
std::string TypeName(std::uint32_t type) {
    // The position in the array is the type code, so entries can't be reordered or dropped. An
    // empty string holds the place of a code without a name, here 0 and 15.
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
    // The type comes out of a received packet and may be any 32-bit number, so the bound is tested
    // before the array is indexed. Type 3 gives "Refresh", while 15 and 17 give "type 15" and
    // "type 17".
    if (type < sizeof names / sizeof names[0] && names[type][0] != '\0') return names[type];
    return "type " + std::to_string(type);
}

// The text in `when` lands before the colon and brings its own leading space; it is empty for the
// first gather. The closing std::endl flushes, so a reader of a pipe sees the line while the
// program goes on waiting.
void PrintGathered(const GatheredActionSite& site, const std::string& when) {
    std::cout << "gathered version " << site.version << " of " << site.gatherURL << when << ": "
              << site.actionIDs.size() << " actions";
    // The first ID opens the bracket and the next line closes it only if there was one: IDs 7 and
    // 9 print "2 actions (7, 9)", an empty site just "0 actions".
    for (std::size_t i = 0; i < site.actionIDs.size(); ++i) std::cout << (i == 0 ? " (" : ", ") << site.actionIDs[i];
    std::cout << (site.actionIDs.empty() ? "" : ")") << std::endl;
}

// The plain and the many-version code, as numbered in TypeName. GatherWhenTold reads the argument
// as a site version for code 2 only.
bool IsGatherAction(std::uint32_t type) { return type == 2 || type == 13; }

// While listening: each GatherAction notification makes the agents gather
// the action site again, as agents do when told; the listening ends once a
// gather brought the version a notification told of (for a plain
// GatherAction, its argument), newer than the one gathered first, or when
// the time is up.
void GatherWhenTold(SimulatedAgents& agents, const std::string& root, const MastheadItem& masthead,
                    const FileLocation& folder, int wait, GatheredActionSite& site, std::uint32_t listenSeconds) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(listenSeconds);
    // `heard` counts notifications of every type and drives the wait; `handled` counts only the
    // GatherAction ones already answered with a gather.
    std::uint64_t heard = 0;
    std::size_t handled = 0;
    const std::uint32_t first = site.version;
    while (std::chrono::steady_clock::now() < until) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // The clock is read again after the loop's test, so the time left can already be negative.
        // Without the clamp to 0, -1 ms would turn into an unsigned wait of about 49 days.
        if (!agents.WaitForNotifications(heard + 1,
                                         static_cast<std::uint32_t>(std::max<std::int64_t>(left.count(), 0))))
            return;
        // The total is read before the lists. A packet counted in between leaves `heard` too low,
        // so the next wait returns at once and the packet isn't passed over; the other order could
        // leave it unseen until another one came.
        heard = agents.ReceivedCount();
        std::vector<ReceivedNotification> told;
        for (std::size_t i = 0; i < agents.Agents().size(); ++i) {
            for (const ReceivedNotification& n : agents.ReceivedBy(i))
                if (IsGatherAction(n.type)) told.push_back(n);
        }
        // Other notification types also end the wait but add nothing to `told`, so they cause no
        // gather. Copies for several agents share one: if five agents have been told by now,
        // `handled` goes from 0 to 5 after a single gather.
        if (told.size() <= handled) continue;
        handled = told.size();
        const ReceivedNotification& last = told.back();
        // This may try `wait` times and so run past `until`; the loop's test then ends the
        // listening. A failed gather sets the caller's site to version 0, which is never above
        // `first`, so the loop goes on.
        site = GatherActionSite(root, masthead, folder, wait);
        PrintGathered(site, " after its " + TypeName(last.type) + " notification (argument " +
                                std::to_string(last.argument) + ")");
        // With version 5 gathered first and a plain GatherAction naming 7, a gather of 6 keeps
        // listening and one of 7 returns. After a many-version notification, any version above 5
        // is enough.
        if (site.version > first && (last.type != 2 || site.version >= last.argument)) return;
    }
}

// The order matters: listen, register, gather the sites, post reports, then wait for
// notifications. Reports need the computer IDs from registration and the contents of the gathered
// sites. A partly failed registration doesn't stop the run but makes the exit code 1.
int Run(const std::vector<std::string>& arguments) {
    const CommandLine line(arguments,
                           {.values = {"--server", "--count", "--first-address", "--udp-port", "--listen", "--masthead",
                                       "--trust-anchors", "--gather-folder", "--gather-wait", "--site"},
                            .flags = {"--reports", "--gather-when-told"},
                            .operands = CommandLineGrammar::Operands::Refused});
    SimulatedAgentsOptions options;
    // The root server of scripts/run and the README's demos: its port is
    // VNT_ROOT_PORT when set, as the run script's is.
    const char* rootPort = std::getenv("VNT_ROOT_PORT");
    // A variable that is set but empty counts as unset; otherwise the default URL would end in a
    // bare colon.
    const std::string defaultPort = rootPort != nullptr && *rootPort != '\0' ? rootPort : "52311";
    const std::string server = line.Get("--server").value_or("http://127.0.0.1:" + defaultPort);
    const URLInfo url{ConstData(server)};
    if (!url.HasHost()) throw UsageError("--server needs a URL with a host");
    options.serverHost = url.GetHost().ToString();
    // A --server URL without a port means port 80, as in any http URL; 52311 applies only when
    // --server itself is left out.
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
    // Listening starts before registration because a UDP packet sent to an unbound port is lost,
    // and the server may notify an agent as soon as it knows it.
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

    MastheadTrustAnchors anchors;
    const std::string anchorsFolder = line.Get("--trust-anchors").value_or(MastheadTrustAnchors::GetDefaultFolder());
    anchors.LoadFolder(FileLocation(anchorsFolder));
    // The process ID keeps runs at the same time out of each other's default folder. All sites of
    // one run share the folder, and Run doesn't remove it.
    const std::string folder =
        line.Get("--gather-folder")
            .value_or((std::filesystem::temp_directory_path() / ("vntagents-" + std::to_string(::getpid()))).string());
    // Passed on as a number of attempts; with the default pause of one second between them it
    // comes to roughly that many seconds, plus the time the attempts take.
    const int wait = line.Number<int>("--gather-wait", 1, 86400).value_or(60);
    const std::string root = "http://" + options.serverHost + ":" + std::to_string(options.serverPort);
    const bool gatherWhenTold = line.Has("--gather-when-told");
    if (gatherWhenTold && (!line.Has("--masthead") || listenSeconds == 0))
        throw UsageError("--gather-when-told needs --masthead and --listen");
    // Declared outside the block because GatherWhenTold uses both again; the check above makes
    // sure they have been filled by then.
    ActionSiteMastheadItem actionMasthead;
    GatheredActionSite actionSite;
    if (const auto mastheadFile = line.Get("--masthead")) {
        ExplainFailure(
            "cannot read the masthead " + *mastheadFile + " with the trust anchors of " + anchorsFolder, [&] {
                actionMasthead.Load(FileLocation(*mastheadFile), ActionSiteMastheadItem::kActionSiteOptions, anchors);
            });
        actionSite = GatherActionSite(root, actionMasthead, FileLocation(folder), wait);
        if (actionSite.version == 0)
            throw ToolFailure("the action site " + actionSite.gatherURL + " could not be gathered");
        PrintGathered(actionSite, "");
        agents.SetActionSite(actionSite);
    }
    for (const std::string& mastheadFile : line.All("--site")) {
        MastheadItem masthead;
        ExplainFailure(
            "cannot read the content site's masthead " + mastheadFile + " with the trust anchors of " + anchorsFolder,
            [&] { masthead.Load(FileLocation(mastheadFile), MastheadKindEnterprise, anchors); });
        const GatheredActionSite site = GatherActionSite(root, masthead, FileLocation(folder), wait);
        if (site.version == 0) throw ToolFailure("the content site " + site.gatherURL + " could not be gathered");
        std::cout << "gathered version " << site.version << " of " << site.gatherURL << ": " << site.patchelIDs.size()
                  << " Patchels, tasks and baselines, " << site.analysisIDs.size()
                  << (site.analysisIDs.size() == 1 ? " analysis\n" : " analyses\n");
        agents.AddContentSite(site);
    }

    // Compared with `registered`, not with the requested count, for the exit code, since agents
    // without an ID post nothing.
    std::size_t taken = 0;
    if (line.Has("--reports")) {
        taken = agents.PostReports();
        for (const SimulatedAgent& agent : agents.Agents()) {
            if (!verbose || agent.computerID == 0 || agent.lastPostReply.empty()) continue;
            std::cout << SimulatedAgents::FormatAddress(agent.address)
                      << "'s report was not taken: " << agent.lastPostReply << "\n";
        }
        std::cout << taken << " reports taken\n";
    }

    if (listenSeconds != 0) {
        std::cout << "listening for notifications on UDP port " << options.notificationPort << " for " << listenSeconds
                  << " s" << std::endl;
        if (gatherWhenTold) {
            // Packets received since StartListening count here too, so a GatherAction that came
            // during registration or reporting triggers a gather at once.
            GatherWhenTold(agents, root, actionMasthead, FileLocation(folder), wait, actionSite, listenSeconds);
        } else {
            std::this_thread::sleep_for(std::chrono::seconds(listenSeconds));
        }
        // Stopped before printing so that the lists and the totals below no longer change.
        agents.StopListening();
        for (std::size_t i = 0; verbose && i < agents.Agents().size(); ++i) {
            for (const ReceivedNotification& n : agents.ReceivedBy(i))
                std::cout << SimulatedAgents::FormatAddress(agents.Agents()[i].address) << " received "
                          << TypeName(n.type) << ", argument " << n.argument << ", second argument " << n.argument2
                          << ", sequence " << n.sequence << "\n";
        }
        std::cout << agents.ReceivedCount() << " notifications reached " << agents.AgentsNotified() << " agents\n";
    }
    // A report the server did not take fails the run as a registration does.
    return registered == options.count && (!line.Has("--reports") || taken == registered) ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    return RunTool({"vntagents", kUsage}, std::vector<std::string>(argv + 1, argv + argc), std::cout, std::cerr, Run);
}
