#pragma once
// Whether each Patchel is relevant on each computer that reported on it, and
// when it first became relevant, last became relevant and last became not
// relevant: per Patchel the set of computers it is relevant on, and per
// Patchel and computer the result with its times. One per database session,
// refreshed incrementally by row version (PatchelResultTimeRefresh::Task),
// written into and read back from its section of the session cache file
// (PatchelResultTimeSection.h). Changes happen on the session's background
// thread; pages read under the global state's read hold.

#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

// One result; times in seconds since 1970-01-01 00:00 UTC, 0 for never.
struct PatchelResultTime {
    std::uint8_t IsRelevant = 0;
    std::int32_t FirstRelevant = 0;
    std::int32_t LastRelevant = 0;
    std::int32_t LastNonRelevant = 0;

    friend bool operator==(const PatchelResultTime&, const PatchelResultTime&) = default;
};

// One row of a refresh or of the cache file.
struct PatchelResultTimeRow {
    VNTPatchelID Patchel;
    ComputerID Computer = 0;
    PatchelResultTime Result;
};
using PatchelResultTimeRows = std::vector<PatchelResultTimeRow>;

using ComputerResultTimes = std::unordered_map<ComputerID, PatchelResultTime>;
using PatchelResultTimeMap = std::unordered_map<VNTPatchelID, ComputerResultTimes, VNTPatchelIDHash>;
using PatchelRelevanceMap = std::unordered_map<VNTPatchelID, ComputerGroupMembership, VNTPatchelIDHash>;

// What the computer-group store and the reports read of Patchel results.
class PatchelResultStoreInterface {
public:
    virtual ~PatchelResultStoreInterface();
    // NoSuchVNTPatchelID for a Patchel without an entry.
    virtual bool IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const = 0;
    // The empty set for a Patchel without an entry.
    virtual const ComputerGroupMembership& GetRelevantComputers(const VNTPatchelID& patchel) const = 0;
};

class PatchelResultTimeStore : public PatchelResultStoreInterface {
public:
    // The begin date (seconds since 1970, 0 for none) below which results
    // that are not relevant are not kept: read at every batch.
    using BeginDateSource = std::function<std::int64_t()>;

    PatchelResultTimeStore(ComputerStore& computers, BeginDateSource beginDate = {});
    PatchelResultTimeStore(const PatchelResultTimeStore&) = delete;
    PatchelResultTimeStore& operator=(const PatchelResultTimeStore&) = delete;

    // A refresh task with a copy of the pending computers.
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    void ProcessProgress(const PatchelResultTimeRows& rows);
    void ProcessRefreshComplete(std::uint64_t sequence, const std::set<ComputerID>& fetchedWhole);
    // Slot of the computer store's computers-changed signal.
    void ComputersChanged(const ComputerSet& added, const ComputerSet& removed);
    void SetSequenceNumber(std::uint64_t sequence) { sequence_ = sequence; }

    bool IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const override;
    const ComputerGroupMembership& GetRelevantComputers(const VNTPatchelID& patchel) const override;
    bool HasResultTime(const VNTPatchelID& patchel, ComputerID computer) const;

    const PatchelResultTimeMap& GetResultMap() const { return results_; }
    const PatchelRelevanceMap& GetRelevanceMap() const { return relevance_; }
    std::uint64_t GetSequenceNumber() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }
    const std::set<ComputerID>& GetPendingComputers() const { return pending_; }
    StoreSignal& GetChangedSignal() { return changed_; }
    std::uint64_t EstimateMemoryUsage() const;

private:
    ComputerStore& computers_;
    BeginDateSource beginDate_;
    PatchelRelevanceMap relevance_{100};
    PatchelResultTimeMap results_{100};
    std::uint64_t sequence_ = 0;
    StoreSignal changed_;
    bool loaded_ = false;
    std::set<ComputerID> pending_;
    ComputerGroupMembership empty_;
};

namespace PatchelResultTimeRefresh {

// Reads the results changed since the store's sequence number, and every
// result of the pending computers, in batches of 40,001 rows.
class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, PatchelResultTimeStore& store, std::uint64_t sequence,
         std::set<ComputerID> pending)
        : DatabaseBackgroundTask(connection), store_(store), sequence_(sequence), pending_(std::move(pending)) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    PatchelResultTimeStore& store_;
    std::uint64_t sequence_;
    std::set<ComputerID> pending_;
};

class Progress : public ForegroundTask {
public:
    Progress(PatchelResultTimeStore& store, PatchelResultTimeRows rows) : store_(store), rows_(std::move(rows)) {}
    void Run() override { store_.ProcessProgress(rows_); }

private:
    PatchelResultTimeStore& store_;
    PatchelResultTimeRows rows_;
};

class Complete : public ForegroundTask {
public:
    Complete(PatchelResultTimeStore& store, std::uint64_t sequence, std::set<ComputerID> fetched)
        : store_(store), sequence_(sequence), fetched_(std::move(fetched)) {}
    void Run() override { store_.ProcessRefreshComplete(sequence_, fetched_); }

private:
    PatchelResultTimeStore& store_;
    std::uint64_t sequence_;
    std::set<ComputerID> fetched_;
};

inline constexpr std::size_t kRefreshBatchLimit = 40000;

}  // namespace PatchelResultTimeRefresh
