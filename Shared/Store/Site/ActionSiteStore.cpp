/*
 * Refreshes the in-memory action site by sequence number and writes it out as an XML section. A
 * task starts from the sequence number of the last refresh, collects the changed objects from the
 * database and posts them. The posted step hands them to ProcessRefreshComplete, which merges them
 * and then signals. The section writer reads the store without changing it.
 */
#include "Store/Site/ActionSiteStore.h"

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/Log/ProgressCounter.h"

ActionSiteStore::ActionSiteStore() : SiteCache(kActionSiteName) {}

std::unique_ptr<DatabaseBackgroundTask> ActionSiteStore::CreateRefreshTask(DatabaseConnection& connection) {
    // The task gets a copy of the sequence number, so it reads from the point reached when it was
    // created, not when it runs.
    return std::make_unique<ActionSiteStoreRefresh::Task>(connection, *this, sequence_);
}

void ActionSiteStore::ProcessRefreshComplete(const DatabaseObjectMap& changed, std::int64_t sequence) {
    PerformanceScope scope("ActionSiteStore::ProcessRefreshComplete");
    // Stored before the early return, so an empty refresh still moves the number on: after empty
    // refreshes with 5 and then 6 it is 6.
    sequence_ = sequence;
    if (changed.empty() && loaded_) return;
    loaded_ = true;
    // Merged before the signal, so a slot that looks into the store finds the new contents.
    UpdateSiteContents(changed);
    SendChangedSignal(changed);
}

void ActionSiteStore::SendChangedSignal(const DatabaseObjectMap& changed) {
    PerformanceScope scope("ActionSiteStore::SendChangedSignal");
    changed_(changed);
}

void WriteActionSiteStoreSection(const ActionSiteStore& store, std::int64_t actionStoreSequence, XMLLineWriter& writer,
                                 StatusUpdater& status) {
    const std::size_t count = store.GetObjectCount();
    ProgressCounter progress(status);
    progress.Restart(count);
    status.SetStatus(LocalizeTextWithArgument("Writing out {x} action site records...", FormatUnsignedDecimal(count)));
    writer.StartElementText("ActionSiteStore",
                            {{"ActionSiteCacheSequenceNumber",
                              NumeralFormatter::NumeralFormatterInt64(store.GetSequenceNumber()).GetData().ToString()},
                             {"ActionCacheSequenceNumber",
                              NumeralFormatter::NumeralFormatterInt64(actionStoreSequence).GetData().ToString()},
                             {"TotalRecordCount", FormatUnsignedDecimal(count)}});
    DatabaseObject site;
    LoadFromSiteCache(site, CPropertiesRow::MakeSiteObjectRow(kActionSiteName, kSiteObjectID, false), store);
    WriteDatabaseObjectTree(site, writer, progress, store);
    for (const auto& [key, object] : store.GetObjects()) {
        // Takes the objects directly under parent 1, the trash. A group 20 with parent 1 is
        // written here, while its member 21 with parent 20 is skipped, because it comes out inside
        // the group's tree. The site object was written above and must not appear twice; both ID
        // and IsPatchel are tested because an object's key is the pair.
        if (object.ParentID != 1 || (object.ID == kSiteObjectID && !object.IsPatchel)) continue;
        DatabaseObject trashed;
        LoadFromSiteCache(trashed, object, store);
        WriteDatabaseObjectTree(trashed, writer, progress, store);
    }
    writer.EndElement();
}

namespace ActionSiteStoreRefresh {

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    DatabaseObjectMap changed;
    sequence_ = static_cast<std::int64_t>(
        GetActionSiteObjects(connection.GetODBCHandle(), changed, static_cast<std::uint64_t>(sequence_), true));
    // The store is not touched here; the posted task changes it when it runs.
    receiver.Post(std::make_unique<Complete>(store_, std::move(changed), sequence_), typeid(*this));
}

}  // namespace ActionSiteStoreRefresh
