#include "RootServer/DownloadEngine/DownloadManager.h"

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/DownloadTransfer/DownloadHash.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/Files/DirectoryTrees.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

FileLocation Join(const FileLocation& folder, const std::string& name) {
    return FileLocation::FileLocationJoin(folder, name.c_str());
}

std::string LowerCased(std::string text) {
    for (char& c : text) c = AsciiLower(c);
    return text;
}

}  // namespace

DownloadManager::~DownloadManager() {
    for (auto& job : jobs_) job->Kill();
    if (extraJob_) extraJob_->Kill();
    jobs_.clear();
    extraJob_.reset();
}

void DownloadManager::KillJobs() {
    for (auto& job : jobs_) job->Kill();
    if (extraJob_) extraJob_->Kill();
}

void DownloadManager::SetDownloadDirectory(const FileLocation& directory) {
    downloadDirectory_ = directory;
    try {
        EnsureDirectoryExists(directory);
        unusable_ = false;
    } catch (...) {
        unusable_ = true;
    }
}

FileLocation DownloadManager::JobDirectory(std::uint64_t actionId, const std::string& subfolder) const {
    const FileLocation base = subfolder.empty() ? downloadDirectory_ : Join(downloadDirectory_, subfolder);
    return Join(base, std::to_string(actionId));
}

std::uint32_t DownloadManager::GetJobState(std::uint64_t actionId, const std::string& subfolder,
                                           std::uint32_t& retryDelay, bool ignoreRetryDelay) {
    if (unusable_) return 1;
    if (actionId == 0) return 3;
    for (const auto& job : jobs_) {
        if (job->GetActionId() == actionId) return 4;
    }
    if (extraJob_ && extraJob_->GetActionId() == actionId) return 4;
    const FileLocation directory = JobDirectory(actionId, subfolder);
    FileItem item;
    if (item.Find(Join(directory, "0")) && item.IsFile() && item.GetSize() == 1) return 2;
    if (item.Find(Join(directory, "failed"))) return 3;
    if (!ignoreRetryDelay && !RetryState(directory).IsDue(GetRetryMinutes(), GetMaxRetryMinutes(), retryDelay))
        return 6;
    if (jobs_.size() >= maxJobs_ && extraJob_) return 0;
    return 5;
}

bool DownloadManager::CanAcceptJob(const DownloadItemList& items) const {
    return jobs_.size() < maxJobs_ || items.IsSmallDownload(GetChannelThreshold());
}

int DownloadManager::StartJob(std::uint64_t actionId, const std::string& subfolder, const DownloadItemList& items,
                              const DownloadSourceConfiguration& source, bool retryEnabled) {
    const bool small = items.IsSmallDownload(GetChannelThreshold());
    const bool regular = jobs_.size() < maxJobs_;
    if (!regular && (!small || extraJob_)) return 0;
    const FileLocation directory = JobDirectory(actionId, subfolder);
    try {
        if (!subfolder.empty()) EnsureDirectoryExists(Join(downloadDirectory_, subfolder));
        EnsureDirectoryExists(directory);
    } catch (...) {
        return 1;
    }
    auto job = std::make_unique<JobThread>(actionId, items, directory, source, retryEnabled);
    job->SetSizeLimit(unhashedSizeLimit_);
    JobThread& started = *job;
    if (regular)
        jobs_.push_back(std::move(job));
    else
        extraJob_ = std::move(job);
    started.Start();
    return 4;
}

std::unique_ptr<JobThread> DownloadManager::TakeFinishedJob(bool extraFirst) {
    const auto takeExtra = [this]() -> std::unique_ptr<JobThread> {
        if (extraJob_ && extraJob_->IsFinished()) return std::move(extraJob_);
        return nullptr;
    };
    if (extraFirst) {
        if (auto job = takeExtra()) return job;
    }
    for (auto it = jobs_.begin(); it != jobs_.end(); ++it) {
        if ((*it)->IsFinished()) {
            auto job = std::move(*it);
            jobs_.erase(it);
            return job;
        }
    }
    return extraFirst ? nullptr : takeExtra();
}

void DownloadManager::CollectFinishedJob(std::uint64_t& actionId) {
    actionId = 0;
    if (auto job = TakeFinishedJob(false)) {
        job->Join();
        actionId = job->GetActionId();
    }
}

void DownloadManager::CancelJob(std::uint64_t actionId, const std::string& subfolder) {
    for (const auto& job : jobs_) {
        if (job->GetActionId() == actionId) return job->Cancel();
    }
    if (extraJob_ && extraJob_->GetActionId() == actionId) return extraJob_->Cancel();
    try {
        DeleteDirectoryTreeGuarded(JobDirectory(actionId, subfolder), deletionGuard_.c_str());
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not delete the folder of the cancelled download job " +
                          JobDirectory(actionId, subfolder).GetSystemPath());
    }
}

ServiceDownloadManager& ServiceDownloadManager::GetInstance() {
    static ServiceDownloadManager manager;
    return manager;
}

void ServiceDownloadManager::CollectFinishedJob(std::uint64_t& actionId, const std::string& subfolder) {
    actionId = 0;
    std::unique_ptr<JobThread> job = TakeFinishedJob(true);
    if (!job) return;
    job->Join();
    if (!job->Succeeded()) {
        actionId = kFailedJobId;
        return;
    }
    actionId = job->GetActionId();
    if (cacheDirectory_.IsEmpty()) return;
    FileIntoCache(*job, JobDirectory(actionId, subfolder));
}

void ServiceDownloadManager::FileIntoCache(const JobThread& job, const FileLocation& jobDirectory) {
    const DownloadItemList& items = job.GetItems();
    // The cache's folders are made once per job, not looked for per file.
    std::string ensuredAlgorithm;
    for (std::size_t i = 0; i < items.Count(); ++i) {
        const std::string n = std::to_string(i + 1);
        const FileLocation file = Join(jobDirectory, n);
        FileItem found;
        if (!found.Find(file)) continue;
        const DownloadItem& item = items[i];
        std::string hash;
        std::string algorithm;
        try {
            // Only a well-formed hash may name a cache file; any other
            // declared value files the download under its own SHA-1.
            if (IsHashValueGiven(item.hashValue) && IsWellFormedHashValue(item.hashAlgorithm, item.hashValue)) {
                hash = LowerCased(item.hashValue);
                algorithm = LowerCased(item.hashAlgorithm.empty() ? "sha1" : item.hashAlgorithm);
            } else {
                hash = ComputeFileDigestText(file, FindDownloadDigest("sha1"));
                algorithm = "sha1";
            }
            const FileLocation algorithmDirectory = Join(cacheDirectory_, algorithm);
            const FileLocation cached = Join(algorithmDirectory, hash);
            const bool sha1 = algorithm == "sha1";
            if (sha1) {
                // The marker comes first: the relay serves the file from the
                // job folder until the cache holds it, and from the cache
                // after, with no moment in which neither has it.
                try {
                    FileWriter marker(Join(jobDirectory, "sha1_" + n + "_" + hash));
                    marker.Close();
                } catch (const FileIOError&) {
                    // Without a marker the file is served from the job folder.
                    LogIgnoredFailure("Could not mark " + file.GetSystemPath() + " as cached");
                    continue;
                }
            }
            FileItem existing;
            if (existing.Find(cached)) {
                if (sha1) DeleteFileOrDirectoryIfPresent(file);
                continue;
            }
            if (ensuredAlgorithm != algorithm) {
                EnsureDirectoryExists(cacheDirectory_);
                EnsureDirectoryExists(algorithmDirectory);
                ensuredAlgorithm = algorithm;
            }
            // A SHA-1 file leaves the job folder for its marker, so it is
            // moved (renamed on one file system) rather than copied.
            if (sha1)
                MoveFileReplacing(file, cached);
            else
                CopyFileReplacing(file, cached);
        } catch (...) {
            continue;
        }
    }
}
