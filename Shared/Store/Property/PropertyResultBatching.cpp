#include "Store/Property/PropertyResultBatching.h"

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Store/Task/SignalTasks.h"

PropertyResultBatcher::PropertyResultBatcher(PropertyResultProcessor& store, std::uint32_t batchSize,
                                             ForegroundTaskReceiver& receiver, const std::type_info& tag)
    : store_(store), batchSize_(batchSize), receiver_(receiver), tag_(tag) {
    batch_.reserve(batchSize_);
}

void PropertyResultBatcher::ReceiveRow(const PropertyResultRow& row) {
    try {
        RetrievedPropertyResultPtr result(new RetrievedPropertyResult(static_cast<std::uint32_t>(row.ResultsCount),
                                                                      row.IsPlural, row.IsFailure, row.ResultsText));
        batch_.push_back(
            PropertyResultEntry{GetRowProperty(row), static_cast<ComputerID>(row.ComputerID), std::move(result)});
    } catch (...) {
        LogStream("critical") << "WARNING: Discarded question result: " << DescribeCurrentException();
    }
    if (batch_.size() == batchSize_) PostBatch();
}

void PropertyResultBatcher::PostBatch() {
    receiver_.Post(std::make_unique<PropertyResultProgress>(std::move(batch_), store_), tag_);
    batch_ = PropertyResultEntries();
    batch_.reserve(batchSize_);
}

void PropertyResultBatcher::Finish(std::function<void()> completion) {
    if (!batch_.empty()) PostBatch();
    // The result store counts its own changes.
    receiver_.Post(std::make_unique<ForegroundTaskFunction>(std::move(completion), false), tag_);
}

RowPerformanceCounter::RowPerformanceCounter(std::uint64_t interval, std::string logName)
    : interval_(interval), logName_(std::move(logName)) {}

void RowPerformanceCounter::BeginRows() { stopwatch_.Start(); }

void RowPerformanceCounter::ReceiveRow(const PropertyResultRow&) {
    ++count_;
    if (interval_ != 0 && count_ % interval_ == 0) Report();
}

void RowPerformanceCounter::EndRows() {
    Report();
    stopwatch_.Stop();
}

void RowPerformanceCounter::Report() {
    const std::uint64_t milliseconds = static_cast<std::uint64_t>(stopwatch_.GetElapsed().GetMilliseconds());
    LogStream(logName_) << count_ << " rows, " << milliseconds / 1000 << " sec";
    if (milliseconds != 0) LogStream(logName_) << count_ * 1000 / milliseconds << " rows/sec";
}
