#include "Store/Computer/UnmanagedAssetStore.h"

#include "Database/Interface/DatabaseConnection.h"

std::unique_ptr<DatabaseBackgroundTask> UnmanagedAssetStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<UnmanagedAssetRefresh::Task>(connection, *this, sequence_, loaded_);
}

void UnmanagedAssetStore::ProcessRefreshComplete(UnmanagedAssetMap& assets, UnmanagedAssetFieldTypeMap& fieldTypes,
                                                 UnmanagedAssetSourceMap& sources, std::uint64_t sequence) {
    assets_.swap(assets);
    fieldTypes_.swap(fieldTypes);
    sources_.swap(sources);
    sequence_ = sequence;
    if (!loaded_) {
        loaded_ = true;
        loadedSignal_();
    }
    changed_();
}

std::uint64_t UnmanagedAssetStore::EstimateMemoryUse() const {
    std::uint64_t bytes = 0;
    for (const auto& [id, asset] : assets_) {
        bytes += 56;
        for (const auto& [field, contents] : asset.Fields) bytes += 32 + contents.size();
    }
    for (const auto& [id, type] : fieldTypes_) bytes += 36 + type.FieldName.size();
    for (const auto& [id, name] : sources_) bytes += 32 + name.size();
    return bytes;
}

namespace UnmanagedAssetRefresh {

namespace {

class Complete : public ForegroundTask {
public:
    Complete(UnmanagedAssetStore& store, UnmanagedAssetMap assets, UnmanagedAssetFieldTypeMap fieldTypes,
             UnmanagedAssetSourceMap sources, std::uint64_t sequence)
        : store_(store),
          assets_(std::move(assets)),
          fieldTypes_(std::move(fieldTypes)),
          sources_(std::move(sources)),
          sequence_(sequence) {}
    void Run() override {
        changed_ = !store_.IsLoaded() || store_.GetAssets() != assets_ || store_.GetFieldTypes() != fieldTypes_ ||
                   store_.GetSources() != sources_;
        store_.ProcessRefreshComplete(assets_, fieldTypes_, sources_, sequence_);
    }
    bool ChangedStores() const override { return changed_; }

private:
    bool changed_ = true;
    UnmanagedAssetStore& store_;
    UnmanagedAssetMap assets_;
    UnmanagedAssetFieldTypeMap fieldTypes_;
    UnmanagedAssetSourceMap sources_;
    std::uint64_t sequence_;
};

constexpr int kAttempts = 3;

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    const SQLHDBC handle = connection.GetODBCHandle();
    std::uint64_t mark = GetUnmanagedAssetHighWaterMark(handle);
    // A deployment without sources has nothing to read; its empty store is
    // loaded all the same, so the pages do not wait for it.
    if (mark == 0 && !loaded_) {
        receiver.Post(std::make_unique<Complete>(store_, UnmanagedAssetMap(), UnmanagedAssetFieldTypeMap(),
                                                 UnmanagedAssetSourceMap(), 0),
                      typeid(*this));
        return;
    }
    if (mark <= sequence_) return;
    for (int attempt = 0; attempt < kAttempts; ++attempt) {
        UnmanagedAssetMap assets;
        UnmanagedAssetFieldTypeMap fieldTypes;
        UnmanagedAssetSourceMap sources;
        if (FetchUnmanagedAssetSources(handle, sources, mark) && FetchUnmanagedAssets(handle, assets, mark) &&
            FetchUnmanagedAssetFieldTypes(handle, fieldTypes, mark) &&
            FetchUnmanagedAssetFields(handle, assets, mark)) {
            receiver.Post(
                std::make_unique<Complete>(store_, std::move(assets), std::move(fieldTypes), std::move(sources), mark),
                typeid(*this));
            return;
        }
        mark = GetUnmanagedAssetHighWaterMark(handle);
    }
}

}  // namespace UnmanagedAssetRefresh
