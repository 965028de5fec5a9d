#pragma once
// Every action and multiple-action group of the action site that is not
// deleted, with indexes by Patchel and by group, kept current by incremental
// refreshes (ActionRefresh::Task reads on the worker, ActionRefresh::Complete
// merges on the session's background thread) and saved in the session cache
// file (ActionStoreSection.h). The store changes only on the background
// thread; the open-action-count cache, which page threads fill, has a lock of
// its own.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>

#include "Database/Propagation/CertificateStoreCollection.h"
#include "Store/Action/Action.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

using ActionIDSet = std::set<ActionID>;
using SingleActionMap = std::unordered_map<ActionID, SingleAction>;
using MultipleActionGroupMap = std::unordered_map<ActionID, MultipleActionGroup>;

// What the action store needs of the rest of its session.
struct ActionStoreContext {
    // The site store's URL lookups (the source Patchels of actions).
    ActionSiteLookup sites;
    // Hands the certificates an action refresh read to the site store.
    std::function<void(const CertificateStoreCollection&)> takeCertificates;
    // The database time now (the site cache's), the reference time of the
    // signature checks of a refresh.
    std::function<ZonedTime()> currentDatabaseTime;
    // The action-result store's results-changed signal.
    StoreSignal* resultsChanged = nullptr;
};

// The record given at construction; the store reads its one flag: whether
// open-action counts follow the action results.
struct ActionStoreOptions {
    bool openActionCountsFollowResults = false;
};

class ActionStore {
public:
    using ActionsChangedSignal = Signal<void(const ActionIDSet& added, const ActionIDSet& deleted)>;

    ActionStore(ActionStoreContext context, ActionStoreOptions options = {});
    ActionStore(const ActionStore&) = delete;
    ActionStore& operator=(const ActionStore&) = delete;

    // A refresh task over the connection (ActionRefresh.h).
    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    bool HasAction(ActionID id) const;
    // The single action, else the group; NoSuchActionID when neither holds it.
    const Action& GetAction(ActionID id) const;
    // The actions and groups taken from the Patchel, or a shared empty set.
    const ActionIDSet& GetActionsOfPatchel(const VNTPatchelID& patchel) const;
    // The members of a group, or a shared empty set.
    const ActionIDSet& GetGroupMembers(ActionID group) const;

    // The merge of a refresh (or of the cache file): removes the deleted IDs,
    // then files the new and changed records. Fires the actions-changed
    // signal and empties the open-action counts unless all inputs are empty.
    void ProcessActionRefresh(const ActionIDSet& deleted, const SingleActionMap& singles,
                              const MultipleActionGroupMap& groups, std::uint64_t sequence);

    // The merge of the records of the session cache file: one refresh with no
    // deleted IDs. The records count as unverified until the next refresh
    // has checked their signatures again.
    void ProcessCacheFileRecords(const SingleActionMap& singles, const MultipleActionGroupMap& groups,
                                 std::uint64_t sequence);
    const ActionIDSet& GetUnverifiedActionIDs() const { return unverified_; }

    void SendOpenActionCountsChangedSignal();

    // The open-action count cache: the count of a Patchel, computed by the
    // caller when it is not cached (page threads call it concurrently).
    std::uint32_t GetOpenActionCount(const VNTPatchelID& patchel, const std::function<std::uint32_t()>& compute);
    std::size_t GetOpenActionCountCacheSize() const;

    std::uint64_t GetSequenceNumber() const { return sequence_; }
    const SingleActionMap& GetSingleActions() const { return singleActions_; }
    const MultipleActionGroupMap& GetMultipleActionGroups() const { return groups_; }
    const ActionIDSet& GetTopLevelActionIDs() const { return topLevelActionIDs_; }
    const ActionIDSet& GetAllActionIDs() const { return allActionIDs_; }
    const ActionIDSet& GetSingleActionIDs() const { return singleActionIDs_; }
    const std::map<ActionID, ActionIDSet>& GetGroupMemberMap() const { return groupMembers_; }
    const std::unordered_map<VNTPatchelID, ActionIDSet, VNTPatchelIDHash>& GetPatchelActionMap() const {
        return patchelActions_;
    }

    ActionsChangedSignal& GetActionsChangedSignal() { return actionsChanged_; }
    StoreSignal& GetOpenActionCountsChangedSignal() { return openActionCountsChanged_; }

    const ActionStoreContext& GetContext() const { return context_; }
    std::uint64_t EstimateHeapSize() const;

private:
    VNTPatchelID PatchelOf(const Action& action) const { return action.GetPatchelID(context_.sites); }
    void LogHeapEstimates() const;

    ActionStoreContext context_;
    ActionStoreOptions options_;
    bool connected_ = false;
    std::uint64_t sequence_ = 0;
    SingleActionMap singleActions_;
    MultipleActionGroupMap groups_;
    ActionIDSet topLevelActionIDs_;
    ActionIDSet allActionIDs_;
    ActionIDSet singleActionIDs_;
    std::unordered_map<VNTPatchelID, ActionIDSet, VNTPatchelIDHash> patchelActions_;
    std::map<ActionID, ActionIDSet> groupMembers_;
    mutable std::mutex openActionCountsLock_;
    std::unordered_map<VNTPatchelID, std::uint32_t, VNTPatchelIDHash> openActionCounts_;
    ActionsChangedSignal actionsChanged_;
    StoreSignal openActionCountsChanged_;
    ScopedSignalConnection resultsConnection_;
    ActionIDSet unverified_;
};
