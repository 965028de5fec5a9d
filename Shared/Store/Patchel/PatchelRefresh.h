#pragma once
// The Patchel store's two refreshes. PatchelRefresh::Task reads the current
// Patchels of every subscribed external site and writes the site files, one
// site at a time under the site's shared lock; its completion swaps them in.
// PatchelVisibilityRefresh::Task reads the visibility settings changed since
// the store's sequence numbers; its completion applies them.

#include <cstdint>
#include <string>

#include "Store/Patchel/PatchelStore.h"
#include "Store/Task/Tasks.h"

namespace PatchelRefresh {

class Task : public DatabaseBackgroundTask {
public:
    // The site map and the property index are copies, so the worker never
    // reads the stores while the background thread changes them.
    Task(DatabaseConnection& connection, PatchelStore& store, SiteMap sites, FileLocation sitesDirectory,
         RetrievedPropertyIndex propertyIndex)
        : DatabaseBackgroundTask(connection),
          store_(store),
          sites_(std::move(sites)),
          sitesDirectory_(std::move(sitesDirectory)),
          propertyIndex_(std::move(propertyIndex)) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    PatchelStore& store_;
    SiteMap sites_;
    FileLocation sitesDirectory_;
    RetrievedPropertyIndex propertyIndex_;
};

class PatchelRefreshComplete : public ForegroundTask {
public:
    PatchelRefreshComplete(PatchelMap patchels, SiteMap sites, PatchelStore& store)
        : patchels_(std::move(patchels)), sites_(std::move(sites)), store_(store) {}
    void Run() override { store_.ProcessRefreshPatchels(patchels_, sites_); }

private:
    PatchelMap patchels_;
    SiteMap sites_;
    PatchelStore& store_;
};

}  // namespace PatchelRefresh

namespace PatchelVisibilityRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, PatchelStore& store, std::string userName, std::uint64_t globalSequence,
         std::uint64_t userSequence)
        : DatabaseBackgroundTask(connection),
          store_(store),
          userName_(std::move(userName)),
          globalSequence_(globalSequence),
          userSequence_(userSequence) {}

    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    PatchelStore& store_;
    std::string userName_;
    std::uint64_t globalSequence_;
    std::uint64_t userSequence_;
};

class Complete : public ForegroundTask {
public:
    Complete(PatchelStore& store, VisibilityChanges global, std::uint64_t globalSequence, VisibilityChanges user,
             std::uint64_t userSequence)
        : store_(store),
          global_(std::move(global)),
          globalSequence_(globalSequence),
          user_(std::move(user)),
          userSequence_(userSequence) {}
    void Run() override {
        firstLoad_ = store_.GetGlobalVisibilitySequence() == 0 && store_.GetUserVisibilitySequence() == 0;
        store_.ProcessVisibilityRefresh(global_, globalSequence_, user_, userSequence_);
    }
    bool ChangedStores() const override { return firstLoad_ || !global_.empty() || !user_.empty(); }

private:
    PatchelStore& store_;
    bool firstLoad_ = true;
    VisibilityChanges global_;
    std::uint64_t globalSequence_;
    VisibilityChanges user_;
    std::uint64_t userSequence_;
};

}  // namespace PatchelVisibilityRefresh
