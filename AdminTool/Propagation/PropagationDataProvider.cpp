#include "AdminTool/Propagation/PropagationDataProvider.h"

#include "Database/Locks/SiteLockTransaction.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Store/Action/ActionRefresh.h"

PropagationDataProvider::~PropagationDataProvider() = default;

ManyVersion PropagationDataProvider::GetFirstVersion(std::uint32_t id) const {
    const auto found = firstVersions_.find(id);
    return found != firstVersions_.end() ? found->second : ManyVersion();
}

FileVersionRecord PropagationDataProvider::GetObjectVersionRecord(std::uint32_t id) const {
    FileVersionRecord record;
    record.firstVersion = GetFirstVersion(id);
    if (const auto action = GetActions().find(id); action != GetActions().end()) {
        record.currentVersion = action->second.GetVersion();
    } else if (const auto group = GetActionGroups().find(id); group != GetActionGroups().end()) {
        record.currentVersion = group->second.GetVersion();
    }
    const DatabaseObjectMap& objects = GetSiteObjects();
    for (const bool isPatchel : {false, true}) {
        const auto object = objects.find({id, isPatchel});
        if (object == objects.end()) continue;
        record.time = Instant::FromZonedTime(object->second.CreationTime);
        if (record.currentVersion.IsZero()) record.currentVersion = object->second.Version;
        break;
    }
    return record;
}

DatabaseConnectionPropagationDataProvider::DatabaseConnectionPropagationDataProvider(DatabaseConnection& connection,
                                                                                     const ZonedTime& propagationTime)
    : connection_(connection), time_(propagationTime) {
    patchels_.reserve(100);
    actions_.reserve(100);
    groups_.reserve(100);
}

void DatabaseConnectionPropagationDataProvider::Load() {
    SiteLockTransaction lock(connection_.GetODBCHandle(), kActionSiteName);
    objects_.clear();
    GetActionSiteObjects(connection_.GetODBCHandle(), objects_, 0, true);
    patchels_.clear();
    const RetrievedPropertyIndex noProperties;
    for (const auto& [key, object] : objects_) {
        if (!key.second) continue;
        patchels_.insert_or_assign(key.first, VNTPatchel(object, noProperties));
    }
    GetActionMapsAndCertificateStoreCollection(actions_, groups_, certificates_, connection_, 0, time_);
    firstVersions_.clear();
    GetActionSiteFirstVersions(connection_, firstVersions_);
    newSiteVersion_ = CreateNewManyVersion(connection_);
    lock.End();
}
