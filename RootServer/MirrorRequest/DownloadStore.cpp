/*
 * Works out how far the downloads of an action have come from the files in the inbox and the
 * store. Nothing is remembered between calls, so an answer is a snapshot of files that may change
 * while they are read. Two scales of state come out: GetActionDownloadState gives a bare code,
 * while BuildActionDownloadStatus fills a record with a value of ActionDownloadState.
 * ListActionDownloadStatuses builds such records for the store's folders, then adds the queued
 * requests; an action present in both places is reported from the inbox.
 */
#include "RootServer/MirrorRequest/DownloadStore.h"

#include <cctype>
#include <filesystem>

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FilePaths.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Time/Clock.h"

namespace {

using mirror_files::Exists;
using mirror_files::Join;

// The first run of decimal digits in the text, as a number (0 when none or
// beyond 32 bits).
std::uint32_t FirstNumber(const std::string& text) {
    std::size_t i = 0;
    while (i < text.size() && !std::isdigit(static_cast<unsigned char>(text[i]))) ++i;
    std::uint64_t value = 0;
    for (; i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i) {
        value = value * 10 + static_cast<unsigned>(text[i] - '0');
        // Checked after each digit, so the 64-bit value cannot overflow: 4294967295 passes and
        // 4294967296 gives 0, which the listing below takes as no action id.
        if (value > 0xFFFFFFFFu) return 0;
    }
    return static_cast<std::uint32_t>(value);
}

// One size out of the bytes of "pending": four bytes per download, low byte first, the index
// counted from 0. The bytes 10 00 00 00 (hexadecimal) in slot 0 give 16. When the file is too
// short for the slot the result is 0.
std::uint32_t PendingSlot(const std::string& pending, std::size_t index) {
    if (pending.size() < 4 * (index + 1)) return 0;
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(pending[4 * index + i]);
    return value;
}

std::uint32_t SizeOf(const FileLocation& location) {
    FileItem item;
    return item.Find(location) ? static_cast<std::uint32_t>(item.GetSize()) : 0;
}

}  // namespace

void EnsureMirrorFolders(const std::string& inbox, const std::string& store) {
    for (const std::string& folder : {inbox, store})
        std::filesystem::create_directories(FileLocation(folder).GetSystemPath());
}

FileLocation ActionDirectory(const std::string& store, std::uint32_t actionID) {
    return Join(FileLocation(store), std::to_string(actionID));
}

FileLocation InboxFile(const std::string& inbox, const std::string& name) { return Join(FileLocation(inbox), name); }

std::string GetDownloadRequestPath(const std::string& inboxLocation, std::uint32_t actionID) {
    return InboxFile(inboxLocation, "dl_" + std::to_string(actionID)).str();
}

int GetActionDownloadState(std::uint32_t actionID, const std::string& downloadLocation,
                           const std::string& inboxLocation) {
    // The inbox comes first: a request queued again, as by a retry, counts as pending even though
    // the folder still holds "0" or "failed" from the previous run.
    if (Exists(FileLocation(GetDownloadRequestPath(inboxLocation, actionID)))) return 3;
    const FileLocation folder = ActionDirectory(downloadLocation, actionID);
    if (Exists(Join(folder, "0"))) return 2;
    if (Exists(Join(folder, "failed"))) return 4;
    if (Exists(Join(folder, "pending"))) return 3;
    return 15;
}

// Takes the values of ActionDownloadState, not the codes of GetActionDownloadState: 2 is
// "InProgress" here but means complete there.
const char* ActionStateName(int state) {
    switch (state) {
        case kDownloadFailed: return "Failed";
        case kDownloadReady: return "Ready";
        case kDownloadInProgress: return "InProgress";
        case kDownloadPending: return "Pending";
        default: return "Unknown";
    }
}

ActionDownloadStatus BuildActionDownloadStatus(std::uint32_t actionID, const std::string& storeDirectory,
                                               const std::string& inboxDirectory) {
    ActionDownloadStatus status;
    status.actionID = actionID;
    const FileLocation folder = ActionDirectory(storeDirectory, actionID);
    const std::string id = std::to_string(actionID);
    DownloadRequest request;
    // The folder's copy is the request being mirrored, so it wins over a newer one in the inbox.
    // With neither file the request stays empty and the status lists no downloads.
    if (Exists(Join(folder, "dl_" + id)))
        request = ReadDownloadRequestFile(Join(folder, "dl_" + id));
    else if (Exists(InboxFile(inboxDirectory, "dl_" + id)))
        request = ReadDownloadRequestFile(InboxFile(inboxDirectory, "dl_" + id));

    const auto urlsOnly = [&] {
        for (const DownloadRequestItem& item : request.items) status.downloads.push_back({item.url});
    };
    if (Exists(Join(folder, "0"))) {
        status.state = kDownloadReady;
        urlsOnly();
        return status;
    }
    if (Exists(Join(folder, "failed"))) {
        status.state = kDownloadFailed;
        urlsOnly();
        status.errorText = ReadFileToString(Join(folder, "failed"));
        return status;
    }
    // Without any of the three marks the state stays kDownloadUnknown, and the URLs are not listed
    // either.
    if (!Exists(Join(folder, "pending"))) return status;

    status.state = kDownloadInProgress;
    FileItem retryFile;
    const bool hasRetry = retryFile.Find(Join(folder, "retry"));
    // Only the first partial file found is looked at; its write time stands for the whole action.
    DirectoryIterator partial(folder, "*_tmp");
    const Instant now = GetCurrentInstant();
    if (partial.IsValid()) {
        status.date = partial->GetLastWriteTime();
        // After a retry file was written, only a partial file newer than it shows that the
        // download is moving again. Without one, a write within the last 60 seconds counts as
        // activity.
        status.active =
            hasRetry ? status.date > retryFile.GetLastWriteTime() : status.date > now - TimeInterval::Seconds(60);
    } else {
        status.date = hasRetry ? retryFile.GetLastWriteTime() : Instant();
    }
    const std::string pending = ReadFileToString(Join(folder, "pending"));
    RetryState retry(folder);
    // The retry state matters only while nothing is moving, so an active action reports no retry
    // numbers.
    const bool retryKnown = !status.active && retry.Load();
    const std::uint32_t wait = retryKnown ? RetryDelayMinutes(retry.retryCount, DownloadMirrorSettings::RetryMinutes(),
                                                              DownloadMirrorSettings::MaxRetryMinutes())
                                          : 0;
    const std::uint32_t minute = CurrentMinute();
    // True while the last attempt lies less than the delay away from now. With a last attempt at
    // minute 1000, a delay of 10 and the present minute 1004, 994 < 1000 < 1014 holds and 1000 -
    // 1004 + 10 = 6 minutes remain. A delay of 0 never waits.
    const bool waiting =
        retryKnown && minute - wait < retry.lastAttemptMinute && retry.lastAttemptMinute < minute + wait;
    const std::string cache = Join(FileLocation(storeDirectory), "sha1").str();
    const std::map<int, std::vector<std::string>> markers = ReadItemMarkers(folder);
    for (std::size_t i = 0; i < request.items.size(); ++i) {
        const std::string n = std::to_string(i + 1);
        DownloadItemStatus item{request.items[i].url};
        item.totalBytes = PendingSlot(pending, i);
        bool sized = false;
        // Markers and file names count downloads from 1, the slots of "pending" from 0.
        const auto named = markers.find(static_cast<int>(i + 1));
        // Takes the first marker whose cache file exists; a marker alone says nothing about the
        // size.
        for (std::size_t k = 0; named != markers.end() && k < named->second.size() && !sized; ++k) {
            FileItem found;
            if (found.Find(Join(FileLocation(cache), named->second[k]))) {
                item.bytesDownloaded = static_cast<std::uint32_t>(found.GetSize());
                sized = true;
            }
        }
        if (!sized) {
            // No cache file: the finished file <n> counts, else the partial <n>_tmp, else 0.
            item.bytesDownloaded = Exists(Join(folder, n)) ? SizeOf(Join(folder, n)) : SizeOf(Join(folder, n + "_tmp"));
        }
        if (waiting) {
            item.numRetries = retry.retryCount;
            item.totalRetries = DownloadMirrorSettings::RetryLimit();
            item.minutesToNextRetry = static_cast<std::int32_t>(retry.lastAttemptMinute - minute + wait);
        }
        status.downloads.push_back(item);
    }
    return status;
}

std::vector<ActionDownloadStatus> ListActionDownloadStatuses(const std::string& storeDirectory,
                                                             const std::string& inboxDirectory) {
    std::vector<ActionDownloadStatus> statuses;
    for (DirectoryIterator entry(FileLocation(storeDirectory), "*"); entry.IsValid(); entry.Next()) {
        const std::string name = entry->GetName();
        if (!entry->IsDirectory() || name.empty() || name[0] == '.') continue;
        const std::uint32_t id = FirstNumber(name);
        // The digits may stand anywhere in the name, so the cache folder "sha1" gives 1 and gets
        // past this line. It drops out below because it holds no "dl_1".
        if (id == 0) continue;
        const std::string request = "dl_" + std::to_string(id);
        // An action whose request waits in the inbox is left to the second loop, so it is not
        // listed twice.
        if (!Exists(Join(entry->GetLocation(), request)) || Exists(InboxFile(inboxDirectory, request))) continue;
        statuses.push_back(BuildActionDownloadStatus(id, storeDirectory, inboxDirectory));
    }
    for (DirectoryIterator entry(FileLocation(inboxDirectory), "dl_*"); entry.IsValid(); entry.Next()) {
        // The pattern guarantees the three characters cut off here.
        const std::uint32_t id = FirstNumber(entry->GetName().substr(3));
        if (id == 0) continue;
        ActionDownloadStatus queued;
        queued.actionID = id;
        queued.state = kDownloadPending;
        statuses.push_back(queued);
    }
    return statuses;
}
