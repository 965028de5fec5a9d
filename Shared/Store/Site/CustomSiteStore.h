#pragma once
// The custom sites of one enterprise database with who may read each, who
// may write to it and who owns it, reloaded whole on every refresh. Readers
// and writers whose user accounts have gone are dropped as soon as the user
// store changes. Changes happen on the session's background thread.

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

#include "Database/Objects/CustomSiteName.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Store/Site/UserStore.h"
#include "Store/Task/SignalTasks.h"
#include "Store/Task/Tasks.h"

using CustomSiteUserMap = std::map<CustomSiteName, UserNameSet, CustomSiteNameLess>;

class CustomSiteStore {
public:
    // `contentChanged` tells the Patchel store that custom content changed
    // (its changed signal), after every change of the custom sites.
    CustomSiteStore(UserStore& users, std::function<void()> contentChanged);
    CustomSiteStore(const CustomSiteStore&) = delete;
    CustomSiteStore& operator=(const CustomSiteStore&) = delete;

    std::unique_ptr<DatabaseBackgroundTask> CreateRefreshTask(DatabaseConnection& connection);
    // Replaces everything unless it is all equal to what is stored, then
    // fires the changed signal and tells the Patchel store; whether it did.
    bool ProcessRefreshComplete(CustomSiteMap& sites, CustomSiteReaderMap& readers, CustomSiteWriterMap& writers);
    // Slot of the user store's changed signal.
    void RemoveDeletedUsers();

    const CustomSiteMap& GetCustomSites() const { return sites_; }
    // Each the site's users, or an empty set.
    const UserNameSet& GetReaders(const CustomSiteName& site) const;
    const UserNameSet& GetWriters(const CustomSiteName& site) const;
    const UserNameSet& GetOwners(const CustomSiteName& site) const;
    const CustomSiteWriterMap& GetWriterEntries() const { return writerEntries_; }
    // The site of a decorated name (CustomSite_...), or null.
    const CustomSiteName* FindByDecoratedName(const std::string& decoratedName) const;

    StoreSignal& GetChangedSignal() { return changed_; }

private:
    UserStore& users_;
    std::function<void()> contentChanged_;
    StoreSignal changed_;
    ScopedSignalConnection usersConnection_;
    CustomSiteMap sites_;
    CustomSiteReaderMap readers_;
    CustomSiteWriterMap writerEntries_;
    CustomSiteUserMap writers_;
    CustomSiteUserMap owners_;
    std::map<std::string, CustomSiteName> decoratedNames_;
};

namespace CustomSiteStoreRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, CustomSiteStore& store) : DatabaseBackgroundTask(connection), store_(store) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    CustomSiteStore& store_;
};

class Complete : public ForegroundTask {
public:
    Complete(CustomSiteStore& store, CustomSiteMap sites, CustomSiteReaderMap readers, CustomSiteWriterMap writers)
        : store_(store), sites_(std::move(sites)), readers_(std::move(readers)), writers_(std::move(writers)) {}
    void Run() override { changed_ = store_.ProcessRefreshComplete(sites_, readers_, writers_); }
    bool ChangedStores() const override { return changed_; }

private:
    CustomSiteStore& store_;
    CustomSiteMap sites_;
    CustomSiteReaderMap readers_;
    CustomSiteWriterMap writers_;
    bool changed_ = true;
};

}  // namespace CustomSiteStoreRefresh
