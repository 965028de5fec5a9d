#include "ReportIngest/ClientRequests/ResendRequestQueue.h"

#include <chrono>

void ResendRequestQueue::Push(ResendReportRequest request) {
    std::unique_lock<std::mutex> lock(mutex_);
    notFull_.wait(lock, [this] { return limit_ == 0 || records_.size() < limit_; });
    records_.push_back(std::move(request));
    notEmpty_.notify_all();
}

ResendReportRequest ResendRequestQueue::Pop() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (records_.empty()) throw QueueIsEmpty();
    ResendReportRequest first = std::move(records_.front());
    records_.pop_front();
    notFull_.notify_one();
    return first;
}

std::size_t ResendRequestQueue::Size() {
    std::lock_guard<std::mutex> lock(mutex_);
    return records_.size();
}

bool ResendRequestQueue::WaitNotEmpty(std::uint32_t milliseconds) const {
    std::unique_lock<std::mutex> lock(mutex_);
    return notEmpty_.wait_for(lock, std::chrono::milliseconds(milliseconds), [this] { return !records_.empty(); });
}
