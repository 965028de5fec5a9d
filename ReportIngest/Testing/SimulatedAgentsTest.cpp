// Simulated agents against the running root server: they register from
// their own addresses, post reports that land in the buffer directory, and
// each hears the notification sent to all agents.

#include <gtest/gtest.h>

#include <filesystem>

#include "ReportIngest/Testing/SimulatedAgents.h"
#include "RootServer/Service/RunningRootServer.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"

namespace {

using rootserver_program_test::RunningRootServer;

TEST(SimulatedAgents, RegisterPostReportsAndHearTheirNotifications) {
    TemporaryInstallationRoot root;
    const std::string buffer = root.Path() + "/buffer";
    std::filesystem::create_directories(buffer);
    ASSERT_TRUE(WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(buffer)));
    const std::uint16_t udpPort = test_support::UnusedPort();
    rootserver_program_test::SetAgentSetting("Veroridira Dezovu", "ClientRegister", "UDPMessagePort",
                                             std::to_string(udpPort));
    rootserver_program_test::SetAgentSetting("Veroridira Dezovu", "ClientRegister", "BatchDelay", "50");
    RunningRootServer server(root);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();

    SimulatedAgentsOptions options;
    options.serverPort = static_cast<std::uint16_t>(server.Port());
    options.firstAddress = (127u << 24) | (2u << 16) | 1u;
    options.count = 20;
    options.notificationPort = udpPort;
    SimulatedAgents agents(options);
    agents.StartListening();
    ASSERT_EQ(agents.RegisterAll(), 20u);
    EXPECT_EQ(agents.PostReports(), 20u);
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(buffer), std::filesystem::directory_iterator()), 20);

    // Registering again keeps every id.
    std::vector<std::uint64_t> ids;
    for (const SimulatedAgent& agent : agents.Agents()) ids.push_back(agent.computerID);
    ASSERT_EQ(agents.RegisterAll(), 20u);
    for (std::size_t i = 0; i < ids.size(); ++i) EXPECT_EQ(agents.Agents()[i].computerID, ids[i]);

    const auto reply = server.Get("/ClientRegister?RequestType=NotifyAllClients&Body=Refresh&Argument=4");
    EXPECT_EQ(reply.body, "Success\r\n21\r\n");  // the agent of this machine as well
    ASSERT_TRUE(agents.WaitForNotifications(20, 20000)) << agents.ReceivedCount();
    EXPECT_EQ(agents.AgentsNotified(), 20u);
    const ReceivedNotification first = agents.ReceivedBy(0).at(0);
    EXPECT_EQ(first.type, 3u);
    EXPECT_EQ(first.argument, 4u);
    EXPECT_EQ(agents.ReceivedBy(19).at(0).sequence, first.sequence);
}

}  // namespace
