// The service's run callback in this process: the main loop rebuilds the
// server after an abort that is not a stop, and a stop ends the loop after
// stopping the plug-ins, waiting a bounded time for those that do not stop.

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <regex>
#include <thread>

#include "RootServer/PlugIn/StandInSubsystems.h"
#include "RootServer/Server/RootServerProcessObjects.h"
#include "RootServer/Service/RootServerService.h"
#include "RootServer/StopFlag/ServiceStopFlagInternal.h"
#include "RootServer/Upload/UploadManager.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogManager.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"

namespace {

void SetAgentSetting(const char* section, const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(text)));
}

void SetMachineSetting(const char* section, const char* subsection, const char* name, const std::string& text) {
    ASSERT_TRUE(WriteConfigurationString(1, section, subsection, name, ConstData(text)));
}

std::string RelayEpoch() {
    return ConfigurationString(1, "VNTRelay", "GlobalOptions", "ActionSiteEpoch", "").GetText();
}

// A plug-in that takes no requests and reports stopped only when told to.
class StubbornPlugIn : public HTTPPlugIn {
public:
    StubbornPlugIn() : HTTPPlugIn("cgi-bin\\test\\stubborn.exe") {}
    void Launch(HTTPPlugInInterface&) override { throw ExceptionPL("no requests"); }
    void Start() override { ++starts; }
    void Stop() override { ++stops; }
    bool IsStopped() override { return willStop; }

    std::atomic<int> starts{0};
    std::atomic<int> stops{0};
    std::atomic<bool> willStop{false};
};

class ServiceBench {
public:
    explicit ServiceBench(const char* uploadParentURL = nullptr) {
        if (uploadParentURL) SetAgentSetting("VNTRelay", "UploadManager", "ParentURL", uploadParentURL);
        logPath_ = root_.Path() + "/status.log";
        SetAgentSetting("VNTRelay", "HTTPServer", "PortNumber", "0");
        SetAgentSetting("VNTRelay", "HTTPServer", "HostName", "127.0.0.1");
        SetAgentSetting("VNTRelay", "HTTPServer", "LogFilePath", logPath_);
        SetAgentSetting("VNTRelay", "PlugInRegistry", "RedirectVNGather", "cgi-bin\\Other\\Gather.exe");
        downloads_ = root_.Path() + "/downloads";
        inbox_ = root_.Path() + "/inbox";
        std::filesystem::create_directories(downloads_ + "/31");
        std::filesystem::create_directories(inbox_);
        SetMachineSetting("Veroridira Dezovu", "GatherService", "DownloadContentLocation", downloads_);
        SetMachineSetting("Veroridira Dezovu", "GatherService", "InboxLocation", inbox_);
        objects_ = std::make_unique<RootServerProcessObjects>();
        service_ = std::make_unique<RootServerService>(objects_->GetRelayServerConfiguration(),
                                                       objects_->GetRelayStatusUpdater(), objects_->GetServerContext());
        service_->SetPlugInPollInterval(std::chrono::milliseconds(5));
    }
    ~ServiceBench() {
        if (thread_.joinable()) {
            service_->Stop();
            thread_.join();
        }
        service_.reset();
        objects_.reset();
        ClearServiceStoppingForTests();
    }

    void Start() {
        thread_ = std::thread([this] { service_->Run(); });
    }
    void StopAndWait() {
        service_->Stop();
        thread_.join();
    }
    std::string Log() const { return test_support::ReadWholeFile(logPath_); }
    const std::string& Inbox() const { return inbox_; }
    const std::string& Downloads() const { return downloads_; }
    int Count(const std::string& text) const {
        const std::string log = Log();
        int count = 0;
        for (std::size_t at = log.find(text); at != std::string::npos; at = log.find(text, at + 1)) ++count;
        return count;
    }
    // Waits for the n-th server to run and gives its port.
    std::uint32_t WaitForServer(int n) {
        EXPECT_TRUE(http_test::WaitFor([&] { return Count("HTTPServer: Run\r\n") >= n; }));
        const std::string log = Log();
        std::uint32_t port = 0;
        const std::regex listening("Listening on port ([0-9]+)");
        for (auto it = std::sregex_iterator(log.begin(), log.end(), listening); it != std::sregex_iterator(); ++it)
            port = static_cast<std::uint32_t>(std::stoul((*it)[1]));
        return port;
    }
    LogFileStatusUpdater& Status() { return objects_->GetRelayStatusUpdater(); }
    RootServerSubsystems& Subsystems() { return objects_->GetSubsystems(); }
    const std::string& Root() const { return root_.Path(); }

private:
    TemporaryInstallationRoot root_;
    std::string logPath_;
    std::string downloads_;
    std::string inbox_;
    std::unique_ptr<RootServerProcessObjects> objects_;
    std::unique_ptr<RootServerService> service_;
    std::thread thread_;
};

}  // namespace

TEST(RootServerServiceLoop, RebuildsTheServerAfterAnAbortAndStopsOnTheStopFlag) {
    ServiceBench bench;
    StubbornPlugIn plugIn;
    plugIn.willStop = true;
    rootserver_test::InstallStandIn<rootserver_test::StandInGathering>(bench.Subsystems().siteGathering).gather =
        [](const GatherRequest& r) { WritePlainTextResponse(r.writer, ConstData("gather " + r.siteName), 200); };
    bench.Start();
    const std::uint32_t first = bench.WaitForServer(1);
    ASSERT_NE(first, 0u);
    EXPECT_EQ(plugIn.starts, 1);
    EXPECT_EQ(http_test::Exchange(first, "GET /cgi-bin/other/gather.exe/s HTTP/1.1\r\n\r\n").body, "gather s");

    // An abort without the stop flag: a new server from the same settings.
    bench.Status().RequestAbort();
    const std::uint32_t second = bench.WaitForServer(2);
    EXPECT_EQ(bench.Count("LogFileStatusUpdater: Reset."), 2);  // the log file's own start, then the restart
    EXPECT_EQ(http_test::Exchange(second, "GET /VNGather/t HTTP/1.1\r\n\r\n").body, "gather t");
    EXPECT_FALSE(IsServiceStopping());
    EXPECT_EQ(plugIn.stops, 0);

    bench.StopAndWait();
    EXPECT_TRUE(IsServiceStopping());
    EXPECT_EQ(plugIn.starts, 1);
    EXPECT_EQ(plugIn.stops, 1);
    const std::string log = bench.Log();
    EXPECT_LT(log.find("LogFileStatusUpdater: Abort Requested."), log.find("HTTPServer: Close Complete"));
    EXPECT_EQ(bench.Count("HTTPServer: Close Complete"), 2);
    EXPECT_EQ(bench.Count("Plugins would not shutdown"), 0);
}

TEST(RootServerServiceLoop, APlugInThatNeverStopsCostsOneLogLine) {
    ServiceBench bench;
    StubbornPlugIn plugIn;
    bench.Start();
    bench.WaitForServer(1);
    bench.StopAndWait();
    EXPECT_EQ(plugIn.stops, 1);
    EXPECT_EQ(bench.Count("Plugins would not shutdown after 60 seconds.  Will kill without proper shutdown.\n"), 1);
}

TEST(RootServerServiceLoop, AStopDuringStartUpEndsTheRunWithoutAServer) {
    ServiceBench bench;
    bench.Status().RequestAbort();
    SetServiceStopping();
    bench.Start();
    bench.StopAndWait();
    EXPECT_EQ(bench.Count("HTTPServer: Run"), 0);
}

TEST(RootServerServiceLoop, AnUploadManagerExistsOnlyWithAParentURL) {
    // Managers of earlier runs in this process may still be installed; a run
    // that makes one installs a new one.
    {
        ServiceBench bench("");
        UploadManager* const before = GetUploadManagerInstance();
        bench.Start();
        bench.WaitForServer(1);
        EXPECT_EQ(GetUploadManagerInstance(), before);
        bench.StopAndWait();
    }
    {
        ServiceBench bench;  // the default ParentURL
        UploadManager* const before = GetUploadManagerInstance();
        bench.Start();
        bench.WaitForServer(1);
        EXPECT_NE(GetUploadManagerInstance(), nullptr);
        EXPECT_NE(GetUploadManagerInstance(), before);
        bench.StopAndWait();
    }
}

TEST(RootServerServiceLoop, ANewEpochAtStartFlushesTheCacheBeforeServing) {
    ServiceBench bench;
    SetMachineSetting("VNTRelay", "GlobalOptions", "ActionSiteEpoch", "5");
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "6");
    // A folder of a request's name keeps the flush waiting until the test
    // takes it away (the download mirror takes only files).
    const std::string hold = bench.Inbox() + "/dl_hold";
    std::filesystem::create_directories(hold);
    bench.Start();
    // The download mirror takes the removal request of the cached action;
    // no server runs while the flush waits.
    ASSERT_TRUE(http_test::WaitFor([&] {
        return !std::filesystem::exists(bench.Downloads() + "/31") &&
               !std::filesystem::exists(bench.Inbox() + "/dl_31");
    }));
    EXPECT_EQ(bench.Count("HTTPServer: Run"), 0);
    EXPECT_EQ(RelayEpoch(), "5");
    std::filesystem::remove(hold);
    bench.WaitForServer(1);
    EXPECT_EQ(RelayEpoch(), "6");
    bench.StopAndWait();
}

TEST(RootServerServiceLoop, AStopDuringTheFlushEndsTheRunWithoutAServer) {
    ServiceBench bench;
    StubbornPlugIn plugIn;
    SetMachineSetting("VNTRelay", "GlobalOptions", "ActionSiteEpoch", "5");
    SetMachineSetting("DoravavuveVorovu", "GlobalOptions", "ActionSiteEpoch", "6");
    std::filesystem::create_directories(bench.Inbox() + "/dl_hold");  // keeps the flush waiting
    bench.Start();
    ASSERT_TRUE(http_test::WaitFor([&] {
        return std::filesystem::exists(bench.Inbox() + "/dl_hold") &&
               bench.Log().find("HTTPServer") == std::string::npos;
    }));
    bench.StopAndWait();
    EXPECT_EQ(bench.Count("HTTPServer: Run"), 0);
    EXPECT_EQ(plugIn.stops, 0);  // the plug-ins are not stopped on this path
    EXPECT_EQ(RelayEpoch(), "5");
}

TEST(RootServerServiceLoop, FailuresTheLibrariesSurviveReachTheStatusLog) {
    ServiceBench bench;
    bench.Start();
    ASSERT_NE(bench.WaitForServer(1), 0u);
    try {
        throw FileIOError(5);
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not delete the report file /buffer/0001");
    }
    LogManager::Instance().Flush();
    EXPECT_EQ(bench.Count(" - Could not delete the report file /buffer/0001: FileIOError, code 5: "), 1) << bench.Log();
    bench.StopAndWait();
}
