// Simulated agents against the running root server: they register from
// their own addresses, post reports that land in the buffer directory, and
// each hears the notification sent to all agents.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "ReportIngest/Testing/SimulatedAgents.h"
#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Windows/Registry/RegistryKey.h"
#include "Windows/Registry/RegistryValues.h"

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

    // A post the server answers with a refusal (status 200 and "Error: ..."
    // in the body) is not taken: here the buffer directory is full.
    const char* postResults = "Software\\Vantrel\\Veroridira Dezovu\\PostResults";
    ASSERT_TRUE(CreateRegistryKey(HKEY_LOCAL_MACHINE, postResults));
    ASSERT_TRUE(WriteRegistryNumber(HKEY_LOCAL_MACHINE, postResults, "BufferDirectoryMaxCount", 5));
    EXPECT_EQ(agents.PostReports(), 0u);
    EXPECT_EQ(agents.Agents().at(0).lastPostReply, "Error: Overloaded buffer directory. Try again later.");
    ASSERT_TRUE(DeleteRegistryValue(HKEY_LOCAL_MACHINE, postResults, "BufferDirectoryMaxCount"));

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

// A registration that fails says why: no server on the port, or the answer
// of one that gives no computer id.
TEST(SimulatedAgents, AFailedRegistrationSaysWhy) {
    SimulatedAgentsOptions options;
    options.serverPort = test_support::UnusedPort();
    options.firstAddress = (127u << 24) | (3u << 16) | 1u;
    SimulatedAgents nobody(options);
    EXPECT_EQ(nobody.RegisterAll(), 0u);
    EXPECT_EQ(nobody.Agents().at(0).lastReply, "no answer from 127.0.0.1:" + std::to_string(options.serverPort) +
                                                   " (no root server listens there, or it closed the connection)");

    test_support::ScriptedHTTPPeer peer({test_support::Reply("HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n")});
    options.serverPort = peer.Port();
    SimulatedAgents refused(options);
    EXPECT_EQ(refused.RegisterAll(), 0u);
    EXPECT_EQ(refused.Agents().at(0).lastReply, "the server answered \"HTTP/1.0 404 Not Found\"");
}

// What agents take from a gathered site: the actions of its "Action" files,
// the Patchels of its "Patchel", "Task" and "Baseline" files (signed, or plain
// as a content site's publisher may give them), the analyses of its
// "Analysis" files and the property IDs of its "Question" files by
// their subjects; other files, and files without an ID, are not read as any.
TEST(SimulatedAgents, ReadTheActionsPatchelsAndPropertiesOfAGatheredSite) {
    TemporaryInstallationRoot root;
    const std::filesystem::path folder = root.Path() + "/site";
    std::filesystem::create_directories(folder);
    const auto write = [&](const std::string& name, const std::string& text) {
        std::ofstream(folder / name, std::ios::binary) << text;
    };
    const std::string head = "MIME-Version: 1.0\r\nContent-Type: multipart/signed; boundary=\"--B\"\r\n\r\n----B\r\n";
    write("Action 57.pxf", head + "X-Patchel-ID: 57\r\nSubject: Say hello\r\n");
    write("Action 41.pxf", head + "x-patchel-id:41\r\n");
    write("Question 12.pxf", head +
                                 "X-Patchel-ID: 12\r\nContent-Type: multipart/related\r\n\r\n--A\r\n"
                                 "Subject: Computer Name\r\nX-Property: 1\r\n");
    write("Question 15.pxf", head + "X-Patchel-ID: 15\nSubject: VNT Relay Service Installed\n");
    write("Patchel 9.pxf", head + "X-Patchel-ID: 9\r\n");
    write("Patchel 2.pxf", "MIME-Version: 1.0\r\nContent-Type: multipart/related\r\nX-Patchel-ID: 2\r\n");
    write("Patchel 5.pxf", head + "Subject: no ID\r\n");
    write("Task 7.pxf", head + "X-Patchel-ID: 7\r\nX-Patchel-Type: Task\r\n");
    write("Baseline 11.pxf", head + "X-Patchel-ID: 11\r\nX-Patchel-Type: Baseline\r\n");
    write("Analysis 100.pxf", head + "X-Patchel-ID: 100\r\nX-Patchel-Type: Analysis\r\n");
    write("Action 3.pxf", head + "Subject: no ID\r\n");
    write("Action 4.txt", head + "X-Patchel-ID: 4\r\n");

    GatheredActionSite site;
    ReadGatheredActionSite(FileLocation(folder.string()), site);
    EXPECT_EQ(site.actionIDs, (std::vector<std::uint32_t>{41, 57}));
    EXPECT_EQ(site.patchelIDs, (std::vector<std::uint32_t>{2, 7, 9, 11}));
    EXPECT_EQ(site.analysisIDs, (std::vector<std::uint32_t>{100}));
    const std::map<std::string, std::uint32_t> properties = {{"Computer Name", 12},
                                                             {"VNT Relay Service Installed", 15}};
    EXPECT_EQ(site.properties, properties);
}

}  // namespace
