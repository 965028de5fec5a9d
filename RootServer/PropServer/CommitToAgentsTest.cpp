// New versions of the action site reaching an agent, with the real programs:
// the administration tool's propagation client sends each version to the
// VNTRootServer program, which publishes it through the commit script
// SiteConfigGen writes; the script runs ClientNotifier, the server gathers
// the version and announces it, and an agent (a UDP socket and gather
// requests of the test's own) hears of it and is served it. The same goes
// on after the server restarts.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>

#include "AdminTool/PropagationClient/SitePropagator.h"
#include "RootServer/ClientRegister/ClientRegisterTestSupport.h"
#include "RootServer/ClientRegister/PingTypes.h"
#include "RootServer/PropServer/PropagationMessageText.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/URL/URLBuilder.h"

using propagation_test::ReadText;
using propagation_test::WriteText;

namespace {

using clientregister_test::Address;
using clientregister_test::BigEndian32;
using clientregister_test::UDPReceiver;
using rootserver_program_test::RunningRootServer;

void MachineSetting(const char* subsection, const std::string& name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(1, "Veroridira Dezovu", subsection, name.c_str(), ConstData(value)));
}

void AgentSetting(const char* section, const char* subsection, const char* name, const std::string& value) {
    ASSERT_TRUE(WriteConfigurationString(2, section, subsection, name, ConstData(value)));
}

// An installation as the administrator's road makes it: the propagation
// server's folder with the masthead and what SiteConfigGen writes (the
// installed ClientNotifier program named), the root server's folders, and
// the port agents hear notifications on.
class CommitToAgents : public ::testing::Test {
protected:
    CommitToAgents()
        : port_(test_support::UnusedPort()),
          udpPort_(test_support::UnusedPort()),
          actionSite_("http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/vngather.exe/actionsite"),
          pki_("Test", actionSite_) {
        root_.Use();
        const std::string config = root_.Path() + "/PropServer";
        std::filesystem::create_directories(config);
        std::filesystem::create_directories(root_.Path() + "/SiteArchive");
        std::filesystem::create_directories(root_.Path() + "/etc/trust-anchors/actionsite");
        std::filesystem::copy_file(pki_.Root().certificatePath,
                                   root_.Path() + "/etc/trust-anchors/actionsite/root.pem");
        WriteText(config + "/actionsite.apxm", pki_.MakeMastheadText(actionSite_, {}));
        MachineSetting("PropServer", "ConfigDirectoryPath", config);
        MachineSetting("PropServer", "BaseSiteArchivePath", root_.Path() + "/SiteArchive");
        MachineSetting("GatherService", "HttpContentLocation",
                       "http://127.0.0.1:" + std::to_string(port_) + "/vnmirror/vnsites");
        AgentSetting("VNTGather", "Download", "CheckInternetFlag", "0");
        AgentSetting("VNTGather", "Download", "CheckParentFlag", "0");
        AgentSetting("VNTGather", "Log", "VerboseFlag", "1");
        clientregister_test::SetSetting("UDPMessagePort", std::to_string(udpPort_));

        const ProgramRun generated = RunProgram(
            {VNT_SITECONFIGGEN_PATH, root_.Path(), root_.Path() + "/wwwrootvnt", "127.0.0.1:" + std::to_string(port_),
             "http://127.0.0.1:" + std::to_string(port_) + "/cgi-bin/vivazododuvo/ClientRegister.exe", "-", config,
             "--client-notifier", VNT_CLIENTNOTIFIER_PATH});
        EXPECT_EQ(generated.exitCode, 0) << generated.err;
        EXPECT_EQ(generated.err, "");
        StartServer();
    }

    void StartServer() {
        server_ = std::make_unique<RunningRootServer>(root_, port_);
        ASSERT_TRUE(server_->IsRunning());
    }
    void RestartServer() {
        server_->StopWith(SIGTERM);
        StartServer();
    }

    // Version N of the action site, sent as the administration tool sends
    // it: its propagation client signing with the site's key.
    void PropagateVersion(std::uint32_t version) {
        const std::string folder = root_.Path() + "/export";
        std::filesystem::remove_all(folder);
        std::filesystem::create_directories(folder);
        WriteText(folder + "/Action " + std::to_string(version) + ".pxf",
                  "the action of version " + std::to_string(version) + "\r\n" + std::string(2000, 'x'));
        WriteText(folder + "/Relays.dat", "kept from version to version");
        test_support::RecordingStatusUpdater status;
        const AutoEVPKey key = KeyOf(pki_.Site());
        const AutoX509Stack carried = pki_.Stack({&pki_.Authority()});
        SitePropagationCredentials credentials;
        credentials.certificate = pki_.Site().certificate.Get();
        credentials.key = key.Get();
        credentials.extraCertificates = &carried;
        const FileVersionMap versions;
        SitePropagator propagator(status, "http://127.0.0.1:" + std::to_string(port_) + "/VNPropServer", credentials,
                                  "actionsite", FileLocation(folder), versions, ManyVersion({version}),
                                  ZonedTime::FromInstant(Instant(1700000000LL * 1000000), 0));
        propagator.SetRequestTimeout(60);
        ASSERT_EQ(propagator.Propagate(), static_cast<std::int32_t>(version));
    }

    static AutoEVPKey KeyOf(const CommandLinePKI::Identity& identity) {
        const std::string pem = ReadText(identity.keyPath);
        AutoBIO bio = NewMemBIO(ConstData(pem));
        return ReadPrivateKey(bio.Get(), ConstData(""));
    }

    // The agent's gather request for the action site: the version it is
    // served ("1,<version>"), or the code of why not.
    std::string ServedToAgent() {
        URLBuilder query;
        query.AppendFormEncoded(ConstData(actionSite_));
        return http_test::Exchange(port_, "GET /cgi-bin/vivazododuvo/VNTGatherMirror.exe?url=" + query.TakeText() +
                                              " HTTP/1.1\r\nHost: x\r\nUser-Agent: Vantrel Agent 9.5\r\n"
                                              "x-vantrel-directory: signed\r\n\r\n")
            .Header("x-vnt-gather-mirror-status");
    }

    // Waits (bounded) for the agent's notification that the action site
    // holds the version: a GatherAction packet with the version as its
    // argument (older announcements are passed over).
    bool AgentHearsOf(UDPReceiver& agent, std::uint32_t version) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::string packet = agent.Receive(1000);
            if (packet.size() == 21 && packet.compare(0, 4, "VNT1") == 0 &&
                BigEndian32(packet, 9) == kPingGatherAction && BigEndian32(packet, 13) == version) {
                return true;
            }
        }
        return false;
    }

    TemporaryInstallationRoot root_;
    std::uint32_t port_;
    std::uint32_t udpPort_;
    std::string actionSite_;
    CommandLinePKI pki_;
    std::unique_ptr<RunningRootServer> server_;
};

TEST_F(CommitToAgents, EachPropagatedVersionReachesTheAgent) {
    const std::uint32_t agentAddress = Address(127, 7, 31, 5);
    UDPReceiver agent(agentAddress, static_cast<std::uint16_t>(udpPort_));
    ASSERT_TRUE(clientregister_test::GetFrom(agentAddress, port_,
                                             "/cgi-bin/vivazododuvo/ClientRegister.exe?RequestType=RegisterMe&"
                                             "ClientVersion=9.5&SequenceNumber=1")
                    .complete);

    // The first version: the server learns of the site by the agent's first
    // request, which starts its gather.
    PropagateVersion(1);
    EXPECT_EQ(ServedToAgent(), "19");
    ASSERT_TRUE(AgentHearsOf(agent, 1)) << ReadText(root_.Path() + "/Mirror Server/VNTGather.log");
    EXPECT_EQ(ServedToAgent(), "1,1");

    // Each later one by the commit script's notification alone: nobody asks
    // for the site until the agent has heard of the version. Then the same
    // after a restart.
    for (std::uint32_t version = 2; version <= 5; ++version) {
        if (version == 4) RestartServer();
        PropagateVersion(version);
        ASSERT_TRUE(AgentHearsOf(agent, version)) << "version " << version << "\n"
                                                  << ReadText(root_.Path() + "/Mirror Server/VNTGather.log");
        EXPECT_EQ(ServedToAgent(), "1," + std::to_string(version));
    }
}

}  // namespace
