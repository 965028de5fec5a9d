/*
 * Runs one action's downloads from start to finish on its own thread. Run wraps RunItems, which
 * takes the enabled items in order and tries each one's sources until one delivers; the first item
 * that none delivers ends the run, with either a retry or a failure recorded. Items already in the
 * folder are skipped, so a later run picks up where this one stopped. Kill and cancel travel as
 * exceptions from the transfer through RunItems to Run, which closes the files and, for a cancel,
 * removes the folder. Other threads follow the job through two atomic flags, finished and
 * succeeded.
 */
#include "RootServer/DownloadEngine/JobThread.h"

#include "RootServer/DownloadEngine/JobFiles.h"
#include "RootServer/DownloadEngine/ServiceLoopWake.h"
#include "RootServer/DownloadTransfer/DownloadErrors.h"
#include "RootServer/DownloadTransfer/DownloadSettings.h"
#include "RootServer/DownloadTransfer/ForwardingAdapters.h"
#include "RootServer/Files/DirectoryTrees.h"
#include "RootServer/HTTPGet/HandlerHttpGet.h"
#include "RootServer/UrlFetch/UrlFetch.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/FileWriter.h"
#include "Sharewell/Log/IgnoredFailure.h"

namespace {

// The item's file is there, or a marker names it in the cache.
bool ItemPresent(const FileLocation& jobDirectory, int n, const std::map<int, std::vector<std::string>>& markers) {
    // The markers are already in memory, so a marked item costs no file lookup.
    if (markers.count(n) != 0) return true;
    FileItem item;
    return item.Find(FileLocation::FileLocationJoin(jobDirectory, std::to_string(n).c_str()));
}

// Called for each source attempt, so the settings are asked for again before every transfer.
DownloadThrottle CurrentThrottle() {
    DownloadThrottle throttle;
    throttle.limitBytesPerSecond = GetLimitBytesPerSecond();
    throttle.throttleGroup = GetThrottleGroup();
    const DynamicThrottleSettings dynamic = GetDynamicThrottle();
    throttle.dynamicEnabled = dynamic.enabled;
    throttle.dynamicMax = dynamic.maximum;
    throttle.dynamicMin = dynamic.minimum;
    throttle.dynamicPercentage = dynamic.percentage;
    return throttle;
}

}  // namespace

JobThread::JobThread(std::uint64_t actionId, DownloadItemList items, FileLocation jobDirectory,
                     DownloadSourceConfiguration source, bool retryEnabled)
    : actionId_(actionId),
      items_(std::move(items)),
      jobDirectory_(std::move(jobDirectory)),
      source_(std::move(source)),
      retryEnabled_(retryEnabled) {}

// A std::thread destroyed while joinable ends the process, and the thread uses this object's
// members, so it has to be stopped and waited for here. Kill rather than Cancel keeps the partial
// files for a later job.
JobThread::~JobThread() {
    if (thread_.joinable()) {
        Kill();
        thread_.join();
    }
}

void JobThread::Start() {
    thread_ = std::thread([this] {
        // An exception that left the thread function would terminate the whole process.
        try {
            Run();
        } catch (...) {
            // The job ends without "0" or "failed"; it may start again.
            LogIgnoredFailure("The download job " + jobDirectory_.GetSystemPath() + " stopped");
        }
        // Set before the wake, so that the loop finds the job finished when it looks.
        finished_ = true;
        WakeServiceLoop();  // the loop files the job at once
    });
}

void JobThread::Join() {
    if (thread_.joinable()) thread_.join();
}

// Two settings choose among four transfers: service and library, service alone, library alone, or
// neither, which fetches through HandlerHttpGet. All of them report to the same handler_, so the
// caller checks the result in one way.
void JobThread::Transfer(GetPostConnectionSettings& settings) {
    const TimeInterval timeout = GetInactivityTimeout();
    const bool service = GetUseDownloadService();
    const bool library = GetUseUrlMoniker();
    if (service && library) {
        ForwardUrlMonGet(handler_, timeout);
    } else if (service) {
        ForwardHttpGet(handler_, settings, timeout);
    } else if (library) {
        bool timedOut = false;
        RunMonikerTransfer(handler_, timeout, timedOut);
    } else {
        HandlerHttpGet(handler_, settings, timeout);
    }
}

void JobThread::RunItems() {
    GetPostConnectionSettings settings = source_.MakeConnectionSettings();
    const FileLocation pending = FileLocation::FileLocationJoin(jobDirectory_, "pending");
    const std::string leaf = jobDirectory_.GetLeafName();
    // Markers are written before a job starts and after it ends, never during.
    const std::map<int, std::vector<std::string>> markers = ReadItemMarkers(jobDirectory_);
    for (std::size_t i = 0; i < items_.Count(); ++i) {
        DownloadItem& item = items_[i];
        if (!item.enabled) continue;
        // Numbers count from 1 and include disabled items: with the second of three disabled, the
        // files are 1 and 3.
        const int n = static_cast<int>(i + 1);
        std::string retryText;
        // Stands if the sources yield no URL at all, so that an item without a source ends as a
        // failure and not as a success.
        std::string failureText = "DownloadManager provided with no source configuration";
        if (ItemPresent(jobDirectory_, n, markers)) {
            failureText.clear();
        } else {
            std::string url;
            // Each item begins again with the first source.
            source_.ResetAttempts();
            while (source_.NextUrl(url, n, item, item.hashValue, item.hashAlgorithm)) {
                handler_.Setup(item, url, jobDirectory_, n, CurrentThrottle());
                handler_.SetBounds(item, sizeLimit_);
                // False means there is nothing to transfer; with both texts cleared the item
                // counts as done.
                if (!handler_.PrepareTarget()) {
                    retryText.clear();
                    failureText.clear();
                    break;
                }
                handler_.SetPendingFile(pending);
                try {
                    Transfer(settings);
                    // A transfer can return normally with the item still incomplete; throwing here
                    // sends that case through the same classification as any other error.
                    if (!handler_.IsComplete()) throw HttpRestartableBadContent();
                    // A delivered item ends the series of retries: if item 1 needed three, the
                    // first error of item 2 is counted as retry 1 again.
                    DeleteRetryFile();
                    retryText.clear();
                    failureText.clear();
                    break;
                } catch (const HttpHandlerKilled&) {
                    throw;
                } catch (const HttpHandlerCANCEL&) {
                    throw;
                } catch (...) {
                    // The files are closed before a refused attempt's partial files are deleted
                    // and before the next source sets the handler up again.
                    handler_.CloseFiles();
                    if (handler_.Refused()) DeleteRefusedAttempt(n);
                    // Works on the exception being handled, so it has to be called inside this
                    // catch block. The texts of the last source tried are the ones that count
                    // below.
                    ClassifyDownloadException(retryText, failureText);
                }
            }
        }
        // Tested before the failure text, which may still hold its initial value when a retry is
        // wanted. Returning leaves the later items for the next run.
        if (!retryText.empty()) {
            JobDebugLog("Retrying (action " + leaf + "): " + retryText);
            RecordRetry(retryText);
            return;
        }
        if (!failureText.empty()) {
            JobDebugLog("Failure (action " + leaf + "): " + failureText);
            WriteFailedFile(jobDirectory_, failureText);
            return;
        }
        // Reached only with this item in place; when no enabled item follows, all of them are, and
        // the success file may be written.
        if (!items_.HasEnabledItemFrom(i + 1)) {
            DeleteRetryFile();
            try {
                FileWriter success(FileLocation::FileLocationJoin(jobDirectory_, "0"));
                success.Write(ConstData("A"));
                success.Close();
                // Set only after the file has been closed without error; otherwise the job ends
                // with a "failed" file instead.
                succeeded_ = true;
            } catch (...) {
                WriteFailedFile(jobDirectory_, "Unable to write success file.");
            }
        }
    }
}

void JobThread::Run() {
    const auto stopped = [this](const char* what) {
        JobDebugLog(what);
        // Asks the handler instead of going by the exception type, so a cancel that arrives
        // together with a kill still removes the folder. The files are closed first because they
        // lie in that folder.
        if (handler_.IsCancelRequested()) {
            handler_.CloseFiles();
            try {
                DeleteDirectoryTreeGuarded(jobDirectory_, GetJobDeletionGuard().c_str());
            } catch (const FileIOError&) {
                LogIgnoredFailure("Could not delete the folder of the cancelled download job " +
                                  jobDirectory_.GetSystemPath());
            }
        }
    };
    try {
        RunItems();
    } catch (const HttpHandlerKilled&) {
        stopped("HttpHandlerKilled");
    } catch (const HttpHandlerCANCEL&) {
        stopped("HttpHandlerCANCEL");
    } catch (...) {
        // Closed here already, because the rethrow below skips the call at the end of Run.
        handler_.CloseFiles();
        const char* name = nullptr;
        try {
            name = DescribeFileError();
        } catch (...) {
            throw;  // no file error: it leaves the job
        }
        WriteFailedFile(jobDirectory_, name);
    }
    handler_.CloseFiles();
}

void JobThread::DeleteRefusedAttempt(int n) {
    // Neither resumed nor served: a later source or retry starts afresh.
    const std::string name = std::to_string(n);
    try {
        DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(jobDirectory_, (name + "_tmp").c_str()));
        DeleteFileOrDirectoryIfPresent(FileLocation::FileLocationJoin(jobDirectory_, (name + "_hash").c_str()));
    } catch (const FileIOError&) {
        LogIgnoredFailure("Could not delete the refused download " + name + " of " + jobDirectory_.GetSystemPath());
    }
}

void JobThread::RecordRetry(const std::string& text) {
    // With retries disabled nothing is recorded, neither a retry nor a failure.
    if (!retryEnabled_) return;
    RetryState retry(jobDirectory_);
    retry.Load();
    // With a limit of 3, the first three errors save the counts 1 to 3 and the fourth writes the
    // "failed" file. A missing record loads as zero.
    if (retry.retryCount < GetRetryLimit()) {
        ++retry.retryCount;
        retry.lastAttemptMinute = CurrentMinute();
        retry.Save();
        // The file exists again, so the next DeleteRetryFile must really delete it.
        retryFileDeleted_ = false;
        return;
    }
    JobDebugLog("Failing (action " + jobDirectory_.GetLeafName() + ") after " + std::to_string(retry.retryCount) +
                " retries.");
    WriteFailedFile(jobDirectory_, text);
}

void JobThread::DeleteRetryFile() {
    // Only this job writes its retry file, and it ends when it does: once
    // gone, the file need not be looked for after every further item.
    if (retryFileDeleted_) return;
    // The flag starts out false, so the first call also removes a record left by an earlier job.
    RetryState(jobDirectory_).Delete();
    retryFileDeleted_ = true;
}
