#include "Store/Property/RetrievedPropertyResultRefresh.h"

#include "Store/Task/SignalTasks.h"

namespace RetrievedPropertyResultRefresh {

void RefreshTask::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    std::unique_ptr<PropertyResultDataSource> source = makeSource_(connection, userID_);
    RowPerformanceCounter counter(batchSize_, "performance");
    PropertyResultBatcher batcher(store_, batchSize_, receiver, typeid(*this));
    PropertyResultTee tee(counter, batcher);
    cache_.Update(*source, tee);
    RetrievedPropertyResultStore& store = store_;
    batcher.Finish([&store] { store.ProcessRefreshComplete(); });
}

void LoadResultSetTask::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    // A tag that names no task class: a pending load blocks nothing.
    const std::type_info& tag = typeid(int);
    RetrievedPropertyResultStore& store = store_;
    const ResultSetKey key = key_;
    try {
        std::unique_ptr<PropertyResultDataSource> source = makeSource_(connection, userID_);
        RowPerformanceCounter counter(batchSize_, "performance");
        PropertyResultBatcher batcher(store_, batchSize_, receiver, tag);
        PropertyResultTee tee(counter, batcher);
        cache_.LoadResultSet(key_, *source, tee);
        batcher.Finish([&store, key] { store.ProcessLoadResultSetComplete(key); });
    } catch (...) {
        // The set is not left loading for the rest of the session; the
        // task framework still logs the failure.
        receiver.Post(
            std::make_unique<ForegroundTaskFunction>([&store, key] { store.ProcessLoadResultSetFailed(key); }, false),
            tag);
        throw;
    }
}

}  // namespace RetrievedPropertyResultRefresh
