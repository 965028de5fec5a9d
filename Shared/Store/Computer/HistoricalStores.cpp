#include "Store/Computer/HistoricalStores.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Store/Task/SignalTasks.h"

std::int64_t GetHistoricalPatchelTotal(const HistoricalPatchelCount& count) {
    std::int64_t total = 0;
    for (const auto& [severity, relevant] : count.Counts) total += relevant;
    return total;
}

namespace {

template <typename Store, typename Map>
class ReplaceCountsComplete : public ForegroundTask {
public:
    ReplaceCountsComplete(Store& store, Map counts) : store_(store), counts_(std::move(counts)) {}
    void Run() override {
        changed_ = !store_.IsLoaded() || store_.GetCounts() != counts_;
        store_.ReplaceCounts(counts_);
    }
    bool ChangedStores() const override { return changed_; }

private:
    Store& store_;
    Map counts_;
    bool changed_ = true;
};

using PatchelCounts = std::map<Instant, HistoricalPatchelCount>;
using ComputerCounts = std::map<Instant, std::uint32_t>;
using HistoricalPatchelRefresh =
    HistoricalRefreshTask<HistoricalPatchelStore, PatchelCounts, &FetchHistoricalPatchelCounts>;
using HistoricalComputerRefresh =
    HistoricalRefreshTask<HistoricalComputerStore, ComputerCounts, &FetchHistoricalComputerCounts>;

}  // namespace

template <typename Store, typename Map, void (*Fetch)(SQLHDBC, Map&)>
void HistoricalRefreshTask<Store, Map, Fetch>::RunOnDatabase(DatabaseConnection& connection,
                                                             ForegroundTaskReceiver& receiver) {
    Map counts;
    Fetch(connection.GetODBCHandle(), counts);
    receiver.Post(std::make_unique<ReplaceCountsComplete<Store, Map>>(store_, std::move(counts)), typeid(*this));
}

std::unique_ptr<DatabaseBackgroundTask> HistoricalPatchelStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<HistoricalPatchelRefresh>(connection, *this);
}

std::unique_ptr<DatabaseBackgroundTask> HistoricalComputerStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<HistoricalComputerRefresh>(connection, *this);
}

std::uint64_t HistoricalPatchelStore::EstimateMemoryUse() const {
    std::uint64_t bytes = 0;
    for (const auto& [time, count] : GetCounts()) {
        bytes += 56;
        for (const auto& [severity, relevant] : count.Counts) bytes += 32 + severity.size();
    }
    return bytes;
}
