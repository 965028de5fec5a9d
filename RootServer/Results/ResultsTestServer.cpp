// A root-server stand-in for the tests of results posting: an HTTP server on
// a free loopback port with the PostResults plug-in (and its forwarding
// worker), configured from the registry of VNT_INSTALL_ROOT.
//
// Prints "PORT <n>" when it listens and runs until its standard input ends.
// With "--pause-before-rename N" the N-th post stops after its file is
// written and flushed, creates the file "<install root>/paused" and waits
// there forever, so that a test can kill it at that point; with
// "--pause-while-writing N" it stops so once the N-th post's first bytes are
// handed to its file.

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include "RootServer/Results/PostResultsPlugIn.h"
#include "Sharewell/HTTP/Server/ServerTestClasses.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/TestSupport/RecordingStatusUpdater.h"

int main(int argc, char** argv) {
    int pauseAt = 0;
    bool whileWriting = false;
    for (int index = 1; index + 1 < argc; ++index) {
        if (std::strcmp(argv[index], "--pause-before-rename") == 0) pauseAt = std::atoi(argv[index + 1]);
        if (std::strcmp(argv[index], "--pause-while-writing") == 0) {
            pauseAt = std::atoi(argv[index + 1]);
            whileWriting = true;
        }
    }

    test_support::RecordingStatusUpdater status;
    PostResultsPlugIn plugIn;
    int posts = 0;
    if (pauseAt > 0) {
        auto pause = [&posts, pauseAt] {
            if (++posts != pauseAt) return;
            std::ofstream(InstallationPath("paused")) << "paused";
            for (;;) std::this_thread::sleep_for(std::chrono::seconds(1));
        };
        if (whileWriting)
            ResultsBuffer::Instance().SetWhileWritingHook(pause);
        else
            ResultsBuffer::Instance().SetBeforeRenameHook(pause);
    }
    try {
        HTTPPlugInRegistry::Instance().StartAll();
        http_test::TestServer server(status);
        HTTPProtocol& protocol = server.Protocol();
        protocol.SetPort(0);
        protocol.SetHostName("127.0.0.1");
        protocol.GetSettings().serverRootPath = InstallationRoot();
        server.Initialize();
        std::printf("PORT %u\n", static_cast<unsigned>(protocol.GetPort()));
        std::fflush(stdout);
        {
            http_test::ServerThread thread(server, status);
            char byte;
            while (::read(STDIN_FILENO, &byte, 1) > 0) {}
            HTTPPlugInRegistry::Instance().StopAll();
        }
    } catch (const std::exception& error) {
        std::fprintf(stderr, "failed: %s\n", error.what());
        return 1;
    }
    return 0;
}
