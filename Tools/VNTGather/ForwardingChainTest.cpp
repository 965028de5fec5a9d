// The whole road of a forwarded download: the running VNTRootServer, told
// to use the download service, hands its mirror's fetch to the running
// VNTGather, which fetches from the test's upstream server; the root server
// then serves the file. Only the service knows the host its rule rewrites,
// so a download of that host that arrives came through it.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RootServer/Testing/RunningRootServer.h"
#include "Tools/VNTGather/GatherServiceTestSupport.h"

using namespace gather_test;
using rootserver_program_test::RunningRootServer;
using rootserver_program_test::SetAgentSetting;

namespace {

const std::string kMirror = "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe";

// The mirror's state of the action once it is no longer waiting ("" when it
// still was after the bounded wait).
std::string WaitForState(RunningRootServer& server, std::uint32_t id) {
    for (int i = 0; i < 300; ++i) {
        const std::string state = server.Get(kMirror + "/-state?id=" + std::to_string(id)).body;
        if (state.rfind("Success", 0) == 0 || state.find("ailed") != std::string::npos) return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

std::string Queue(RunningRootServer& server, std::uint32_t id, const std::string& url, const std::string& hash) {
    const std::string request = "+\r\n" + std::to_string(id) + "\r\n" + url + "\r\n" + hash + "\r\n";
    return server.Post(kMirror + "/-request?id=" + std::to_string(id), request).Header("x-vnt-download-mirror-status");
}

class ForwardingChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        const std::uint16_t gatherPort = test_support::UnusedPort();
        SetGatherSetting("HTTPServer", "PortNumber", std::to_string(gatherPort));
        SetGatherSetting("HTTPServer", "LogFilePath", "");
        SetGatherSetting("ForwardGet", "ReplaceHostName", "updates.example.invalid:127.0.0.1");
        SetAgentSetting("VNTGather", "Comm", "UseDownloadService", "1");
        SetAgentSetting("VNTGather", "Download", "RetryMinutes", "0");
        service_ = std::make_unique<RunningGatherService>();
        ASSERT_TRUE(service_->IsRunning()) << service_->Child().Output();
        server_ = std::make_unique<RunningRootServer>(root_);
        ASSERT_TRUE(server_->IsRunning()) << server_->Child().Output();
    }
    // The upstream's URL under the host only the service's rule knows.
    std::string ServiceURL(const std::string& path) const {
        return "http://updates.example.invalid:" + std::to_string(upstream_.Port()) + path;
    }

    TemporaryInstallationRoot root_;
    download_test::UpstreamServer upstream_;
    std::unique_ptr<RunningGatherService> service_;
    std::unique_ptr<RunningRootServer> server_;
};

}  // namespace

TEST_F(ForwardingChainTest, TheRootServersDownloadsGoThroughTheService) {
    std::uint32_t id = 80;
    for (const char* library : {"1", "0"}) {
        SetAgentSetting("VNTGather", "Comm", "UseUrlMoniker", library);
        const std::string file = Pattern(234567, ++id);
        const std::string path = "/files/tool" + std::to_string(id) + ".exe";
        upstream_.SetFile(path, file);
        ASSERT_EQ(Queue(*server_, id, ServiceURL(path), "sha1:" + Sha1(file)), "3,0") << server_->Child().Output();
        const std::string state = WaitForState(*server_, id);
        ASSERT_EQ(state.rfind("Success", 0), 0u)
            << "library " << library << ": " << state << server_->Child().Output() << service_->Child().Output();
        EXPECT_EQ(upstream_.RequestCount(path), 1);
        const auto served = server_->Get("/vnmirror/downloads/" + std::to_string(id) + "/1");
        EXPECT_TRUE(served.body == file) << "library " << library << ": " << served.head;
    }
}

TEST_F(ForwardingChainTest, TheServiceFollowsNoRedirectHome) {
    // The service's library transfer follows redirects as the root server's
    // own does: on the download host, not to the root server's commands.
    SetAgentSetting("VNTGather", "Comm", "UseUrlMoniker", "1");
    const std::string home = "http://127.0.0.1:" + std::to_string(server_->Port()) +
                             "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients&Body=ForceRefresh";
    upstream_.Redirect("/files/home.exe", home);
    upstream_.Redirect("/files/moved.exe", "/files/tool.exe");
    const std::string file = Pattern(4321, 9);
    upstream_.SetFile("/files/tool.exe", file);
    ASSERT_EQ(Queue(*server_, 95, ServiceURL("/files/home.exe"), "sha1:null"), "3,0");
    ASSERT_EQ(Queue(*server_, 96, ServiceURL("/files/moved.exe"), "sha1:" + Sha1(file)), "3,0");
    const std::string refused = WaitForState(*server_, 95);
    EXPECT_EQ(refused.rfind("Failed", 0), 0u) << refused;
    EXPECT_NE(refused.find("Non-retryable Error: The redirect from http://127.0.0.1:" +
                           std::to_string(upstream_.Port()) + "/files/home.exe to " + home + " was not followed"),
              std::string::npos)
        << refused;
    EXPECT_EQ(server_->Get("/vnmirror/downloads/95/1").status, 404);
    const std::string followed = WaitForState(*server_, 96);
    EXPECT_EQ(followed.rfind("Success", 0), 0u) << followed << service_->Child().Output();
    EXPECT_TRUE(server_->Get("/vnmirror/downloads/96/1").body == file);
}
