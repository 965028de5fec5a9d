#pragma once
// Simulated agents for tests and benchmarks of the root server: each agent
// has a loopback address of its own (127.x.y.z, counted up from the first
// address), registers with the client register from that address, listens
// for its UDP notifications and posts its reports (made by ReportGenerator)
// to PostResults. One UDP socket bound to the notification port on every
// local address receives the packets of all agents and tells them apart by
// their destination address. Like real agents they can gather their action
// site through the root server's gather mirror and report on the actions
// they found there.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

struct SimulatedAgentsOptions {
    std::string serverHost = "127.0.0.1";
    std::uint16_t serverPort = 52311;
    std::uint32_t firstAddress = (127u << 24) | (1u << 16) | 1u;  // 127.1.0.1
    std::uint32_t count = 1;
    std::uint16_t notificationPort = 52311;  // UDP
    std::string clientVersion = "9.5.0";
};

// One notification packet as an agent received it.
struct ReceivedNotification {
    std::uint32_t type = 0;
    std::uint32_t sequence = 0;
    std::uint32_t argument = 0;
    std::uint32_t argument2 = 0;
};

// Reads a notification packet; false when the bytes are not one.
bool ParseNotificationPacket(const std::string& packet, ReceivedNotification& notification);

// What agents learnt from the action site they gathered.
struct GatheredActionSite {
    std::string gatherURL;
    std::uint32_t version = 0;  // 0: nothing gathered
    std::string siteName;
    std::vector<std::uint32_t> actionIDs;    // of the "Action N.pxf" files, in number order
    std::vector<std::uint32_t> patchelIDs;   // of the "Patchel", "Task" and "Baseline N.pxf" files, in number order
    std::vector<std::uint32_t> analysisIDs;  // of the "Analysis N.pxf" files, in number order
    // The site's retrieved properties ("Question N.pxf"): name to ID.
    std::map<std::string, std::uint32_t> properties;
};

class FileLocation;
class MastheadItem;

// Reads the actions, Patchels and properties of a gathered version's files:
// each file's "X-Patchel-ID" and, for a property, its "Subject".
void ReadGatheredActionSite(const FileLocation& siteFiles, GatheredActionSite& site);

// Gathers the masthead's site through the gather mirror of the root server
// at rootURL ("http://host:port") into its folder below gatherFolder,
// verified under the masthead's signers as the site loader does, and reads
// what it holds. A server gathers a site of its own only once an agent asks
// for it, so the gather is tried up to `attempts` times, a pause apart,
// until a version is held, and one at least as new as the site's own gather
// address serves (the mirror may hold the one before for a moment after a
// propagation); version 0 when none came.
GatheredActionSite GatherActionSite(const std::string& rootURL, const MastheadItem& masthead,
                                    const FileLocation& gatherFolder, int attempts = 60,
                                    std::chrono::milliseconds pause = std::chrono::seconds(1));

struct SimulatedAgent {
    std::uint32_t address = 0;
    std::uint64_t computerID = 0;  // 0 until registered
    std::uint32_t registrationSequence = 0;
    std::uint32_t reportNumber = 0;  // the last report number posted
    std::string lastReply;           // the body of the last registration reply
    std::string lastPostReply;       // the body of the last report post's reply when it was refused
};

class SimulatedAgents {
public:
    explicit SimulatedAgents(SimulatedAgentsOptions options);
    ~SimulatedAgents();
    SimulatedAgents(const SimulatedAgents&) = delete;
    SimulatedAgents& operator=(const SimulatedAgents&) = delete;

    // Registers every agent (RegisterMe with its id, when it has one, and a
    // new registration sequence number); returns how many got an id. A
    // failed exchange leaves that agent unregistered.
    std::size_t RegisterAll();
    // Posts one report of every registered agent (a full refresh the first
    // time); returns how many the server took: status 200 and no refusal in
    // the body (the root server answers a post it could not keep, "Error:
    // Unable to write to file." say, with status 200 and that text, which the
    // agent's lastPostReply then holds).
    std::size_t PostReports();
    // From now on the reports are about this action site: its URL and
    // version, each of its actions fixed, and its reserved properties
    // (computer name, relay service) under its own IDs; no other site.
    void SetActionSite(const GatheredActionSite& site);
    // Adds a content site the reports then carry a result of each Patchel of
    // (relevant or not, as the generator draws it) and the generator's values
    // of each of its analyses' properties 1 to 3, under the site's name,
    // version and URL.
    void AddContentSite(const GatheredActionSite& site);

    // Starts receiving notifications on the port; std::runtime_error when
    // the port cannot be bound.
    void StartListening();
    void StopListening();
    // Notifications received so far, in all and per agent (by index).
    std::uint64_t ReceivedCount() const { return received_; }
    std::vector<ReceivedNotification> ReceivedBy(std::size_t index) const;
    // How many agents received at least one notification.
    std::size_t AgentsNotified() const;
    // Waits until at least `count` notifications arrived or the time passed.
    bool WaitForNotifications(std::uint64_t count, std::uint32_t milliseconds) const;

    const std::vector<SimulatedAgent>& Agents() const { return agents_; }
    static std::string FormatAddress(std::uint32_t address);

private:
    void Listen();

    SimulatedAgentsOptions options_;
    std::vector<SimulatedAgent> agents_;
    std::optional<GatheredActionSite> actionSite_;
    std::vector<GatheredActionSite> contentSites_;
    std::unordered_map<std::uint32_t, std::size_t> indexByAddress_;

    int socket_ = -1;
    std::thread listener_;
    std::atomic<bool> listening_{false};
    std::atomic<std::uint64_t> received_{0};
    mutable std::mutex mutex_;
    std::vector<std::vector<ReceivedNotification>> notifications_;
};

// One HTTP/1.0 exchange from a chosen local source address; the whole reply
// (head and body) as the server sent it, "" when the exchange failed.
std::string ExchangeFromAddress(std::uint32_t source, const std::string& host, std::uint16_t port,
                                const std::string& request);
