#include "RootServer/Results/PostResultsSettings.h"

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <optional>
#include <system_error>

#include "RootServer/Results/ResultsErrors.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsValueCache.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

// A REG_SZ value read through a 1024-byte buffer: nothing when the read fails
// or gives no bytes; a stored terminator is not part of the text.
std::optional<std::string> ReadText(const char* key, const char* name) {
    char buffer[kRegistryStringBufferSize];
    std::uint32_t size = sizeof buffer;
    if (!ReadRegistryString(HKEY_LOCAL_MACHINE, key, name, buffer, size) || size == 0) return std::nullopt;
    return std::string(buffer);
}

std::uint32_t ReadNumber(const char* name, std::uint32_t fallback) {
    return ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, PostResultsSettings::kPostResultsKey, name, fallback);
}

// The last reading of the per-post values and the store's epoch it was
// taken in.
struct LastPostReadings {
    std::mutex mutex;
    bool valid = false;
    std::uint64_t epoch = 0;
    PostResultsSettings::PostReadings values;
};

LastPostReadings& LastReadings() {
    // Never destroyed: posts may be answered while the process exits.
    static LastPostReadings* const last = new LastPostReadings;
    return *last;
}

}  // namespace

PostResultsSettings& PostResultsSettings::Instance() {
    static PostResultsSettings settings;
    return settings;
}

std::string PostResultsSettings::DefaultBufferDirectory() {
    return InstallationPath("VNT Relay/ReportIngestData/BufferDir");
}

PostResultsSettings::PostResultsSettings() {
    const std::optional<std::string> configuredDirectory = ReadText(kReportIngestKey, "BufferDir");
    bufferDirectory_ = configuredDirectory.value_or(DefaultBufferDirectory());
    if (!configuredDirectory) {
        // The default lies under the installation root, whose folders a fresh
        // installation does not have yet; a configured folder must exist up
        // to its parent, as before.
        std::error_code ignored;
        std::filesystem::create_directories(std::filesystem::path(bufferDirectory_).parent_path(), ignored);
    }
    try {
        EnsureDirectoryExists(FileLocation(bufferDirectory_));
        configured_ = true;
    } catch (...) {
        configured_ = false;
    }
    std::uint32_t flag = 0;
    if (ReadRegistryNumber(HKEY_LOCAL_MACHINE, kPostResultsKey, "SkipDecompressionFlag", flag))
        skipDecompression_ = flag != 0;
    if (ReadRegistryNumber(HKEY_LOCAL_MACHINE, kPostResultsKey, "CheckPostLength", flag)) checkPostLength_ = flag != 0;
    maxPostLength_ = ReadNumber("MaxPostLength", kDefaultMaxPostLength);
    maxCompressedSize_ = ReadNumber("MaxCompressedSize", kDefaultMaxCompressedSize);
    timeoutSeconds_ = ReadNumber("TimeoutSeconds", kDefaultTimeoutSeconds);
    maxMessageDepth_ =
        std::min(ReadRegistryNumberOr(HKEY_LOCAL_MACHINE, kReportIngestKey, "MaxMessageDepth", kDefaultMaxMessageDepth),
                 kMostMessageDepth);
}

FileLocation PostResultsSettings::GetBufferDirectory() const {
    if (!configured_) throw ConfigurationUnavailableException();
    return FileLocation(bufferDirectory_);
}

PostResultsSettings::PostReadings PostResultsSettings::ReadPostReadings() {
    // Taken before the values: a change while they are read gives the next
    // post another epoch, and so a reading of its own.
    const std::uint64_t epoch = MachineSettingsEpoch();
    LastPostReadings& last = LastReadings();
    {
        const std::lock_guard<std::mutex> hold(last.mutex);
        if (last.valid && last.epoch == epoch) return last.values;
    }
    PostReadings fresh;
    fresh.maxSize = ReadNumber("BufferDirectoryMaxSize", kDefaultBufferDirectoryMaxSize);
    fresh.maxCount = ReadNumber("BufferDirectoryMaxCount", kDefaultBufferDirectoryMaxCount);
    fresh.carbonCopyPath = ReadText(kPostResultsKey, "CarbonCopyPath");
    const std::lock_guard<std::mutex> hold(last.mutex);
    last.valid = true;
    last.epoch = epoch;
    last.values = fresh;
    return fresh;
}

std::optional<FileLocation> PostResultsSettings::ReadCarbonCopyPath() const {
    return CarbonCopyPathOf(ReadPostReadings());
}

std::optional<FileLocation> PostResultsSettings::CarbonCopyPathOf(const PostReadings& readings) {
    const std::optional<std::string>& path = readings.carbonCopyPath;
    if (!path) return std::nullopt;
    try {
        EnsureDirectoryExists(FileLocation(*path));
        return FileLocation(*path);
    } catch (const FileIOError&) {
        // Read once per post: the copies are a convenience and go missing
        // without failing a post.
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not create the carbon copy folder " + *path);
        return std::nullopt;
    }
}

std::uint32_t PostResultsSettings::ReadBufferDirectoryMaxSize() { return ReadPostReadings().maxSize; }

std::uint32_t PostResultsSettings::ReadBufferDirectoryMaxCount() { return ReadPostReadings().maxCount; }

std::uint32_t PostResultsSettings::ReadOverloadRetrySeconds() {
    return ReadNumber("OverloadRetrySeconds", kDefaultOverloadRetrySeconds);
}
