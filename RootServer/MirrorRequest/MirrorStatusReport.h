#pragma once
// The DownloadMirrorStatusReport document: every mirrored and queued action
// with its state and downloads, as XML, plain and zlib-compressed. Listing
// the store can be slow, so the report is kept in a process-wide cache: a
// stale cache is rebuilt on one background thread at a time while the old
// report is served; only the very first request builds it while waiting.

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "RootServer/MirrorRequest/DownloadStore.h"
#include "Sharewell/Base/DataInterfaces.h"
#include "Sharewell/Time/Instant.h"

// The document for the statuses, in their order.
void WriteDownloadMirrorStatusReport(const std::vector<ActionDownloadStatus>& statuses, LineReceiver& receiver);

class DownloadStatusReportCache {
public:
    static DownloadStatusReportCache& The();

    // The whole reply of -textreport (compressed false) and
    // -compressedtextreport: head, then the cached body.
    void WriteCachedStatusReport(ClientWriter& writer, bool compressed);

    // Builds the report over the current store and inbox now.
    void Build();
    // How the clock is read (tests give their own); the performance counter
    // by default.
    void SetClock(std::function<TimeInterval()> clock) { clock_ = std::move(clock); }
    // Waits until no background rebuild runs.
    void WaitForRebuild();
    int RebuildsStarted() const { return rebuildsStarted_; }

private:
    void BuildLocked(bool lockHeld);
    void Rebuild();

    std::mutex mutex_;
    std::condition_variable rebuilt_;
    std::string text_;
    std::string compressed_;
    TimeInterval builtAt_;
    TimeInterval buildDuration_;
    bool rebuilding_ = false;
    int rebuildsStarted_ = 0;
    std::function<TimeInterval()> clock_;
};
