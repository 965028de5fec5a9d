/*
 * Reads the upload settings from the configuration, each call fetching the value anew with a
 * built-in default for nearly all of them. Two helpers fix the scope and section, so the getters
 * supply only subsection, name and default. The upload rate also depends on the live count of
 * pending uploads.
 */
#include "RootServer/Upload/UploadSettings.h"

#include <algorithm>

#include "RootServer/Results/BufferDirCounter.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"

namespace {

constexpr int kUploadAgentScope = 2;
constexpr int kUploadMachineScope = 1;

std::uint32_t ReadNumber(const char* subsection, const char* name, std::uint32_t defaultValue) {
    return ConfigurationNumber(kUploadAgentScope, kUploadSettingsSection, subsection, name, defaultValue).GetValue();
}

FileLocation ReadLocation(const char* subsection, const char* name, const std::string& defaultValue) {
    return FileLocation(
        ConfigurationString(kUploadAgentScope, kUploadSettingsSection, subsection, name, defaultValue.c_str())
            .GetText());
}

}  // namespace

std::uint32_t GetUploadThrottleKBPS() { return ReadNumber("PostFile", "ThrottleKBPS", 0); }

std::uint32_t GetUploadChunkSize() { return ReadNumber("PostFile", "ChunkSize", 0); }

std::uint32_t GetComputerFolderCount() {
    // Used as a divisor when a computer's bucket is chosen, so a configured 0 is raised to 1.
    return std::max<std::uint32_t>(1, ReadNumber("PostFile", "ComputerFolderCount", 100));
}

// The value is read as 32 bits and only then widened, so no setting can exceed the default.
std::uint64_t GetUploadMaxFileSize() { return ReadNumber("PostFile", "MaxFileSize", 0xFFFFFFFFu); }

FileLocation GetUploadBufferDirectory() {
    return ReadLocation("UploadManager", "BufferDirectory", InstallationPath("VNT Server/UploadManagerData/BufferDir"));
}

// Limits the published uploads' folder as well as the buffer, each measured by its own counter.
std::uint32_t GetUploadBufferMaxSize() { return ReadNumber("UploadManager", "BufferDirectoryMaxSize", 20971520); }

std::uint32_t GetUploadBufferMaxCount() { return ReadNumber("UploadManager", "BufferDirectoryMaxCount", 10000); }

std::uint32_t GetCompressedFileMaxSize() { return ReadNumber("UploadManager", "CompressedFileMaxSize", 20971520); }

FileLocation GetUploadServerRoot() { return ReadLocation("HTTPServer", "ServerRootPath", InstallationPath("wwwroot")); }

FileLocation GetDownloadContentLocation() {
    // Bypasses the helpers because scope and section differ. There is no default: an empty
    // location makes publishing skip the cache copy.
    return FileLocation(ConfigurationString(kUploadMachineScope, "Veroridira Dezovu", "GatherService",
                                            "DownloadContentLocation", nullptr)
                            .GetText());
}

std::uint64_t GetUploadRate() {
    const std::uint32_t bytesPerSecond = GetUploadThrottleKBPS() * 1024U;
    // Adding 1 counts the asking upload and keeps the divisor above zero. At 100 KBPS with 3
    // pending, 102400 / 4 gives 25600; a throttle of 0 gives 0.
    return bytesPerSecond / (UploadBufferDirCounter().GetPendingCount() + 1);
}
