/*
 * Keeps a download job's state on disk and answers questions about it: the retry record with its
 * back-off, the failure text, the item markers and an optional debug log. A retry record is
 * reloaded from the folder whenever it is consulted, so it outlives the thread and the process
 * that wrote it. Marker names are parsed in one place; a whole-folder listing builds on that, and
 * the cache keeps such listings keyed by folder path and checked against the folder's modification
 * time. File errors while writing are logged and swallowed, so keeping these records does not
 * itself stop a download.
 */
#include "RootServer/DownloadEngine/JobFiles.h"

#include <chrono>
#include <filesystem>
#include <mutex>

#include "RootServer/Settings/ClientSettings.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/Time/ZonedTime.h"

namespace {

constexpr std::uint32_t kRetryFormatWord = 16;

FileLocation RetryPath(const FileLocation& jobDirectory) {
    return FileLocation::FileLocationJoin(jobDirectory, "retry");
}

// Shifts rather than copies memory, so the file has the same bytes on every machine: 300 is stored
// as 2C 01 00 00.
void PutLittleEndian(char* out, std::uint32_t value) {
    for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

std::uint32_t GetLittleEndian(const char* in) {
    std::uint32_t value = 0;
    // Starts at the highest byte. The cast to unsigned char matters: where char is signed, a byte
    // of FF would otherwise widen to all ones and overwrite the bytes already gathered.
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(in[i]);
    return value;
}

}  // namespace

std::uint32_t CurrentMinute() { return static_cast<std::uint32_t>(GetCurrentInstant().GetMicroseconds() / 60000000); }

// With 5 minutes and a maximum of 60, retries 1 to 5 give 5, 10, 20, 40 and 60 (80 before the
// cap). Doubling stops once the maximum is reached and is done in 64 bits, so a large retry count
// cannot overflow it.
std::uint32_t RetryDelayMinutes(std::uint32_t retryCount, std::uint32_t retryMinutes, std::uint32_t maxRetryMinutes) {
    std::uint64_t delay = retryMinutes;
    for (std::uint32_t i = 1; i < retryCount && delay < maxRetryMinutes; ++i) delay *= 2;
    return static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, maxRetryMinutes));
}

bool RetryState::Load() {
    // Cleared first, so that a caller may ignore the result: after a failed load, counting simply
    // starts from zero.
    retryCount = 0;
    lastAttemptMinute = 0;
    try {
        FileReadingPath file(RetryPath(jobDirectory_));
        char bytes[12];
        if (file.ReadAt(0, MutableData(bytes, sizeof bytes)) != sizeof bytes) return false;
        retryCount = GetLittleEndian(bytes + 4);
        lastAttemptMinute = GetLittleEndian(bytes + 8);
        return true;
    } catch (...) {
        return false;
    }
}

void RetryState::Save() {
    try {
        char bytes[12];
        PutLittleEndian(bytes, kRetryFormatWord);
        PutLittleEndian(bytes + 4, retryCount);
        PutLittleEndian(bytes + 8, lastAttemptMinute);
        FileWritingPath file(RetryPath(jobDirectory_));
        file.WriteAt(0, ConstData(bytes, sizeof bytes));
        file.Close();
    } catch (const FileIOError&) {
        // Without it the job retries at once instead of after its delay.
        LogIgnoredFailure("Could not save the retry state " + RetryPath(jobDirectory_).GetSystemPath());
    }
}

void RetryState::Delete() {
    try {
        DeleteFileOrDirectoryIfPresent(RetryPath(jobDirectory_));
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not delete the retry state " + RetryPath(jobDirectory_).GetSystemPath());
    }
}

bool RetryState::IsDue(std::uint32_t retryMinutes, std::uint32_t maxRetryMinutes, std::uint32_t& delay) {
    // Without a record, delay is left as the caller set it.
    if (!Load()) return true;
    delay = RetryDelayMinutes(retryCount, retryMinutes, maxRetryMinutes);
    const std::uint32_t now = CurrentMinute();
    // The window is open at both ends. With a delay of 10 and a last attempt at minute 1000, the
    // job is not due at 1005 but is at 1010. The upper bound covers a clock that was set back: an
    // attempt recorded 10 or more minutes ahead of now no longer holds the job up.
    return !(now - delay < lastAttemptMinute && lastAttemptMinute < now + delay);
}

void WriteFailedFile(const FileLocation& jobDirectory, const std::string& text) {
    try {
        FileWritingPath file;
        file.OpenAlways(FileLocation::FileLocationJoin(jobDirectory, "failed"));
        // Writing at the current size appends, so the texts of earlier failures are kept.
        file.WriteAt(file.GetSize(), ConstData(text));
        file.Close();
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not write the failure of download job " + jobDirectory.GetSystemPath() + " (" + text +
                          ")");
    }
}

void JobDebugLog(const std::string& text) {
    static std::mutex mutex;
    // Job threads share one log file. Finding its size and writing there must be one step, or two
    // threads could get the same offset and overwrite each other's line.
    std::lock_guard<std::mutex> lock(mutex);
    try {
        char path[1024];
        bool found = false;
        if (!GetClientSettingText("_VNTClient_JobThread_DebugOutPath", path, sizeof path, found) || !path[0]) return;
        const Instant now = GetCurrentInstant();
        const std::int32_t offset = GetLocalUTCOffset();
        const ZonedTime local = ZonedTime::FromInstant(now, offset);
        const std::string line =
            "At " + FormatTimeOfDay(local.GetTimeOfDay()) + " " + FormatUTCOffset(offset) + " - " + text + "\n";
        FileWritingPath file;
        file.OpenAlways(FileLocation(path));
        file.WriteAt(file.GetSize(), ConstData(line));
        file.Close();
    } catch (const FileIOError&) {
        static LogRateLimit limit;
        LogIgnoredFailure(limit, "Could not write to the download job debug log");
    }
}

bool ParseItemMarker(const std::string& name, int& n, std::string& hash) {
    if (name.size() < 5 || !EqualsIgnoringCase(ConstData(name.data(), 5), ConstData("sha1_"))) return false;
    const std::size_t underscore = name.find('_', 5);
    // At most nine digits, so n stays within 999999999 and the sum below cannot overflow an int.
    // "sha1_12_ab" has its second underscore at 7 and gives n = 12 and hash "ab"; "sha1__ab" has
    // no number and is refused.
    if (underscore == std::string::npos || underscore == 5 || underscore - 5 > 9) return false;
    n = 0;
    for (std::size_t i = 5; i < underscore; ++i) {
        if (name[i] < '0' || name[i] > '9') return false;
        n = n * 10 + (name[i] - '0');
    }
    hash = name.substr(underscore + 1);
    return true;
}

std::map<int, std::vector<std::string>> ReadItemMarkers(const FileLocation& jobDirectory) {
    std::map<int, std::vector<std::string>> markers;
    int n = 0;
    std::string hash;
    for (DirectoryIterator entry(jobDirectory, "sha1_*"); entry.IsValid(); entry.Next()) {
        // An item may have several markers, and each hash is kept. Moving from hash is fine
        // because the next successful parse assigns it anew.
        if (ParseItemMarker(entry->GetName(), n, hash)) markers[n].push_back(std::move(hash));
    }
    return markers;
}

std::vector<std::string> ItemMarkerCache::HashesOf(const FileLocation& jobDirectory, int n) {
    using Clock = std::filesystem::file_time_type::clock;
    const std::string path = jobDirectory.GetSystemPath();
    std::error_code error;
    // Taken before the listing: if the folder changes while it is being listed, the stored stamp
    // is already out of date and the next call lists again.
    const auto modified = std::filesystem::last_write_time(path, error);
    if (error) return {};
    const std::int64_t stamp = modified.time_since_epoch().count();
    {
        std::lock_guard<std::mutex> lock(mutex_);
        const auto found = listings_.find(path);
        if (found != listings_.end() && found->second.modified == stamp) {
            const auto item = found->second.markers.find(n);
            return item == found->second.markers.end() ? std::vector<std::string>() : item->second;
        }
    }
    // Listed without the lock, so a slow folder does not hold up lookups in others. Two threads
    // may list the same folder at once; each answers from its own listing.
    Listing listing{stamp, ReadItemMarkers(jobDirectory)};
    const auto item = listing.markers.find(n);
    std::vector<std::string> hashes = item == listing.markers.end() ? std::vector<std::string>() : item->second;
    std::lock_guard<std::mutex> lock(mutex_);
    if (Clock::now() - modified > std::chrono::seconds(2)) {
        constexpr std::size_t kMostFolders = 1024;
        // Bounds the memory: at 1024 folders the whole cache is dropped and fills again as folders
        // are asked for.
        if (listings_.size() >= kMostFolders) listings_.clear();
        listings_[path] = std::move(listing);
    } else {
        listings_.erase(path);
    }
    return hashes;
}
