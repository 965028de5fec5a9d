// The VNTRootServer program itself, run in the console with a private
// installation root and talked to over loopback: its plug-in paths and short
// names, the replies for unknown paths and missing functions, and its stop.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "RootServer/Testing/RunningRootServer.h"
#include "Sharewell/HTTP/Server/HTTPServerTestSupport.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Service/ServiceTestSupport.h"

namespace {

using namespace rootserver_program_test;

const std::string kProgram = VNT_ROOTSERVER_PATH;

}  // namespace

TEST(VNTRootServerProgram, ServesItsPlugInsUnderPathsAndShortNames) {
    RunningRootServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();

    // Every short name reaches the plug-in of its full path: both give the
    // same answer, and neither is the server's own 404.
    const std::pair<const char*, const char*> aliases[] = {
        {"/VNTGatherMirrorNew", "/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe"},
        {"/VNTGatherMirror", "/cgi-bin/vivazododuvo/VNTGatherMirror.exe"},
        {"/VNTMirrorRequest", "/cgi-bin/vivazododuvo/VNTMirrorRequest.exe"},
        {"/VNGather", "/cgi-bin/VNGather.exe"},
        {"/ClientRegister", "/cgi-bin/vivazododuvo/ClientRegister.exe"},
        {"/postfile", "/cgi-bin/vivazododuvo/PostFile.exe"},
        {"/PostResults", "/cgi-bin/vivazododuvo/PostResults.exe"},
    };
    for (const auto& [alias, path] : aliases) {
        const http_test::ParsedResponse shortName = server.Get(alias);
        const http_test::ParsedResponse full = server.Get(path);
        EXPECT_TRUE(shortName.complete) << alias;
        EXPECT_NE(shortName.status, 404) << alias;
        EXPECT_EQ(shortName.status, full.status) << alias;
        EXPECT_EQ(shortName.body, full.body) << alias;
    }

    // The gather mirror answers; a gather command without a query is refused.
    EXPECT_NE(server.Get("/VNTGatherMirror").body.find("Missing required parameter(s).(7)"), std::string::npos);

    // The download mirror answers with its status page.
    EXPECT_NE(server.Get("/VNTMirrorRequest").body.find("<TITLE>Download Status Report</TITLE>"), std::string::npos);

    // The client register answers.
    const http_test::ParsedResponse clientRegister = server.Get("/ClientRegister");
    EXPECT_EQ(clientRegister.status, 200);
    EXPECT_EQ(clientRegister.body, "\r\nError: no query parameters specified -- unknown request type\r\n");

    // The upload receiver answers; a publication outside its folder is refused first.
    EXPECT_EQ(server.Get("/PostFile").body, "\r\nError: this script only accepts POST operations\r\n");
    EXPECT_EQ(server.Post("/PostFile?sha1=0123456789abcdef0123456789abcdef01234567&range=0,0,1&wwwname=..", "x").body,
              "\r\nError: the filename is not a plain file name.\r\n");

    // Unknown paths and files.
    for (const char* target : {"/cgi-bin/nothing.exe", "/missing.html"}) {
        const http_test::ParsedResponse missing = server.Get(target);
        EXPECT_EQ(missing.status, 404) << target;
        EXPECT_EQ(missing.body, "404 Not Found\r\n") << target;
    }
    EXPECT_EQ(server.Get("/index.html").body, "hello");

    const int status = server.StopWith(SIGINT);
    ASSERT_TRUE(WIFEXITED(status)) << server.Child().Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Child().Output();
    const std::string& output = server.Child().Output();
    EXPECT_NE(output.find("LogFileStatusUpdater: Abort Requested."), std::string::npos) << output;
    EXPECT_NE(output.find("HTTPServer: Close Complete"), std::string::npos) << output;
    EXPECT_EQ(output.find("Plugins would not shutdown"), std::string::npos) << output;
    EXPECT_NE(output.find("(127.0.0.1) VNTGatherMirror: (/cgi-bin/vivazododuvo/VNTGatherMirror.exe) Missing "
                          "required parameter(s)."),
              std::string::npos)
        << output;
}

TEST(VNTRootServerProgram, PostedReportsLandInTheBufferDirectory) {
    TemporaryInstallationRoot outer;  // settings written before the program starts
    const std::string bufferDirectory = outer.Path() + "/buffer";
    std::filesystem::create_directories(bufferDirectory);
    ASSERT_TRUE(
        WriteConfigurationString(1, "Veroridira Dezovu", "ReportIngest", "BufferDir", ConstData(bufferDirectory)));
    RunningRootServer server(outer);
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();

    const http_test::ParsedResponse response = server.Post("/PostResults", "a client report");
    EXPECT_EQ(response.status, 200) << response.head << response.body;
    EXPECT_EQ(response.Header("x-vantrel-zazadivi-status"), "1");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(bufferDirectory))
        names.push_back(entry.path().filename().string());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0].size(), 16u);
    EXPECT_EQ(test_support::ReadWholeFile(bufferDirectory + "/" + names[0]), "a client report");
    EXPECT_EQ(WEXITSTATUS(server.StopWith(SIGINT)), 0);
}

TEST(VNTRootServerProgram, StopsPromptlyOnTerminateWithARequestUnderWay) {
    RunningRootServer server;
    ASSERT_TRUE(server.IsRunning()) << server.Child().Output();
    // A client that sends half a request and waits.
    http_test::TestClient idle(server.Port());
    idle.Send("POST /PostResults HTTP/1.1\r\nContent-Length: 100\r\n\r\nabc");

    const auto begin = std::chrono::steady_clock::now();
    const int status = server.StopWith(SIGTERM);
    const auto took = std::chrono::steady_clock::now() - begin;
    ASSERT_TRUE(WIFEXITED(status)) << server.Child().Output();
    EXPECT_EQ(WEXITSTATUS(status), 0) << server.Child().Output();
    // The plug-ins are polled for at most 60 seconds; none of ours holds the stop.
    EXPECT_LT(took, std::chrono::seconds(60)) << server.Child().Output();
    EXPECT_EQ(server.Child().Output().find("Plugins would not shutdown"), std::string::npos);
}

TEST(VNTRootServerProgram, RefusesToStartTwiceOnOnePort) {
    RunningRootServer first;
    ASSERT_TRUE(first.IsRunning()) << first.Child().Output();
    // A second program on the same port: its run ends with the socket error.
    service_test::ChildProcess second(kProgram, {"-d"}, {{"NOTIFY_SOCKET", ""}, {"VNT_INSTALL_ROOT", first.Root()}});
    const int status = second.Finish();
    EXPECT_TRUE(WIFEXITED(status)) << second.Output();
    EXPECT_EQ(second.Output().find("HTTPServer: Run\n"), std::string::npos) << second.Output();
    EXPECT_EQ(first.Get("/index.html").body, "hello");
    first.StopWith(SIGINT);
}
