#pragma once
// The history the charts show: how many computers reported at each sample
// time, and how many Patchels were relevant at each sample time by severity.
// Each store is reloaded whole on every refresh; the completion swaps the
// new counts in and marks the store loaded (no signal).

#include <cstdint>
#include <map>
#include <memory>

#include "Database/Queries/History/HistoryQueries.h"
#include "Sharewell/Time/Instant.h"
#include "Store/Task/Tasks.h"

// The relevant Patchels of a sample over all severities.
std::int64_t GetHistoricalPatchelTotal(const HistoricalPatchelCount& count);

template <typename Map>
class HistoricalStore {
public:
    HistoricalStore() = default;
    HistoricalStore(const HistoricalStore&) = delete;
    HistoricalStore& operator=(const HistoricalStore&) = delete;

    void ReplaceCounts(Map& counts) {
        counts_.swap(counts);
        loaded_ = true;
    }
    const Map& GetCounts() const { return counts_; }
    bool IsLoaded() const { return loaded_; }

private:
    Map counts_;
    bool loaded_ = false;
};

class HistoricalPatchelStore : public HistoricalStore<std::map<Instant, HistoricalPatchelCount>> {
public:
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // "Historical Patchel Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;
};

class HistoricalComputerStore : public HistoricalStore<std::map<Instant, std::uint32_t>> {
public:
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // "Historical Computer Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const { return GetCounts().size() * 12; }
};

// The refresh of either store: read the table whole, then swap it in.
template <typename Store, typename Map, void (*Fetch)(SQLHDBC, Map&)>
class HistoricalRefreshTask : public DatabaseBackgroundTask {
public:
    HistoricalRefreshTask(DatabaseConnection& connection, Store& store)
        : DatabaseBackgroundTask(connection), store_(store) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    Store& store_;
};
