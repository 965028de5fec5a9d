// The ClientNotifier program run as a process against a scripted HTTP peer:
// the request each argument list sends, the replies it takes as success,
// its messages and exit codes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Sharewell/Pipeline/ChecksumReceiver.h"
#include "Sharewell/TestSupport/BuildPath.h"
#include "Sharewell/TestSupport/ScriptedHTTPPeer.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Tools/ClientNotifier/ClientNotifier.h"

namespace {

using test_support::ScriptedHTTPPeer;
using test_support::ScriptedReply;

const std::string kProgram = VNT_CLIENTNOTIFIER_PATH;

ScriptedReply Answer(const std::string& status, const std::string& body) {
    ScriptedReply reply;
    reply.pieces = {"HTTP/1.0 " + status + "\r\nContent-Length: " + std::to_string(body.size()) + "\r\n\r\n" + body};
    return reply;
}

ProgramRun RunNotifier(std::vector<std::string> arguments) {
    arguments.insert(arguments.begin(), kProgram);
    return RunProgram(arguments);
}

// The request line's target.
std::string Target(const std::string& request) {
    const std::size_t start = request.find(' ') + 1;
    return request.substr(start, request.find(' ', start) - start);
}

TEST(ClientNotifierProgram, HelpAndWrongCommandLinesPrintTheUsage) {
    const std::string usage = "usage: ClientNotifier <url of server> <notification type>\n";
    const ProgramRun help = RunNotifier({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_EQ(help.out.rfind(usage, 0), 0u) << help.out;
    EXPECT_EQ(help.err, "");
    struct Case {
        std::vector<std::string> arguments;
        std::string complaint;
    };
    const Case cases[] = {
        {{}, "two to five arguments are needed"},
        {{"http://x"}, "two to five arguments are needed"},
        {{"http://x", "Gather", "1", "2", "u", "6"}, "two to five arguments are needed"},
        {{"http://x", "Gather", "4294967296"},
         "the payload needs a whole number from 0 to 4294967295, not \"4294967296\""},
        {{"http://x", "Gather", "1", "x"}, "the computer id needs a whole number from 0 to 4294967295, not \"x\""},
    };
    for (const Case& c : cases) {
        const ProgramRun run = RunNotifier(c.arguments);
        EXPECT_EQ(run.exitCode, 2) << c.complaint;
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err.rfind("ClientNotifier: " + c.complaint + "\n" + usage, 0), 0u) << run.err;
    }
}

TEST(ClientNotifierProgram, EachArgumentListSendsItsRequest) {
    const std::string gatherURL = "http://sites.example/cgi-bin/x.exe?site=a b";
    const std::string checksum = std::to_string(ChecksumReceiver::Compute(ConstData(gatherURL)));
    struct Case {
        std::vector<std::string> arguments;
        std::string target;
        std::string said;  // after "The server URL "
    };
    const Case cases[] = {
        {{"Gather"},
         "/clientregister?RequestType=NotifyAllClients&Body=Gather&Argument=0&Argument2=0",
         "notified 2 agents with Gather."},
        {{"ForceRefresh", "12"},
         "/clientregister?RequestType=NotifyAllClients&Body=ForceRefresh&Argument=12&Argument2=0",
         "notified 2 agents with ForceRefresh."},
        {{"Register", "3", "0"},
         "/clientregister?RequestType=NotifyClient&Body=Register&Argument=3&Argument2=0&ComputerID=0",
         "took the notification Register for computer 0."},
        {{"GatherHASite", "7", "0", gatherURL},
         "/clientregister?RequestType=NotifyAllClients&Body=GatherHASite&Argument=7&Argument2=" + checksum,
         "notified 2 agents with GatherHASite."},
        {{"Gather Now", "7", "4294967295", gatherURL},
         "/clientregister?RequestType=NotifyClient&Body=Gather+Now&Argument=7&Argument2=" + checksum +
             "&ComputerID=4294967295",
         "took the notification Gather Now for computer 4294967295."},
    };
    for (const Case& c : cases) {
        ScriptedHTTPPeer server({Answer("200 OK", "Success\r\n2\r\n")});
        const std::string url = server.URL("/cgi-bin/vivazododuvo/ClientRegister.exe?x=1");
        std::vector<std::string> arguments{url};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const ProgramRun run = RunNotifier(arguments);
        EXPECT_EQ(run.exitCode, 0) << run.out;
        EXPECT_EQ(run.out, "The server " + url + " " + c.said + "\n");
        EXPECT_EQ(Target(server.Request(0)), c.target);
    }
}

TEST(ClientNotifierProgram, OnlyASuccessReplyCountsAsSent) {
    struct Case {
        ScriptedReply reply;
        int exitCode;
        std::string reason;  // or, for a success, what the program says after "The server URL "
    };
    const Case cases[] = {
        {Answer("200 OK", "Success\r\n1\r\n"), 0, "notified 1 agent with Gather."},
        {Answer("200 OK", "Success\r\n0"), 0, "notified 0 agents with Gather."},
        {Answer("200 OK", "Success and more"), 0, "took the notification Gather."},
        {Answer("200 OK", "Success\r\nmany\r\n"), 0, "took the notification Gather."},
        {Answer("200 OK", " Success"), 1,
         "Client Notification Request failed: request server answered with \" Success\""},
        {Answer("200 OK", "success"), 1,
         "Client Notification Request failed: request server answered with \"success\""},
        {Answer("500 Internal Error", "Success"), 1,
         "Client Notification Request failed: server returned status code 500."},
    };
    for (const Case& c : cases) {
        ScriptedHTTPPeer server({c.reply});
        const ProgramRun run = RunNotifier({server.URL("/"), "Gather"});
        EXPECT_EQ(run.exitCode, c.exitCode);
        if (c.exitCode == 0) {
            EXPECT_EQ(run.out, "The server " + server.URL("/") + " " + c.reason + "\n");
            EXPECT_EQ(run.err, "");
        } else {
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, "ClientNotifier: could not ask the server " + server.URL("/") +
                                   " to notify its agents: " + c.reason + "\n");
        }
    }
}

TEST(ClientNotifierProgram, UnreachableServersAreNamedAndEndWithExitCodeOne) {
    const std::string closed = "http://127.0.0.1:" + std::to_string(test_support::UnusedPort()) + "/";
    ProgramRun run = RunNotifier({closed, "Gather"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err, "ClientNotifier: could not ask the server " + closed +
                           " to notify its agents: Client Notification Request failed: unable to initiate GET "
                           "operation (-8: the connection to the server failed)\n");

    run = RunNotifier({"127.0.0.1:80", "Gather"});
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_EQ(run.err.rfind("ClientNotifier: could not ask the server 127.0.0.1:80 to notify its agents: ", 0), 0u)
        << run.err;
    EXPECT_EQ(run.err.find("class "), std::string::npos) << run.err;
}

}  // namespace
