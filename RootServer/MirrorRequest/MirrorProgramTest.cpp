// The download mirror inside the running VNTRootServer program: a request
// posted to the mirror-request plug-in is fetched from an upstream server,
// filed into the cache, served to agents under the download tree, and
// announced to a registered agent by UDP.

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/NotificationPacket.h"
#include "RootServer/ClientRegister/NotificationPacketInternal.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/MirrorRequest/MirrorTestSupport.h"
#include "RootServer/Testing/RunningRootServer.h"

using namespace clientregister_test;
using namespace mirror_test;
using rootserver_program_test::RunningRootServer;

namespace {

const std::string kMirror = "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe";

std::string StatusOf(const RawResponse& response) {
    const std::size_t at = response.head.find("x-vnt-download-mirror-status: ");
    return at == std::string::npos ? "" : response.head.substr(at + 30, response.head.find("\r\n", at) - at - 30);
}

}  // namespace

TEST(MirrorProgram, RequestedDownloadIsFetchedServedAndAnnounced) {
    ClientRegisterRoot root;
    const std::uint32_t agentAddress = Address(127, 0, 4, 9);
    UDPReceiver agent(agentAddress);
    SetSetting("UDPMessagePort", std::to_string(agent.Port()));
    SetSetting("BatchDelay", "100");
    download_test::UpstreamServer upstream;
    const std::string file = Pattern(345678, 5);
    upstream.SetFile("/files/tool.exe", file);
    upstream.CutAfter("/files/tool.exe", 100000);  // the first transfer breaks off
    SetAgentNumber("VNTGather", "Download", "RetryMinutes", "0");

    RunningRootServer server(root.Installation());
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    const RawResponse registered =
        GetFrom(agentAddress, server.Port(), "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe");
    ASSERT_EQ(registered.body.rfind("Success\r\n", 0), 0u) << registered.body;

    const std::string request = RequestText(77, {{upstream.URL("/files/tool.exe"), "sha1:" + Sha1(file)}});
    const RawResponse stored = PostFrom(Address(127, 0, 0, 1), server.Port(), kMirror + "/-request?id=77", request);
    ASSERT_EQ(StatusOf(stored), "3,0") << stored.head << stored.body << server.Child().Output();

    std::string state;
    for (int i = 0; i < 300 && state.rfind("Success", 0) != 0; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        state = server.Get(kMirror + "/-state?id=77").body;
    }
    // A ready action lists its downloads without sizes.
    ASSERT_EQ(state, "Success\r\nurl 1 0 bytes of 0: " + upstream.URL("/files/tool.exe") + "\r\n");
    EXPECT_EQ(upstream.RequestCount("/files/tool.exe"), 2);

    const RawResponse served = GetFrom(agentAddress, server.Port(), "/vnmirror/downloads/77/1");
    EXPECT_TRUE(served.complete);
    EXPECT_TRUE(served.body == file) << served.head;

    const std::string packet = agent.Receive();
    ASSERT_EQ(packet.size(), 21u);
    EXPECT_EQ(packet, BuildPingPacket(kPingDownloadAvailable, 77, 0, BigEndian32(packet, 5)));

    const std::string report = server.Get(kMirror + "/-textreport").body;
    EXPECT_NE(report.find("<ActionStatus ActionID=\"77\" ActionState=\"Ready\""), std::string::npos) << report;
}
