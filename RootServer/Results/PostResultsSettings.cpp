#include "RootServer/Results/PostResultsSettings.h"

#include <filesystem>
#include <optional>
#include <system_error>

#include "RootServer/Results/ResultsErrors.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Paths/InstallationRoot.h"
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
}

FileLocation PostResultsSettings::GetBufferDirectory() const {
    if (!configured_) throw ConfigurationUnavailableException();
    return FileLocation(bufferDirectory_);
}

std::optional<FileLocation> PostResultsSettings::ReadCarbonCopyPath() const {
    const std::optional<std::string> path = ReadText(kPostResultsKey, "CarbonCopyPath");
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

std::uint32_t PostResultsSettings::ReadBufferDirectoryMaxSize() {
    return ReadNumber("BufferDirectoryMaxSize", kDefaultBufferDirectoryMaxSize);
}

std::uint32_t PostResultsSettings::ReadBufferDirectoryMaxCount() {
    return ReadNumber("BufferDirectoryMaxCount", kDefaultBufferDirectoryMaxCount);
}

std::uint32_t PostResultsSettings::ReadOverloadRetrySeconds() {
    return ReadNumber("OverloadRetrySeconds", kDefaultOverloadRetrySeconds);
}
