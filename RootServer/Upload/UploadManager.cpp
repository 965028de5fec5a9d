#include "RootServer/Upload/UploadManager.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <exception>

#include "RootServer/Files/TemporaryNames.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/FileReader.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/GetPost/GetPost.h"

namespace {

constexpr const char* kSubsection = "UploadManager";
constexpr int kAgentScope = 2;
constexpr int kPrivateScope = 3;
constexpr const char* kDefaultParentURL = "/cgi-bin/vivazododuvo/postfile.exe";
constexpr std::uint32_t kDefaultChunkSize = 131072;
constexpr std::uint32_t kDefaultCleanupHours = 72;
constexpr std::uint64_t kProbeChunk = 200;
constexpr std::size_t kCopyPiece = 1024;
constexpr int kCaptureBufferSize = 1024;  // 1023 characters and the NUL
constexpr std::uint32_t kMinimumBackOff = 1000;
constexpr std::uint32_t kMaximumBackOff = 30000;

std::atomic<UploadManager*> currentManager{nullptr};

std::string ReadText(const std::string& section, const char* name, const char* defaultValue) {
    return ConfigurationString(kAgentScope, section.c_str(), kSubsection, name, defaultValue).GetText();
}

std::uint32_t ReadNumber(const std::string& section, const char* name, std::uint32_t defaultValue) {
    return ConfigurationNumber(kAgentScope, section.c_str(), kSubsection, name, defaultValue).GetValue();
}

std::string DefaultBufferDirectory() { return InstallationPath("VNT Server/UploadManagerData/BufferDir"); }

// The first run of decimal digits in the text as an unsigned 64-bit number;
// 0 when there is none or it does not fit.
std::uint64_t FirstDecimalNumber(std::string_view text) {
    const std::size_t first = text.find_first_of("0123456789");
    if (first == std::string_view::npos) {
        return 0;
    }
    std::size_t last = first;
    while (last < text.size() && text[last] >= '0' && text[last] <= '9') {
        ++last;
    }
    return ParseUInt64NumeralWithDefault(ConstData(text.substr(first, last - first)), 0);
}

// Deletes the staged chunk when the chunk's work is done, however it ends.
class ChunkFileCleanup {
public:
    explicit ChunkFileCleanup(FileLocation location) : location_(std::move(location)) {}
    ~ChunkFileCleanup() {
        // Nothing may leave here: every failure is caught and logged.
        try {
            DeleteFileOrDirectoryIfPresent(location_);
        } catch (...) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not delete the upload chunk " + location_.GetSystemPath());
        }
    }
    ChunkFileCleanup(const ChunkFileCleanup&) = delete;
    ChunkFileCleanup& operator=(const ChunkFileCleanup&) = delete;

private:
    FileLocation location_;
};

}  // namespace

UploadManager* GetUploadManagerInstance() { return currentManager.load(); }

bool IsUploadManagerDisabled(const char* section) {
    return ReadText(section != nullptr ? section : "", "ParentURL", kDefaultParentURL).empty();
}

bool ShouldInterruptUpload() {
    const UploadManager* manager = currentManager.load();
    return manager != nullptr && manager->HasStopOrPauseRequest();
}

UploadManager::UploadManager(const char* section, bool startPaused, const FileLocation& chunkFile)
    : BackgroundWorker(startPaused),
      section_(section != nullptr ? section : ""),
      chunkSize_(ReadNumber(section_, "ChunkSize", kDefaultChunkSize)),
      throttleKBPS_(ReadNumber(section_, "ThrottleKBPS", 0)),
      chunkFile_(chunkFile),
      previous_(currentManager.exchange(this)) {
    Start();
}

UploadManager::~UploadManager() {
    Stop(30);
    // The thread must be gone before the members it uses are; a step in
    // progress notices the stop request at its next check.
    WaitForThreadEnd();
    currentManager.store(previous_);
}

void UploadManager::SetParentRelayHost(const char* host) {
    const std::lock_guard<std::mutex> lock(hostMutex_);
    parentRelayHost_ = host != nullptr ? host : "";
}

std::string UploadManager::GetParentRelayHost() const {
    const std::lock_guard<std::mutex> lock(hostMutex_);
    return parentRelayHost_;
}

void UploadManager::IncreaseBackOff() {
    const std::uint64_t doubled = static_cast<std::uint64_t>(backOff_) * 2;
    backOff_ = static_cast<std::uint32_t>(std::clamp<std::uint64_t>(doubled, kMinimumBackOff, kMaximumBackOff));
}

std::uint32_t UploadManager::DoWork() {
    if (GetParentRelayHost().empty()) {
        return 1000;
    }
    const bool sending = currentIndex_ < files_.size();
    try {
        if (sending) {
            // The chunk keeps its own back-off: a parent that answers but
            // refuses is retried ever later.
            return UploadNextChunk();
        }
        const std::uint32_t wait = RescanUploadDirectory();
        backOff_ = 0;
        return wait;
    } catch (const InterruptWorkException&) {
        throw;
    } catch (...) {
        if (sending) {
            ++currentIndex_;
            parentOffset_ = 0;
        } else {
            files_.clear();
            currentIndex_ = 0;
            parentOffset_ = 0;
        }
        IncreaseBackOff();
        return backOff_;
    }
}

std::uint32_t UploadManager::RescanUploadDirectory() {
    Stopwatch scan;
    scan.Restart();
    currentIndex_ = 0;
    parentOffset_ = 0;
    files_.clear();
    try {
        const FileLocation folder = FileLocation::FileLocationJoin(
            FileLocation(ReadText(section_, "BufferDirectory", DefaultBufferDirectory().c_str())), "sha1");
        std::vector<FileLocation> stale;
        const Instant now = GetCurrentInstant();
        for (DirectoryIterator entries(folder); entries.IsValid(); entries.Next()) {
            if (HasStopOrPauseRequest()) {
                throw InterruptWorkException();
            }
            const FileItem& item = *entries;
            if (!item.IsFile()) {
                continue;
            }
            const std::string name = item.GetName();
            if (!name.empty() && name.front() == '_') {
                const std::uint32_t hours = ReadNumber(section_, "CleanupHours", kDefaultCleanupHours);
                const std::int64_t age = (now - item.GetLastWriteTime()).GetMicroseconds();
                if (age > static_cast<std::int64_t>(hours) * 3600000000LL) {
                    stale.push_back(item.GetLocation());
                }
                continue;
            }
            files_.push_back(item);
        }
        for (const FileLocation& location : stale) {
            if (HasStopOrPauseRequest()) {
                throw InterruptWorkException();
            }
            try {
                DeleteExistingFile(location);
            } catch (const FileNotFoundError&) {
            } catch (const FileIOError&) {
                static LogRateLimit limit;
                LogIgnoredFailure(limit, "Could not delete the stale upload " + location.GetSystemPath());
            }
        }
        std::stable_sort(files_.begin(), files_.end(), [](const FileItem& a, const FileItem& b) {
            return a.GetLastWriteTime() < b.GetLastWriteTime();
        });
    } catch (...) {
        currentIndex_ = 0;
        parentOffset_ = 0;
        files_.clear();
    }
    const std::int64_t milliseconds = scan.GetElapsed().GetMicroseconds() / 1000;
    return static_cast<std::uint32_t>(std::clamp<std::int64_t>(100 * milliseconds, 1000, 100000));
}

void UploadManager::CopyChunk(const FileLocation& source, const FileLocation& chunkFile, std::uint64_t chunk) {
    FileReadingPath input(source);
    FileReader reader(input, parentOffset_);
    FileWritingPath output(chunkFile);
    FileWriter writer(output, 0);
    std::array<char, kCopyPiece> buffer{};
    std::uint64_t remaining = chunk;
    while (remaining > 0) {
        if (HasStopOrPauseRequest()) {
            throw InterruptWorkException();
        }
        const std::size_t piece = static_cast<std::size_t>(std::min<std::uint64_t>(remaining, buffer.size()));
        reader.ReadExactly(MutableData(buffer.data(), piece));
        writer.Write(ConstData(buffer.data(), piece));
        remaining -= piece;
    }
    output.Close();
    input.Close();
}

std::string UploadManager::BuildChunkURL(const std::string& fileName, std::uint64_t chunk, std::uint64_t total) const {
    std::string url = ReadText(section_, "ParentURL", kDefaultParentURL);
    if (url.size() < 4 || !EqualsIgnoringCase(ConstData(url.substr(0, 4)), ConstData("http"))) {
        url = GetParentRelayHost() + url;
    }
    return url + "?sha1=" + fileName + "&range=" + std::to_string(parentOffset_) + "," +
           std::to_string(parentOffset_ + chunk - 1) + "," + std::to_string(total);
}

std::uint32_t UploadManager::UploadNextChunk() {
    const FileItem& file = files_[currentIndex_];
    const std::string fileName = file.GetName();
    std::uint64_t chunk = chunkSize_;
    const std::uint64_t rate = static_cast<std::uint64_t>(throttleKBPS_) * 1024;

    if (parentOffset_ == 0) {
        fileStopwatch_.Restart();
        bytesSent_ = 0;
        chunk = kProbeChunk;
    }
    if (parentChunkSize_ != 0 && parentChunkSize_ < chunk) {
        chunk = parentChunkSize_;
    }
    FileItem current;
    if (!current.Find(file.GetLocation())) {
        throw FileNotFoundError(2);
    }
    const std::uint64_t total = current.GetSize();
    totalSize_ = total;
    if (total < parentOffset_) {
        throw FileSeekError(0);
    }
    chunk = std::min(chunk, total - parentOffset_);

    const FileLocation chunkFile = chunkFile_.IsEmpty() ? NewTemporaryPath() : chunkFile_;
    const ChunkFileCleanup cleanup(chunkFile);
    bytesSent_ += chunk;
    CopyChunk(file.GetLocation(), chunkFile, chunk);

    const std::string url = BuildChunkURL(fileName, chunk, total);
    std::array<char, kCaptureBufferSize> captured{};
    int status = 0;
    UploadStopFunctor stop;
    const int code = HTTPPostDefaultHeaders(url.c_str(), chunkFile.GetSystemPath().c_str(), nullptr,
                                            "x-vnt-upload-result:", captured.data(), kCaptureBufferSize, &status,
                                            kGetPostDefaultTimeoutSeconds, stop, connection_);

    std::uint32_t wait = 0;
    if (!ProcessUploadResult(code, status, captured.data(), fileName)) {
        parentOffset_ = 0;
        IncreaseBackOff();
        wait = backOff_;
    } else {
        std::uint64_t effectiveRate = rate;
        if (parentRate_ != 0 && parentRate_ < effectiveRate) {
            effectiveRate = parentRate_;
        }
        if (effectiveRate != 0) {
            const std::int64_t due = static_cast<std::int64_t>(bytesSent_ * 1000 / effectiveRate * 1000);
            const std::int64_t elapsed = fileStopwatch_.GetElapsed().GetMicroseconds();
            wait =
                due > elapsed ? static_cast<std::uint32_t>(std::min<std::int64_t>((due - elapsed) / 1000, 100000)) : 0;
        }
        if (parentOffset_ != kProbeChunk) {
            backOff_ = 0;
        }
    }
    return std::clamp<std::uint32_t>(wait, 100, 100000);
}

bool UploadManager::ProcessUploadResult(int code, int httpStatus, const char* headerValue,
                                        const std::string& fileName) {
    if (code != 0) {
        WriteProgress("Error: PostHttp function returned error code " + std::to_string(code));
        return false;
    }
    if (httpStatus != 200) {
        WriteProgress("Error: PostHttp function returned HTTP status code " + std::to_string(httpStatus));
        return false;
    }
    const std::string_view value = headerValue != nullptr ? headerValue : "";
    if (value.size() < 8 || !EqualsIgnoringCase(ConstData(value.substr(0, 8)), ConstData("Success="))) {
        WriteProgress("Error: invalid or missing result header in server response");
        return false;
    }
    const std::string_view numbers = value.substr(8);
    const std::size_t firstComma = numbers.find(',');
    if (firstComma == std::string_view::npos) {
        WriteProgress("Error: invalid result header in server response (first comma not found)");
        return false;
    }
    const std::size_t secondComma = numbers.find(',', firstComma + 1);
    if (secondComma == std::string_view::npos) {
        WriteProgress("Error: invalid result header in server response (second comma not found)");
        return false;
    }
    parentOffset_ = FirstDecimalNumber(numbers.substr(0, firstComma));
    parentRate_ = FirstDecimalNumber(numbers.substr(firstComma + 1, secondComma - firstComma - 1));
    parentChunkSize_ = static_cast<std::uint32_t>(FirstDecimalNumber(numbers.substr(secondComma + 1)));

    const std::string text = fileName + ": " + std::to_string(parentOffset_) + " of " + std::to_string(totalSize_) +
                             " bytes in " + std::to_string(fileStopwatch_.GetElapsed().GetMicroseconds() / 1000000) +
                             " seconds";
    if (parentOffset_ == totalSize_ && currentIndex_ < files_.size()) {
        try {
            DeleteExistingFile(files_[currentIndex_].GetLocation());
        } catch (const FileNotFoundError&) {
            // Gone already.
        } catch (const FileIOError&) {
            // The next rescan shows it again.
            static LogRateLimit limit;
            LogIgnoredFailure(
                limit, "Could not delete the uploaded file " + files_[currentIndex_].GetLocation().GetSystemPath());
        }
        ++currentIndex_;
        parentOffset_ = 0;
    }
    WriteProgress(text);
    return true;
}

void UploadManager::WriteProgress(const std::string& text) const {
    WriteConfigurationString(kPrivateScope, section_.c_str(), kSubsection, "Progress", ConstData(text));
}
