#include "RootServer/MirrorRequest/GatherLog.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <memory>
#include <mutex>

#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogFileStatusUpdater.h"

namespace {

// The one writer of the file, shared by every thread of the process: lines
// of the gather service, the gathers and the download mirror never
// interleave.
void WriteLine(const std::string& text) {
    static std::mutex mutex;
    static std::unique_ptr<LogFileStatusUpdater> log;
    static std::string path;
    try {
        const std::string location = DownloadMirrorSettings::LogLocation();
        // The writer takes a signed limit: a larger setting means no limit
        // worth the name, not a negative one.
        const std::uint32_t limit = std::min<std::uint32_t>(DownloadMirrorSettings::LogFileSizeLimit(), 0x7FFFFFFF);
        std::lock_guard<std::mutex> lock(mutex);
        if (!log || location != path) {
            std::error_code ignored;
            std::filesystem::create_directories(std::filesystem::path(location).parent_path(), ignored);
            log = std::make_unique<LogFileStatusUpdater>(location, static_cast<std::int32_t>(limit));
            path = location;
        }
        log->LogMessage(text);
    } catch (...) {
        // The gather log never stops the work it describes.
    }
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
    } catch (const std::exception&) {
        message = DescribeIgnoredFailure();
    } catch (...) {
        // No standard exception: the text above says so.
    }
    GatherLogError(text + " (" + message + ")");
}

void GatherLogCurrentException(LogRateLimit& limit, const std::string& text) {
    if (const auto heldBack = limit.Admit()) GatherLogCurrentException(text + HeldBackNote(*heldBack));
}
