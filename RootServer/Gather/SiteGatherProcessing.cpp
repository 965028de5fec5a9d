// The thread of one site gather, the order of its steps and the mapping of
// every failure onto exactly one outcome.

#include <atomic>
#include <mutex>
#include <optional>
#include <string>
#include <unordered_set>

#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/Gather/SiteURLForms.h"
#include "RootServer/ManyVersionFiles/ManyVersionFileSets.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileFlushes.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Trust/MastheadItem.h"

namespace {

// A function-local static is built on first use, and the language makes that step thread-safe, so
// gather threads that arrive together share one mutex.
std::mutex& DeploymentLock() {
    static std::mutex lock;
    return lock;
}

// The unique site id of the action-site masthead in the propagation server's
// configuration folder, loaded once it can be; 0 until then.
std::uint32_t GetDeploymentSiteID() {
    // This test comes before the cached id is looked at, so an id loaded earlier is still answered
    // with 0 while the check says no.
    if (!DownloadMirrorSettings::CheckInternet()) return 0;
    static std::optional<std::uint32_t> loaded;
    std::lock_guard<std::mutex> hold(DeploymentLock());
    // Held under the lock from here to the return, so threads that waited for the first load find
    // its value and don't read the folder again.
    if (loaded) return *loaded;
    try {
        for (DirectoryIterator entry(GetPropServerConfigDirectory(), "*.apxm"); entry.IsValid(); entry.Next()) {
            // The first regular file whose masthead loads decides the id; later matches are not
            // opened.
            if (!entry->IsFile()) continue;
            MastheadItem masthead;
            masthead.Load(entry->GetLocation(), ActionSiteMastheadItem::kActionSiteOptions);
            // Assigned only after Load has returned: a load that throws leaves the optional empty.
            loaded = masthead.GetUniqueSiteID();
            return *loaded;
        }
    } catch (...) {
        // Tried again on the next call.
        static LogRateLimit limit;
        GatherLogCurrentException(limit, "Unable to read the action site masthead.");
    }
    // Reached with no matching file as well as after a failed load. Nothing is cached in either
    // case, so the next call searches again.
    return 0;
}

std::atomic<bool>& SiteLoaderTrigger() {
    static std::atomic<bool> trigger{false};
    return trigger;
}

// The guard is marked only after the state has taken the failure. If recording throws, the guard
// stays uncommitted and its destructor makes another attempt.
void FailGather(GatherState& state, const std::string& message, std::uint32_t siteID, GatherCommitGuard& guard) {
    state.FailedSiteGather(siteID, guard.requestedVersion, message);
    guard.committed = true;
}

// The version's files reach the disk before the state names them. An
// ordinary site's new files are all in its version directory: the ones the
// unpack has not flushed already are flushed side by side, then the
// directory's entries and its parent's (which hold the directory's name).
// A many-version or distributed-server gather also writes into folders that
// every version shares (the gather cache, the many-version listings and
// sets), which it does not track file by file: the file system is flushed
// whole for them.
void FlushNewVersion(const SiteGatherJob& job) {
    // The same two cases in which loading a single full site also fills the gather cache.
    if (job.IsManyVersionGather() || IsHASiteURL(job.siteURL)) {
        FlushFileSystemOf(job.versionDirectory);
        return;
    }
    // Only files the last unpack wrote are passed over. Those copied or downloaded in another way,
    // such as a fetched non-client file, are missing from writtenDigests and so get flushed here.
    std::unordered_set<std::string> flushed;
    for (const auto& [path, digest] : job.writtenDigests) flushed.insert(path);
    FlushFolderFiles(job.versionDirectory, flushed);
    FlushFolderEntries(job.versionDirectory.GetDirectory());
}

}  // namespace

// An exception leaving a destructor would end the process, so a failure to record is only logged.
GatherCommitGuard::~GatherCommitGuard() {
    if (committed) return;
    try {
        gatherState.FailedSiteGather(siteID, requestedVersion,
                                     "ProcessSiteGatherRequest exited without committing its state!");
    } catch (...) {
        GatherLogCurrentException("Unable to record the failed gather of site " + std::to_string(siteID));
    }
}

// The job keeps a reference to the request, not a copy, so the caller's request has to outlive it.
// The time limit starts counting here, before the first upstream request.
SiteGatherJob::SiteGatherJob(GatherState& state, const SiteGatherRequest& gatherRequest)
    : gatherState(state),
      request(gatherRequest),
      siteID(gatherRequest.siteID),
      currentVersion(gatherRequest.committedVersion),
      requestedVersion(gatherRequest.requestedVersion),
      requestedManyVersion(gatherRequest.manyVersion),
      requestEpoch(gatherRequest.actionSiteEpoch),
      deploymentSerialNumber(GetDeploymentSiteID()),
      siteURL(gatherRequest.siteURL),
      contentLocation(state.GetContentLocation()),
      deadline(MakeGatherDeadline()) {}

// Setting it repeatedly before a check still yields a single true.
void SetSiteLoaderTrigger() { SiteLoaderTrigger().store(true); }

// Reading and clearing are one atomic step: a set from another thread can't be lost between them,
// and of two callers only one gets true.
bool CheckAndClearSiteLoaderTrigger() { return SiteLoaderTrigger().exchange(false); }

// The guard stands outside the try block, so it is destroyed after the handlers have run. If the
// queue has no request, the failure is recorded with a default requested version.
void ProcessSiteGatherRequest(GatherState& state, std::uint32_t siteID) {
    GatherCommitGuard guard(state, siteID);
    try {
        const SiteGatherRequest request = state.TakeQueuedRequest(siteID);
        // Must precede the run, because RunSiteGather reports its outcomes with the guard's
        // version.
        guard.requestedVersion = request.requestedVersion;
        RunSiteGather(state, request, guard);
    } catch (const NoSiteGatherRequestsPending&) {
        FailGather(state, "ProcessSiteGather thread launched without any pending gather requests.  Exiting.", siteID,
                   guard);
    } catch (...) {
        FailGather(state, "ProcessSiteGatherRequest encountered an exception of unknown type", siteID, guard);
    }
}

void ProcessSiteGatherRequest(GatherState& state, const SiteGatherRequest& request) {
    GatherCommitGuard guard(state, request.siteID);
    guard.requestedVersion = request.requestedVersion;
    try {
        RunSiteGather(state, request, guard);
    } catch (...) {
        FailGather(state, "ProcessSiteGatherRequest encountered an exception of unknown type", request.siteID, guard);
    }
}

// Job and lock token are declared outside the try block so that they outlive the handlers: the
// outcome is recorded while the version directory is still locked.
void RunSiteGather(GatherState& state, const SiteGatherRequest& request, GatherCommitGuard& guard) {
    const std::uint32_t siteID = request.siteID;
    MirrorDirectoryLockToken token;
    std::optional<SiteGatherJob> job;
    bool recorded = false;
    bool newContent = false;
    try {
        // Built inside the try block, so that an exception from the constructor also becomes a
        // recorded outcome.
        job.emplace(state, request);
        GatherLogVerbose("Beginning gather of site " + job->siteURL);
        RequestSiteFromUpstream(*job);
        CheckListingAndVersion(*job);
        // The constructor leaves fullSiteURL empty, so this choice is valid only after the
        // upstream steps above.
        if (!job->IsManyVersionGather()) {
            PrepareForNewSiteVersion(*job, token);
            CollectDirectoryLists(*job, job->versionDirectory);
        } else {
            // The version number comes from the inner list, so the lists wait in a temporary
            // directory until the version directory can be named and prepared.
            TemporaryDirectory lists;
            CollectDirectoryLists(*job, lists.GetLocation());
            const FileLocation single = FileLocation::FileLocationJoin(lists.GetLocation(), "__sdirlist");
            VerifySiteListing(single, job->siteURL, request.masthead, job->manyFiles);
            job->newVersion = job->manyFiles.GetVersion();
            // Character i stands for version newVersion - 1 - i: with newVersion 10 and "011",
            // diffs from versions 8 and 7 are tried.
            job->diffMap = job->manyFiles.GetHeader().siteDiffList;
            PrepareForNewSiteVersion(*job, token);
            CopyFileReplacing(single, GetSingleDirListPath(job->versionDirectory, false));
            CopyFileReplacing(FileLocation::FileLocationJoin(lists.GetLocation(), "__sdirlistc"),
                              GetSingleDirListPath(job->versionDirectory, true));
        }
        CollectDiffs(*job);
        // Throws unless the listed files pass their checks, so the later steps see only a complete
        // version.
        LoadSiteContent(*job);
        WriteFullSites(*job);
        FlushNewVersion(*job);
        // Set before the call, so that the last two handlers don't report a failure on top of this
        // outcome.
        recorded = true;
        try {
            newContent = state.SuccessfulSiteGather(siteID, "Gather successful.", job->newVersion, job->newManyVersion,
                                                    job->IsManyVersionGather(), guard.requestedVersion,
                                                    job->versionDirectory.GetSystemPath());
        } catch (...) {
            // newContent stays false here, so the site loader is not triggered.
            GatherLogCurrentException("Unable to record the gather of site " + job->siteURL);
        }
        guard.committed = true;
        // Old versions go once the new one is recorded, so a crash in
        // between never leaves the state naming a deleted directory.
        try {
            PruneArchives(*job);
        } catch (...) {
            GatherLogCurrentException("Unable to prune old versions of site " + job->siteURL);
        }
        if (newContent) SetSiteLoaderTrigger();
    } catch (const GatherFilesInUse&) {
        // A retry rather than a failure. The handlers are tried from top to bottom, so the general
        // ones must stay last for these types to keep their own outcomes.
        state.RetrySiteGather(siteID, guard.requestedVersion,
                              "Files in use by some other process.  Will try again later.");
        guard.committed = true;
    } catch (const InvalidActionSiteEpoch&) {
        FailGather(state,
                   "Discarding site (id " + std::to_string(siteID) + ") because it has an invalid action site epoch.",
                   siteID, guard);
    } catch (const GatherError& failure) {
        FailGather(state, std::string("Gather failed - ") + failure.what(), siteID, guard);
    } catch (const GatherCancelled&) {
        state.FailedSiteGather(siteID, guard.requestedVersion, "Gather cancelled by stop request.");
        guard.committed = true;
    } catch (const GatherFinishedEarly&) {
        // Ending early is no failure: the state is told that the site is already current.
        state.GatheredSameVersion(siteID, guard.requestedVersion, "Already have latest version of site.");
        guard.committed = true;
    } catch (const GatheredInvalidContent& failure) {
        // Also reached when LoadSiteContent runs out of ways to get files with the listed SHA-1.
        FailGather(state, std::string("Discarding invalidly signed content - ") + failure.what(), siteID, guard);
    } catch (const NoSiteGatherRequestsPending&) {
        state.FailedSiteGather(siteID, guard.requestedVersion,
                               "ProcessSiteGather thread launched without any pending gather requests.  Exiting.");
        guard.committed = true;
    } catch (const std::exception& failure) {
        if (!recorded) FailGather(state, failure.what(), siteID, guard);
    } catch (...) {
        if (!recorded) {
            state.FailedSiteGather(siteID, guard.requestedVersion,
                                   "ProcessSiteGatherRequest encountered an exception of unknown type");
            guard.committed = true;
        }
    }
    // The job, with its temporary listing file and cache pin, ends before the directory lock is
    // released.
    job.reset();
    token.Release();
}
