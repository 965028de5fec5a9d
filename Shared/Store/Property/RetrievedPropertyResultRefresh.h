#pragma once
// The result store's two background tasks. RefreshTask streams every change
// of the loaded result sets through the master cache (Update) and applies
// them in batches, then the completion. LoadResultSetTask loads one result
// set the same way; its batches carry a tag that names no task class, so a
// pending load never holds back a refresh, and loads are never discarded as
// duplicates. A load that fails is reported to the store, which loads the
// set again after the next refresh.

#include <cstdint>

#include "Store/Property/PropertyResultCache.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Task/Tasks.h"

namespace RetrievedPropertyResultRefresh {

class RefreshTask : public DatabaseBackgroundTask {
public:
    RefreshTask(RetrievedPropertyResultStore& store, PropertyResultMasterCache& cache, DatabaseConnection& connection,
                PropertyResultSourceMaker makeSource, std::uint32_t userID, std::uint32_t batchSize)
        : DatabaseBackgroundTask(connection),
          store_(store),
          cache_(cache),
          makeSource_(std::move(makeSource)),
          userID_(userID),
          batchSize_(batchSize) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    RetrievedPropertyResultStore& store_;
    PropertyResultMasterCache& cache_;
    PropertyResultSourceMaker makeSource_;
    std::uint32_t userID_;
    std::uint32_t batchSize_;
};

class LoadResultSetTask : public DatabaseBackgroundTask {
public:
    LoadResultSetTask(RetrievedPropertyResultStore& store, PropertyResultMasterCache& cache,
                      DatabaseConnection& connection, PropertyResultSourceMaker makeSource, std::uint32_t userID,
                      ResultSetKey key, std::uint32_t batchSize)
        : DatabaseBackgroundTask(connection),
          store_(store),
          cache_(cache),
          makeSource_(std::move(makeSource)),
          userID_(userID),
          key_(std::move(key)),
          batchSize_(batchSize) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;
    bool IsDuplicateOf(const BackgroundTask&) const override { return false; }

    const ResultSetKey& GetKey() const { return key_; }

private:
    RetrievedPropertyResultStore& store_;
    PropertyResultMasterCache& cache_;
    PropertyResultSourceMaker makeSource_;
    std::uint32_t userID_;
    ResultSetKey key_;
    std::uint32_t batchSize_;
};

}  // namespace RetrievedPropertyResultRefresh
