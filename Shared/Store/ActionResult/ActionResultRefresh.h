#pragma once
// The action-result store's refresh: on the worker, the results changed
// after the store's sequence number and every result of the computers that
// were pending when the task was made, and of the removed computers whose
// rows came back (not deleted any more) in the same range, in batches of
// 20000 rows; on the background thread, the batches and then the completion.
// A computer that comes back keeps results whose rows did not move while it
// was deleted, which the changed rows alone would never bring: they are read
// in the refresh that brings the computer back, so that no page shows it
// without them.

#include <cstdint>
#include <typeinfo>

#include "Database/Queries/Results/ActionResults.h"
#include "Store/ActionResult/ActionResultStore.h"
#include "Store/Task/Tasks.h"

namespace ActionResultRefresh {

class Task : public DatabaseBackgroundTask, public ActionResultsRowReceiver {
public:
    // The sequence number, the pending and the removed computers are copies
    // taken when the task is made, so the worker never reads the store.
    Task(DatabaseConnection& connection, ActionResultStore& store, std::int64_t sequence, ComputerIDSet computersToLoad,
         ComputerIDSet removedComputers);

    // The row receiver: one refresh row per fetched row; a full batch is
    // posted at once.
    void ReceiveRow(const ActionResultRow& row) override;

protected:
    void PostBatch();

    std::uint32_t batchLimit_ = ActionResultStore::kBatchLimit;
    ActionResultStore& store_;
    std::int64_t sequence_;
    ActionResultRefreshRows batch_;
    ComputerIDSet computersToLoad_;
    ComputerIDSet removedComputers_;
    ForegroundTaskReceiver* receiver_ = nullptr;
};

// The refresh of every operator: user 0.
class AdminTask : public Task {
public:
    using Task::Task;
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;
};

class Progress : public ForegroundTask {
public:
    Progress(ActionResultRefreshRows batch, ActionResultStore& store) : batch_(std::move(batch)), store_(store) {}
    void Run() override { store_.ProcessResultRefreshProgress(batch_); }
    bool ChangedStores() const override { return !batch_.empty(); }

private:
    ActionResultRefreshRows batch_;
    ActionResultStore& store_;
};

class Complete : public ForegroundTask {
public:
    Complete(std::int64_t sequence, ComputerIDSet computersLoaded, ActionResultStore& store)
        : sequence_(sequence), computersLoaded_(std::move(computersLoaded)), store_(store) {}
    void Run() override;
    bool ChangedStores() const override { return changed_; }

private:
    bool changed_ = true;
    std::int64_t sequence_;
    ComputerIDSet computersLoaded_;
    ActionResultStore& store_;
};

}  // namespace ActionResultRefresh
