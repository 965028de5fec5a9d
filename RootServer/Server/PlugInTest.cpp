// The plug-ins over a real loopback relay: paths and short names reach their
// handlers, failures give the standard replies, and the request threads hand
// the handlers what the requests carry.

#include <filesystem>
#include <fstream>
#include <mutex>
#include <string>
#include <vector>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/StandInSubsystems.h"
#include "RootServer/Server/GatherPlugIns.h"
#include "RootServer/Server/GatherPlugInsInternal.h"
#include "RootServer/Server/RootServerTestSupport.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/HTTP/Reply/ClientReply.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Windows/GetPost/GetStopFunctor.h"

using rootserver_test::RelayBench;

using rootserver_test::InstallStandIn;
using rootserver_test::StandInDownloadMirror;
using rootserver_test::StandInGathering;
using rootserver_test::StandInPropagation;
using rootserver_test::StandInRegistration;
using rootserver_test::StandInUploads;

namespace {

void Answer(ClientWriter& writer, const std::string& text) { WritePlainTextResponse(writer, ConstData(text), 200); }

// Every subsystem answers with the request's name (and the URL it was given).
void InstallNamingSubsystems(RootServerSubsystems& subsystems) {
    auto& gathering = InstallStandIn<StandInGathering>(subsystems.siteGathering);
    gathering.gatherMirrorNew = [](const GatherMirrorNewRequest& r) {
        Answer(r.writer, "gatherMirrorNew " + r.url.ToString());
    };
    gathering.gatherMirror = [](const GatherMirrorRequest& r) {
        Answer(r.writer, "gatherMirror " + r.command + " " + r.url.ToString());
    };
    gathering.gather = [](const GatherRequest& r) { Answer(r.writer, "gather " + r.siteName); };
    InstallStandIn<StandInDownloadMirror>(subsystems.downloadMirror).serve = [](const DownloadMirrorRequest& r) {
        Answer(r.writer, "mirrorRequest " + r.url.ToString());
    };
    // Propagation replies go to a DataReceiver in CGI form rather than to a ClientWriter. The
    // empty line ends the header block and nothing follows, so the response has a Content-Length
    // of 0.
    InstallStandIn<StandInPropagation>(subsystems.propagation).serve = [](const PropagationRequest& r) {
        SendDataToReceiver(r.reply, ConstData("X-Plug-In: VNPropServer\n\n"));
    };
    InstallStandIn<StandInRegistration>(subsystems.clientRegistration).serve = [](const ClientRegisterCall& r) {
        // The handler gets a stop functor, which must not report a stop while the relay is
        // running.
        EXPECT_FALSE(r.stop.ShouldStop());
        Answer(r.writer, "clientRegister " + r.url.ToString());
    };
    InstallStandIn<StandInUploads>(subsystems.fileUploads).serve = [](const PostFileRequest& r) {
        Answer(r.writer, "postFile " + r.url.ToString());
    };
}

}  // namespace

// A short name is expanded to the plug-in's full path before the handler sees the URL, and what
// follows the name is kept: "/VNTGatherMirrorNew?x=1" arrives with ".exe?x=1" at its end. A full
// path arrives as the client spelled it, even in capitals, though it is matched without regard to
// case.
TEST(RootServerPlugIns, PathsAndShortNamesReachTheirHandlers) {
    RelayBench bench;
    InstallNamingSubsystems(bench.Subsystems());
    struct Case {
        const char* target;
        std::string body;
    };
    const Case cases[] = {
        {"/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe",
         "gatherMirrorNew /cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe"},
        {"/VNTGatherMirrorNew?x=1", "gatherMirrorNew /cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe?x=1"},
        {"/vntgathermirror/-version", "gatherMirror -version /cgi-bin/vivazododuvo/VNTGatherMirror.exe/-version"},
        {"/CGI-BIN/VIVAZODODUVO/VNTGATHERMIRROR.EXE/x",
         "gatherMirror -vntgather /CGI-BIN/VIVAZODODUVO/VNTGATHERMIRROR.EXE/x"},
        {"/VNTMirrorRequest", "mirrorRequest /cgi-bin/vivazododuvo/VNTMirrorRequest.exe"},
        {"/VNGather/actionsite", "gather actionsite"},
        {"/cgi-bin/VNGather.exe/some%20site", "gather some site"},
        {"/ClientRegister?id=7", "clientRegister /cgi-bin/vivazododuvo/ClientRegister.exe?id=7"},
        {"/PostFile?sha1=ab", "postFile /cgi-bin/vivazododuvo/PostFile.exe?sha1=ab"},
    };
    for (const Case& c : cases) {
        const http_test::ParsedResponse response = bench.Get(c.target);
        EXPECT_EQ(response.status, 200) << c.target;
        EXPECT_EQ(response.body, c.body) << c.target;
        // Checked for the replies written through a ClientWriter; the propagation replies below
        // are compared as raw text instead.
        EXPECT_EQ(response.Header("x-vantrel-zazadivi-status"), "1") << c.target;
    }
    for (const char* target : {"/VNPropServer", "/cgi-bin/VNPropServer/VNPropServer.exe"}) {
        http_test::TestClient client(bench.Port());
        // The reply has a length, so only "close" ends the connection after it.
        client.Send(std::string("GET ") + target + " HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string all = client.ReceiveAll();
        // rfind with position 0 can match only at the start, so this is a prefix test. The bare
        // "\n" is deliberate: the receiver ends its own head lines that way.
        EXPECT_EQ(all.rfind("HTTP/1.1 200 OK\n", 0), 0u) << target;
        // The handler's header line must follow the Content-Length line directly, with the single
        // empty line after it. The Date line stands before this text and is not compared.
        EXPECT_NE(all.find("Content-Length: 0\nX-Plug-In: VNPropServer\n\n"), std::string::npos) << all;
    }
}

// The known folder with an unknown program name gets the same answer as a path that is wrong
// altogether. The body comes from the server and not from a plug-in's failure style.
TEST(RootServerPlugIns, UnknownPathsGetTheServersNotFound) {
    RelayBench bench;
    for (const char* target :
         {"/cgi-bin/nothing.exe", "/cgi-bin/vivazododuvo/Nothing.exe", "/nothing.html", "/PostResultsX"}) {
        const http_test::ParsedResponse response = bench.Get(target);
        EXPECT_EQ(response.status, 404) << target;
        EXPECT_EQ(response.body, "404 Not Found\r\n") << target;
    }
}

TEST(RootServerPlugIns, HandlersMissingFromThisServerGiveTheStandardFailure) {
    RelayBench bench;
    struct Case {
        const char* target;
        int status;
        const char* body;
        const char* logLine;  // null: none expected
    };
    // The bodies differ by failure style while the log line names the cause in all cases.
    // "Unhandled Exception" keeps the cause from the client, and ClientRegister reports its
    // failure with status 200.
    const Case cases[] = {
        {"/VNTGatherMirrorNew", 500, "Unhandled Exception",
         "(127.0.0.1) VNTGatherMirrorNew: (/cgi-bin/vivazododuvo/VNTGatherMirrorNew.exe) The gather mirror is not "
         "available in this server."},
        {"/VNTGatherMirror", 500, "The gather mirror is not available in this server.",
         "VNTGatherMirror: (/cgi-bin/vivazododuvo/VNTGatherMirror.exe) The gather mirror is not available"},
        {"/VNTMirrorRequest", 500, "Error:\nThe download mirror is not available in this server.",
         "VNTMirrorRequest: (/cgi-bin/vivazododuvo/VNTMirrorRequest.exe) The download mirror is not available"},
        {"/VNGather/x", 500, "Unhandled Exception", "VNGather: (/cgi-bin/VNGather.exe/x) Site gathering is not"},
        {"/VNPropServer", 500, "Unhandled Exception", "VNPropServer: (/cgi-bin/VNPropServer/VNPropServer.exe) The "},
        {"/ClientRegister", 200, "Error:\nClient registration is not available in this server.",
         "ClientRegister: (/cgi-bin/vivazododuvo/ClientRegister.exe) Client registration is not available"},
        {"/PostFile", 500, "Unhandled Exception",
         "PostFile: (/cgi-bin/vivazododuvo/PostFile.exe) File upload is not available in this server."},
    };
    // Assigned in place, because the plug-ins hold a reference to this object and look into its
    // slots at each request; the requests below therefore find them empty.
    bench.Subsystems() = RootServerSubsystems();  // a build without any of these subsystems
    for (const Case& c : cases) {
        const http_test::ParsedResponse response = bench.Get(c.target);
        EXPECT_EQ(response.status, c.status) << c.target;
        EXPECT_EQ(response.body, c.body) << c.target;
        EXPECT_EQ(response.Header("content-type"), "text/plain") << c.target;
        if (c.logLine) {
            EXPECT_TRUE(bench.HasLogLineContaining(c.logLine)) << c.target;
        }
        // The "Error:\n" prefix belongs to the reply. A handler's own exception is logged with it,
        // as the next test shows, but an unavailable handler has already been logged by then and
        // must not appear again in its reply form.
        EXPECT_FALSE(bench.HasLogLineContaining("Error:\n")) << "logged twice: " << c.target;
    }
}

TEST(RootServerPlugIns, EachPlugInAnswersHandlerFailuresInItsOwnWay) {
    RelayBench bench;
    RootServerSubsystems& subsystems = bench.Subsystems();
    bool standard = true;
    // A generic lambda, so that one handler fits the request types of all subsystems. It captures
    // the flag by reference: changing standard later changes what the installed handlers throw.
    const auto fail = [&standard](const auto&) {
        if (standard) throw ExceptionPL("disk full");
        // An int is no exception class, so it passes every handler for those and must be caught by
        // a catch-all.
        throw 42;
    };
    auto& gathering = InstallStandIn<StandInGathering>(subsystems.siteGathering);
    gathering.gatherMirrorNew = fail;
    gathering.gatherMirror = fail;
    gathering.gather = fail;
    InstallStandIn<StandInDownloadMirror>(subsystems.downloadMirror).serve = fail;
    InstallStandIn<StandInPropagation>(subsystems.propagation).serve = fail;
    InstallStandIn<StandInRegistration>(subsystems.clientRegistration).serve = fail;
    InstallStandIn<StandInUploads>(subsystems.fileUploads).serve = fail;

    struct Case {
        const char* target;
        int status;
        const char* standardBody;
        const char* otherBody;
    };
    // The two body columns differ where a style passes the exception's text on. An int has no
    // text, so VNTMirrorRequest falls back to the bare "Unhandled Exception", without its "Error:"
    // line, while ClientRegister keeps that line and names its plug-in.
    const Case cases[] = {
        {"/VNTGatherMirrorNew", 500, "Unhandled Exception", "Unhandled Exception"},
        {"/VNTGatherMirror", 500, "disk full", "Unhandled Exception"},
        {"/VNTMirrorRequest", 500, "Error:\ndisk full", "Unhandled Exception"},
        {"/VNGather", 500, "Unhandled Exception", "Unhandled Exception"},
        {"/VNPropServer", 500, "Unhandled Exception", "Unhandled Exception"},
        {"/ClientRegister", 200, "Error:\ndisk full", "Error:\nUnhandled Exception in ClientRegisterPlugIn"},
        {"/PostFile", 500, "Unhandled Exception", "Unhandled Exception"},
    };
    for (const bool isStandard : {true, false}) {
        // Set before the requests of the pass, since the handlers read the flag when they are
        // called.
        standard = isStandard;
        for (const Case& c : cases) {
            const http_test::ParsedResponse response = bench.Get(c.target);
            EXPECT_EQ(response.status, c.status) << c.target << " standard=" << isStandard;
            EXPECT_EQ(response.body, isStandard ? c.standardBody : c.otherBody) << c.target;
        }
    }
    // The log keeps the cause in the form of the plug-in's style: the plain text for
    // VNTGatherMirror, the text with its "Error:" line for VNTMirrorRequest, and the fixed words
    // for the thrown int.
    EXPECT_TRUE(bench.HasLogLineContaining("VNTGatherMirror: (/cgi-bin/vivazododuvo/VNTGatherMirror.exe) disk full"));
    EXPECT_TRUE(
        bench.HasLogLineContaining("VNTMirrorRequest: (/cgi-bin/vivazododuvo/VNTMirrorRequest.exe) Error:\ndisk full"));
    EXPECT_TRUE(
        bench.HasLogLineContaining("VNTGatherMirror: (/cgi-bin/vivazododuvo/VNTGatherMirror.exe) Unhandled Exception"));
}

TEST(RootServerPlugIns, GatherRequestsCarryTheirHeadersInEitherForm) {
    RelayBench bench;
    GatherHeaderRecord seen;
    std::string command;
    std::string gatherSeen;
    auto& gathering = InstallStandIn<StandInGathering>(bench.Subsystems().siteGathering);
    // The handler stores what it saw before it answers, so once Get has returned with the reply
    // the values can be compared here.
    gathering.gatherMirror = [&](const GatherMirrorRequest& r) {
        seen = r.headers;
        command = r.command;
        Answer(r.writer, "ok");
    };
    // Turns null into a visible word, so that an absent header differs from an empty one in the
    // compared text; building a std::string from null would be undefined.
    const auto text = [](const char* header) { return std::string(header ? header : "<none>"); };
    gathering.gather = [&](const GatherRequest& r) {
        gatherSeen = r.siteName + "|" + r.query + "|" + text(r.siteVersion) + "|" + text(r.valid) + "|" +
                     text(r.directory) + "|" + text(r.userAgent);
        Answer(r.writer, "ok");
    };

    // The site version is sent in both forms with different values, and the dash form's 12 must
    // win over 13. The valid flag and the server date come in underscore form alone, and the
    // directory is left out, so it must read as empty.
    bench.Get("/VNTGatherMirror/-SiteVersion",
              "x_vantrel_client_valid: yes\r\nx-vantrel-client-site-version: 12\r\nx_vantrel_client_site_version: "
              "13\r\nUser-Agent: agent\r\nx_vantrel_last_server_date: today\r\n");
    EXPECT_EQ(command, "-siteversion");
    EXPECT_EQ(seen.siteVersion, "12");
    EXPECT_EQ(seen.valid, "yes");
    EXPECT_EQ(seen.directory, "");
    EXPECT_EQ(seen.userAgent, "agent");
    EXPECT_EQ(seen.lastServerDate, "today");

    bench.Get("/VNTGatherMirror/-RootVersion");
    EXPECT_EQ(command, "-rootversion");
    // A last segment that is no known command is not an error but selects the default one.
    bench.Get("/VNTGatherMirror/other");
    EXPECT_EQ(command, "-vntgather");

    bench.Get("/cgi-bin/VNGather.exe/my%20site?a=b", "x_vantrel_directory: d\r\n");
    EXPECT_EQ(gatherSeen, "my site|a=b|<none>|<none>|d|<none>");

    // A distributed-server site URL of this server names its real site.
    std::string pathSeen;
    // Plays the lookup of a distributed site: a path with "/ha_" in it has a real name, and any
    // other gives "", which must leave the name from the URL in place.
    gathering.localHASiteName = [&pathSeen](const std::string& path) {
        pathSeen = path;
        return path.find("/ha_") != std::string::npos ? std::string("realsite") : std::string();
    };
    bench.Get("/VNGather/ha_7/some%20site");
    // The lookup gets the full path with the short name expanded and the "%20" decoded, not just
    // the last segment.
    EXPECT_EQ(pathSeen, "/cgi-bin/VNGather.exe/ha_7/some site");
    // Nine characters take in the separator, so a longer name that merely begins with "realsite"
    // would fail.
    EXPECT_EQ(gatherSeen.substr(0, 9), "realsite|");
    bench.Get("/VNGather/plain");
    EXPECT_EQ(gatherSeen.substr(0, 6), "plain|");
}

// Gather requests without a body are first served on the connection
// manager's thread; a handler that hands one back (its reply too long to be
// held there) gets it again on a thread of its own, and the client sees one
// reply. The connection stays for the next request.
TEST(RootServerPlugIns, GatherRequestsHandedBackAreServedOnAThreadOfTheirOwn) {
    RelayBench bench;
    // Guards calls, which the handler fills on the connection thread and on pool threads while the
    // test reads it on its own.
    std::mutex mutex;
    std::vector<std::string> calls;
    auto& gathering = InstallStandIn<StandInGathering>(bench.Subsystems().siteGathering);
    gathering.gatherMirror = [&](const GatherMirrorRequest& r) {
        const std::string url = r.url.ToString();
        {
            // The inner block releases the mutex before the handler throws or writes its reply, so
            // no lock is held during network work.
            std::lock_guard<std::mutex> hold(mutex);
            // Records the last path segment and the kind of thread, such as "long here".
            calls.push_back(url.substr(url.rfind('/') + 1) + (r.onConnectionThread ? " here" : " worker"));
        }
        // Thrown before anything is written, so the second call can give the whole reply. That
        // call has onConnectionThread false and passes this line, which is what ends the round.
        if (r.onConnectionThread && url.find("long") != std::string::npos) throw PlugInRequestHandedBack();
        Answer(r.writer, "reply " + url.substr(url.rfind('/') + 1));
    };
    // One client sends all three requests, so the second and third succeed only if the connection
    // was kept after a reply from either kind of thread.
    http_test::TestClient client(bench.Port());
    client.Send("GET /VNTGatherMirror/short HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.ReceiveResponse().body, "reply short");
    client.Send("GET /VNTGatherMirror/long HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(client.ReceiveResponse().body, "reply long");
    // The one byte of body makes the content length non-zero, so the request goes straight to a
    // worker without a first try. "Connection: close" lets the test see the server end the
    // connection afterwards.
    client.Send("POST /VNTGatherMirror/posted HTTP/1.1\r\nHost: x\r\nContent-Length: 1\r\nConnection: close\r\n\r\nx");
    EXPECT_EQ(client.ReceiveResponse().body, "reply posted");
    EXPECT_TRUE(client.ServerClosed());
    std::lock_guard<std::mutex> hold(mutex);
    // "long" appears twice because it was handed back, "short" and "posted" once. The order is
    // fixed, as the client waits for each reply before it sends the next request.
    EXPECT_EQ(calls, (std::vector<std::string>{"short here", "long here", "long worker", "posted worker"}));
}

TEST(RootServerPlugIns, PropagationRepliesInCGIFormBecomeHTTPResponses) {
    RelayBench bench;
    std::string output;
    // Captures output by reference, so the one handler installed here serves the text of whichever
    // case is current.
    InstallStandIn<StandInPropagation>(bench.Subsystems().propagation).serve = [&output](const PropagationRequest& r) {
        DataReceiver& reply = r.reply;
        // Begin, the pieces and End follow the order the receiver needs; End is what sends the
        // response.
        reply.Begin();
        // Delivered in pieces, so the empty line is found across them.
        for (std::size_t i = 0; i < output.size(); i += 3)
            reply.Receive(ConstData(output.data() + i, std::min<std::size_t>(3, output.size() - i)));
        reply.End();
    };
    struct Case {
        std::string output;
        std::string expectedTail;  // after the Date line
    };
    // In the first case the pieces of three split the line ends into "\r\n\r" and "\nbo", so the
    // empty line is complete only with the second of them. The last two cases have no empty line:
    // one '\n' is added after the finished line and two after the open one, which gives the same
    // response for both.
    const Case cases[] = {
        {"X-Result: ok\r\n\r\nbody", "Content-Length: 4\nX-Result: ok\r\n\r\nbody"},
        {"X-Result: ok\n\nbody", "Content-Length: 4\nX-Result: ok\n\nbody"},
        {"X-Result: ok\n", "Content-Length: 0\nX-Result: ok\n\n"},
        {"X-Result: ok", "Content-Length: 0\nX-Result: ok\n\n"},
    };
    for (const Case& c : cases) {
        // Set before the request is sent, since the handler reads it on another thread.
        output = c.output;
        http_test::TestClient client(bench.Port());
        client.Send("GET /VNPropServer HTTP/1.1\r\nHost: x\r\nConnection: close\r\n\r\n");
        const std::string all = client.ReceiveAll();
        // An assertion that ends the test, because the search below relies on this beginning.
        ASSERT_EQ(all.rfind("HTTP/1.1 200 OK\nDate: ", 0), 0u) << all;
        // "HTTP/1.1 200 OK\n" is 16 characters long, so the search starts at the Date line and
        // finds its end. The date changes from run to run and is left out of the comparison.
        const std::size_t dateEnd = all.find('\n', 16);
        ASSERT_NE(dateEnd, std::string::npos);
        EXPECT_EQ(all.substr(dateEnd + 1), c.expectedTail) << c.output;
    }
}

// Lock files left from before the start are cleared once, at the first request; a lock that
// appears later may belong to work in progress and must stay.
TEST(RootServerPlugIns, TheFirstPropagationRequestRemovesStaleLocks) {
    RelayBench bench;
    const std::string folder = bench.Root() + "/transactions";
    for (const char* name : {"a", "b"}) {
        // Also creates the common parent folder, so the loop needs no step before it.
        std::filesystem::create_directories(folder + "/" + name);
        std::ofstream(folder + "/" + name + "/lockfile") << "x";
        std::ofstream(folder + "/" + name + "/data") << "x";
    }
    InstallStandIn<StandInPropagation>(bench.Subsystems().propagation).transactionFolder = folder;
    // The reply is of no interest here: the request is sent to trigger the clearing.
    bench.Get("/VNPropServer");
    EXPECT_FALSE(std::filesystem::exists(folder + "/a/lockfile"));
    EXPECT_FALSE(std::filesystem::exists(folder + "/b/lockfile"));
    // The folder's other file must survive, so the clearing may not remove the whole transaction
    // folder.
    EXPECT_TRUE(std::filesystem::exists(folder + "/a/data"));

    // Puts the lock back after the first request; the second request must leave it alone.
    std::ofstream(folder + "/a/lockfile") << "x";
    bench.Get("/VNPropServer");
    EXPECT_TRUE(std::filesystem::exists(folder + "/a/lockfile"));
}

TEST(RootServerPlugIns, HeaderPairsAnswerInHeadAndBody) {
    RelayBench bench;
    InstallStandIn<StandInGathering>(bench.Subsystems().siteGathering).gatherMirror = [](const GatherMirrorRequest& r) {
        // The reply's content is fixed here, so the command in the URL has no influence on it.
        WriteHeaderPairsResponse(r.writer, {{"x-vnt-site-version", "7"}, {"x-vnt-other", "a b"}});
    };
    const http_test::ParsedResponse response = bench.Get("/VNTGatherMirror/-version");
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.Header("x-vnt-site-version"), "7");
    EXPECT_EQ(response.Header("x-vnt-other"), "a b");
    // The same text as the header lines, in the order of the pairs and with "\r\n" after the last
    // one too.
    EXPECT_EQ(response.body, "x-vnt-site-version: 7\r\nx-vnt-other: a b\r\n");
}
