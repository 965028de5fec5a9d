#include "RootServer/Results/PostResultsPlugIn.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "RootServer/PlugIn/PlugInLogFunctor.h"
#include "RootServer/PlugIn/PlugInRequestFrame.h"
#include "RootServer/PlugIn/RootServerPlugInPaths.h"
#include "RootServer/Results/ResultsErrors.h"
#include "RootServer/StopFlag/ServiceStopFlag.h"
#include "Sharewell/Files/FileErrors.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/HTTP/Server/HTTPPlugInInterface.h"
#include "Sharewell/HTTP/Server/HTTPServerErrors.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/ReportSender/ReportSender.h"
#include "Sharewell/Time/Clock.h"
#include "Windows/GetPost/GetPost.h"
#include "Windows/GetPost/GetPostConnectionSettings.h"
#include "Windows/GetPost/GetStopFunctor.h"
#include "Windows/GetPost/HeaderHandler.h"

namespace {

constexpr std::uint32_t kLoopbackAddress = 0x7F000001;  // 127.0.0.1
// The longest body a post stored on the connection manager's thread may have.
constexpr std::int64_t kLargestInlineBody = 64 * 1024;
// The most connections open (the post's own included) for it to be stored
// there.
constexpr std::size_t kMostConnectionsInline = 2;
// The reason of a refusal's line given none: the first line of its text,
// which the handler's fixed replies hold (the refusal log keeps a bounded
// table of reasons all the same).
std::string PostResultsRefusalReason(std::string_view text) {
    constexpr std::size_t kReasonLength = 100;
    const std::string_view first = text.substr(0, text.find_first_of("\r\n"));
    return std::string(first.substr(0, kReasonLength));
}

// Writers of a buffer directory on a disk.
constexpr std::size_t kWritersOnADisk = 64;

// The stop of a post to the parent: the plug-in's stop or the service's.
class PostResultsStopFunctor : public GetStopFunctor {
public:
    explicit PostResultsStopFunctor(const PostResultsPlugIn& plugIn) : plugIn_(plugIn) {}
    bool IsStopRequested() override { return plugIn_.IsStopRequested(); }
    bool ShouldStop() override { return plugIn_.IsStopRequested(); }

private:
    const PostResultsPlugIn& plugIn_;
};

// The value of the leading decimal digits; 0 without any.
std::uint64_t LeadingDecimal(const char* text) {
    std::uint64_t value = 0;
    for (; *text >= '0' && *text <= '9'; ++text) value = value * 10 + static_cast<std::uint64_t>(*text - '0');
    return value;
}

// The writers for a buffer directory: in memory a writer never waits, and
// twice the processors keep them busy (the pool's default); on a disk a
// writer spends most of a post waiting for its flushes, and the more posts
// flush at once, the more of them share one commit of the file system's
// journal.
std::size_t WriterCount(ResultsBuffer& buffer) { return buffer.StoresInMemory() ? 0 : kWritersOnADisk; }

constexpr const char* kBeyondWriterShare = "a post beyond the address's share of the writers";

// The request's writer, whose reads give PostGivenUpError once the post was
// cut for another address's (its body ended by the shares).
class GivenUpPostClient : public ClientWriter {
public:
    GivenUpPostClient(ClientWriter& request, std::function<bool()> cut) : request_(request), cut_(std::move(cut)) {}

    bool Write(const void* data, std::size_t length) override { return request_.Write(data, length); }
    bool Read(void* buffer, std::size_t length, std::size_t& bytesRead) override {
        const bool read = request_.Read(buffer, length, bytesRead);
        if (cut_()) throw PostGivenUpError();
        return read;
    }
    void Report(int status, const char* text) override { request_.Report(status, text); }
    void CheckAbort() override { request_.CheckAbort(); }
    void PollInput() override { request_.PollInput(); }

private:
    ClientWriter& request_;
    std::function<bool()> cut_;
};

// The agent a relay names for its post: a dotted IPv4 address; 0 for none
// or any other text.
std::uint32_t RelayedAgentOf(HTTPPlugInInterface& request) {
    const char* named = request.GetHeader(kRelayedAgentHeader);
    return named ? ParseReportSenderAddress(named) : 0;
}

}  // namespace

PostResultsPlugIn::PostResultsPlugIn()
    : PostResultsPlugIn(ResultsBuffer::Instance(), PostResultsSettings::Instance(), kPostResultsPlugInPath) {}

PostResultsPlugIn::PostResultsPlugIn(ResultsBuffer& buffer, const PostResultsSettings& settings, const char* path)
    : HTTPPlugIn(path),
      buffer_(buffer),
      settings_(settings),
      resultCountLimit_(2, "VNTRelay", "PostResults", "ResultCountLimit", 500),
      lastCheck_(GetPerformanceCounterTime()),
      resultTimeLimit_(2, "VNTRelay", "PostResults", "ResultTimeLimit", 3),
      parentRelayURL_(2, "VNTRelay", "PostResults", "ParentRelayURL", nullptr),
      postTimeoutSeconds_(2, "VNTRelay", "PostResults", "PostTimeoutSeconds", 600),
      configured_(settings.IsConfigured()),
      writers_(WriterCount(buffer)) {
    writerShares_.SetWriterCount(writers_.GetThreadLimit());
}

PostResultsPlugIn::~PostResultsPlugIn() {
    // Joined rather than polled, so the worker never outlives the object.
    stop_ = true;
    if (worker_.joinable()) worker_.join();
}

void PostResultsPlugIn::Launch(HTTPPlugInInterface& request) {
    if (!configured_) throw PostResultsConfigurationError();
    if (HasParentFailure() && request.GetClientAddress() == kLoopbackAddress) throw ExceptionPL(kLocalClientRejected);
    // A post whose body is all here and whose one file lands in memory is
    // stored at once on this thread (the event loop that read it) when the
    // server runs several loops, which keep every processor busy between
    // them, or when the post is about alone on the server (one other
    // connection may be open: most often the last post's, waiting for its
    // client to close): the trip to a writer and back would cost more than
    // the storing. Anything else goes to the writers, so that the one loop's
    // many posts use every processor, and a flush to a disk, a carbon copy
    // or a bundle to split never holds up a loop's other connections.
    const std::int64_t length = request.GetContentLength();
    const std::size_t open = request.GetOpenConnectionCount();
    const bool aboutAlone = open >= 1 && open <= kMostConnectionsInline;
    if ((request.GetEventLoopCount() > 1 || aboutAlone) && length >= 0 && length <= kLargestInlineBody &&
        request.BodyBuffered() == static_cast<std::size_t>(length) && buffer_.StoresQuicklyInMemory()) {
        Serve(request, nullptr);
        return;
    }
    // A writer of the pool, shared between the addresses (WriterShares.h).
    // The shares look at the body through a weak reference: a post that
    // has finished (and its channel with it) is past their reach.
    WriterShares::Body body;
    body.length = length < 0 ? 0 : static_cast<std::uint64_t>(length);
    const std::weak_ptr<HTTPPlugInInterface> channel = request.weak_from_this();
    body.arrived = [channel, whole = body.length] {
        const std::shared_ptr<HTTPPlugInInterface> held = channel.lock();
        return held ? held->GetBodyArrived() : whole;
    };
    body.end = [channel] {
        if (const std::shared_ptr<HTTPPlugInInterface> held = channel.lock()) held->EndBody();
    };
    // The post waits for its turn by address; each writer that comes free
    // serves the next post in turn, so one task is queued for each post.
    WriterShares::Place place;
    const WriterShares::Work work = [this, &request](WriterShares::Place mine) { Serve(request, &mine); };
    if (!writerShares_.Admit(request.GetClientAddress(), std::move(body), work, place)) {
        RefuseBeyondWriterShare(request);
        return;
    }
    try {
        writers_.Submit([this] { writerShares_.RunNext(); });
    } catch (...) {
        // No writer runs: the post has not been taken by one.
        writerShares_.Leave(place);
        throw;
    }
}

void PostResultsPlugIn::RefuseBeyondWriterShare(HTTPPlugInInterface& request) {
    // Answered here, on the event loop: the refusal is all the post costs.
    RunPlugInRequestFrame(request, "PostResults: ", PlugInFailureStyle::UnhandledException,
                          [](ClientWriter& writer, PlugInLogFunctor* log) {
                              if (log) log->LogRefusal(kBeyondWriterShare, kBeyondWriterShare);
                              SendPostResultsReply(kOverloadedReply, writer, 200, false,
                                                   PostResultsSettings::ReadOverloadRetrySeconds());
                          });
}

void PostResultsPlugIn::Serve(HTTPPlugInInterface& request, const WriterShares::Place* place) {
    try {
        request.SetReadTimeout(static_cast<std::int64_t>(settings_.GetTimeoutSeconds()) * 1000000);
    } catch (const HTTPPlugInAbortException&) {
        // The connection is gone; the frame below meets the same abort.
    }
    RunPlugInRequestFrame(
        request, "PostResults: ", PlugInFailureStyle::UnhandledException,
        [this, &request, place](ClientWriter& writer, PlugInLogFunctor* log) {
            // A length beyond 32 bits is held at the largest one, which the
            // length check refuses, instead of being cut to a smaller one.
            const std::int64_t length = request.GetContentLength();
            const std::uint32_t clamped = length < 0 ? 0
                                          : length > std::numeric_limits<std::uint32_t>::max()
                                              ? std::numeric_limits<std::uint32_t>::max()
                                              : static_cast<std::uint32_t>(length);
            // Every line of the handler is a refusal; a fixed
            // text's first line names the reason.
            const PostResultsLog logText = [log](std::string_view text, std::string_view reason) {
                if (log) log->LogRefusal(reason.empty() ? PostResultsRefusalReason(text) : std::string(reason), text);
            };
            // The poster's address, and the agent a relay named for the post.
            const std::uint32_t from = request.GetClientAddress();
            const std::uint32_t agent = RelayedAgentOf(request);
            if (!place) {
                buffer_.HandlePostResults(writer, lock_, request.GetMethod(), clamped, logText, from, agent);
                return;
            }
            // A post cut to give its writer to another address's reads no
            // more of its body and is answered that it may try again.
            GivenUpPostClient client(writer, [this, place] { return writerShares_.IsCut(*place); });
            buffer_.HandlePostResults(client, lock_, request.GetMethod(), clamped, logText, from, agent);
        });
}

void PostResultsPlugIn::Start() {
    if (!configured_) {
        workerEnded_ = true;
        return;
    }
    buffer_.InitializeFileNumber(lock_);
    // A new service run after a stop: the last run's worker has ended (or
    // ends now), and this run's starts with the stop flag down.
    if (worker_.joinable()) worker_.join();
    stop_ = false;
    parentRelayURL_.Reread();
    const bool relaying = parentRelayURL_.GetText()[0] != '\0';
    buffer_.SetSharesFromFirstFile(relaying);
    if (!relaying) {
        workerEnded_ = true;
        return;
    }
    try {
        workerEnded_ = false;
        worker_ = std::thread([this] { RunForwardingWorker(); });
    } catch (...) {
        workerEnded_ = true;
        throw;
    }
}

bool PostResultsPlugIn::IsStopRequested() const { return stop_ || IsServiceStopping(); }

bool PostResultsPlugIn::ShouldForward() {
    const TimeInterval now = GetPerformanceCounterTime();
    accumulated_ += now - lastCheck_;
    lastCheck_ = now;
    resultTimeLimit_.Reread();
    return accumulated_ > TimeInterval::Seconds(resultTimeLimit_.GetValue());
}

void PostResultsPlugIn::SetParentFailure(bool failed) {
    std::lock_guard<std::mutex> hold(parentFailureLock_);
    parentFailure_ = failed;
}

bool PostResultsPlugIn::HasParentFailure() {
    std::lock_guard<std::mutex> hold(parentFailureLock_);
    return parentFailure_;
}

PostResultsPlugIn::Forwarded PostResultsPlugIn::ForwardBatch(std::uint32_t batchSize) {
    const std::function<bool()> stop = [this] { return IsStopRequested(); };
    // What the parent takes whole and fills, as this server's own bounds say
    // it: the bundle's bytes are bounded as well as its count, and its
    // nesting (ForwardingBatch.h).
    const ForwardingBounds bounds = BoundsForParent(batchSize, settings_.GetMaxPostLength(),
                                                    settings_.GetMaxCompressedSize(), settings_.GetMaxMessageDepth());
    ForwardingBatch batch;
    TemporaryFile bundle;
    try {
        batch = queue_.Choose(settings_.GetBufferDirectory(), bounds, stop);
        if (batch.files.empty() || IsStopRequested()) return Forwarded::kNothing;
        if (!batch.asItIs && !WriteForwardingBundle(batch, bundle.GetLocation(), stop)) return Forwarded::kNothing;
    } catch (const UnreadableReportFile& unreadable) {
        // Only a file that cannot be read is dropped, and only once the
        // batch has shrunk to it alone (the queue tries it first then).
        queue_.Unreadable(unreadable.location);
        if (batchSize == 1) {
            try {
                DeleteExistingFile(unreadable.location);
            } catch (const FileNotFoundError&) {
            } catch (const FileIOError&) {
                static LogRateLimit limit;
                LogIgnoredFailure(limit,
                                  "Could not delete the unreadable report file " + unreadable.location.GetSystemPath());
            }
        }
        throw FileIOError();
    }
    if (IsStopRequested()) return Forwarded::kNothing;

    postTimeoutSeconds_.Reread();
    parentRelayURL_.Reread();
    char captured[1023] = {};
    int status = 0;
    PostResultsStopFunctor stopFunctor(*this);
    GetPostConnectionSettings connection;
    // A file past the bundle's bounds alone goes as it is, as its agent sent it.
    const std::string path = (batch.asItIs ? batch.files.front() : bundle.GetLocation()).GetSystemPath();
    // One agent's files name that agent, for the parent to charge them to.
    std::string headers = std::string("User-Agent: ") + kGetPostDefaultUserAgent + "\r\n";
    if (batch.agent != 0) headers += std::string(kRelayedAgentHeader) + ": " + FormatReportSender(batch.agent) + "\r\n";
    const int result = HTTPPostCapturingHeader(
        parentRelayURL_.GetText(), path.c_str(), nullptr, kStatusHeaderCapture, captured, sizeof captured, &status,
        headers.c_str(), static_cast<int>(postTimeoutSeconds_.GetValue()), stopFunctor, connection);
    // A stop during the post leaves every file for the next run, whatever
    // the parent answered.
    if (IsStopRequested()) return Forwarded::kNothing;
    if (result != 0 || status != 200) throw PostToParentError();
    const char* value = captured;
    while (*value == ' ' || *value == '\t') ++value;
    if (LeadingDecimal(value) != 1) throw PostToParentError();
    queue_.Forwarded(batch);
    for (const FileLocation& location : batch.files) {
        if (IsStopRequested()) break;
        // A report that stays is forwarded again with a later batch.
        try {
            DeleteExistingFile(location);
        } catch (const FileNotFoundError&) {
        } catch (const FileIOError&) {
            static LogRateLimit limit;
            LogIgnoredFailure(limit, "Could not delete the forwarded report file " + location.GetSystemPath());
        }
    }
    return batch.asItIs ? Forwarded::kAlone : Forwarded::kBundle;
}

void PostResultsPlugIn::SleepSeconds(int count) {
    for (int second = 0; second < count && !IsStopRequested(); ++second)
        for (int slice = 0; slice < 10 && !IsStopRequested(); ++slice)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
}

void PostResultsPlugIn::RunForwardingWorker() {
    resultCountLimit_.Reread();
    batchSize_ = std::max<std::uint32_t>(resultCountLimit_.GetValue(), 1);
    while (!IsStopRequested()) {
        bool forward = false;
        try {
            forward = ShouldForward();
        } catch (...) {
            SleepSeconds(10);
            continue;
        }
        if (!forward) {
            SleepSeconds(1);
            continue;
        }
        try {
            const Forwarded sent = ForwardBatch(batchSize_);
            SetParentFailure(false);
            resultCountLimit_.Reread();
            batchSize_ = std::max<std::uint32_t>(resultCountLimit_.GetValue(), 1);
            // A file sent alone gathered nothing by waiting: the next
            // forward goes at once. A bundle waits for the next to gather.
            if (sent != Forwarded::kAlone) accumulated_ = TimeInterval();
            // Nothing waited: look again in a second, not at once (with
            // ResultTimeLimit 0 the worker would spin over an empty folder).
            if (sent == Forwarded::kNothing) SleepSeconds(1);
        } catch (...) {
            SetParentFailure(true);
            batchSize_ = std::max<std::uint32_t>(batchSize_ / 2, 1);
            SleepSeconds(1);
        }
    }
    workerEnded_ = true;
}
