#pragma once
// PostResultsPlugIn: the plug-in of "cgi-bin\vivazododuvo\PostResults.exe".
// Each request stores the posted report in the buffer directory (through
// ResultsBuffer) on one of a fixed pool of writer threads: twice as many as
// the processors the process may run on when the buffer directory lives in
// memory (more would only wait for each other), 64 when it is on a disk
// (posts flushing at once share the file system's journal commits), the
// posts waiting for them served in turns by address (WriterShares.h). (A post about alone on the server, whose file
// lands in memory, is stored on the connection manager's thread instead.) The server launches a post only once its body
// has arrived (or its first 64 KiB), so a writer seldom waits for a client. When ParentRelayURL is set, Start also
// launches a forwarding worker: every ResultTimeLimit seconds it packs the
// buffer directory's report files into one compressed bundle of "PRFILE:"
// records, as many as the parent takes whole, in turns by the agents that
// posted them (ForwardingBatch.h), posts it to the parent relay and deletes
// the files the parent took. A file that goes alone, as it is, is followed
// by the next forward at once: it gathers nothing by waiting, and the files
// behind it would wait for it. While that fails, reports from this machine
// (127.0.0.1) are refused and the batches shrink. A post holding one
// agent's files names that agent to the parent (kRelayedAgentHeader), and a
// post naming one here has its files stored under that agent's name.

#include <atomic>
#include <cstdint>
#include <mutex>
#include <thread>

#include "RootServer/Results/ForwardingBatch.h"
#include "RootServer/Results/PostResultsSettings.h"
#include "RootServer/Results/ResultsBuffer.h"
#include "RootServer/Results/WriterShares.h"
#include "Sharewell/HTTP/Server/HTTPPlugIn.h"
#include "Sharewell/Settings/Configuration.h"
#include "Sharewell/Threads/CriticalSection.h"
#include "Sharewell/Threads/WorkerPool.h"
#include "Sharewell/Time/Instant.h"

class HTTPPlugInInterface;

class PostResultsPlugIn : public HTTPPlugIn {
public:
    static constexpr const char* kLocalClientRejected = "Local client rejected because of failure to post to parent.";
    static constexpr const char* kStatusHeaderCapture = "x-vantrel-zazadivi-status:";

    // The process-wide plug-in over the process-wide settings and buffer.
    PostResultsPlugIn();
    // Over the given settings and buffer, registered under the path.
    PostResultsPlugIn(ResultsBuffer& buffer, const PostResultsSettings& settings, const char* path);
    // Stops the worker and waits for it to end.
    ~PostResultsPlugIn() override;

    // PostResultsConfigurationError when not configured; ExceptionPL
    // kLocalClientRejected for a client at 127.0.0.1 while posts to the
    // parent fail; otherwise starts the request thread.
    void Launch(HTTPPlugInInterface& request) override;
    // Initialises the file numbers and, with a ParentRelayURL, starts the
    // forwarding worker.
    void Start() override;
    void Stop() override { stop_ = true; }
    bool IsStopped() override { return workerEnded_; }

    // True once more than ResultTimeLimit seconds have gathered since the
    // last successful forward.
    bool ShouldForward();
    // What a forward sent.
    enum class Forwarded {
        kNothing,  // nothing waited (or a stop came first)
        kBundle,
        kAlone,  // one file as it is
    };
    // Packs up to batchSize report files, in turns by their agents, into a
    // bundle the parent takes whole (its bytes and nesting bounded as well,
    // ForwardingBatch.h), posts it to the parent and deletes the files it
    // took; a file that goes alone goes as it is, when its turn leads.
    // PostToParentError (or the file errors) on failure, with nothing
    // deleted.
    Forwarded ForwardBatch(std::uint32_t batchSize);
    void SetParentFailure(bool failed);
    bool HasParentFailure();

    // The worker's current batch size (0 before it starts).
    std::uint32_t GetBatchSize() const { return batchSize_; }

    // Writer threads started so far, and the most there may be (for tests).
    std::size_t GetWriterThreadCount() { return writers_.GetThreadCount(); }
    std::size_t GetWriterThreadLimit() const { return writers_.GetThreadLimit(); }

    // The plug-in's stop flag or the service's.
    bool IsStopRequested() const;
    CriticalSection& GetCriticalSection() { return lock_; }

    // Writers' posts now, all addresses' or one's (for tests).
    std::size_t GetWriterPostCount() const { return writerShares_.GetHeld(); }
    std::size_t GetWriterPostCount(std::uint32_t address) const { return writerShares_.GetHeld(address); }

private:
    // place: the post's among the writers' (WriterShares.h); null for a
    // post stored on the event loop.
    void Serve(HTTPPlugInInterface& request, const WriterShares::Place* place);
    // The answer of a post refused at once for its address's share of the
    // writers.
    void RefuseBeyondWriterShare(HTTPPlugInInterface& request);
    void RunForwardingWorker();
    // Sleeps up to `count` seconds, ending early on a stop request.
    void SleepSeconds(int count);

    ResultsBuffer& buffer_;
    const PostResultsSettings& settings_;
    CriticalSection lock_;
    std::atomic<bool> workerEnded_{false};
    std::atomic<bool> stop_{false};
    ConfigurationNumber resultCountLimit_;
    TimeInterval accumulated_;
    TimeInterval lastCheck_;
    ConfigurationNumber resultTimeLimit_;
    ConfigurationString parentRelayURL_;
    ConfigurationNumber postTimeoutSeconds_;
    const bool configured_;
    bool parentFailure_ = false;
    std::mutex parentFailureLock_;
    std::atomic<std::uint32_t> batchSize_{0};
    // The worker's: the files waiting and whose turn leads.
    ForwardingQueue queue_;
    std::thread worker_;
    // Last: the writers finish their posts before anything else goes (the
    // shares before them).
    WriterShares writerShares_;
    WorkerPool writers_;
};
