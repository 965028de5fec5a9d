#include "Store/Patchel/PatchelRefresh.h"

#include <exception>
#include <new>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Locks/SiteLockTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/SiteFiles.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Objects/VisibilityReads.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"

// Made here, with the tasks, so the store builds without the queries.
std::unique_ptr<DatabaseBackgroundTask> PatchelStore::CreateRefreshTask(DatabaseConnection& connection) {
    return std::make_unique<PatchelRefresh::Task>(connection, *this, sites_.GetSiteMap(), sitesDirectory_,
                                                  propertyIndex_);
}

std::unique_ptr<DatabaseBackgroundTask> PatchelStore::CreateVisibilityRefreshTask(DatabaseConnection& connection,
                                                                                  const std::string& userName) {
    // The settings are kept between cycles and read incrementally; only a
    // change of user starts the user's settings afresh.
    if (userName != visibilityUser_) {
        visibilityUser_ = userName;
        userHidden_.clear();
        userSequence_ = 0;
    }
    return std::make_unique<PatchelVisibilityRefresh::Task>(connection, *this, userName, globalSequence_,
                                                            userSequence_);
}

namespace PatchelRefresh {

namespace {

// A record whose fields its readers refuse (settings, criteria, components
// a site's author wrote) is left out with a line saying why: refusing the
// whole refresh would keep every site's Patchels out of the reports for as
// long as the one record stays.
void AddReadablePatchel(PatchelMap& patchels, const VNTPatchelID& patchel, const DatabaseObject& object,
                        const std::string& directory, const RetrievedPropertyIndex& propertyIndex) {
    try {
        patchels.emplace(patchel, VNTPatchel(object, propertyIndex));
    } catch (const std::bad_alloc&) {
        throw;
    } catch (const std::exception&) {
        LogStream("critical") << "Patchel " << object.ID << " of the site " << directory
                              << " is left out of the reports: its record cannot be read: "
                              << DescribeCurrentException();
    }
}

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    PatchelMap patchels(100);
    for (const auto& [id, site] : sites_) {
        if (site.Name == kActionSiteName) continue;
        const std::string directory = site.GetDirectoryName();
        SiteLockTransaction lock(connection.GetODBCHandle(), directory);
        ReadSitePatchelObjects(connection.GetODBCHandle(), directory, [&](DatabaseObject&& object) {
            const VNTPatchelID patchel{object.GetSiteID(), static_cast<std::int32_t>(object.ID)};
            if (patchels.count(patchel) == 0) AddReadablePatchel(patchels, patchel, object, directory, propertyIndex_);
        });
        WriteOutSiteFiles(connection, sitesDirectory_, directory);
        lock.End();
    }
    receiver.Post(std::make_unique<PatchelRefreshComplete>(std::move(patchels), std::move(sites_), store_),
                  typeid(*this));
}

}  // namespace PatchelRefresh

namespace PatchelVisibilityRefresh {

namespace {

VisibilityChanges ToChanges(const std::vector<PatchelVisibilityRow>& rows) {
    VisibilityChanges changes;
    changes.reserve(rows.size());
    for (const PatchelVisibilityRow& row : rows)
        changes.push_back(PatchelVisibilityChange{VNTPatchelID{row.SiteID, row.PatchelID}, row.IsVisible});
    return changes;
}

}  // namespace

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    std::vector<PatchelVisibilityRow> globalRows;
    std::vector<PatchelVisibilityRow> userRows;
    GetPatchelVisibilityChanges(connection.GetODBCHandle(), globalRows, globalSequence_);
    GetUserPatchelVisibilityChanges(connection.GetODBCHandle(), userRows, userName_, userSequence_);
    receiver.Post(
        std::make_unique<Complete>(store_, ToChanges(globalRows), globalSequence_, ToChanges(userRows), userSequence_),
        typeid(*this));
}

}  // namespace PatchelVisibilityRefresh
