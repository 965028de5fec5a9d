// A small service for the host's tests, run as a child process. The
// arguments are the service command line; VNT_PROBE_MODE picks the behaviour:
//   service      (default) the run callback prints "probe run started", waits for the
//                stop callback, prints "run saw stop", then returns when its
//                standard input ends; the stop callback prints "stop called".
//   run-throws   the run callback throws ExceptionPL("probe run failure").
//   cannot-start the run callback throws ServiceStartError("probe setting is
//                missing"); the service's status log is the file
//                VNT_PROBE_LOG.
//   dumpable     the program's main throws NumeralTooLarge.
//   nondumpable  the program's main throws UserCancelled.

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceStartError.h"
#include "Windows/Service/SystemService.h"

#include <unistd.h>

#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

[[gnu::noinline]] void ProbeThrowDumpable() { throw NumeralTooLarge(); }
[[gnu::noinline]] void ProbeThrowNonDumpable() { throw UserCancelled(); }
[[gnu::noinline]] void ProbeThrowFromRun() { throw ExceptionPL("probe run failure"); }
[[gnu::noinline]] void ProbeCannotStart() { throw ServiceStartError("probe setting is missing"); }

namespace {

std::mutex g_lock;
std::condition_variable g_changed;
bool g_stopped = false;

void Say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

void RunCallback() {
    Say("probe run started");
    {
        std::unique_lock lock(g_lock);
        g_changed.wait(lock, [] { return g_stopped; });
    }
    Say("run saw stop");
    char buffer[256];
    while (::read(0, buffer, sizeof(buffer)) > 0) {}
}

void StopCallback() {
    Say("stop called");
    std::lock_guard lock(g_lock);
    g_stopped = true;
    g_changed.notify_all();
}

int ProbeMain(int argc, char** argv) {
    const char* variable = std::getenv("VNT_PROBE_MODE");
    const std::string mode = variable ? variable : "service";
    if (mode == "dumpable") ProbeThrowDumpable();
    if (mode == "nondumpable") ProbeThrowNonDumpable();
    if (mode == "run-throws") {
        SystemService service("VntProbe", "Vantrel Probe Service", ProbeThrowFromRun, [] {});
        return service.Run(argc, argv);
    }
    if (mode == "cannot-start") {
        const char* log = std::getenv("VNT_PROBE_LOG");
        LogFileStatusUpdater status(log ? log : "", 0);
        SystemService service("VntProbe", "Vantrel Probe Service", ProbeCannotStart, [] {});
        service.SetFailureLog(status);
        return service.Run(argc, argv);
    }
    SystemService service("VntProbe", "Vantrel Probe Service", RunCallback, StopCallback);
    return service.Run(argc, argv);
}

}  // namespace

int main(int argc, char** argv) { return ProgramMain(argc, argv, ProbeMain); }
