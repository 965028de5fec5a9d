#pragma once
// The download work of the gather service's loop, one turn at a time:
// collect finished jobs and announce their downloads, process the inbox's
// "dl_*" requests, "rdl_*" restarts and "dr_*" relay requests, and clean the
// content-addressed cache at most once an hour while no job runs. Every step
// has its own handler, so one failing step never skips the others; a file
// whose handler throws is logged and deleted.
//
// The gather service thread calls RunTurn in each turn of its loop; until a
// gather service is installed, the download mirror runs its own thread over
// it (DownloadMirror.h).

#include <atomic>
#include <cstdint>
#include <functional>
#include <string>

#include "RootServer/DownloadEngine/DownloadManager.h"
#include "Sharewell/Time/Stopwatch.h"

class DownloadMirrorWork {
public:
    // announce: tells agents that an action's downloads are there (by
    // default a "DownloadAvailable" notification on a thread of its own).
    DownloadMirrorWork(ServiceDownloadManager& manager, std::function<bool()> stopRequested,
                       std::function<void(std::uint32_t)> announce = {});

    // The engine's configuration at the service's start: the download folder
    // (also the cache folder and the deletion guard), the job limit, the
    // transports and the library's credentials.
    void Initialize();
    // One turn; true while the manager has jobs (the loop then waits 1 s
    // instead of 3 s).
    bool RunTurn();

    // Removes the cache's least recently read files beyond
    // _VNTGather_Download_CacheLimitMB, never one read within 24 hours and
    // never the last one; the numbered action folders are not touched.
    static void CleanUpOldCacheFiles(const std::string& directory);

private:
    void CollectFinishedJobs();
    template <typename Handler>
    void ProcessInbox(const char* pattern, const char* failure, const char* walkFailure, Handler handler);

    ServiceDownloadManager& manager_;
    std::function<bool()> stopRequested_;
    std::function<void(std::uint32_t)> announce_;
    Stopwatch cacheWatch_;
};

// Sends "DownloadAvailable" for the action on a thread of its own.
void AnnounceDownloadAvailable(std::uint32_t actionID);
