#pragma once
// The requests to have agents send a report again: queued by the report
// checks on the fill thread, sent one at a time by the ResendReport worker.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>

#include "ReportIngest/Acceptance/ResendReportRequest.h"
#include "Sharewell/Base/Exceptions.h"

// Pop found no record.
VNT_DECLARE_EXCEPTION(QueueIsEmpty, DebuggableException);

// A first-in first-out queue; limit 0 means none (the service's queue).
class ResendRequestQueue : public ResendRequestSink {
public:
    explicit ResendRequestQueue(std::size_t limit = 0) : limit_(limit) {}
    ResendRequestQueue(const ResendRequestQueue&) = delete;
    ResendRequestQueue& operator=(const ResendRequestQueue&) = delete;

    // Waits while a limited queue is full, then appends.
    void Push(ResendReportRequest request) override;
    // The first record; QueueIsEmpty when there is none.
    ResendReportRequest Pop();
    std::size_t Size() override;
    // Waits up to the time-out for a record; true when the queue holds one.
    bool WaitNotEmpty(std::uint32_t milliseconds) const;

private:
    mutable std::mutex mutex_;
    mutable std::condition_variable notEmpty_;
    std::condition_variable notFull_;
    const std::size_t limit_;
    std::deque<ResendReportRequest> records_;
};
