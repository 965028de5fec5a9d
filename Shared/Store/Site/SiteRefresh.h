#pragma once
// The site store's refresh: the task reads every site that is not deleted,
// the action site's masthead (admin field "Masthead"), the supporting
// certificates and which operators see which external sites; its completion
// applies them on the session's background thread, visibility first.

#include <map>
#include <set>
#include <string>

#include "Database/Queries/Sites/SiteReads.h"
#include "Store/Site/VNTSiteStore.h"
#include "Store/Task/Tasks.h"

namespace SiteRefresh {

class Task : public DatabaseBackgroundTask {
public:
    Task(DatabaseConnection& connection, VNTSiteStore& store) : DatabaseBackgroundTask(connection), store_(store) {}
    void RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) override;

private:
    VNTSiteStore& store_;
};

class Complete : public ForegroundTask {
public:
    Complete(VNTSiteStore& store, SiteRecordMap sites, std::string masthead, CertificateStoreCollection certificates,
             std::set<SiteID> visibleToAll, SiteReaders readers)
        : store_(store),
          sites_(std::move(sites)),
          masthead_(std::move(masthead)),
          certificates_(std::move(certificates)),
          visibleToAll_(std::move(visibleToAll)),
          readers_(std::move(readers)) {}
    void Run() override;
    bool ChangedStores() const override { return changed_; }

private:
    bool changed_ = true;
    VNTSiteStore& store_;
    SiteRecordMap sites_;
    std::string masthead_;
    CertificateStoreCollection certificates_;
    std::set<SiteID> visibleToAll_;
    SiteReaders readers_;
};

}  // namespace SiteRefresh
