// vntsample: a small service built on the service host, to show the
// foundation at work. It reads its settings, logs through a registry-
// controlled debug log and a status log, and writes a heartbeat line at each
// interval until it is stopped. "vntsample -d" runs it in the console.

#include "Sharewell/Log/LogWriterRegistration.h"
#include "Tools/SampleService/SampleService.h"
#include "Tools/SampleService/SampleSettings.h"
#include "Windows/Log/RegistryControlledLogWriter.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"
#include "Windows/Service/SystemService.h"

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr const char* kSampleDisplayName = "Vantrel Sample Service";

int SampleMain(int argc, char** argv) {
    const SampleSettings settings = SampleSettings::Read();
    LogWriterRegistration debugLog(std::make_unique<RegistryControlledLogWriter>(
        HKEY_LOCAL_MACHINE, kSampleSettingsKey, "DebugOut", "EnableLogging", "EnabledLogs", true,
        std::vector<std::string>{"critical"}));
    SampleService sample(settings);
    SystemService service(
        "VantrelSample", kSampleDisplayName, [&sample] { sample.Run(); }, [&sample] { sample.Stop(); });
    return service.Run(argc, argv);
}

}  // namespace

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer = AnswerWithoutService(argc, argv, kSampleDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, SampleMain);
}
