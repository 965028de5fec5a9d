#pragma once
// The gather service: one background thread of the root server that, turn by
// turn, starts the gather of the next queued site (each on a thread of its
// own), installs archived sites and queues mastheads dropped into the inbox,
// lets the download mirror do its work, cleans the download cache and keeps
// the connectivity test current.
//
// The download mirror's part of a turn (download requests, restarts and
// relay requests in the inbox, the download manager's work and its
// "DownloadAvailable" notifications) is done through the interface below,
// which the download mirror installs; without one those steps do nothing.

#include <atomic>
#include <cstdint>
#include <memory>
#include <thread>

#include "Sharewell/Files/FileLocation.h"

class GatherState;

class GatherService {
public:
    explicit GatherService(GatherState& state);
    // Stops the thread and waits for it and for the gather threads it started.
    ~GatherService();
    GatherService(const GatherService&) = delete;
    GatherService& operator=(const GatherService&) = delete;

    void Start();
    // Asks the thread to end; IsStopped tells when it has.
    void RequestStop();
    bool IsStopped() const;
    // Waits until the thread and every gather thread have ended.
    void Join();

    // The number of gather threads running now.
    std::uint32_t GetRunningGatherCount() const { return runningGathers_.load(); }

private:
    void Run();
    void Turn(const FileLocation& inbox);
    void StartGather();
    void ProcessArchives(const FileLocation& inbox);
    void ProcessMastheads(const FileLocation& inbox);

    GatherState& state_;
    std::thread thread_;
    std::atomic<std::uint32_t> runningGathers_{0};
};

// Deletes the least recently used files of the download cache (the folders
// of the download directory whose names are not action ids) while it holds
// more than _VNTGather_Download_CacheLimitMB, never a file read within the
// last 24 hours and never the last one.
void CleanUpOldCacheFiles(const FileLocation& downloadDirectory);

// Tests the parent mirror (DownloadMirror URL + "ConnectivityTest") and the
// connectivity-test endpoint as the settings ask, stores the bit mask as
// ConnectivityTestResult and returns whether the endpoint answered.
bool CheckConnectivity();

// Creates (empties) the indexer's trigger file and waits, doubling from one
// second up to _VNTGather_Indexer_WaitTime, while it exists.
void TriggerIndexerAndWait();
