// The relay's download side: reading download paths, asking the gather
// service for missing downloads, trimming and flushing the cache, and the
// action-site epoch, partly through a real loopback relay.

#include <fcntl.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>
#include <vector>

#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/RelaySettings/ActionSiteEpoch.h"
#include "RootServer/RelaySettings/ActionSiteEpochInternal.h"
#include "RootServer/Server/DownloadRelay.h"
#include "RootServer/Server/DownloadRelayInternal.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

using rootserver_test::RelayBench;
using rootserver_test::SetAgentSetting;
using rootserver_test::SetMachineSetting;

namespace {

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

bool Exists(const std::string& path) { return std::filesystem::exists(path); }

// Sets both the last-access and the last-write time to hours before now.
void SetAge(const std::string& path, int hours) {
    const timespec when{::time(nullptr) - hours * 3600, 0};
    const timespec times[2] = {when, when};
    ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

}  // namespace

TEST(DownloadRelay, ReadsDownloadPathsAgainstTheDownloadLocation) {
    TemporaryInstallationRoot root;
    SetMachineSetting("Veroridira Dezovu", "GatherService", "DownloadContentLocation", "C:\\dl");
    SetAgentSetting("VNTRelay", "Log", "Verbose", "1");
    struct Case {
        const char* path;
        std::uint32_t action;
        int index;
        const char* suffix;
        const char* dlPath;
        const char* logLine;  // the refusal line, or null
    };
    const Case cases[] = {
        {"C:\\dl\\123\\0", 123, 0, "", "", nullptr},
        {"C:/DL/123/0", 123, 0, "", "", nullptr},
        {"C:\\dl\\123\\dl_123_7", 123, 0, "7", "vnmirror\\downloads\\123\\dl_123", nullptr},
        {"C:\\dl\\123\\dl_124_7", 0, 0, "7", "vnmirror\\downloads\\123\\dl_124",
         "VNTRelayConnection: dl_ file has wrong action id"},
        {"C:\\dl\\123\\dl_123", 123, 0, "", "", nullptr},
        // A dl_ name is the action id in decimal and its suffix a chain of
        // server ids: names that climb out of the tree or into another
        // folder of the inbox are refused, with nothing to serve.
        {"C:\\dl\\1\\dl_..\\..\\..\\..\\etc\\passwd1_2", 0, 0, "", "", "VNTRelayConnection: Invalid download index"},
        {"C:\\dl\\1\\dl_1_..\\..\\x", 0, 0, "", "", "VNTRelayConnection: Invalid download index"},
        {"C:\\dl\\1\\dl_x1_2", 0, 0, "", "", "VNTRelayConnection: Invalid download index"},
        {"C:\\dl\\1\\dl__2", 0, 0, "", "", "VNTRelayConnection: Invalid download index"},
        {"C:\\dl\\1\\dl_1_12_3_", 1, 0, "12_3_", "vnmirror\\downloads\\1\\dl_1", nullptr},
        {"C:\\dl\\123\\5", 123, 5, "", "", "VNTRelayConnection: Download index is not 0, requesting downloads anyway"},
        {"C:\\dl\\123\\-5", 0, 0, "", "", "VNTRelayConnection: Invalid download index, negative"},
        {"C:\\dl\\123", 0, 0, "", "", "VNTRelayConnection: Invalid download index, missing slash"},
        {"C:\\dl\\123\\", 0, 0, "", "", "VNTRelayConnection: Invalid download index, missing slash"},
        {"C:\\dl\\abc\\def", 0, 0, "", "", "VNTRelayConnection: Invalid action ID"},
        {"C:\\dl\\abc\\1", 1, 1, "", "", "VNTRelayConnection: Download index is not 0, requesting downloads anyway"},
        {"C:\\dl\\123\\xyz", 0, 0, "", "", "VNTRelayConnection: Invalid download index"},
        {"C:\\dl", 0, 0, "", "", "VNTRelayConnection: Length of path requested does not match DownloadContentLocation"},
        {"C:\\other\\123\\0", 0, 0, "", "",
         "VNTRelayConnection: Path requested does not match DownloadContentLocation"},
    };
    for (const Case& c : cases) {
        std::vector<std::string> lines;
        const DownloadPath parsed =
            ParseDownloadPath(c.path, true, [&lines](const std::string& line) { lines.push_back(line); });
        EXPECT_EQ(parsed.actionID, c.action) << c.path;
        EXPECT_EQ(parsed.index, c.index) << c.path;
        EXPECT_EQ(parsed.suffix, c.suffix) << c.path;
        EXPECT_EQ(parsed.dlPath, c.dlPath) << c.path;
        if (c.logLine) {
            ASSERT_EQ(lines.size(), 1u) << c.path;
            EXPECT_EQ(lines[0], c.logLine) << c.path;
        } else {
            EXPECT_TRUE(lines.empty()) << c.path;
        }
        std::vector<std::string> quiet;
        ParseDownloadPath(c.path, false, [&quiet](const std::string& line) { quiet.push_back(line); });
        EXPECT_TRUE(quiet.empty()) << c.path;
    }
}

TEST(DownloadRelay, ActionDownloadStates) {
    TemporaryInstallationRoot root;
    const std::string downloads = root.Path() + "/dl";
    const std::string inbox = root.Path() + "/inbox";
    std::filesystem::create_directories(inbox);
    EXPECT_EQ(GetActionDownloadState(5, downloads, inbox), 15);
    WriteFile(downloads + "/5/pending", "");
    EXPECT_EQ(GetActionDownloadState(5, downloads, inbox), 3);
    WriteFile(downloads + "/5/failed", "");
    EXPECT_EQ(GetActionDownloadState(5, downloads, inbox), 4);
    WriteFile(downloads + "/5/0", "");
    EXPECT_EQ(GetActionDownloadState(5, downloads, inbox), 2);
    WriteFile(inbox + "/dl_5", "");
    EXPECT_EQ(GetActionDownloadState(5, downloads, inbox), 3);
    EXPECT_EQ(GetDownloadRequestPath(inbox, 5), inbox + "\\dl_5");
}

TEST(DownloadRelay, MissingDownloadsAreRequestedFromTheGatherService) {
    RelayBench bench;
    const std::string downloads = bench.Root() + "/wwwrootvnt/vnmirror/downloads";
    const std::string inbox = bench.Root() + "/inbox";

    // A missing download of an action the download tree does not know:
    // nothing is asked for.
    EXPECT_EQ(bench.Get("/vnmirror/downloads/123/0").status, 404);
    EXPECT_FALSE(Exists(inbox + "/dr_123"));

    // A missing download of action 123, whose folder is there: a relay
    // request for the gather service.
    std::filesystem::create_directories(downloads + "/123");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/123/0").status, 404);
    EXPECT_TRUE(Exists(inbox + "/dr_123"));

    // A pending request is not repeated.
    std::filesystem::remove(inbox + "/dr_123");
    WriteFile(inbox + "/rdl_123", "");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/123/0").status, 404);
    EXPECT_FALSE(Exists(inbox + "/dr_123"));

    // The action's own request file is copied into the inbox instead.
    WriteFile(downloads + "/124/dl_124", "+\r\nline\r\n");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/124/3").status, 404);
    EXPECT_EQ(test_support::ReadWholeFile(inbox + "/dl_124"), "+\r\nline\r\n");
    EXPECT_FALSE(Exists(inbox + "/dr_124"));

    // A dl_ name with a suffix is served as the action's request file; when
    // that is missing, the request is for the action's downloads.
    std::filesystem::create_directories(downloads + "/125");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/125/dl_125_9").status, 404);
    EXPECT_TRUE(Exists(inbox + "/dr_125"));

    // Paths outside the download tree ask for nothing.
    EXPECT_EQ(bench.Get("/other/126/0").status, 404);
    EXPECT_FALSE(Exists(inbox + "/dr_126"));
}

// Only a download path in the form agents ask for may ask the gather service
// for anything, and never once its inbox is full.
TEST(DownloadRelay, RequestsAreMadeOnlyForFetchableDownloadsAndTheInboxIsBounded) {
    RelayBench bench;
    const std::string inbox = bench.Root() + "/inbox";
    for (const char* path :
         {"/vnmirror/downloads/abc/131", "/vnmirror/downloads/0131/0", "/vnmirror/downloads/131/0junk",
          "/vnmirror/downloads/x131/0", "/vnmirror/downloads/131/dl_131x"}) {
        EXPECT_EQ(bench.Get(path).status, 404) << path;
        EXPECT_FALSE(Exists(inbox + "/dr_131")) << path;
    }
    EXPECT_TRUE(ParseDownloadPath(bench.Root() + "/wwwrootvnt/vnmirror/downloads/131/dl_131_12_3_", false, nullptr)
                    .requestable);

    SetAgentSetting("VNTRelay", "Download", "InboxRequestLimit", "3");
    for (const char* name : {"/dr_1", "/dr_2"}) WriteFile(inbox + name, "");
    for (const char* action : {"/132", "/133"})
        std::filesystem::create_directories(bench.Root() + "/wwwrootvnt/vnmirror/downloads" + action);
    EXPECT_EQ(bench.Get("/vnmirror/downloads/132/0").status, 404);
    EXPECT_TRUE(Exists(inbox + "/dr_132"));
    EXPECT_EQ(bench.Get("/vnmirror/downloads/133/0").status, 404);
    EXPECT_FALSE(Exists(inbox + "/dr_133"));
    EXPECT_TRUE(bench.Status().HasLine(
        "VNTRelayConnection: The gather service's inbox holds 3 files; no download request is added until it "
        "takes some."));
    std::filesystem::remove(inbox + "/dr_1");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/133/0").status, 404);
    EXPECT_TRUE(Exists(inbox + "/dr_133"));
}

TEST(DownloadRelay, DownloadsAreServedFromTheCaches) {
    RelayBench bench;
    const std::string downloads = bench.Root() + "/wwwrootvnt/vnmirror/downloads";
    const std::string sha1 = "0123456789abcdef0123456789abcdef01234567";
    WriteFile(downloads + "/sha1/" + sha1, "cached content");
    WriteFile(downloads + "/77/sha1_0_" + sha1, "");
    WriteFile(downloads + "/77/dl_77", "-\r\n77\r\n");

    http_test::ParsedResponse cached = bench.Get("/vnmirror/downloads/77/0");
    EXPECT_EQ(cached.status, 200);
    EXPECT_EQ(cached.body, "cached content");

    http_test::ParsedResponse request = bench.Get("/vnmirror/downloads/77/dl_77_1");
    EXPECT_EQ(request.status, 200);
    EXPECT_EQ(request.body, "-\r\n77\r\n");

    // A marker whose content is gone from the store: the path as asked for.
    WriteFile(downloads + "/78/sha1_0_ffff", "");
    WriteFile(downloads + "/78/0", "plain");
    EXPECT_EQ(bench.Get("/vnmirror/downloads/78/0").body, "plain");
}

TEST(DownloadRelay, TrimmingKeepsTheMostRecentlyUsedAction) {
    TemporaryInstallationRoot root;
    const std::string downloads = root.Path() + "/dl";
    SetMachineSetting("Veroridira Dezovu", "GatherService", "DownloadContentLocation", downloads);
    SetAgentSetting("VNTGather", "Download", "CacheLimitMB", "0");
    int age = 3;
    for (const char* action : {"10", "20", "30"}) {
        WriteFile(downloads + "/" + action + "/0", "data");
        SetAge(downloads + "/" + action + "/0", age);
        SetAge(downloads + "/" + action, age);
        --age;
    }
    WriteFile(downloads + "/sha1/abc", "store");
    WriteFile(downloads + "/notanaction/0", "x");
    test_support::RecordingStatusUpdater status;
    TrimDownloadCache(status);
    EXPECT_FALSE(Exists(downloads + "/10"));
    EXPECT_FALSE(Exists(downloads + "/20"));
    EXPECT_TRUE(Exists(downloads + "/30/0"));
    EXPECT_TRUE(Exists(downloads + "/sha1/abc"));
    EXPECT_TRUE(Exists(downloads + "/notanaction/0"));

    // Within the limit nothing goes.
    SetAgentSetting("VNTGather", "Download", "CacheLimitMB", "1024");
    WriteFile(downloads + "/40/0", "data");
    TrimDownloadCache(status);
    EXPECT_TRUE(Exists(downloads + "/40/0"));
}

TEST(DownloadRelay, FlushingHandsEveryActionToTheGatherService) {
    TemporaryInstallationRoot root;
    const std::string downloads = root.Path() + "/dl";
    const std::string inbox = root.Path() + "/inbox";
    SetMachineSetting("Veroridira Dezovu", "GatherService", "DownloadContentLocation", downloads);
    SetMachineSetting("Veroridira Dezovu", "GatherService", "InboxLocation", inbox);
    WriteFile(downloads + "/11/0", "x");
    WriteFile(downloads + "/12/0", "x");
    WriteFile(downloads + "/sha1/abc", "x");
    std::filesystem::create_directories(inbox);

    // A stand-in for the gather service takes each request it finds.
    std::atomic<bool> done{false};
    std::vector<std::string> taken;
    std::thread gatherService([&] {
        while (!done) {
            for (const auto& entry : std::filesystem::directory_iterator(inbox)) {
                if (entry.path().filename().string().rfind('_', 0) == 0) continue;  // still being written
                taken.push_back(test_support::ReadWholeFile(entry.path().string()));
                std::filesystem::remove(entry.path());
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    });
    test_support::RecordingStatusUpdater status;
    FlushDownloadCache(status, std::chrono::milliseconds(20));
    done = true;
    gatherService.join();
    std::sort(taken.begin(), taken.end());
    EXPECT_EQ(taken, (std::vector<std::string>{"-\r\n11\r\n", "-\r\n12\r\n"}));

    // Nobody takes the requests: an abort ends the wait.
    WriteFile(downloads + "/13/0", "x");
    std::thread aborter([&status] {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        status.RequestAbort();
    });
    FlushDownloadCache(status, std::chrono::milliseconds(20));
    aborter.join();
    EXPECT_TRUE(Exists(inbox + "/dl_13"));
}

TEST(DownloadRelay, ANewActionSiteEpochClosesResponsesAndFlushesTheCache) {
    RelayBench bench;
    const std::string downloads = bench.Root() + "/wwwrootvnt/vnmirror/downloads";
    const std::string inbox = bench.Root() + "/inbox";
    WriteFile(downloads + "/21/0", "x");
    WriteFile(bench.Root() + "/wwwrootvnt/index.html", "hello");

    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "5");
    EXPECT_EQ(bench.Get("/index.html").body, "hello");
    EXPECT_EQ(ConfigurationString(1, "VNTRelay", "GlobalOptions", "ActionSiteEpoch", "").GetText(), std::string("5"));
    EXPECT_FALSE(Exists(inbox + "/dl_21"));

    // The deployment was reset: the next request notices, the select loop
    // records the epoch and hands the cached action back.
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "6");
    http_test::TestClient client(bench.Port());
    client.Send("GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_TRUE(http_test::WaitFor([&] { return Exists(inbox + "/dl_21"); }));
    EXPECT_EQ(test_support::ReadWholeFile(inbox + "/dl_21"), "-\r\n21\r\n");
    std::filesystem::remove(inbox + "/dl_21");  // the gather service takes it
    EXPECT_TRUE(http_test::WaitFor([] {
        return std::string(ConfigurationString(1, "VNTRelay", "GlobalOptions", "ActionSiteEpoch", "").GetText()) == "6";
    }));
    // Without an agent masthead the deployment server is recorded as empty.
    EXPECT_EQ(GetDeploymentServer(), "");
}

// The connection that notices a new epoch is served by one event loop; the
// responses in progress on every loop are closed.
TEST(DownloadRelay, ANewActionSiteEpochClosesTheResponsesOfEveryLoop) {
    RelayBench bench(4);
    constexpr std::uintmax_t kFileSize = 64u << 20;  // more than the sockets' buffers hold
    const std::string big = bench.Root() + "/wwwrootvnt/big.bin";
    WriteFile(big, "");
    std::filesystem::resize_file(big, kFileSize);
    WriteFile(bench.Root() + "/wwwrootvnt/index.html", "hello");
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "5");
    EXPECT_EQ(bench.Get("/index.html").body, "hello");

    // Slow readers, accepted by whichever loops were waiting.
    std::vector<std::unique_ptr<http_test::TestClient>> readers;
    for (int i = 0; i < 8; ++i) {
        readers.push_back(std::make_unique<http_test::TestClient>(bench.Port(), std::chrono::seconds(5)));
        readers.back()->Send("GET /big.bin HTTP/1.1\r\nHost: x\r\n\r\n");
    }
    std::vector<std::size_t> received;
    for (auto& reader : readers) received.push_back(reader->ReceiveSome().size());
    for (std::size_t bytes : received) ASSERT_GT(bytes, 0u);  // every response is under way

    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "6");
    bench.Get("/index.html");
    for (std::size_t i = 0; i < readers.size(); ++i) {
        const std::size_t total = received[i] + readers[i]->ReceiveAll().size();
        EXPECT_LT(total, kFileSize) << "reader " << i;  // cut short by the close, not sent whole
    }
}

// Clients on several loops see the same new epoch at once, before any loop
// has recorded it: one loop runs the reset, once per change of the epoch.
TEST(DownloadRelay, ANewActionSiteEpochIsResetOnceWhateverLoopsSawIt) {
    RelayBench bench(4);
    WriteFile(bench.Root() + "/wwwrootvnt/index.html", "hello");
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "5");
    EXPECT_EQ(bench.Get("/index.html").body, "hello");
    const std::string request = "GET /index.html HTTP/1.1\r\nHost: x\r\n\r\n";
    // Clients that connect at once, so that the loops waiting on the
    // listener take them while the others are busy with theirs.
    std::vector<std::unique_ptr<http_test::TestClient>> clients(16);
    {
        std::vector<std::thread> connecting;
        for (auto& client : clients)
            connecting.emplace_back([&] { client = std::make_unique<http_test::TestClient>(bench.Port()); });
        for (std::thread& thread : connecting) thread.join();
    }
    for (auto& client : clients) client->Send(request);
    for (auto& client : clients) EXPECT_EQ(client->ReceiveResponse().body, "hello");
    auto resets = [&bench] {
        std::size_t count = 0;
        for (const std::string& line : bench.Status().Lines())
            if (line.find("the action-site epoch changed") != std::string::npos) ++count;
        return count;
    };
    for (int epoch = 6; epoch < 9; ++epoch) {
        SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", std::to_string(epoch));
        // Every client asks at once, on whichever loops hold them.
        for (auto& client : clients) client->Send(request);
        for (auto& client : clients) EXPECT_EQ(client->ReceiveResponse().body, "hello") << "epoch " << epoch;
        EXPECT_TRUE(http_test::WaitFor([&] { return resets() >= static_cast<std::size_t>(epoch - 5); }));
        // Another request on each: its loop has looked at the marks of the
        // requests before it by the time it answers.
        for (auto& client : clients) client->Send(request);
        for (auto& client : clients) EXPECT_EQ(client->ReceiveResponse().body, "hello") << "epoch " << epoch;
        EXPECT_EQ(resets(), static_cast<std::size_t>(epoch - 5)) << "epoch " << epoch;
    }
}

TEST(ActionSiteEpoch, FirstRunRecordsTheAgentsEpochWithoutAFlush) {
    TemporaryInstallationRoot root;
    EXPECT_FALSE(ActionSiteEpochChanged());  // nothing anywhere
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "5");
    EXPECT_FALSE(ActionSiteEpochChanged());
    EXPECT_FALSE(ActionSiteEpochChanged());
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "6");
    EXPECT_TRUE(ActionSiteEpochChanged());
    CopyActionSiteEpoch();
    EXPECT_FALSE(ActionSiteEpochChanged());
    EXPECT_THROW(ReadDeploymentMastheadURL(), NoDeploymentMasthead);
}
