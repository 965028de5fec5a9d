#pragma once
// One action's downloads on a thread of their own: for each enabled item
// the sources in turn (parent by hash, parent by index, the item's own URL),
// with the transfer chosen by the engine's settings, a retry recorded for a
// retryable error, a failure written for good otherwise, and the success
// file once every item is in place. A download whose hash does not vouch for
// it is bounded by the job's size limit and needs a 200 with a body
// (JobDownloadHandler.h); what such a refused attempt received is deleted.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>

#include "RootServer/DownloadEngine/DownloadSourceConfiguration.h"
#include "RootServer/DownloadEngine/JobDownloadHandler.h"
#include "RootServer/DownloadTransfer/DownloadItems.h"
#include "Sharewell/Files/FileLocation.h"

class JobThread {
public:
    JobThread(std::uint64_t actionId, DownloadItemList items, FileLocation jobDirectory,
              DownloadSourceConfiguration source, bool retryEnabled);
    ~JobThread();
    JobThread(const JobThread&) = delete;
    JobThread& operator=(const JobThread&) = delete;

    // The size limit of the job's downloads without a usable hash (0: none);
    // set before Start.
    void SetSizeLimit(std::uint64_t bytes) { sizeLimit_ = bytes; }
    // Runs Run once on a new thread.
    void Start();
    // Waits for the thread (at once when it has finished).
    void Join();
    bool IsFinished() const { return finished_; }

    // The job's work; exceptions other than transfer and file errors leave it.
    void Run();

    std::uint64_t GetActionId() const { return actionId_; }
    bool Succeeded() const { return succeeded_; }
    const DownloadItemList& GetItems() const { return items_; }
    const FileLocation& GetJobDirectory() const { return jobDirectory_; }
    // The job stops and removes its folder.
    void Cancel() { handler_.RequestCancel(); }
    // The job stops and keeps its partial files for the next job to resume.
    void Kill() { handler_.RequestKill(); }
    void RecordRetry(const std::string& text);
    void DeleteRetryFile();

private:
    void RunItems();
    void Transfer(GetPostConnectionSettings& settings);
    // Deletes item n's partial and hash files.
    void DeleteRefusedAttempt(int n);

    std::uint64_t actionId_;
    DownloadItemList items_;
    FileLocation jobDirectory_;
    DownloadSourceConfiguration source_;
    bool retryEnabled_;
    bool retryFileDeleted_ = false;
    std::uint64_t sizeLimit_ = 0;
    std::atomic<bool> succeeded_{false};
    std::atomic<bool> finished_{false};
    JobDownloadHandler handler_;
    std::thread thread_;
};
