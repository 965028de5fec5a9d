#include "Tools/SampleService/SampleSettings.h"

#include "Sharewell/Settings/Configuration.h"

#include <algorithm>

SampleSettings SampleSettings::Read() {
    constexpr int kMachineScope = 1;
    SampleSettings settings;
    settings.greeting =
        ConfigurationString(kMachineScope, kSampleSection, kSampleSubsection, "Greeting", "Vantrel sample service")
            .GetText();
    settings.heartbeatSeconds = std::clamp<std::uint32_t>(
        ConfigurationNumber(kMachineScope, kSampleSection, kSampleSubsection, "HeartbeatSeconds", 5), 1, 86400);
    settings.statusLogPath =
        ConfigurationString(kMachineScope, kSampleSection, kSampleSubsection, "StatusLogPath", "").GetText();
    return settings;
}
