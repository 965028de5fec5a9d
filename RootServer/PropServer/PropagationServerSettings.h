#pragma once
// The propagation server's settings and its debug log.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Sharewell/Files/FileLocation.h"

class LogFileStatusUpdater;

struct PropagationServerSettings {
    static constexpr const char* kRegistryKey = "Software\\Vantrel\\Veroridira Dezovu\\PropServer";

    // Holds the masthead files and the site configuration files.
    FileLocation configDirectory;
    // The debug log's path; the log is on only when this is not empty.
    std::string debugOut;
    std::int32_t debugOutSizeLimit = 0;
    // Parent of the site directories of sites whose configuration names no
    // SitePath; also the folder whose site directories' locks a restart
    // clears.
    FileLocation baseSiteArchivePath;

    // Reads the values "ConfigDirectoryPath" (default: the running program's
    // folder), "DebugOut", "DebugOutSizeLimit" (read only with a debug log)
    // and "BaseSiteArchivePath" from the settings store, HKEY_LOCAL_MACHINE.
    static PropagationServerSettings ReadFromRegistry();
};

// The debug log: one status line per text when on, nothing when off; a
// failure to write is swallowed.
class PropagationDebugLog {
public:
    PropagationDebugLog(const std::string& path, std::int32_t sizeLimit);
    ~PropagationDebugLog();
    PropagationDebugLog(const PropagationDebugLog&) = delete;
    PropagationDebugLog& operator=(const PropagationDebugLog&) = delete;

    void WriteDebugLine(std::string_view text);
    bool IsOn() const { return writer_ != nullptr; }

private:
    std::unique_ptr<LogFileStatusUpdater> writer_;
};
