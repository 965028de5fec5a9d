#include "RootServer/MirrorRequest/GatherLog.h"

#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"

namespace {

void WriteLine(const std::string& text) {
    static std::mutex mutex;
    static std::unique_ptr<LogFileStatusUpdater> log;
    static std::string path;
    std::lock_guard<std::mutex> lock(mutex);
    const std::string location = DownloadMirrorSettings::LogLocation();
    if (!log || location != path) {
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(location).parent_path(), ignored);
        log = std::make_unique<LogFileStatusUpdater>(
            location, static_cast<std::int32_t>(DownloadMirrorSettings::LogFileSizeLimit()));
        path = location;
    }
    log->LogMessage(text);
}

}  // namespace

void GatherLogVerbose(const std::string& text) {
    if (DownloadMirrorSettings::LogVerbose()) WriteLine(text);
}

void GatherLogError(const std::string& text) { WriteLine("ERROR: " + text); }

void GatherLogCurrentException(const std::string& text) {
    std::string message = "non-std::exception";
    try {
        throw;
    } catch (const std::exception& error) {
        message = error.what();
    } catch (...) {}
    GatherLogError(text + " (" + message + ")");
}
