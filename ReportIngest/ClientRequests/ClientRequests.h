#pragma once
// Requests of the fill service to the root server on its own machine, at
// the path "/clientregister" of this server's URL: ResendReport notifications
// for single computers (a worker thread drains the resend queue) and the
// periodic UpdateSequenceNumbers post of every computer's report number (a
// thread per post). Failures are logged and dropped; nothing is retried.

#include <atomic>
#include <cstdint>
#include <list>
#include <mutex>
#include <string>
#include <thread>

#include "ReportIngest/Acceptance/ReportNumberMap.h"
#include "ReportIngest/ClientRequests/ResendRequestQueue.h"
#include "Sharewell/Base/Exceptions.h"
#include "Windows/ClientNotification/ClientNotificationRequest.h"

// The ResendReport worker: while the stop flag is clear, waits up to 200 ms
// for a request and sends it; a failed send is logged to "critical". The
// thread is joined when the object goes; set the stop flag first.
class ResendReportWorker {
public:
    ResendReportWorker(ResendRequestQueue& queue, const std::atomic<bool>& stopFlag);
    ResendReportWorker(const ResendReportWorker&) = delete;
    ResendReportWorker& operator=(const ResendReportWorker&) = delete;
    ~ResendReportWorker();

private:
    void Run();

    ResendRequestQueue& queue_;
    const std::atomic<bool>& stopFlag_;
    std::thread thread_;
};

// The sequence-update posts in flight, each on a thread of its own with a
// copy of the map. Finished threads are collected at the next start; the
// destructor joins the rest (a set stop flag cancels their transfers).
class SequenceUpdateThreads {
public:
    explicit SequenceUpdateThreads(const std::atomic<bool>& stopFlag) : stopFlag_(stopFlag) {}
    SequenceUpdateThreads(const SequenceUpdateThreads&) = delete;
    SequenceUpdateThreads& operator=(const SequenceUpdateThreads&) = delete;
    ~SequenceUpdateThreads();

    // Copies the map and the URL and starts the post; returns at once.
    void StartSequenceUpdate(const ReportNumberMap& map, const std::string& url);
    // Waits for every post in flight; for tests and for the end of a run.
    void JoinAll();

private:
    struct Post {
        std::thread thread;
        std::atomic<bool> done{false};
    };
    void CollectFinished();

    const std::atomic<bool>& stopFlag_;
    std::mutex mutex_;
    std::list<Post> posts_;
};
