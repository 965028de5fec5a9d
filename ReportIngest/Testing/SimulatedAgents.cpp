#include "ReportIngest/Testing/SimulatedAgents.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "ReportIngest/Testing/ReportGenerator.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Threads/Interruptor.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Sharewell/Trust/STDFileList.h"
#include "SiteLoader/Gather/SiteGather.h"
#include "SiteLoader/Mirror/GatherMirrorClient.h"

namespace {

constexpr std::size_t kWorkers = 8;
constexpr int kExchangeTimeoutMilliseconds = 30000;
constexpr const char* kRegisterPath = "/cgi-bin/vivazododuvo/ClientRegister.exe";
constexpr const char* kPostResultsPath = "/cgi-bin/vivazododuvo/PostResults.exe";

std::uint32_t BigEndian32(const std::string& bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) value = (value << 8) | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The value of a reply header ("" when absent); names compared without case.
std::string HeaderValue(const std::string& reply, const std::string& name) {
    const std::size_t headEnd = reply.find("\r\n\r\n");
    std::size_t line = reply.find("\r\n");
    while (line != std::string::npos && line < headEnd) {
        const std::size_t start = line + 2;
        const std::size_t colon = reply.find(':', start);
        const std::size_t end = reply.find("\r\n", start);
        if (colon != std::string::npos && colon < end && colon - start == name.size() &&
            std::equal(name.begin(), name.end(), reply.begin() + static_cast<std::ptrdiff_t>(start),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            std::size_t value = colon + 1;
            while (value < end && reply[value] == ' ') ++value;
            return reply.substr(value, end - value);
        }
        line = end;
    }
    return {};
}

int StatusOf(const std::string& reply) { return reply.size() > 12 ? std::atoi(reply.c_str() + 9) : 0; }

// Runs work(index) for every index on a few threads.
template <typename Work>
void ForEachAgent(std::size_t count, const Work& work) {
    std::atomic<std::size_t> next{0};
    std::vector<std::thread> workers;
    for (std::size_t w = 0; w < std::min(kWorkers, count); ++w) {
        workers.emplace_back([&] {
            for (std::size_t index = next++; index < count; index = next++) work(index);
        });
    }
    for (std::thread& worker : workers) worker.join();
}

// The first value of a header line "Name: value" in the text ("" when
// none); names compared without case, at the start of a line.
std::string FirstHeaderLine(const std::string& text, const std::string& name) {
    for (std::size_t line = 0; line < text.size();) {
        const std::size_t end = std::min(text.find('\n', line), text.size());
        if (end - line > name.size() && text[line + name.size()] == ':' &&
            std::equal(name.begin(), name.end(), text.begin() + static_cast<std::ptrdiff_t>(line),
                       [](char a, char b) { return std::tolower(a) == std::tolower(b); })) {
            std::size_t value = line + name.size() + 1;
            while (value < end && text[value] == ' ') ++value;
            std::size_t last = end;
            while (last > value && (text[last - 1] == '\r' || text[last - 1] == ' ')) --last;
            return text.substr(value, last - value);
        }
        line = end + 1;
    }
    return {};
}

bool StartsWith(const std::string& text, const char* prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

void ReadGatheredActionSite(const FileLocation& siteFiles, GatheredActionSite& site) {
    site.actionIDs.clear();
    site.patchelIDs.clear();
    site.analysisIDs.clear();
    site.properties.clear();
    for (DirectoryIterator file = DirectoryIterator::DirectoryIteratorWithPattern(siteFiles, "*.pxf"); file.IsValid();
         file.Next()) {
        const std::string name = file->GetLocation().GetLeafName();
        const bool action = StartsWith(name, "Action ");
        // Tasks and baselines are reported in the Patchel section too.
        const bool patchel = StartsWith(name, "Patchel ") || StartsWith(name, "Task ") || StartsWith(name, "Baseline ");
        const bool analysis = StartsWith(name, "Analysis ");
        if (!action && !patchel && !analysis && !StartsWith(name, "Question ")) continue;
        const std::string text = ReadFileToString(file->GetLocation());
        const std::uint32_t id = ParseUInt32NumeralWithDefault(ConstData(FirstHeaderLine(text, "X-Patchel-ID")), 0);
        if (id == 0) continue;
        if (action)
            site.actionIDs.push_back(id);
        else if (patchel)
            site.patchelIDs.push_back(id);
        else if (analysis)
            site.analysisIDs.push_back(id);
        else
            site.properties[FirstHeaderLine(text, "Subject")] = id;
    }
    std::sort(site.actionIDs.begin(), site.actionIDs.end());
    std::sort(site.patchelIDs.begin(), site.patchelIDs.end());
    std::sort(site.analysisIDs.begin(), site.analysisIDs.end());
}

// The version the site's own gather address serves now; 0 when it serves
// no listing there (a site published elsewhere, or an older server).
std::uint32_t ReadPublishedVersion(const std::string& rootURL, const std::string& gatherURL) {
    try {
        GatherMirrorClient origin(rootURL, [] { return false; });
        const TemporaryFile listing;
        origin.DownloadFile(gatherURL + "?listing", listing.GetLocation());
        STDFileList list(FileListEntries::AllFiles);
        LoadFileList(listing.GetLocation(), 0, list);
        return list.GetVersion();
    } catch (...) {
        return 0;
    }
}

GatheredActionSite GatherActionSite(const std::string& rootURL, const MastheadItem& masthead,
                                    const FileLocation& gatherFolder, int attempts, std::chrono::milliseconds pause) {
    GatheredActionSite site;
    site.gatherURL = masthead.GetGatherURL();
    site.siteName = masthead.GetSiteName();
    GatherMirrorClient client(rootURL, [] { return false; });
    client.SetMirrorPrefix(0);
    Interruptor never;
    // Just after a propagation the mirror still serves the version before
    // until it has gathered the new one (asked for by the first request), so
    // an agent gathers again until it holds the version published.
    const std::uint32_t published = ReadPublishedVersion(rootURL, site.gatherURL);
    for (int attempt = 0; attempt < attempts && (site.version == 0 || site.version < published); ++attempt) {
        if (attempt != 0) std::this_thread::sleep_for(pause);
        site.version = GatherSiteFiles(client, masthead, gatherFolder, never);
    }
    if (site.version != 0) ReadGatheredActionSite(SiteFolder(gatherFolder, masthead.GetSiteName()).currentData, site);
    return site;
}

bool ParseNotificationPacket(const std::string& packet, ReceivedNotification& notification) {
    if ((packet.size() != 21 && packet.size() != 25) || packet.compare(0, 4, "VNT1") != 0 ||
        packet.compare(packet.size() - 4, 4, "DONE") != 0)
        return false;
    const bool second = packet[4] == '1';
    if (second != (packet.size() == 25)) return false;
    notification.sequence = BigEndian32(packet, 5);
    notification.type = BigEndian32(packet, 9);
    notification.argument = BigEndian32(packet, 13);
    notification.argument2 = second ? BigEndian32(packet, 17) : 0;
    return true;
}

std::string SimulatedAgents::FormatAddress(std::uint32_t address) {
    in_addr inet{};
    inet.s_addr = htonl(address);
    char text[INET_ADDRSTRLEN] = {};
    ::inet_ntop(AF_INET, &inet, text, sizeof text);
    return text;
}

std::string ExchangeFromAddress(std::uint32_t source, const std::string& host, std::uint16_t port,
                                const std::string& request) {
    const int socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (socket < 0) return {};
    sockaddr_in local{};
    local.sin_family = AF_INET;
    local.sin_addr.s_addr = htonl(source);
    sockaddr_in remote{};
    remote.sin_family = AF_INET;
    remote.sin_port = htons(port);
    std::string reply;
    if (::inet_pton(AF_INET, host.c_str(), &remote.sin_addr) == 1 &&
        ::bind(socket, reinterpret_cast<sockaddr*>(&local), sizeof local) == 0 &&
        ::connect(socket, reinterpret_cast<sockaddr*>(&remote), sizeof remote) == 0 &&
        ::send(socket, request.data(), request.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(request.size())) {
        while (true) {
            pollfd ready{socket, POLLIN, 0};
            if (::poll(&ready, 1, kExchangeTimeoutMilliseconds) <= 0) {
                reply.clear();
                break;
            }
            char buffer[16384];
            const ssize_t n = ::recv(socket, buffer, sizeof buffer, 0);
            if (n <= 0) break;
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    ::close(socket);
    return reply;
}

SimulatedAgents::SimulatedAgents(SimulatedAgentsOptions options) : options_(std::move(options)) {
    agents_.resize(options_.count);
    notifications_.resize(options_.count);
    for (std::uint32_t i = 0; i < options_.count; ++i) {
        agents_[i].address = options_.firstAddress + i;
        indexByAddress_.emplace(agents_[i].address, i);
    }
}

SimulatedAgents::~SimulatedAgents() { StopListening(); }

std::size_t SimulatedAgents::RegisterAll() {
    std::atomic<std::size_t> registered{0};
    ForEachAgent(agents_.size(), [&](std::size_t index) {
        SimulatedAgent& agent = agents_[index];
        ++agent.registrationSequence;
        std::string target = std::string(kRegisterPath) +
                             "?RequestType=RegisterMe&ClientVersion=" + options_.clientVersion +
                             "&SequenceNumber=" + FormatUnsignedDecimal(agent.registrationSequence);
        if (agent.computerID != 0) target += "&Body=" + FormatUnsignedDecimal(agent.computerID);
        const std::string reply =
            ExchangeFromAddress(agent.address, options_.serverHost, options_.serverPort,
                                "GET " + target + " HTTP/1.0\r\nHost: " + options_.serverHost +
                                    "\r\nUser-Agent: Vantrel Agent " + options_.clientVersion + "\r\n\r\n");
        const std::size_t bodyStart = reply.find("\r\n\r\n");
        agent.lastReply = bodyStart == std::string::npos ? std::string() : reply.substr(bodyStart + 4);
        // What a person reads when the registration failed: no answer at
        // all, or the answer's status line when its body says nothing.
        if (reply.empty()) {
            agent.lastReply = "no answer from " + options_.serverHost + ":" +
                              FormatUnsignedDecimal(options_.serverPort) +
                              " (no root server listens there, or it closed the connection)";
        } else if (agent.lastReply.find_first_not_of(" \t\r\n") == std::string::npos) {
            agent.lastReply = "the server answered \"" + reply.substr(0, reply.find("\r\n")) + "\"";
        }
        const std::string fields = HeaderValue(reply, "x-vantrel-zazadivi-computerid");
        if (StatusOf(reply) != 200 || fields.empty()) return;
        agent.computerID = ParseUInt64NumeralWithDefault(ConstData(fields.substr(0, fields.find(','))), 0);
        if (agent.computerID != 0) ++registered;
    });
    return registered;
}

std::size_t SimulatedAgents::PostReports() {
    std::atomic<std::size_t> taken{0};
    ForEachAgent(agents_.size(), [&](std::size_t index) {
        SimulatedAgent& agent = agents_[index];
        if (agent.computerID == 0) return;
        ReportGeneratorOptions options;
        options.ComputerCount = 1;
        options.FirstComputerID = static_cast<std::uint32_t>(agent.computerID);
        // Each agent draws its own results.
        options.Seed = static_cast<std::uint32_t>(agent.computerID);
        if (actionSite_) {
            const auto property = [this](const char* name) {
                const auto found = actionSite_->properties.find(name);
                return found == actionSite_->properties.end() ? 0u : found->second;
            };
            options.ActionSiteURL = actionSite_->gatherURL;
            options.ActionSiteVersion = actionSite_->version;
            options.Sites.clear();
            options.ActionIDs = actionSite_->actionIDs;
            options.ActionsPerComputer = 0;
            options.ActionsFixed = true;
            options.ComputerNameRow = property("Computer Name");
            options.AdministratorsRow = 0;
            options.RelayRow = property("VNT Relay Service Installed");
            options.PropertiesPerComputer = 0;
            options.StatisticsPerComputer = 0;
        }
        if (!contentSites_.empty()) {
            options.Sites.clear();
            for (const GatheredActionSite& site : contentSites_)
                options.Sites.push_back(
                    {site.siteName, site.version, site.gatherURL, site.patchelIDs, site.analysisIDs});
            // Only the sites' own analyses, none generated.
            options.AnalysesPerSite = 0;
        }
        ReportGenerator generator(options);
        generator.SetLastReportNumber(0, agent.reportNumber);
        const std::string report = generator.MakeReport(0, agent.reportNumber == 0);
        const std::string reply =
            ExchangeFromAddress(agent.address, options_.serverHost, options_.serverPort,
                                "POST " + std::string(kPostResultsPath) + " HTTP/1.0\r\nHost: " + options_.serverHost +
                                    "\r\nContent-Length: " + std::to_string(report.size()) + "\r\n\r\n" + report);
        const std::size_t bodyStart = reply.find("\r\n\r\n");
        const std::string body = bodyStart == std::string::npos ? std::string() : reply.substr(bodyStart + 4);
        const std::size_t text = body.find_first_not_of(" \t\r\n");
        if (StatusOf(reply) != 200 || (text != std::string::npos && body.compare(text, 6, "Error:") == 0)) {
            agent.lastPostReply = reply.empty()  ? std::string("no answer")
                                  : body.empty() ? reply.substr(0, reply.find("\r\n"))
                                                 : body;
            while (!agent.lastPostReply.empty() &&
                   (agent.lastPostReply.back() == '\n' || agent.lastPostReply.back() == '\r'))
                agent.lastPostReply.pop_back();
            return;
        }
        agent.lastPostReply.clear();
        agent.reportNumber = generator.LastReportNumber(0);
        ++taken;
    });
    return taken;
}

void SimulatedAgents::SetActionSite(const GatheredActionSite& site) { actionSite_ = site; }

void SimulatedAgents::AddContentSite(const GatheredActionSite& site) { contentSites_.push_back(site); }

void SimulatedAgents::StartListening() {
    if (listening_) return;
    socket_ = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    const int buffer = 32 * 1024 * 1024;
    ::setsockopt(socket_, IPPROTO_IP, IP_PKTINFO, &on, sizeof on);
    if (::setsockopt(socket_, SOL_SOCKET, SO_RCVBUFFORCE, &buffer, sizeof buffer) != 0)
        ::setsockopt(socket_, SOL_SOCKET, SO_RCVBUF, &buffer, sizeof buffer);
    sockaddr_in any{};
    any.sin_family = AF_INET;
    any.sin_port = htons(options_.notificationPort);
    any.sin_addr.s_addr = htonl(INADDR_ANY);
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&any), sizeof any) != 0) {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
        throw std::runtime_error("cannot listen for notifications on UDP port " +
                                 std::to_string(options_.notificationPort));
    }
    listening_ = true;
    listener_ = std::thread([this] { Listen(); });
}

void SimulatedAgents::StopListening() {
    if (!listening_) return;
    listening_ = false;
    listener_.join();
    ::close(socket_);
    socket_ = -1;
}

void SimulatedAgents::Listen() {
    constexpr unsigned kBatch = 64;
    char data[kBatch][64];
    char control[kBatch][CMSG_SPACE(sizeof(in_pktinfo))];
    iovec vectors[kBatch];
    mmsghdr messages[kBatch];
    while (listening_) {
        pollfd ready{socket_, POLLIN, 0};
        if (::poll(&ready, 1, 100) <= 0) continue;
        std::memset(messages, 0, sizeof messages);
        for (unsigned i = 0; i < kBatch; ++i) {
            vectors[i] = iovec{data[i], sizeof data[i]};
            messages[i].msg_hdr.msg_iov = &vectors[i];
            messages[i].msg_hdr.msg_iovlen = 1;
            messages[i].msg_hdr.msg_control = control[i];
            messages[i].msg_hdr.msg_controllen = sizeof control[i];
        }
        const int count = ::recvmmsg(socket_, messages, kBatch, MSG_DONTWAIT, nullptr);
        for (int i = 0; i < count; ++i) {
            std::uint32_t destination = 0;
            for (cmsghdr* c = CMSG_FIRSTHDR(&messages[i].msg_hdr); c; c = CMSG_NXTHDR(&messages[i].msg_hdr, c)) {
                if (c->cmsg_level == IPPROTO_IP && c->cmsg_type == IP_PKTINFO) {
                    in_pktinfo info{};
                    std::memcpy(&info, CMSG_DATA(c), sizeof info);
                    destination = ntohl(info.ipi_addr.s_addr);
                }
            }
            ReceivedNotification notification;
            const auto agent = indexByAddress_.find(destination);
            if (agent == indexByAddress_.end() ||
                !ParseNotificationPacket(std::string(data[i], messages[i].msg_len), notification))
                continue;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                notifications_[agent->second].push_back(notification);
            }
            ++received_;
        }
    }
}

std::vector<ReceivedNotification> SimulatedAgents::ReceivedBy(std::size_t index) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return notifications_.at(index);
}

std::size_t SimulatedAgents::AgentsNotified() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::size_t>(std::count_if(notifications_.begin(), notifications_.end(),
                                                  [](const auto& received) { return !received.empty(); }));
}

bool SimulatedAgents::WaitForNotifications(std::uint64_t count, std::uint32_t milliseconds) const {
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (received_ < count) {
        if (std::chrono::steady_clock::now() >= until) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}
