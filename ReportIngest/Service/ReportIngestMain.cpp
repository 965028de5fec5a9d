// ReportIngest: the database-filling service. "ReportIngest -d" runs it in
// the console; the other switches install, remove, start and end the
// service (see the service host).

#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "ReportIngest/Errors/WindowsErrorCodes.h"
#include "ReportIngest/Service/ReportIngestService.h"
#include "ReportIngest/Settings/ReportIngestSettings.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Windows/Log/RegistryControlledLogWriter.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"

namespace {

int ReportIngestMain(int argc, char** argv) {
    RegisterWindowsErrorCodes();
    const ReportIngestSettings& settings = ReportIngestSettings::Instance();
    LogWriterRegistration debugLog(std::make_unique<RegistryControlledLogWriter>(
        HKEY_LOCAL_MACHINE, ReportIngestSettings::GetKeyPath(), "DebugOut", "EnableLogging", "EnabledLogs", false,
        std::vector<std::string>{"critical"}));
    LogWriterRegistration performanceLog(std::make_unique<RegistryControlledLogWriter>(
        HKEY_LOCAL_MACHINE, ReportIngestSettings::GetKeyPath(), "PerformanceDataPath", "EnablePerformanceLogging",
        "EnabledPerformanceLogs", false, std::vector<std::string>{"performance"}));
    // The service object goes before the log writers.
    ReportIngestService service(settings);
    return service.ProcessCommandLine(argc, argv);
}

}  // namespace

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer =
            AnswerWithoutService(argc, argv, kReportIngestDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, ReportIngestMain);
}
