// The running VNTRootServer's mirror against a download host that
// redirects its fetch home: to the root server's own loopback-only
// NotifyAllClients command, which sends every registered agent a
// notification, and to another service on loopback. Neither request may go
// out; a redirect on the download host itself still works.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/DownloadTransfer/UpstreamTestServer.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/OpenSSL/OpenSSLHash.h"

using namespace clientregister_test;
using rootserver_program_test::RunningRootServer;
using rootserver_program_test::SetAgentSetting;

namespace {

const std::string kMirror = "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe";
const std::string kNotify = "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=NotifyAllClients&Body=ForceRefresh";

std::string Sha1(const std::string& data) { return ComputeHash(ConstData(data), GetSHA1Digest()).ToHex(); }

// The mirror's state of the action once it is done ("" when it was not after
// the bounded wait).
std::string WaitForState(RunningRootServer& server, std::uint32_t id) {
    for (int i = 0; i < 300; ++i) {
        const std::string state = server.Get(kMirror + "/-state?id=" + std::to_string(id)).body;
        if (state.rfind("Success", 0) == 0 || state.rfind("Failed", 0) == 0) return state;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    return "";
}

}  // namespace

TEST(RedirectProgram, TheMirrorsFetchIsNotRedirectedHome) {
    ClientRegisterRoot root;
    const std::uint32_t agentAddress = Address(127, 0, 4, 11);
    UDPReceiver agent(agentAddress);
    SetSetting("UDPMessagePort", std::to_string(agent.Port()));
    SetSetting("BatchDelay", "100");
    SetAgentSetting("VNTGather", "Download", "RetryMinutes", "0");
    download_test::UpstreamServer upstream;
    download_test::UpstreamServer otherService;  // another service on loopback
    RunningRootServer server(root.Installation());
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const RawResponse registered =
        GetFrom(agentAddress, server.Port(), "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe");
    ASSERT_EQ(registered.body.rfind("Success\r\n", 0), 0u) << registered.body;

    const std::string home = "http://127.0.0.1:" + std::to_string(server.Port()) + kNotify + "&Argument=666";
    upstream.Redirect("/files/home-null.exe", home);
    upstream.Redirect("/files/home-hashed.exe", home);
    upstream.Redirect("/files/inside.exe", otherService.URL("/admin?command=delete"));
    upstream.Redirect("/files/moved.exe", "/files/tool.exe", 301);
    const std::string tool = "the tool's bytes";
    upstream.SetFile("/files/tool.exe", tool);
    struct Case {
        std::uint32_t id;
        const char* path;
        std::string hash;
        bool served;
    };
    const Case cases[] = {
        {91, "/files/home-null.exe", "sha1:null", false},
        {92, "/files/home-hashed.exe", "sha1:" + Sha1("what the action names"), false},
        {93, "/files/inside.exe", "sha1:null", false},
        {94, "/files/moved.exe", "sha1:" + Sha1(tool), true},
    };
    for (const Case& c : cases) {
        const std::string request =
            "+\r\n" + std::to_string(c.id) + "\r\n" + upstream.URL(c.path) + "\r\n" + c.hash + "\r\n";
        const auto queued = server.Post(kMirror + "/-request?id=" + std::to_string(c.id), request);
        ASSERT_EQ(queued.Header("x-vnt-download-mirror-status"), "3,0") << queued.head;
    }
    for (const Case& c : cases) {
        const std::string state = WaitForState(server, c.id);
        const auto served = server.Get("/vnmirror/downloads/" + std::to_string(c.id) + "/1");
        if (c.served) {
            EXPECT_EQ(state.rfind("Success", 0), 0u) << c.path << ": " << state;
            EXPECT_EQ(served.body, tool) << c.path;
            continue;
        }
        EXPECT_EQ(state.rfind("Failed", 0), 0u) << c.path << ": " << state;
        EXPECT_NE(state.find("was not followed: its host has the address 127.0.0.1"), std::string::npos)
            << c.path << ": " << state;
        EXPECT_EQ(served.status, 404) << c.path << ": " << served.head << served.body;
    }
    EXPECT_EQ(otherService.Requests().size(), 0u);

    // Had the command run, the agent would hear its notification before this
    // one, which the test sends itself.
    const RawResponse notified = GetFrom(Address(127, 0, 0, 1), server.Port(), kNotify + "&Argument=77");
    ASSERT_EQ(notified.body.rfind("Success\r\n", 0), 0u) << notified.body;
    // (The served download's announcement may come first.)
    std::string packet;
    for (int i = 0; i < 5; ++i) {
        packet = agent.Receive();
        ASSERT_GE(packet.size(), 21u);
        const std::uint32_t sequence = BigEndian32(packet, 5);
        EXPECT_NE(packet, BuildPingPacket(kPingForceRefresh, 666, 0, sequence)) << "the redirected command ran";
        if (packet == BuildPingPacket(kPingForceRefresh, 77, 0, sequence)) break;
        EXPECT_EQ(packet, BuildPingPacket(kPingDownloadAvailable, 94, 0, sequence));
    }
    EXPECT_EQ(packet, BuildPingPacket(kPingForceRefresh, 77, 0, BigEndian32(packet, 5)));
}
