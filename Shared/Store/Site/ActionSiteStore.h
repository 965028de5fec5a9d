#pragma once
// The deployment's own action site in memory: every object and field row of
// the site "ActionSite" as the server database holds them, kept current by
// row version. A SiteCache with a sequence number, a loaded flag and a
// signal that hands the changed objects to the stores built on them (the
// Patchel store, the retrieved-property store, the analysis store). The
// session writes it into its cache file as the "ActionSiteStore" section,
// which is not read back: after a start from the file the first refresh
// fills the store.

#include "Sharewell/Threads/Signal.h"

#include <cstdint>
#include <memory>

#include "Database/Cache/SiteCache.h"
#include "Database/Objects/DatabaseObject.h"
#include "Sharewell/Log/StatusUpdater.h"
#include "Sharewell/XML/XMLLineWriter.h"
#include "Store/Task/Tasks.h"

class ActionSiteStore : public SiteCache {
public:
    using ActionSiteChangedSignal = Signal<void(const DatabaseObjectMap&)>;

    ActionSiteStore();
    ActionSiteStore(const ActionSiteStore&) = delete;
    ActionSiteStore& operator=(const ActionSiteStore&) = delete;

    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // Stores the sequence; merges and signals when something changed, and
    // always the first time.
    void ProcessRefreshComplete(const DatabaseObjectMap& changed, std::int64_t sequence);
    void SendChangedSignal(const DatabaseObjectMap& changed);

    std::int64_t GetSequenceNumber() const { return sequence_; }
    bool IsLoaded() const { return loaded_; }
    ActionSiteChangedSignal& GetChangedSignal() { return changed_; }

private:
    ActionSiteChangedSignal changed_;
    std::int64_t sequence_ = 0;
    bool loaded_ = false;
};

// The "ActionSiteStore" section: the site object with everything below it,
// then every object in the trash, each with its fields. The action store's
// sequence number is written beside the store's. A missing site object or a
// field count that does not match ends the write with the site cache's
// exception.
void WriteActionSiteStoreSection(const ActionSiteStore& store, std::int64_t actionStoreSequence, XMLLineWriter& writer,
                                 StatusUpdater& status);

namespace ActionSiteStoreRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, ActionSiteStore& store, std::int64_t sequence)
        : DatabaseBackgroundTask(connection), store_(store), sequence_(sequence) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    ActionSiteStore& store_;
    std::int64_t sequence_;
};

class Complete : public ForegroundTask {
public:
    Complete(ActionSiteStore& store, DatabaseObjectMap changed, std::int64_t sequence)
        : store_(store), changed_(std::move(changed)), sequence_(sequence) {}
    void Run() override {
        firstLoad_ = !store_.IsLoaded();
        store_.ProcessRefreshComplete(changed_, sequence_);
    }
    bool ChangedStores() const override { return firstLoad_ || !changed_.empty(); }

private:
    bool firstLoad_ = true;
    ActionSiteStore& store_;
    DatabaseObjectMap changed_;
    std::int64_t sequence_;
};

}  // namespace ActionSiteStoreRefresh
