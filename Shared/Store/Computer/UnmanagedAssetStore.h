#pragma once
// Unmanaged assets (devices scanned without an agent): the assets with their
// field values, the kinds of field and the scan sources, reloaded whole as
// one consistent snapshot when the sources' row version grew. Changes
// happen on the session's background thread.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <memory>

#include "Database/Queries/Computers/UnmanagedAssets.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

class UnmanagedAssetStore {
public:
    UnmanagedAssetStore() = default;
    UnmanagedAssetStore(const UnmanagedAssetStore&) = delete;
    UnmanagedAssetStore& operator=(const UnmanagedAssetStore&) = delete;

    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    void ProcessRefreshComplete(UnmanagedAssetMap& assets, UnmanagedAssetFieldTypeMap& fieldTypes,
                                UnmanagedAssetSourceMap& sources, std::uint64_t sequence);

    const UnmanagedAssetMap& GetAssets() const { return assets_; }
    const UnmanagedAssetFieldTypeMap& GetFieldTypes() const { return fieldTypes_; }
    const UnmanagedAssetSourceMap& GetSources() const { return sources_; }
    std::uint64_t GetSequence() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }
    StoreSignal& GetChangedSignal() { return changed_; }
    StoreSignal& GetLoadedSignal() { return loadedSignal_; }

    // "Unmanaged Asset Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;

private:
    UnmanagedAssetMap assets_;
    UnmanagedAssetFieldTypeMap fieldTypes_;
    UnmanagedAssetSourceMap sources_;
    std::uint64_t sequence_ = 0;
    bool loaded_ = false;
    StoreSignal changed_;
    StoreSignal loadedSignal_;
};

namespace UnmanagedAssetRefresh {

// Reads a snapshot below the sources' high-water mark, trying again (3
// times in all) when the tables change while they are read.
class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, UnmanagedAssetStore& store, std::uint64_t sequence, bool loaded)
        : DatabaseBackgroundTask(connection), store_(store), sequence_(sequence), loaded_(loaded) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    UnmanagedAssetStore& store_;
    std::uint64_t sequence_;
    bool loaded_;
};

}  // namespace UnmanagedAssetRefresh
