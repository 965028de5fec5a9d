#include "RootServer/MirrorRequest/DownloadRequestProcessing.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "RootServer/DownloadEngine/DownloadManager.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/MirrorRequest/DownloadCache.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/DownloadRequestFile.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"

namespace {

using mirror_files::DeleteQuietly;
using mirror_files::Exists;
using mirror_files::Join;

DownloadItemList BuildJob(const DownloadRequest& request) {
    DownloadItemList items;
    for (const DownloadRequestItem& item : request.items)
        items.Add(ConstData(item.url), ConstData(), ConstData(item.hashLine));
    return items;
}

DownloadSourceConfiguration JobSource(std::uint32_t actionID) {
    DownloadSourceConfiguration source;
    const std::string parent = DownloadMirrorSettings::DownloadMirrorURL();
    if (DownloadMirrorSettings::CheckParent() && !parent.empty()) {
        source.SetBase(parent, actionID);
        source.SetTryHashUrl(true);
    }
    source.SetAllowOriginalUrl(DownloadMirrorSettings::CheckInternet());
    source.SetSingleSource(false);
    return source;
}

// The cache files a removed action's folder names, read before anything
// deletes the folder; none when it cannot be read (the files then stay for
// the cache's clean-up).
std::vector<std::string> CacheFilesOfRemovedAction(const FileLocation& actionDirectory) {
    try {
        return MarkedCacheFiles(actionDirectory);
    } catch (...) {
        GatherLogCurrentException("Unable to read the cached files of " + actionDirectory.GetSystemPath());
        return {};
    }
}

void RemoveCacheFilesOf(std::uint32_t id, const std::vector<std::string>& hashes, DownloadProcessingContext& context) {
    if (hashes.empty()) return;
    try {
        if (!context.cacheNames) context.cacheNames = CacheFileNames::Collect(context.store, context.inbox);
    } catch (...) {
        GatherLogCurrentException("Unable to read which actions name the cached files of action " + std::to_string(id) +
                                  "; they stay");
        return;
    }
    RemoveUnnamedCacheFiles(hashes, id, context.store, *context.cacheNames);
}

// Waits in steps of 100 ms; false when a stop was asked for.
bool Pause(DownloadProcessingContext& context) {
    if (context.stopRequested && context.stopRequested()) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    return true;
}

}  // namespace

void WriteActionFailure(const FileLocation& actionDirectory, const std::string& text) {
    try {
        FileWriter failed(Join(actionDirectory, "failed"));
        failed.Write(ConstData(text));
        failed.Close();
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to write the failure of " + actionDirectory.GetSystemPath() + " (" + text +
                                  ")");
    }
}

std::uint64_t UnhashedDownloadLimit() {
    // A file no hash vouches for may be as large as the cache may grow, and
    // never less than a mebibyte (a limit of 0 still keeps the newest file).
    return std::max<std::uint64_t>(DownloadMirrorSettings::CacheLimitMB(), 1) << 20;
}

void ConfigureDownloadManager(DownloadManager& manager, const std::string& store) {
    SetChannelThreshold(DownloadMirrorSettings::ChannelThreshold());
    SetRetryLimit(DownloadMirrorSettings::RetryLimit());
    SetRetryMinutes(DownloadMirrorSettings::RetryMinutes());
    SetMaxRetryMinutes(DownloadMirrorSettings::MaxRetryMinutes());
    SetLimitBytesPerSecond(static_cast<std::int32_t>(DownloadMirrorSettings::LimitBytesPerSecond()));
    SetThrottleGroup(DownloadMirrorSettings::ThrottleGroup());
    SetInactivityTimeout(DownloadMirrorSettings::InactivityTimeout());
    SetDynamicThrottle(DownloadMirrorSettings::DynamicThrottleEnabled(),
                       static_cast<std::int32_t>(DownloadMirrorSettings::DynamicThrottleMax()),
                       static_cast<std::int32_t>(DownloadMirrorSettings::DynamicThrottleMin()),
                       static_cast<std::int32_t>(DownloadMirrorSettings::DynamicThrottlePercentage()));
    manager.SetDownloadDirectory(FileLocation(store));
    manager.SetUnhashedSizeLimit(UnhashedDownloadLimit());
    SetUseUrlMoniker(EnableUrlMonikers(DownloadMirrorSettings::UseUrlMoniker()));
    SetUseDownloadService(DownloadMirrorSettings::UseDownloadService());
}

bool CleanActionDirectory(const FileLocation& actionDirectory) {
    if (!Exists(actionDirectory)) return true;
    try {
        for (DirectoryIterator entry(actionDirectory, "*"); entry.IsValid(); entry.Next()) {
            if (entry->IsFile()) DeleteFileOrDirectoryIfPresent(entry->GetLocation());
        }
        DeleteFileOrDirectoryIfPresent(actionDirectory);
        return true;
    } catch (...) {
        GatherLogError("Error removing files.");
        WriteActionFailure(actionDirectory, "Failed to clean site mirror directory.");
        return false;
    }
}

bool MoveRequestToActionDirectory(const FileLocation& actionDirectory, const FileLocation& requestFile,
                                  FileWritingPath& pending, const std::string& actionIDText,
                                  DownloadProcessingContext& context) {
    try {
        CopyFileReplacing(requestFile, Join(actionDirectory, requestFile.GetLeafName()));
        pending.Create(Join(actionDirectory, "pending"));
        CopyFileReplacing(requestFile, InboxFile(context.inbox, "rdl_" + actionIDText));
    } catch (...) {
        return false;
    }
    for (int attempt = 0; attempt < 100; ++attempt) {
        try {
            DeleteFileOrDirectoryIfPresent(requestFile);
            return true;
        } catch (...) {
            if (!Pause(context)) return false;
        }
    }
    return false;
}

void WriteAvailableFile(const FileLocation& actionDirectory) {
    try {
        FileWriter available(Join(actionDirectory, "0"));
        available.Write(ConstData("A"));
        available.Close();
    } catch (...) {
        GatherLogError("Error creating IsAvailable file.");
        WriteActionFailure(actionDirectory, "Unable to write success file.");
    }
}

void ProcessDownloadRequest(const FileLocation& requestFile, DownloadProcessingContext& context) {
    DownloadRequest request;
    try {
        request = ReadDownloadRequestFile(requestFile);
    } catch (const InvalidDownloadRequestFile&) {
        GatherLogError("Invalid download request file.");
        DeleteQuietly(requestFile);
        return;
    } catch (...) {
        GatherLogError("Unknown error encountered reading download request file.");
        DeleteQuietly(requestFile);
        return;
    }
    const std::uint32_t id = request.actionID;
    const std::string idText = std::to_string(id);
    GatherLogVerbose("Beginning download for action id: " + idText);

    const FileLocation actionDirectory = ActionDirectory(context.store, id);
    std::vector<std::string> removedCacheFiles;
    if (request.add)
        context.cacheNames.reset();
    else
        removedCacheFiles = CacheFilesOfRemovedAction(actionDirectory);

    ConfigureDownloadManager(context.manager, context.store);
    std::uint32_t delay = 0;
    bool mayStart = true;
    switch (context.manager.GetJobState(id, "", delay, false)) {
        case 0: mayStart = false; break;
        case 1:
            GatherLogError("Bad Download Manager configuration.");
            DeleteQuietly(requestFile);
            return;
        case 4:
        case 6:
            // The cancel removes the folder: its cache files go now.
            context.manager.CancelJob(id, "");
            if (!request.add) RemoveCacheFilesOf(id, removedCacheFiles, context);
            return;
        default: break;
    }
    if (!CleanActionDirectory(actionDirectory)) return;
    if (!request.add) {
        RemoveCacheFilesOf(id, removedCacheFiles, context);
        DeleteQuietly(requestFile);
        return;
    }
    try {
        EnsureDirectoryExists(actionDirectory);
    } catch (const FileIOError&) {
        // The job below reports the same folder's failure to the agent.
        GatherLogCurrentException("Unable to create the action folder " + actionDirectory.GetSystemPath());
    }
    const std::uint32_t state = context.manager.GetJobState(id, "", delay, false);
    if (state == 0) {
        mayStart = false;
    } else if (state != 5) {
        WriteActionFailure(actionDirectory, "Bad Download Manager state.");
        GatherLogError("Bad Download Manager state.");
        DeleteQuietly(requestFile);
        return;
    }
    const DownloadItemList items = BuildJob(request);
    if (items.Count() == 0) {
        WriteActionFailure(actionDirectory, "Unexpected empty download request.");
        DeleteQuietly(requestFile);
        return;
    }
    if (mayStart) mayStart = context.manager.CanAcceptJob(items);
    if (!mayStart && LinkCachedFiles(nullptr, actionDirectory, items, context.store, false) != 0) return;

    FileWritingPath pending;
    if (!MoveRequestToActionDirectory(actionDirectory, requestFile, pending, idText, context)) return;
    const std::uint32_t missing = LinkCachedFiles(&pending, actionDirectory, items, context.store, true);
    pending.Close();
    if (missing == 0) {
        WriteAvailableFile(actionDirectory);
        if (context.announce) context.announce(id);
    } else if (mayStart) {
        context.manager.StartJob(id, "", items, JobSource(id), true);
    }
}

void ProcessDownloadRestart(const FileLocation& restartFile, DownloadProcessingContext& context) {
    const std::string name = restartFile.GetLeafName();
    const std::string idText = name.substr(name.rfind('_') + 1);
    std::uint32_t id = 0;
    for (char c : idText) {
        if (c < '0' || c > '9' || id > 429496729u) {
            id = 0;
            break;
        }
        id = id * 10 + static_cast<std::uint32_t>(c - '0');
    }
    if (idText.empty() || id == 0) {
        DeleteQuietly(restartFile);
        return;
    }
    std::uint32_t delay = 0;
    switch (context.manager.GetJobState(id, "", delay, false)) {
        case 2:
        case 3: DeleteQuietly(restartFile); return;
        case 5: break;
        default: return;
    }
    GatherLogVerbose("Restarting download for action id: " + std::to_string(id));
    const FileLocation actionDirectory = ActionDirectory(context.store, id);
    const FileLocation stored = Join(actionDirectory, "dl_" + std::to_string(id));
    const auto fail = [&](const std::string& text) {
        GatherLogError(text);
        DeleteQuietly(stored);
        DeleteQuietly(restartFile);
        WriteActionFailure(actionDirectory, text);
    };
    DownloadRequest request;
    try {
        request = ReadDownloadRequestFile(stored);
    } catch (const InvalidDownloadRequestFile&) {
        return fail("Invalid download restart request file.");
    } catch (...) {
        return fail("Unknown error opening download restart request file.");
    }
    if (!request.add) return fail("Invalid download restart request file (only add requests can be restarted).");
    if (request.actionID != id) return fail("Bad id from download restart request file.");
    if (request.items.empty()) return fail("Empty restart request file.");
    const DownloadItemList items = BuildJob(request);
    ConfigureDownloadManager(context.manager, context.store);
    context.manager.StartJob(id, "", items, JobSource(id), true);
}
