#include "RootServer/MirrorRequest/DownloadMirrorWork.h"

#include <algorithm>
#include <thread>
#include <vector>

#include "RootServer/ClientRegister/LocalNotifications.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/DownloadRelayRequests.h"
#include "RootServer/MirrorRequest/DownloadRequestProcessing.h"
#include "RootServer/MirrorRequest/DownloadStore.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorFileHelpers.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Time/Clock.h"

namespace {

constexpr std::int64_t kCacheCleanInterval = 3600LL * 1000000;

}  // namespace

void AnnounceDownloadAvailable(std::uint32_t actionID) {
    std::thread([actionID] {
        try {
            LocalClientNotification notification;
            notification.command = "DownloadAvailable";
            notification.argument = actionID;
            SendLocalClientNotification(notification);
        } catch (...) {
            GatherLogCurrentException("Failed to send DownloadAvailable for action " + std::to_string(actionID) + ".");
        }
    }).detach();
}

DownloadMirrorWork::DownloadMirrorWork(ServiceDownloadManager& manager, std::function<bool()> stopRequested,
                                       std::function<void(std::uint32_t)> announce)
    : manager_(manager),
      stopRequested_(std::move(stopRequested)),
      announce_(announce ? std::move(announce) : std::function<void(std::uint32_t)>(&AnnounceDownloadAvailable)) {}

void DownloadMirrorWork::Initialize() {
    const std::string store = GetDownloadContentLocation();
    try {
        EnsureMirrorFolders(GetInboxLocation(), store);
    } catch (...) {
        GatherLogCurrentException("Unable to create the inbox or the download store.");
    }
    manager_.SetDownloadDirectory(FileLocation(store));
    manager_.SetCacheDirectory(FileLocation(store));
    manager_.SetMaxJobs(DownloadMirrorSettings::MaxDownloadJobs());
    manager_.SetDeletionGuard(store);
    SetJobDeletionGuard(store);
    SetUseUrlMoniker(EnableUrlMonikers(DownloadMirrorSettings::UseUrlMoniker()));
    SetUseDownloadService(DownloadMirrorSettings::UseDownloadService());
    const std::string name = DownloadMirrorSettings::URLMonAuthName();
    const std::string phrase = DownloadMirrorSettings::URLMonAuthPhrase();
    if (!name.empty() || !phrase.empty()) SetUrlMonCredentials(name.c_str(), phrase.c_str());
    cacheWatch_.Start();
}

void DownloadMirrorWork::CollectFinishedJobs() {
    try {
        for (;;) {
            std::uint64_t id = 0;
            manager_.CollectFinishedJob(id, "");
            if (id == 0) break;
            if (id != kFailedJobId) announce_(static_cast<std::uint32_t>(id));
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in ServiceDownloadManager DoWork loop.");
    }
}

template <typename Handler>
void DownloadMirrorWork::ProcessInbox(const char* pattern, const char* failure, const char* walkFailure,
                                      Handler handler) {
    try {
        std::vector<FileLocation> files;
        for (DirectoryIterator entry(FileLocation(GetInboxLocation()), pattern); entry.IsValid(); entry.Next()) {
            if (entry->IsFile()) files.push_back(entry->GetLocation());
        }
        for (const FileLocation& file : files) {
            if (stopRequested_ && stopRequested_()) return;
            try {
                handler(file);
            } catch (...) {
                GatherLogCurrentException(failure);
                try {
                    DeleteFileOrDirectoryIfPresent(file);
                } catch (const FileIOError&) {
                    static LogRateLimit limit;
                    GatherLogCurrentException(limit, "Unable to delete the inbox file " + file.GetSystemPath());
                }
            }
        }
    } catch (...) {
        GatherLogCurrentException(walkFailure);
    }
}

bool DownloadMirrorWork::RunTurn() {
    SetUseUrlMoniker(EnableUrlMonikers(DownloadMirrorSettings::UseUrlMoniker()));
    SetUseDownloadService(DownloadMirrorSettings::UseDownloadService());
    CollectFinishedJobs();

    DownloadProcessingContext context{manager_, GetDownloadContentLocation(), GetInboxLocation(), announce_,
                                      stopRequested_};
    ProcessInbox("dl_*", "Failed to ProcessDownloadRequest.", "Unhandled exception in ProcessDownloadRequest loop.",
                 [&](const FileLocation& file) { ProcessDownloadRequest(file, context); });
    ProcessInbox("rdl_*", "Failed to ProcessDownloadRestart.", "Unhandled exception in ProcessDownloadRestart loop.",
                 [&](const FileLocation& file) { ProcessDownloadRestart(file, context); });
    try {
        if (!manager_.HasJobs() && cacheWatch_.GetElapsed().GetMicroseconds() > kCacheCleanInterval) {
            try {
                CleanUpOldCacheFiles(context.store);
            } catch (...) {
                GatherLogCurrentException("Failed to clean up cache... may be using more disk space than it should.");
            }
            cacheWatch_.Reset();
            cacheWatch_.Start();
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in CleanUpOldCacheFiles loop.");
    }
    ProcessInbox("dr_*", "Failed to ProcessDownloadRelayRequest.",
                 "Unhandled exception in ProcessDownloadRelayRequest loop.",
                 [&](const FileLocation& file) { ProcessDownloadRelayRequest(file, context); });
    return manager_.HasJobs();
}

void DownloadMirrorWork::CleanUpOldCacheFiles(const std::string& directory) {
    struct CacheFile {
        FileLocation location;
        Instant lastRead;
        std::uint64_t size;
    };
    std::vector<CacheFile> files;
    std::uint64_t total = 0;
    for (DirectoryIterator folder(FileLocation(directory), "*"); folder.IsValid(); folder.Next()) {
        if (!folder->IsDirectory() || folder->IsSymbolicLink() || mirror_files::ParseActionID(folder->GetName()) != 0)
            continue;
        for (DirectoryIterator file(folder->GetLocation(), "*"); file.IsValid(); file.Next()) {
            if (!file->IsFile()) continue;
            files.push_back({file->GetLocation(), file->GetLastAccessTime(), file->GetSize()});
            total += file->GetSize();
        }
    }
    const std::uint64_t limit = static_cast<std::uint64_t>(DownloadMirrorSettings::CacheLimitMB()) * 1048576ULL;
    if (total <= limit) return;
    std::sort(files.begin(), files.end(),
              [](const CacheFile& a, const CacheFile& b) { return a.lastRead < b.lastRead; });
    const Instant dayAgo = GetCurrentInstant() - TimeInterval::Hours(24);
    for (std::size_t i = 0; files.size() - i > 1 && total > limit; ++i) {
        if (files[i].lastRead > dayAgo) break;
        total -= files[i].size;
        try {
            DeleteFileOrDirectoryIfPresent(files[i].location);
        } catch (const FileIOError&) {
            static LogRateLimit undeletable;
            GatherLogCurrentException(undeletable,
                                      "Unable to delete the cache file " + files[i].location.GetSystemPath());
        }
    }
}
