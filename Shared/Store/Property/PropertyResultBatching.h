#pragma once
// Turning result rows into shared result records on the task worker and
// handing them to the result store in batches, one foreground task per
// batch. A row that breaks a rule is logged to "critical" and dropped.

#include <cstdint>
#include <functional>
#include <string>
#include <typeinfo>
#include <vector>

#include "Sharewell/Time/Stopwatch.h"
#include "Store/Property/PropertyResultRows.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "Store/Task/Tasks.h"

struct PropertyResultEntry {
    RetrievedPropertyID Property;
    ComputerID Computer = 0;
    RetrievedPropertyResultPtr Result;
};

using PropertyResultEntries = std::vector<PropertyResultEntry>;

// What the batches are applied to: the retrieved-property result store.
class PropertyResultProcessor {
public:
    virtual ~PropertyResultProcessor() = default;
    virtual void ProcessProgress(const PropertyResultEntries& entries) = 0;
};

class PropertyResultProgress : public ForegroundTask {
public:
    PropertyResultProgress(PropertyResultEntries entries, PropertyResultProcessor& store)
        : entries_(std::move(entries)), store_(store) {}
    void Run() override { store_.ProcessProgress(entries_); }
    // The result store counts its own changes (its change count).
    bool ChangedStores() const override { return false; }

private:
    PropertyResultEntries entries_;
    PropertyResultProcessor& store_;
};

class PropertyResultBatcher : public PropertyResultReceiver {
public:
    PropertyResultBatcher(PropertyResultProcessor& store, std::uint32_t batchSize, ForegroundTaskReceiver& receiver,
                          const std::type_info& tag);

    void ReceiveRow(const PropertyResultRow& row) override;
    // Posts what is left as a last batch, then the completion function, both
    // with the batcher's tag, so the store sees every batch first.
    void Finish(std::function<void()> completion);

private:
    void PostBatch();

    PropertyResultProcessor& store_;
    std::uint32_t batchSize_;
    PropertyResultEntries batch_;
    ForegroundTaskReceiver& receiver_;
    const std::type_info& tag_;
};

// Reports to a log how many rows passed and how fast: every `interval` rows
// and at EndRows ("N rows, S sec", then "R rows/sec" when time has passed).
class RowPerformanceCounter : public PropertyResultReceiver {
public:
    RowPerformanceCounter(std::uint64_t interval, std::string logName);

    void BeginRows() override;
    void ReceiveRow(const PropertyResultRow& row) override;
    void EndRows() override;

    std::uint64_t GetCount() const { return count_; }

private:
    void Report();

    std::uint64_t interval_;
    std::uint64_t count_ = 0;
    std::string logName_;
    Stopwatch stopwatch_;
};
