#include "Windows/Service/CrashHandling.h"

#include "Platform/Crash/CrashReport.h"
#include "Platform/Crash/ThrowStack.h"
#include "Platform/ServiceControl/DebuggerPresence.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Windows/Service/CrashDumpSetting.h"
#include "Windows/Service/CrashHandlingInternal.h"

#include <cstdio>
#include <exception>

namespace {

// Whether the failure being handled is one that never produces a report.
bool IsNonDumpable() {
    try {
        throw;
    } catch (const NonDumpableException&) {
        return true;
    } catch (...) {
        return false;
    }
}

}  // namespace

std::uint32_t CrashDumpType() { return ReadCrashDumpSetting(); }

std::string CrashReportFolder() { return InstallationPath("var/crash"); }

bool WriteCrashDumpIfEnabled() noexcept {
    if (!std::current_exception()) return false;  // not inside a handler
    try {
        if (IsNonDumpable() || IsDebuggerAttached() || CrashDumpType() == 0) return false;
        const std::string path = WriteCrashReport(DescribeCurrentExceptionForReport(), CrashReportFolder());
        std::fprintf(stderr, "Crash report written to %s\n", path.c_str());
        return true;
    } catch (...) {
        // A report that cannot be written must not disturb the failure itself.
        return false;
    }
}

int ProgramMain(int argc, char** argv, int (*programMain)(int, char**)) {
    if (IsDebuggerAttached()) return programMain(argc, argv);
    EnableThrowStackRecording(CrashDumpType() != 0);
    return RunWithCrashHandling([&] { return programMain(argc, argv); });
}
