/*
 * Reloads the site store: the task gathers sites, masthead, certificates and visibility from the
 * database, and the posted step applies them to the store together.
 */
#include "Store/Site/SiteRefresh.h"

#include "Database/Queries/Sites/Certificates.h"
#include "Database/Schema/DatabaseIdentity.h"

// Made here, with the task, so the store's own file needs no queries.
std::unique_ptr<DatabaseBackgroundTask> VNTSiteStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<SiteRefresh::Task>(connection, *this);
}

namespace SiteRefresh {

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    SiteRecordMap sites;
    GetSites(connection, sites, false);
    std::string masthead = GetAdminField(connection, "Masthead");
    CertificateStoreCollection certificates;
    GetCertificateStoreCollection(connection, certificates);
    std::set<SiteID> visibleToAll;
    SiteReaders readers;
    GetExternalSiteVisibility(connection, visibleToAll, readers);
    receiver.Post(std::make_unique<Complete>(store_, std::move(sites), std::move(masthead), std::move(certificates),
                                             std::move(visibleToAll), std::move(readers)),
                  typeid(*this));
}

void Complete::Run() {
    // Visibility and certificates are set first, so they are in place when the site records are
    // processed. The certificates have no part in changed_.
    changed_ = store_.SetSiteVisibility(std::move(visibleToAll_), std::move(readers_));
    store_.SetSupportingCertificates(std::move(certificates_));
    // The call stands left of the || so that it runs even when the visibility has already changed;
    // the other way round, short-circuiting would skip the new site records.
    changed_ = store_.ProcessRefreshComplete(sites_, masthead_) || changed_;
}

}  // namespace SiteRefresh
