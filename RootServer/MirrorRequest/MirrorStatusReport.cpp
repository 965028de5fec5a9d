#include "RootServer/MirrorRequest/MirrorStatusReport.h"

#include <thread>

#include "RootServer/MirrorRequest/GatherLog.h"
#include "RootServer/MirrorRequest/MirrorStatusReportInternal.h"
#include "RootServer/RelaySettings/RelaySettings.h"
#include "Sharewell/Pipeline/DataTee.h"
#include "Sharewell/Pipeline/LineMaker.h"
#include "Sharewell/Pipeline/StringReceiver.h"
#include "Sharewell/Pipeline/ZlibFilter.h"
#include "Sharewell/Time/Clock.h"
#include "Sharewell/Time/HTTPDate.h"
#include "Sharewell/Time/TimeText.h"
#include "Sharewell/XML/XMLLineWriter.h"

namespace {

constexpr const char* kReportHeadTail =
    "STATUS: 200\r\nMIME-Version: 1.0\r\nContent-Type: text/plain\r\nCache-Control: no-cache\r\n"
    "Cache-Control: private\r\nExpires: 0\r\nPragma: no-cache\r\n\r\n";

std::string DateLine() {
    char date[64];
    return FormatHTTPDate(MutableData(date, sizeof date), true) ? std::string("Date: ") + date + "\r\n" : std::string();
}

}  // namespace

void WriteDownloadMirrorStatusReport(const std::vector<ActionDownloadStatus>& statuses, LineReceiver& receiver) {
    XMLLineWriter writer(receiver, 1);
    writer.StartDocument(ConstData("DownloadMirrorStatusReport"));
    for (const ActionDownloadStatus& status : statuses) {
        writer.StartElementText(ConstData("ActionStatus"), {{"ActionID", std::to_string(status.actionID)},
                                                            {"ActionState", ActionStateName(status.state)},
                                                            {"Error", status.errorText},
                                                            {"Active", status.active ? "1" : "0"},
                                                            {"Date", FormatInstant(status.date, 0)}});
        for (const DownloadItemStatus& item : status.downloads) {
            writer.StartElementText(
                ConstData("Download"),
                {{"URL", item.url},
                 {"BytesDownloaded", std::to_string(item.bytesDownloaded)},
                 {"TotalBytes", std::to_string(item.totalBytes)},
                 {"NumRetries", std::to_string(item.numRetries)},
                 {"TotalRetries", std::to_string(item.totalRetries)},
                 {"MinutesToNextRetry", std::to_string(static_cast<std::uint32_t>(item.minutesToNextRetry))}});
            writer.EndElement();
        }
        writer.EndElement();
    }
    writer.Finish();
}

std::string DownloadMirrorStatusReportText(const std::vector<ActionDownloadStatus>& statuses) {
    std::string text;
    StringReceiver collector(text);
    LineFlattener lines(ConstData("\r\n"), collector);
    WriteDownloadMirrorStatusReport(statuses, lines);
    return text;
}

DownloadStatusReportCache& DownloadStatusReportCache::The() {
    static DownloadStatusReportCache cache;
    return cache;
}

void DownloadStatusReportCache::BuildLocked(bool lockHeld) {
    const auto now = [this] { return clock_ ? clock_() : GetPerformanceCounterTime(); };
    const TimeInterval start = now();
    std::string text =
        DownloadMirrorStatusReportText(ListActionDownloadStatuses(GetDownloadContentLocation(), GetInboxLocation()));
    std::string compressed;
    StringReceiver collector(compressed);
    ZlibCompressingDataMaker deflate(collector);
    SendDataToReceiver(deflate, ConstData(text));
    std::unique_lock<std::mutex> lock(mutex_, std::defer_lock);
    if (!lockHeld) lock.lock();
    const TimeInterval end = now();
    buildDuration_ = end - start;
    text_ = std::move(text);
    compressed_ = std::move(compressed);
    builtAt_ = end;
}

void DownloadStatusReportCache::Build() { BuildLocked(false); }

void DownloadStatusReportCache::Rebuild() {
    try {
        BuildLocked(false);
    } catch (...) {
        // The report built before stays; waiters must be released either way.
        static LogRateLimit limit;
        GatherLogCurrentException(limit, "Unable to rebuild the download status report");
    }
    std::lock_guard<std::mutex> lock(mutex_);
    rebuilding_ = false;
    rebuilt_.notify_all();
}

void DownloadStatusReportCache::WaitForRebuild() {
    std::unique_lock<std::mutex> lock(mutex_);
    rebuilt_.wait(lock, [this] { return !rebuilding_; });
}

void DownloadStatusReportCache::WriteCachedStatusReport(ClientWriter& writer, bool compressed) {
    const std::string head = "HTTP/1.1 200 OK\r\n" + DateLine() + kReportHeadTail;
    std::string body;
    {
        std::unique_lock<std::mutex> lock(mutex_);
        const TimeInterval interval =
            buildDuration_ > TimeInterval::Seconds(5) ? buildDuration_ * 2 : TimeInterval::Seconds(5);
        if (text_.empty()) {
            BuildLocked(true);
        } else {
            const TimeInterval now = clock_ ? clock_() : GetPerformanceCounterTime();
            if (now - builtAt_ > interval && !rebuilding_) {
                rebuilding_ = true;
                ++rebuildsStarted_;
                try {
                    std::thread([this] { Rebuild(); }).detach();
                } catch (...) {
                    rebuilding_ = false;
                }
            }
        }
        body = compressed ? compressed_ : text_;
    }
    if (writer.Write(head.data(), head.size())) writer.Write(body.data(), body.size());
}
