/*
 * Brings a store of action results up to date from the database. The queries feed rows to
 * ReceiveRow, which collects them and posts a Progress for each full batch; RunOnDatabase posts
 * the remainder and then one Complete. Complete hands the new sequence and the loaded computers to
 * the store and sweeps the shared results.
 */
#include "Store/ActionResult/ActionResultRefresh.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Queries/Computers/ComputerQueries.h"

// Made here, with the task, so the store builds without the queries.
std::unique_ptr<DatabaseBackgroundTask> ActionResultStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<ActionResultRefresh::AdminTask>(connection, *this, sequence_, pendingComputers_,
                                                            removedComputers_);
}

namespace ActionResultRefresh {

Task::Task(DatabaseConnection& connection, ActionResultStore& store, std::int64_t sequence,
           ComputerIDSet computersToLoad, ComputerIDSet removedComputers)
    : DatabaseBackgroundTask(connection),
      store_(store),
      sequence_(sequence),
      computersToLoad_(std::move(computersToLoad)),
      removedComputers_(std::move(removedComputers)) {
    // Reserving the full batch at once means that filling it never reallocates.
    batch_.reserve(batchLimit_);
}

void Task::ReceiveRow(const ActionResultRow& row) {
    ActionResultRefreshRow refreshRow;
    refreshRow.action = static_cast<ActionID>(row.ActionID);
    refreshRow.computer = static_cast<ComputerID>(row.ComputerID);
    refreshRow.result =
        ActionResult(static_cast<std::uint16_t>(row.TryCount), static_cast<std::uint16_t>(row.RetryCount),
                     static_cast<std::uint8_t>(row.LineNumber), static_cast<std::int8_t>(row.State), false);
    batch_.push_back(refreshRow);
    // With a limit of 1000, for instance, 2500 rows make two posts here and leave 500 for
    // RunOnDatabase.
    if (batch_.size() == batchLimit_) PostBatch();
}

void Task::PostBatch() {
    receiver_->Post(std::make_unique<Progress>(std::move(batch_), store_), typeid(*this));
    // A moved-from vector has no guaranteed content, so a new one is put in its place.
    batch_ = ActionResultRefreshRows();
    batch_.reserve(batchLimit_);
}

void AdminTask::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    // Must be set before the first query, because rows arriving during it may already fill a batch
    // and post it.
    receiver_ = &receiver;
    const SQLHDBC handle = connection.GetODBCHandle();
    // The returned sequence bounds the later queries and is what Complete passes to the store.
    const auto upper =
        static_cast<std::int64_t>(GetChangedActionResults(handle, *this, static_cast<std::uint64_t>(sequence_), 0));
    if (sequence_ != 0 && !removedComputers_.empty()) {
        const ComputerIDSet back = FindComputersBack(handle, removedComputers_, static_cast<std::uint64_t>(sequence_),
                                                     static_cast<std::uint64_t>(upper));
        // The computers found are added before the next query, so it covers them too, and Complete
        // reports them as loaded.
        computersToLoad_.insert(back.begin(), back.end());
    }
    GetActionResultsOfComputers(handle, *this, static_cast<std::uint64_t>(upper), computersToLoad_);
    // The remainder has to be posted before Complete, which closes the refresh.
    if (!batch_.empty()) PostBatch();
    receiver.Post(std::make_unique<Complete>(upper, computersToLoad_, store_), typeid(*this));
}

void Complete::Run() {
    // Worked out before the store processes the completion, so it reflects whether the store was
    // loaded until now.
    changed_ = !store_.IsLoaded() || !computersLoaded_.empty();
    store_.ProcessResultRefreshComplete(sequence_, computersLoaded_);
    // Swept last, so that results which lost their last pointer during the refresh go as well.
    SharedActionResultSet::GarbageCollectSharedActionResults();
}

}  // namespace ActionResultRefresh
