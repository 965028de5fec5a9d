/*
 * Refreshes the action store in two steps. On the worker, a task reads the changed action objects,
 * the deleted IDs, the masthead and the certificates, and checks signatures on its own maps. It
 * then posts a completion that hands those maps to the store. Until then the store's records are
 * not altered, and the store's sequence number marks where the next read begins. Records that came
 * from the cache file are copied into the task so that they pass through the same check as rows
 * from the database.
 */
#include "Store/Action/ActionRefresh.h"

#include "Database/Queries/Objects/SiteObjectReads.h"
#include "Database/Queries/Objects/VisibilityReads.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Log/PerformanceScope.h"
#include "Sharewell/OpenSSL/OpenSSLErrors.h"
#include "Sharewell/OpenSSL/SignedContentVerifier.h"
#include "Sharewell/Pipeline/NullReceivers.h"
#include "Sharewell/Time/Clock.h"

void VerifyActionSignatures(const CertificateStoreCollection& certificates, const ZonedTime& referenceTime,
                            SingleActionMap& singles, MultipleActionGroupMap& groups, const MastheadItem& masthead) {
    PerformanceScope scope("VerifyActionSignatures");
    auto verify = [&](Action& action) {
        // An action that is stopped or expired at the reference time returns here with its flag
        // untouched, as does a group member below.
        if (action.GetState(referenceTime) != ActionState::Open) return;
        if (IsGroupMemberKind(action.GetKind())) return;
        try {
            action.GetSMIMEFields().Verify(masthead, certificates, true, GetNullLineReceiver());
            action.SetSignatureVerified(true);
        } catch (const NoAuthorizedSignature&) {
            action.SetSignatureVerified(false);
        } catch (const NoVerifiedSignature&) {
            // A damaged signature marks its action only; ending the refresh
            // would stop every later action change from being read.
            action.SetSignatureVerified(false);
        }
    };
    for (auto& [id, action] : singles) verify(action);
    for (auto& [id, group] : groups) verify(group);
}

std::uint64_t GetActionMapsAndCertificateStoreCollection(SingleActionMap& singles, MultipleActionGroupMap& groups,
                                                         CertificateStoreCollection& certificates,
                                                         DatabaseConnection& connection, std::uint64_t sequence,
                                                         const ZonedTime& referenceTime,
                                                         const SingleActionMap& recheckSingles,
                                                         const MultipleActionGroupMap& recheckGroups) {
    PerformanceScope scope("GetActionMapsAndCertificateStoreCollection");
    singles.clear();
    groups.clear();
    const std::uint64_t newSequence =
        ReadChangedActionObjects(connection.GetODBCHandle(), sequence, [&](DatabaseObject&& object) {
            if (object.IsMultipleActionGroup())
                groups.insert_or_assign(object.ID, MultipleActionGroup(object));
            else
                singles.insert_or_assign(object.ID, SingleAction(object));
        });
    // These must follow the database read. emplace leaves an existing entry alone, so if action 10
    // was both changed in the database and waiting for a recheck, the fresh row stays and the
    // cached copy is dropped.
    for (const auto& [id, action] : recheckSingles) singles.emplace(id, action);
    for (const auto& [id, group] : recheckGroups) groups.emplace(id, group);

    // The masthead is loaded from a path, so the admin field goes through a temporary file, which
    // has to stay in scope until Load returns. Masthead and certificates must both be ready before
    // the signatures are checked.
    TemporaryFile mastheadFile;
    SaveAdminFieldToFile(connection, "Masthead", mastheadFile.GetLocation());
    ActionSiteMastheadItem masthead;
    masthead.Load(mastheadFile.GetLocation(), 6);

    GetCertificateStoreCollection(connection, certificates);
    VerifyActionSignatures(certificates, referenceTime, singles, groups, masthead);
    return newSequence;
}

// Made here, with the task, so the store builds without the queries.
std::unique_ptr<DatabaseBackgroundTask> ActionStore::CreateRefreshTask(DatabaseConnection& connection) {
    // One time is fixed for the whole task, so every action is judged open or expired against the
    // same moment. Without a database clock in the context, this machine's clock is used with a
    // zero offset.
    const ZonedTime referenceTime =
        context_.currentDatabaseTime ? context_.currentDatabaseTime() : ZonedTime::FromInstant(GetCurrentInstant(), 0);
    // Records read from the cache file go to the task to be checked again.
    SingleActionMap singles;
    MultipleActionGroupMap groups;
    // The records are copied, so the worker does not read the store's maps. An ID found in neither
    // map is skipped.
    for (ActionID id : unverified_) {
        if (auto single = singleActions_.find(id); single != singleActions_.end())
            singles.emplace(id, single->second);
        else if (auto group = groups_.find(id); group != groups_.end())
            groups.emplace(id, group->second);
    }
    return std::make_unique<ActionRefresh::Task>(connection, *this, sequence_, referenceTime, std::move(singles),
                                                 std::move(groups));
}

namespace ActionRefresh {

void Task::RunOnDatabase(DatabaseConnection& connection, ForegroundTaskReceiver& receiver) {
    SingleActionMap singles(100);
    MultipleActionGroupMap groups(100);
    CertificateStoreCollection certificates;
    const std::uint64_t newSequence = GetActionMapsAndCertificateStoreCollection(
        singles, groups, certificates, connection, sequence_, referenceTime_, recheckSingles_, recheckGroups_);
    // Uses the same starting sequence as the read of changes, not the new one, so both cover the
    // span since the last refresh.
    ActionIDSet deleted;
    GetDeletedActions(connection.GetODBCHandle(), deleted, sequence_);
    receiver.Post(std::make_unique<Complete>(std::move(deleted), std::move(singles), std::move(groups), newSequence,
                                             store_, std::move(certificates)),
                  typeid(*this));
}

void Complete::Run() {
    // Must be worked out before ProcessActionRefresh, which overwrites the store's sequence
    // number. A number of 0 counts as a change even when nothing was read. Rechecked records sit
    // in these maps too, so a recheck alone also counts.
    changed_ = store_.GetSequenceNumber() == 0 || !deleted_.empty() || !singles_.empty() || !groups_.empty();
    // Handed over before the merge, so the receiver has the certificates by the time the store
    // signals changed actions.
    if (store_.GetContext().takeCertificates) store_.GetContext().takeCertificates(certificates_);
    store_.ProcessActionRefresh(deleted_, singles_, groups_, sequence_);
}

}  // namespace ActionRefresh
