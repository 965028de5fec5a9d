#pragma once
// The results of retrieved properties that a session has asked for: all
// results of one property, or all results of one computer. A result set is
// loaded on first demand, at once on the asking thread (load flag 1) or by
// a background task; once loaded, every refresh keeps it current through the
// SQLite master cache. Three reserved properties, loaded after the first
// refresh, feed derived sets: the computers whose lock answer is not "Yes",
// the computers subscribed to each site (by site tag) and the computers each
// client administrator administers.
//
// Threads: the processing operations and signals run on the session's
// background thread; look-ups run on page threads and may load at once.
// The result sets are guarded by a reader/writer lock, so a look-up never
// meets a load at once halfway; the references the set accessors hand out
// (GetResultSet, the derived sets) stay valid while the session keeps page
// threads apart from the foreground tasks.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <shared_mutex>
#include <string>
#include <unordered_map>

#include "Store/Computer/ComputerStore.h"
#include "Store/Property/ComputerSetMap.h"
#include "Store/Property/PropertyResultBatching.h"
#include "Store/Property/PropertyResultCache.h"
#include "Store/Property/PropertyResultSet.h"
#include "Store/Property/RetrievedPropertyStore.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

// Bits of the look-ups' load flags.
namespace ResultLoadFlags {
inline constexpr std::uint32_t LoadAtOnce = 1;    // on the calling thread, else by a queued task
inline constexpr std::uint32_t LoadProperty = 2;  // the property's set when it is needed
inline constexpr std::uint32_t LoadComputer = 4;  // the computer's set when it is needed
}  // namespace ResultLoadFlags

// Makes the data source the result store reads through for a connection and
// an operator's user id: the server database's (PropertyResultDatabase) in
// the server.
using PropertyResultSourceMaker =
    std::function<std::unique_ptr<PropertyResultDataSource>(DatabaseConnection& connection, std::uint32_t userID)>;

struct RetrievedPropertyResultStoreContext {
    RetrievedPropertyStore& Properties;
    ComputerStore& Computers;
    BackgroundTaskReceiver& Tasks;
    DatabaseConnection& Foreground;  // loads at once
    DatabaseConnection& Background;  // load tasks
    PropertyResultMasterCache& Cache;
    PropertyResultSourceMaker MakeSource;
    std::uint32_t UserID = 0;
    std::uint32_t BatchSize = 20000;
};

class RetrievedPropertyResultStore : public PropertyResultReceiver, public PropertyResultProcessor {
public:
    explicit RetrievedPropertyResultStore(RetrievedPropertyResultStoreContext context);
    RetrievedPropertyResultStore(const RetrievedPropertyResultStore&) = delete;
    RetrievedPropertyResultStore& operator=(const RetrievedPropertyResultStore&) = delete;

    // The refresh of every loaded set (RetrievedPropertyResultRefresh.h).
    std::unique_ptr<BackgroundTask> CreateRefreshTask(DatabaseConnection& connection);

    // The computer's result for the property; empty when there is none.
    RetrievedPropertyResultPtr GetResult(const RetrievedPropertyID& property, ComputerID computer, std::uint32_t flags);
    // NoSuchRetrievedPropertyID when no property has the reserved key.
    RetrievedPropertyResultPtr GetReservedPropertyResult(std::uint32_t key, ComputerID computer, std::uint32_t flags);
    // The property's set (loading it when not loaded), or an empty set.
    const PropertyResultSet& GetResultSet(const RetrievedPropertyID& property, std::uint32_t flags);
    // Grows with every change of the sets (results stored, sets loaded or
    // emptied, computers removed), on whichever thread makes it: a reader
    // that sees the same count before and after its look-ups read one state.
    std::uint64_t GetChangeCount() const { return changes_.load(std::memory_order_acquire); }

    void LoadResultSet(const ResultSetKey& key, std::uint32_t flags);
    ResultSetLoadState GetLoadState(const ResultSetKey& key) const;
    void SetLoadState(const ResultSetKey& key, ResultSetLoadState state);

    bool IsPropertyChanged(const RetrievedPropertyID& property) const;
    // False also when the action site defines no property of the key.
    bool IsReservedPropertyChanged(std::uint32_t key) const;
    bool IsLoaded() const { return loaded_; }

    // ConstDataCapacityExceeded for a tag over 48 bytes.
    const ComputerGroupMembership& GetSubscribedComputers(const std::string& siteTag) const;
    const ComputerGroupMembership& GetAdministeredComputers(const std::string& name) const;
    bool IsAdministeredBy(const std::string& name, ComputerID computer) const;
    const ComputerGroupMembership& GetLockedComputers() const { return locked_; }

    // Processing, on the session's background thread.
    void ProcessProgress(const PropertyResultEntries& entries) override;
    void ProcessLoadResultSetComplete(const ResultSetKey& key);
    // A load task failed: the set is marked failed and loaded again by the
    // next refresh completion.
    void ProcessLoadResultSetFailed(const ResultSetKey& key);
    void ProcessRefreshComplete();
    // Slot of the computer store's computers-changed signal.
    void ComputersChanged(const ComputerSet& added, const ComputerSet& deleted);

    void SendChangedSignal();
    void SendLockedComputersChangedSignal();
    void SendSiteSubscriptionsChangedSignal();
    StoreSignal& GetChangedSignal() { return changed_; }
    StoreSignal& GetLockedComputersChangedSignal() { return lockedChanged_; }
    StoreSignal& GetSiteSubscriptionsChangedSignal() { return subscriptionsChanged_; }

    // A row of a load at once.
    void ReceiveRow(const PropertyResultRow& row) override;

    // "Retrieved Property Result Store:" of the memory page.
    std::uint64_t EstimateMemoryUse() const;

private:
    void ResolveReservedIDs();
    void StoreResult(const RetrievedPropertyID& property, ComputerID computer,
                     const RetrievedPropertyResultPtr& result);
    void StoreSubscribedSites(ComputerID computer, const RetrievedPropertyResult& result);
    ResultSetLoadState LoadStateLocked(const ResultSetKey& key) const;
    void SetLoadStateLocked(const ResultSetKey& key, ResultSetLoadState state);
    PropertyResultSet& SetOf(const RetrievedPropertyID& property);
    void QueueLoad(const ResultSetKey& key);

    RetrievedPropertyResultStoreContext context_;
    PropertyResultSet empty_;
    std::unordered_map<RetrievedPropertyID, PropertyResultSet> sets_;
    std::unordered_map<RetrievedPropertyID, bool> changedMap_;
    bool loaded_ = false;
    std::unordered_map<ComputerID, ResultSetLoadState> computerStates_;
    ComputerSetMap<SiteTag> subscriptions_;
    ComputerSetMap<std::string> administrators_;
    ComputerGroupMembership locked_;
    bool reservedResolved_ = false;
    std::optional<RetrievedPropertyID> lockProperty_;
    std::optional<RetrievedPropertyID> subscribedSitesProperty_;
    std::optional<RetrievedPropertyID> administratorsProperty_;
    std::set<ResultSetKey> failed_;
    Mutex loadLock_;
    mutable std::shared_mutex setsLock_;
    std::atomic<std::uint64_t> changes_{0};  // counted under setsLock_, before the change
    // The count when the last refresh completed: a refresh that stored
    // nothing changes nothing, and tells nobody.
    std::uint64_t changesAtLastRefresh_ = 0;
    StoreSignal changed_;
    StoreSignal lockedChanged_;
    StoreSignal subscriptionsChanged_;
};
