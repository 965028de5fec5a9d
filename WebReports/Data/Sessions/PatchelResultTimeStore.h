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
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Computer/ComputerStore.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"
#include "WebReports/Data/Context/VisibleComputerSet.h"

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

struct StoredPatchelResult;
// The result of the computer of that index in a column's results (ordered by
// computer index), or the end.
std::vector<StoredPatchelResult>::const_iterator FindComputerIndexIn(const std::vector<StoredPatchelResult>& results,
                                                                     std::uint32_t computerIndex);

// One result as the store keeps it (16 bytes): the computer by its index in
// the database's computer index (Store/Computer/ComputerIndex.h), which the
// visible computer sets are bit vectors over, and the relevance in the
// lowest bit of the same word.
struct StoredPatchelResult {
    std::uint32_t indexAndRelevance = 0;  // computer index << 1 | IsRelevant
    std::int32_t FirstRelevant = 0;
    std::int32_t LastRelevant = 0;
    std::int32_t LastNonRelevant = 0;

    std::uint32_t GetComputerIndex() const { return indexAndRelevance >> 1; }
    bool IsRelevant() const { return (indexAndRelevance & 1) != 0; }
    PatchelResultTime GetTime() const {
        return PatchelResultTime{static_cast<std::uint8_t>(indexAndRelevance & 1), FirstRelevant, LastRelevant,
                                 LastNonRelevant};
    }
};

// The results of one Patchel, ordered by computer index, and the computers
// it is relevant on.
class PatchelResultColumn {
public:
    PatchelResultColumn(const VNTPatchelID& patchel, ComputerIndex& index)
        : patchel_(patchel), relevant_(index, true) {}

    const VNTPatchelID& GetPatchel() const { return patchel_; }
    const std::vector<StoredPatchelResult>& GetResults() const { return results_; }
    std::size_t Size() const { return results_.size(); }
    const ComputerGroupMembership& GetRelevantComputers() const { return relevant_; }
    // The result of the computer of that index, or null.
    const StoredPatchelResult* Find(std::uint32_t computerIndex) const;
    // How many of the results say relevant.
    std::uint32_t CountRelevant() const { return relevantResults_; }

private:
    friend class PatchelResultTimeStore;

    VNTPatchelID patchel_;
    std::vector<StoredPatchelResult> results_;
    std::uint32_t relevantResults_ = 0;
    ComputerGroupMembership relevant_;
};

// One column's results among the computers a login may see.
struct PatchelResultCounts {
    std::uint32_t relevant = 0;
    std::uint32_t other = 0;
};
using PatchelResultCountTable = std::vector<PatchelResultCounts>;  // by column number

// What the computer-group store and the reports read of Patchel results.
class PatchelResultStoreInterface {
public:
    virtual ~PatchelResultStoreInterface();
    // NoSuchVNTPatchelID for a Patchel without an entry.
    virtual bool IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const = 0;
    // The empty set for a Patchel without an entry.
    virtual const ComputerGroupMembership& GetRelevantComputers(const VNTPatchelID& patchel) const = 0;
};

// Each Patchel's results as one column of fixed-size records kept in
// computer-index order (no per-result allocation), with a list per computer
// of the columns that hold a result of it: the results of one Patchel, of
// one computer and of one pair are each found without walking the others.
class PatchelResultTimeStore : public PatchelResultStoreInterface {
public:
    // The begin date (seconds since 1970, 0 for none) below which results
    // that are not relevant are not kept: read at every batch.
    using BeginDateSource = std::function<std::int64_t()>;
    using ColumnNumber = std::uint32_t;

    PatchelResultTimeStore(ComputerStore& computers, BeginDateSource beginDate = {});
    PatchelResultTimeStore(const PatchelResultTimeStore&) = delete;
    PatchelResultTimeStore& operator=(const PatchelResultTimeStore&) = delete;

    // A refresh task with a copy of the pending and the removed computers.
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    void ProcessProgress(const PatchelResultTimeRows& rows);
    void ProcessRefreshComplete(std::uint64_t sequence, const std::set<ComputerID>& fetchedWhole);
    // Slot of the computer store's computers-changed signal.
    void ComputersChanged(const ComputerSet& added, const ComputerSet& removed);
    void SetSequenceNumber(std::uint64_t sequence) { sequence_ = sequence; }

    bool IsRelevant(const VNTPatchelID& patchel, ComputerID computer) const override;
    const ComputerGroupMembership& GetRelevantComputers(const VNTPatchelID& patchel) const override;
    bool HasResultTime(const VNTPatchelID& patchel, ComputerID computer) const;

    // The columns, one per Patchel that ever had a result (a column whose
    // results all went stays), in no particular order.
    std::size_t GetColumnCount() const { return columns_.size(); }
    const PatchelResultColumn& GetColumn(ColumnNumber column) const { return columns_[column]; }
    // The Patchel's column, or null.
    const PatchelResultColumn* FindColumn(const VNTPatchelID& patchel) const;
    // The number of the Patchel's column, when it has one.
    std::optional<ColumnNumber> FindColumnNumber(const VNTPatchelID& patchel) const;
    // The result of one pair, or null.
    const StoredPatchelResult* FindResult(const VNTPatchelID& patchel, ComputerID computer) const;
    // The columns holding a result of the computer of that index (empty for
    // an index without results), in the order the results arrived.
    const std::vector<ColumnNumber>& GetColumnsOfComputer(std::uint32_t computerIndex) const;
    // The computer of an index a stored result names.
    ComputerID GetComputerOfIndex(std::uint32_t computerIndex) const {
        return computers_.GetComputerIndex().GetComputer(computerIndex);
    }
    const ComputerIndex& GetComputerIndex() const { return computers_.GetComputerIndex(); }
    std::uint64_t GetResultCount() const { return resultCount_; }

    // One column's counts among the visible computers: the column's own for
    // a set that sees every computer, else a walk over its results.
    PatchelResultCounts CountVisibleResults(ColumnNumber column, const VisibleComputerSet& visible) const;
    // Every column's counts among the visible computers, by column number;
    // kept for the set (the shared set itself) until the results change, so
    // that the pages of one login count each column once per change.
    std::shared_ptr<const PatchelResultCountTable> CountVisibleResults(
        const std::shared_ptr<const VisibleComputerSet>& visible) const;

    // Moves whenever a result is added, changed or removed (not for a batch
    // that only repeats what the store holds), so that what pages keep of
    // the results is kept for as long as it holds.
    std::uint64_t GetChangeCount() const { return changeCount_; }

    std::uint64_t GetSequenceNumber() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }
    const std::set<ComputerID>& GetPendingComputers() const { return pending_; }
    // The computers whose results went with their deletion and that have
    // not come back since.
    const std::set<ComputerID>& GetRemovedComputers() const { return removed_; }
    StoreSignal& GetChangedSignal() { return changed_; }
    std::uint64_t EstimateMemoryUsage() const;

private:
    struct PendingResult;
    ColumnNumber ColumnOf(const VNTPatchelID& patchel);
    void ReleaseLoadSpace();
    void MergeIntoColumn(ColumnNumber column, std::vector<PendingResult>::const_iterator begin,
                         std::vector<PendingResult>::const_iterator end);

    ComputerStore& computers_;
    BeginDateSource beginDate_;
    std::unordered_map<VNTPatchelID, ColumnNumber, VNTPatchelIDHash> columnOfPatchel_{100};
    std::deque<PatchelResultColumn> columns_;
    std::vector<std::vector<ColumnNumber>> columnsOfComputer_;  // by computer index
    std::uint64_t resultCount_ = 0;
    std::uint64_t changeCount_ = 0;
    std::uint64_t sequence_ = 0;
    StoreSignal changed_;
    bool loaded_ = false;
    std::set<ComputerID> pending_;
    std::set<ComputerID> removed_;
    ComputerGroupMembership empty_;
    const std::vector<ColumnNumber> noColumns_;

    struct KeptCounts {
        std::weak_ptr<const VisibleComputerSet> visible;
        std::uint64_t changeCount = 0;
        std::shared_ptr<const PatchelResultCountTable> counts;
    };
    mutable std::mutex countsLock_;
    mutable std::vector<KeptCounts> keptCounts_;
};

namespace PatchelResultTimeRefresh {

// Reads the results changed since the store's sequence number, and every
// result of the pending computers and of the removed computers whose rows
// came back (not deleted any more) in the same range, in batches of 40,001
// rows. A computer that comes back keeps results whose rows did not move
// while it was deleted, which the changed rows alone would never bring: they
// are read in the refresh that brings the computer back, so that no page
// shows it without them.
class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, PatchelResultTimeStore& store, std::uint64_t sequence,
         std::set<ComputerID> pending, std::set<ComputerID> removed)
        : DatabaseBackgroundTask(connection),
          store_(store),
          sequence_(sequence),
          pending_(std::move(pending)),
          removed_(std::move(removed)) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    PatchelResultTimeStore& store_;
    std::uint64_t sequence_;
    std::set<ComputerID> pending_;
    std::set<ComputerID> removed_;
};

class Progress : public ForegroundTask {
public:
    Progress(PatchelResultTimeStore& store, PatchelResultTimeRows rows) : store_(store), rows_(std::move(rows)) {}
    void Run() override {
        const std::uint64_t before = store_.GetChangeCount();
        store_.ProcessProgress(rows_);
        changed_ = store_.GetChangeCount() != before;
    }
    bool ChangedStores() const override { return changed_; }

private:
    PatchelResultTimeStore& store_;
    PatchelResultTimeRows rows_;
    bool changed_ = true;
};

class Complete : public ForegroundTask {
public:
    Complete(PatchelResultTimeStore& store, std::uint64_t sequence, std::set<ComputerID> fetched)
        : store_(store), sequence_(sequence), fetched_(std::move(fetched)) {}
    void Run() override {
        const std::uint64_t before = store_.GetChangeCount();
        store_.ProcessRefreshComplete(sequence_, fetched_);
        changed_ = store_.GetChangeCount() != before;
    }
    bool ChangedStores() const override { return changed_; }

private:
    PatchelResultTimeStore& store_;
    std::uint64_t sequence_;
    std::set<ComputerID> fetched_;
    bool changed_ = true;
};

inline constexpr std::size_t kRefreshBatchLimit = 40000;

}  // namespace PatchelResultTimeRefresh
