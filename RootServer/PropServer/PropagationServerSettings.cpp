/*
 * Loads the server's settings from the registry, where each value has a default that stands in
 * when it cannot be read, and wraps the log writer so that callers can log without checking first.
 * The log path read here decides whether a writer is created, and the other log code depends on
 * whether that writer exists.
 */
#include "RootServer/PropServer/PropagationServerSettings.h"

#include "Platform/ServiceControl/ExecutablePath.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"
#include "Windows/Registry/RegistryValues.h"

PropagationServerSettings PropagationServerSettings::ReadFromRegistry() {
    PropagationServerSettings settings;
    const FileLocation program(RunningExecutablePath());
    settings.configDirectory = FileLocation(
        ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kRegistryKey, "ConfigDirectoryPath", program.GetDirectory().str()));
    settings.debugOut = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kRegistryKey, "DebugOut", "");
    if (!settings.debugOut.empty()) {
        settings.debugOutSizeLimit =
            static_cast<std::int32_t>(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kRegistryKey, "DebugOutSizeLimit", 0));
    }
    settings.baseSiteArchivePath =
        FileLocation(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kRegistryKey, "BaseSiteArchivePath", ""));
    return settings;
}

PropagationDebugLog::PropagationDebugLog(const std::string& path, std::int32_t sizeLimit) {
    // With an empty path writer_ stays null, which is what IsOn and WriteDebugLine test.
    if (!path.empty()) writer_ = std::make_unique<LogFileStatusUpdater>(std::string_view(path), sizeLimit);
}

// Defined here and not in the header because the header only forward-declares
// LogFileStatusUpdater, and unique_ptr needs the complete type to delete it.
PropagationDebugLog::~PropagationDebugLog() = default;

void PropagationDebugLog::WriteDebugLine(std::string_view text) {
    if (!writer_) return;
    try {
        writer_->LogMessage(text);
    } catch (...) {
        // The debug log never stands in the way of a request.
    }
}
