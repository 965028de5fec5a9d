#pragma once
// The computer store's refresh: the computers whose rows changed after the
// store's row-version mark (all of them on the first read), as changed
// report times and deletions; the progress is applied first, then the mark.

#include <cstdint>

#include "Store/Computer/ComputerStore.h"
#include "Store/Task/Tasks.h"

namespace ComputerRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, ComputerStore& store, std::uint64_t sequence, std::int32_t operatorID = 0)
        : DatabaseBackgroundTask(connection), store_(store), sequence_(sequence), operatorID_(operatorID) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    ComputerStore& store_;
    std::uint64_t sequence_;
    std::int32_t operatorID_;
};

class Progress : public ForegroundTask {
public:
    Progress(ComputerStore& store, ComputerReportTimes changed, ComputerSet deleted)
        : store_(store), changed_(std::move(changed)), deleted_(std::move(deleted)) {}
    void Run() override { store_.ProcessRefreshProgress(changed_, deleted_); }
    bool ChangedStores() const override { return !changed_.empty() || !deleted_.empty(); }

private:
    ComputerStore& store_;
    ComputerReportTimes changed_;
    ComputerSet deleted_;
};

class Complete : public ForegroundTask {
public:
    Complete(ComputerStore& store, std::uint64_t sequence) : store_(store), sequence_(sequence) {}
    void Run() override {
        firstLoad_ = !store_.IsLoaded();
        store_.ProcessRefreshComplete(sequence_);
    }
    bool ChangedStores() const override { return firstLoad_; }

private:
    ComputerStore& store_;
    std::uint64_t sequence_;
    bool firstLoad_ = true;
};

}  // namespace ComputerRefresh
