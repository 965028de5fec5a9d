#pragma once
// Every computer's last result per action (ACTIONRESULTS) as shared
// ActionResult values, plus the composite results of multiple-action groups
// made from their members. Kept current incrementally: each refresh reads the
// rows newer than the store's sequence number and every result of the
// computers the computer store has just added, and of the removed computers
// whose rows came back undeleted in the refresh's range. Changes happen on
// the session's background thread only.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <unordered_map>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResult.h"
#include "Store/ActionResult/PerActionCache.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

// One row of a refresh (and of the cache file).
struct ActionResultRefreshRow {
    ActionID action = 0;
    ComputerID computer = 0;
    ActionResult result{0, 0, 0, 0, false};
};

using ActionResultRefreshRows = std::vector<ActionResultRefreshRow>;
using ComputerResultMap = std::unordered_map<ComputerID, ActionResultPtr>;
using ComputerIDSet = std::set<ComputerID>;

// What the store needs of the rest of its session.
struct ActionResultStoreContext {
    ActionStore* actions = nullptr;
    // The computer store's loaded flag.
    std::function<bool()> computersLoaded;
    // The retrieved-property result store: whether the result set of the
    // computer-name property is flagged as changed, a computer's name (a
    // result that is no failure), and whether a computer is administered by
    // a user, by the client administrators property.
    std::function<bool()> computerNamesChanged;
    std::function<std::optional<std::string>(ComputerID)> computerName;
    std::function<bool(const std::string& user, ComputerID)> isAdministeredBy;
    // The retrieved-property result store's changed signal.
    StoreSignal* propertyResultsChanged = nullptr;
};

class ActionResultStore {
public:
    struct ActionEntry {
        ActionID action = 0;
        ComputerResultMap computers{100};
    };

    explicit ActionResultStore(ActionResultStoreContext context);
    ActionResultStore(const ActionResultStore&) = delete;
    ActionResultStore& operator=(const ActionResultStore&) = delete;

    // A refresh task with a copy of the pending and the removed computers
    // (ActionResultRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    void ProcessResultRefreshProgress(const ActionResultRefreshRows& rows);
    void ProcessResultRefreshComplete(std::int64_t sequence, const ComputerIDSet& computersLoaded);

    // Slots.
    void ComputersChanged(const ComputerIDSet& added, const ComputerIDSet& removed);
    void ActionsChanged(const ActionIDSet& addedOrChanged, const ActionIDSet& removed);
    void PropertyResultsChanged();

    void UpdateMultipleActionGroupStatus();
    void SendResultsChangedSignal();
    void SendComputerCountsChangedSignal();

    void SetSequenceNumber(std::int64_t sequence) { sequence_ = sequence; }
    std::int64_t GetSequenceNumber() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }
    const ComputerIDSet& GetPendingComputers() const { return pendingComputers_; }
    // The computers whose results went with their deletion and that have not
    // come back since.
    const ComputerIDSet& GetRemovedComputers() const { return removedComputers_; }
    const ActionIDSet& GetPendingGroups() const { return pendingGroups_; }

    // NoSuchActionID when the store holds nothing for the action.
    const ComputerResultMap& GetResultsOfAction(ActionID action) const;
    bool HasResultsOfAction(ActionID action) const { return results_.count(action) != 0; }
    // NoSuchActionID, or NoSuchComputerID when the computer has no result.
    ActionResultPtr GetResult(ActionID action, ComputerID computer) const;
    bool HasResult(ActionID action, ComputerID computer) const;
    // Whether a computer belongs in an action's list: targeted by ID or by
    // name, or reporting a state other than not relevant.
    bool IsComputerTargetedOrReporting(ActionID action, ComputerID computer) const;

    const std::unordered_map<ActionID, ActionEntry>& GetResults() const { return results_; }
    std::uint32_t GetResultCount() const;
    std::uint64_t EstimateHeapSize() const;

    // The three per-action caches the session fills.
    PerActionCache& GetCache(int which) { return caches_[which]; }

    StoreSignal& GetResultsChangedSignal() { return resultsChanged_; }
    StoreSignal& GetComputerCountsChangedSignal() { return computerCountsChanged_; }

    static constexpr std::uint32_t kBatchLimit = 20000;

private:
    void EraseActionFromCaches(ActionID action);
    void ClearCaches();
    void UpdateGroupStatus(ActionID group);
    std::uint64_t EstimateResultsMapSize() const;

    ActionResultStoreContext context_;
    std::unordered_map<ActionID, ActionEntry> results_;
    std::int64_t sequence_ = 0;
    ComputerIDSet pendingComputers_;
    ComputerIDSet removedComputers_;
    bool loaded_ = false;
    PerActionCache caches_[3];
    ActionIDSet pendingGroups_;
    StoreSignal resultsChanged_;
    StoreSignal computerCountsChanged_;
    ScopedSignalConnection actionsConnection_;
    ScopedSignalConnection propertyConnection_;
};
