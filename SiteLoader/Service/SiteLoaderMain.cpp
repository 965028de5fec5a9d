// SiteLoader: the site loader service. "SiteLoader -d" runs it in the
// console; the other switches install, remove, start and end the service
// (see the service host).

#include <iostream>
#include <memory>
#include <optional>

#include "Sharewell/Log/FileLogWriter.h"
#include "Sharewell/Log/LogWriterRegistration.h"
#include "Sharewell/OpenSSL/OpenSSLInitializer.h"
#include "SiteLoader/Service/SiteLoaderService.h"
#include "SiteLoader/Settings/SiteLoaderSettings.h"
#include "Windows/Service/CrashHandling.h"
#include "Windows/Service/ServiceCommandLine.h"

namespace {

int SiteLoaderMain(int argc, char** argv) {
    const SiteLoaderSettings& settings = SiteLoaderSettings::Instance();
    // Without "DebugOut" nothing is logged; with it "critical" always and
    // "debug" when "VerboseDebugOut" is set.
    std::optional<LogWriterRegistration> log;
    if (!settings.DebugOut.empty()) {
        auto writer = std::make_unique<FileLogWriter>(FileLocation(settings.DebugOut));
        writer->Enable("critical");
        if (settings.VerboseDebugOut) writer->Enable("debug");
        log.emplace(std::move(writer));
    }
    OpenSSLInitializer::Instance();
    // The service object goes before the log writer.
    SiteLoaderService service(settings);
    return service.ProcessCommandLine(argc, argv);
}

}  // namespace

// The usage and a wrong switch are answered before anything is set up, even
// the crash handling, which reads its setting from the settings store.
int main(int argc, char** argv) {
    if (const std::optional<int> answer =
            AnswerWithoutService(argc, argv, kSiteLoaderDisplayName, std::cout, std::cerr))
        return *answer;
    return ProgramMain(argc, argv, SiteLoaderMain);
}
