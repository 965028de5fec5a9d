#pragma once
// The manager of download jobs: one job per action, up to a job limit plus
// one extra channel that only a small single-file download may take; the
// state of an action's downloads as its folder's files tell it; starting,
// cancelling and collecting jobs. One caller thread owns a manager (the
// gather service's work loop); it has no lock of its own.
//
// Job states (GetJobState): 0 no capacity, 1 unusable (no download folder),
// 2 done ("0" of one byte), 3 failed (or id 0), 4 running (until
// collected), 5 may start, 6 retry not yet due.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "RootServer/DownloadEngine/DownloadSourceConfiguration.h"
#include "RootServer/DownloadEngine/JobThread.h"
#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "Sharewell/Files/FileLocation.h"

class DownloadManager {
public:
    DownloadManager() = default;
    // Stops every job (their partial files stay) and waits for them.
    virtual ~DownloadManager();
    DownloadManager(const DownloadManager&) = delete;
    DownloadManager& operator=(const DownloadManager&) = delete;

    // Stores the folder and creates it; unusable when that fails.
    void SetDownloadDirectory(const FileLocation& directory);
    void SetMaxJobs(std::uint32_t count) { maxJobs_ = count; }
    // The text a folder path must hold before CancelJob deletes it (empty:
    // any path).
    void SetDeletionGuard(const std::string& guard) { deletionGuard_ = guard; }
    // The size limit of a download without a usable hash, for the jobs
    // started from now on (0: none; JobDownloadHandler.h).
    void SetUnhashedSizeLimit(std::uint64_t bytes) { unhashedSizeLimit_ = bytes; }

    std::uint32_t GetJobState(std::uint64_t actionId, const std::string& subfolder, std::uint32_t& retryDelay,
                              bool ignoreRetryDelay);
    // Fewer jobs run than the limit, or the request is small.
    bool CanAcceptJob(const DownloadItemList& items) const;
    // 0 no capacity, 1 the job folder could not be made, 4 started.
    virtual int StartJob(std::uint64_t actionId, const std::string& subfolder, const DownloadItemList& items,
                         const DownloadSourceConfiguration& source, bool retryEnabled);
    // The id of a finished job taken out of the manager (0 when none).
    virtual void CollectFinishedJob(std::uint64_t& actionId);
    // Stops the action's running job (which removes its folder), or deletes
    // the folder when none runs.
    void CancelJob(std::uint64_t actionId, const std::string& subfolder);
    bool HasJobs() const { return !jobs_.empty() || extraJob_ != nullptr; }
    // Stops every running job at its next abort test; their partial files
    // stay for the next job of the action to resume.
    void KillJobs();

    FileLocation JobDirectory(std::uint64_t actionId, const std::string& subfolder) const;

protected:
    // Takes a finished job out: the extra channel's first when extraFirst,
    // else the list's first finished job first.
    std::unique_ptr<JobThread> TakeFinishedJob(bool extraFirst);

    std::uint32_t maxJobs_ = 1;
    std::vector<std::unique_ptr<JobThread>> jobs_;
    std::unique_ptr<JobThread> extraJob_;
    bool unusable_ = true;
    FileLocation downloadDirectory_;
    std::string deletionGuard_;
    std::uint64_t unhashedSizeLimit_ = 0;
};

// The gather service's manager: it also files each finished download into
// the content-addressed cache, cacheDirectory\<algorithm>\<hash>, and leaves
// a marker sha1_<n>_<hash> in the job folder for a SHA-1 file.
class ServiceDownloadManager : public DownloadManager {
public:
    static ServiceDownloadManager& GetInstance();

    void SetCacheDirectory(const FileLocation& directory) { cacheDirectory_ = directory; }
    // 0 when no job finished; the all-ones id for a job that did not succeed.
    void CollectFinishedJob(std::uint64_t& actionId, const std::string& subfolder);
    void CollectFinishedJob(std::uint64_t& actionId) override { CollectFinishedJob(actionId, std::string()); }

private:
    void FileIntoCache(const JobThread& job, const FileLocation& jobDirectory);

    FileLocation cacheDirectory_;
};

// The id CollectFinishedJob gives for a job that failed or was cancelled.
inline constexpr std::uint64_t kFailedJobId = ~std::uint64_t{0};
