#include "ReportIngest/ClientRequests/ClientRequests.h"

#include <chrono>

#include "ReportIngest/ClientRequests/ClientRequestsInternal.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/URL/URLBuilder.h"
#include "Sharewell/URL/URLInfo.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetStopFunctor.h"

namespace {

void AppendBigEndian32(std::string& bytes, std::uint32_t value) {
    for (int shift = 24; shift >= 0; shift -= 8) bytes.push_back(static_cast<char>((value >> shift) & 0xff));
}

// A text with one decimal number in it (the "%i" of the message formats).
std::string WithNumber(const char* before, int value, const char* after) {
    return before + std::to_string(value) + after;
}

// The stop request of a sequence-update post: the service's stop flag. The
// transfer keeps its messages moving while it waits.
class SequenceUpdateGetStop : public GetStopFunctor {
public:
    explicit SequenceUpdateGetStop(const std::atomic<bool>& stopFlag) : stopFlag_(stopFlag) {}
    bool IsStopRequested() override { return stopFlag_.load(); }

private:
    const std::atomic<bool>& stopFlag_;
};

}  // namespace

std::string BuildSequenceUpdateBody(const ReportNumberMap& map) {
    std::string body("VNTSequenceUpdate 1.0", 21);
    body.push_back('\0');
    AppendBigEndian32(body, static_cast<std::uint32_t>(map.size()));
    for (const auto& [computerID, reportNumber] : map) {
        AppendBigEndian32(body, computerID);
        AppendBigEndian32(body, reportNumber);
    }
    return body;
}

void SendClientNotification(std::uint32_t computerID, const std::string& url, const std::string& body,
                            std::uint32_t argument, std::uint32_t argument2) {
    SendClientNotificationRequest(url, body, argument, argument2, computerID);
}

void PostSequenceUpdate(const ReportNumberMap& map, const std::atomic<bool>& stopFlag, const std::string& url) {
    const URLInfo info{ConstData(url)};
    URLBuilder builder;
    builder.SetScheme(info.GetScheme());
    builder.SetAuthority(info.GetAuthority());
    builder.AppendPathSegment("clientregister");
    builder.AddQuery("RequestType=UpdateSequenceNumbers");
    const std::string target = builder.TakeText();

    TemporaryFile bodyFile;
    TemporaryFile reply;
    WriteBytesToFile(ConstData(BuildSequenceUpdateBody(map)), bodyFile.GetLocation());
    SequenceUpdateGetStop stop(stopFlag);
    GetPostConnectionSettings direct;
    int status = 0;
    const int code = HTTPPostDefaultHeaders(target.c_str(), bodyFile.GetLocation().GetSystemPath().c_str(),
                                            reply.GetLocation().GetSystemPath().c_str(), nullptr, nullptr, 0, &status,
                                            60, stop, direct);
    if (code != 0) throw NonDumpableExceptionPL(WithNumber("Unable to initiate POST operation (", code, ")"));
    if (status != 200) throw ExceptionPL(WithNumber("Server returned status code ", status, "."));
}

ResendReportWorker::ResendReportWorker(ResendRequestQueue& queue, const std::atomic<bool>& stopFlag)
    : queue_(queue), stopFlag_(stopFlag), thread_([this] { Run(); }) {}

ResendReportWorker::~ResendReportWorker() {
    if (thread_.joinable()) thread_.join();
}

void ResendReportWorker::Run() {
    try {
        while (!stopFlag_.load()) {
            if (!queue_.WaitNotEmpty(200)) continue;
            if (stopFlag_.load()) break;
            const ResendReportRequest request = queue_.Pop();
            try {
                SendClientNotification(request.ComputerID, request.URL, "ResendReport", request.Argument,
                                       request.Argument2);
            } catch (...) {
                LogStream("critical") << "Failed to send ResendReport request to client " << request.ComputerID
                                      << " at " << request.URL << ": " << DescribeCurrentException();
            }
        }
    } catch (...) {
        // Nothing outside a send is expected to fail; the worker ends quietly.
    }
}

SequenceUpdateThreads::~SequenceUpdateThreads() { JoinAll(); }

void SequenceUpdateThreads::CollectFinished() {
    for (auto post = posts_.begin(); post != posts_.end();) {
        if (post->done.load()) {
            post->thread.join();
            post = posts_.erase(post);
        } else {
            ++post;
        }
    }
}

void SequenceUpdateThreads::StartSequenceUpdate(const ReportNumberMap& map, const std::string& url) {
    std::lock_guard<std::mutex> lock(mutex_);
    CollectFinished();
    Post& post = posts_.emplace_back();
    const std::atomic<bool>& stopFlag = stopFlag_;
    post.thread = std::thread([copy = map, url, &stopFlag, &done = post.done] {
        try {
            PostSequenceUpdate(copy, stopFlag, url);
        } catch (...) {
            LogStream("critical") << "Failed to send update sequence number request to " << url << ": "
                                  << DescribeCurrentException();
        }
        done = true;
    });
}

void SequenceUpdateThreads::JoinAll() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (Post& post : posts_) {
        if (post.thread.joinable()) post.thread.join();
    }
    posts_.clear();
}
