/*
 * Runs the gather service's loop on a thread of its own. Each turn hands at most one queued
 * request to a detached thread, takes in the archives and mastheads left in the inbox, and from
 * time to time trims the download cache and tests connectivity. Failures are logged step by step
 * so that one bad file or test does not end the loop. Stopping has two parts: the loop ends at its
 * next check, and the detached gathers are then waited for through their running count.
 */
#include "RootServer/Gather/GatherService.h"

#include <algorithm>
#include <chrono>
#include <vector>

#include "RootServer/DownloadEngine/ServiceLoopWake.h"
#include "RootServer/Gather/GatherErrors.h"
#include "RootServer/Gather/GatherServiceControl.h"
#include "RootServer/Gather/GatherSettings.h"
#include "RootServer/Gather/GatherState.h"
#include "RootServer/Gather/MastheadLookup.h"
#include "RootServer/Gather/SiteGatherJob.h"
#include "RootServer/Gather/UpstreamFetch.h"
#include "RootServer/MirrorRequest/DownloadMirrorSettings.h"
#include "RootServer/MirrorRequest/GatherLog.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Files/DirectoryIterator.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Threads/ThreadStarter.h"
#include "Sharewell/Time/Clock.h"

namespace {

// The connectivity-test endpoint: only whether it answers counts.
constexpr const char* kConnectivityEndpoint = "http://connectivity.vantrel.example/cgi-bin/vngather/vntsupport";

constexpr std::int64_t kCacheCleanUpPeriod = 3'600'000'000;  // an hour, in microseconds
constexpr std::int64_t kRecentlyUsed = 86'400'000'000;       // a day

// The paths are collected before any file is handled, so deleting files during the processing does
// not disturb the folder iteration.
std::vector<FileLocation> InboxFiles(const FileLocation& inbox, const char* pattern) {
    std::vector<FileLocation> files;
    for (DirectoryIterator entry(inbox, pattern); entry.IsValid(); entry.Next()) {
        if (entry->IsFile()) files.push_back(entry->GetLocation());
    }
    return files;
}

void DeleteQuietly(const FileLocation& file) {
    try {
        DeleteFileOrDirectoryIfPresent(file);
    } catch (const FileIOError&) {
        static LogRateLimit limit;
        GatherLogCurrentException(limit, "Unable to delete the inbox file " + file.GetSystemPath());
    }
}

// Only the success of the transfer counts. The body goes to a temporary file that is deleted in
// either case, and an empty URL or no temporary name gives false.
bool TestURLReachable(const std::string& url) {
    if (url.empty()) return false;
    FileLocation temporary;
    try {
        temporary = UniqueTempFileName();
    } catch (...) {
        return false;
    }
    const UpstreamFetchResult result = DownloadFile(url, temporary, std::string(), TransferBounds{});
    DeleteQuietly(temporary);
    return result.succeeded;
}

std::int64_t Microseconds(std::chrono::steady_clock::duration duration) {
    return std::chrono::duration_cast<std::chrono::microseconds>(duration).count();
}

}  // namespace

GatherService::GatherService(GatherState& state) : state_(state) {}

// The loop and the gather threads use this object, so it must not go away before both have ended.
// The GatherState it refers to must outlive it too.
GatherService::~GatherService() {
    RequestStop();
    Join();
}

void GatherService::Start() {
    // Reset before the thread starts, because Run tests for a stop request before its first turn.
    GatherServiceControl::Reset();
    thread_ = std::thread([this] { Run(); });
}

void GatherService::RequestStop() { GatherServiceControl::RequestStop(); }

bool GatherService::IsStopped() const { return GatherServiceControl::IsStopped() && runningGathers_.load() == 0; }

// The loop thread is joined first because it is the one that starts gathers; after that the count
// can only fall. Detached threads cannot be joined, so the count is polled.
void GatherService::Join() {
    if (thread_.joinable()) thread_.join();
    while (runningGathers_.load() != 0) std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

void GatherService::Run() {
    const FileLocation inbox = GetGatherInboxLocation();
    const FileLocation downloads = GetGatherDownloadContentLocation();
    GatherLogVerbose("Gather service running.");
    bool connected = false;
    try {
        connected = CheckConnectivity();
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in CheckConnectivity test.");
    }
    // A steady clock is used so that changes to the system time neither hurry nor delay the
    // periodic work.
    auto connectivityWatch = std::chrono::steady_clock::now();
    auto cacheWatch = std::chrono::steady_clock::now();
    while (!GatherServiceControl::IsStopRequested()) {
        StartGather();
        ProcessArchives(inbox);
        ProcessMastheads(inbox);
        try {
            if (Microseconds(std::chrono::steady_clock::now() - cacheWatch) > kCacheCleanUpPeriod) {
                try {
                    CleanUpOldCacheFiles(downloads);
                } catch (...) {
                    GatherLogCurrentException(
                        "Failed to clean up cache... may be using more disk space than it should.");
                }
                // Restarted after a failed clean-up as well, so the next try comes an hour later
                // and not on the next turn.
                cacheWatch = std::chrono::steady_clock::now();
            }
        } catch (...) {
            GatherLogCurrentException("Unhandled exception in CleanUpOldCacheFiles loop.");
        }
        try {
            const TimeInterval interval =
                connected ? GetConnectivitySuccessInterval() : GetConnectivityFailureInterval();
            // An interval of zero turns the repeated test off. The last result picks the interval,
            // so a lost connection can be tested at a different pace.
            if (interval.GetMicroseconds() != 0 &&
                Microseconds(std::chrono::steady_clock::now() - connectivityWatch) > interval.GetMicroseconds()) {
                connected = CheckConnectivity();
                connectivityWatch = std::chrono::steady_clock::now();
            }
        } catch (...) {
            GatherLogCurrentException("Unhandled exception in CheckConnectivity test.");
        }
        // A queued gather ends the wait early, so the work starts at once.
        const std::uint32_t wait = 3000;
        // The wait is cut into 15 slices of 200, so a stop request is noticed after one slice at
        // the latest. As each turn starts one gather, three queued requests take three turns with
        // no wait between them.
        for (std::uint32_t waited = 0; waited < wait && !GatherServiceControl::IsStopRequested(); waited += 200) {
            if (state_.GetPendingRequestCount() > 0) break;
            if (WaitForServiceLoopWake(200)) break;
        }
    }
    GatherLogVerbose("Uninitialize() complete");
    GatherServiceControl::MarkStopped();
}

void GatherService::StartGather() {
    try {
        if (state_.GetPendingRequestCount() == 0) return;
        const std::uint32_t siteID = state_.GetFirstQueuedSiteID();
        // The request leaves the queue here, before its thread runs, so a
        // slow thread start never makes the next turn start a second thread
        // for the same request.
        auto request = std::make_shared<SiteGatherRequest>(state_.TakeQueuedRequest(siteID));
        // Counted before the thread exists, so Join cannot see zero while a gather is about to
        // start.
        runningGathers_.fetch_add(1);
        try {
            StartDetachedThread([this, request] {
                ProcessSiteGatherRequest(state_, *request);
                // The count falls as the thread's last use of this object, since Join may return
                // and the service be destroyed right after it.
                runningGathers_.fetch_sub(1);
            });
        } catch (...) {
            // No thread will run the request, and it has already left the queue. The count is
            // taken back and the failure reported, so that the version does not stay pending for
            // good.
            runningGathers_.fetch_sub(1);
            state_.FailedSiteGather(siteID, request->requestedVersion,
                                    "ProcessSiteGatherRequest encountered an exception of unknown type");
            throw;
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception launching ProcessSiteGatherRequest thread.");
    }
}

void GatherService::ProcessArchives(const FileLocation& inbox) {
    try {
        for (const FileLocation& file : InboxFiles(inbox, "archive_*")) {
            if (GatherServiceControl::IsStopRequested()) return;
            try {
                UnpackArchivedSite(state_, file);
            } catch (...) {
                GatherLogCurrentException("Failed to process archive_* file.");
                // A file that cannot be unpacked is removed, or it would fail again on every turn.
                DeleteQuietly(file);
            }
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in archive_* processing loop.");
    }
}

void GatherService::ProcessMastheads(const FileLocation& inbox) {
    try {
        for (const FileLocation& file : InboxFiles(inbox, "in_*")) {
            if (GatherServiceControl::IsStopRequested()) return;
            try {
                const MastheadItem masthead = AddGatherMastheadFile(file);
                state_.QueueGatherFromMasthead(masthead);
                // The file goes only after the masthead is added and its gather handed to the
                // state; on failure it is deleted too, so that it is not read again each turn.
                DeleteQuietly(file);
            } catch (...) {
                GatherLogCurrentException("Failed to queue in_* file.");
                DeleteQuietly(file);
            }
        }
    } catch (...) {
        GatherLogCurrentException("Unhandled exception in in_* processing loop.");
    }
}

// Deletes the least recently used files until the total fits the limit. With a limit of 100 MB and
// files of 60, 50 and 40 MB, oldest first, the total of 150 falls to 90 after the first, and the
// other two stay.
void CleanUpOldCacheFiles(const FileLocation& downloadDirectory) {
    struct CachedFile {
        FileLocation location;
        std::uint64_t size;
        Instant accessed;
    };
    std::vector<CachedFile> files;
    std::uint64_t total = 0;
    for (DirectoryIterator folder(downloadDirectory, "*"); folder.IsValid(); folder.Next()) {
        if (!folder->IsDirectory()) continue;
        // A folder named "123" is skipped, while a name that is no number gives the default 0 and
        // is included.
        if (ParseUInt32NumeralWithDefault(ConstData(folder->GetName()), 0) != 0) continue;  // an action's folder
        for (DirectoryIterator entry(folder->GetLocation(), "*"); entry.IsValid(); entry.Next()) {
            if (!entry->IsFile()) continue;
            files.push_back({entry->GetLocation(), entry->GetSize(), entry->GetLastAccessTime()});
            total += entry->GetSize();
        }
    }
    // Widened before the multiplication, as 4096 MB already exceeds 32 bits when counted in bytes.
    const std::uint64_t limit = static_cast<std::uint64_t>(DownloadMirrorSettings::CacheLimitMB()) * 1048576;
    if (total <= limit) return;
    std::sort(files.begin(), files.end(),
              [](const CachedFile& a, const CachedFile& b) { return a.accessed < b.accessed; });
    const Instant recent = GetCurrentInstant() - TimeInterval(kRecentlyUsed);
    std::size_t remaining = files.size();
    for (const CachedFile& file : files) {
        // The last remaining file is kept even if it alone exceeds the limit. The files are sorted
        // by access time, so the first one used within a day ends the search: those after it are
        // no older.
        if (remaining <= 1 || total <= limit) break;
        if (file.accessed > recent) break;
        total -= file.size;
        --remaining;
        DeleteQuietly(file.location);
    }
}

// The result is built from bits. The parent gives 1 without a URL, 3 when unreachable and 7 when
// reached; the internet test adds 8, or 24 when it succeeds. Both reached gives 31. Only the 16
// bit decides the return value, so a reachable parent alone, 7 with 8, is false.
bool CheckConnectivity() {
    std::uint32_t result = 0;
    if (DownloadMirrorSettings::CheckParent()) {
        result = 1;
        std::string url = DownloadMirrorSettings::DownloadMirrorURL();
        if (!url.empty()) {
            if (url.back() != '/' && url.back() != '\\') url += '/';
            url += "ConnectivityTest";
            result = TestURLReachable(url) ? 7 : 3;
        }
    }
    if (DownloadMirrorSettings::CheckInternet()) result |= TestURLReachable(kConnectivityEndpoint) ? 24 : 8;
    WriteConnectivityTestResult(result);
    return (result & 16) != 0;
}

void TriggerIndexerAndWait() {
    const FileLocation trigger(GetIndexerTriggerPath());
    try {
        FileWriter file(trigger);
        file.Close();
    } catch (const FileIOError&) {
        GatherLogCurrentException("Unable to create the indexer trigger file " + trigger.GetSystemPath());
    }
    // The wait ends when the trigger file is gone, which is at once if it could not be created.
    // The limit applies to the single wait, not to the sum: with 10 the waits are 1, 2, 4 and 8,
    // since 16 is too long.
    for (std::uint64_t wait = 1; FileItem().Find(trigger) && GetIndexerWaitTime() >= wait; wait *= 2)
        GatherServiceControl::Wait(static_cast<std::uint32_t>(wait * 1000));
}
