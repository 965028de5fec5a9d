// The inspector context: actions and their results, users, analysis
// activations, history, wizards, unmanaged assets and comments.

#include <set>
#include <utility>

#include "Database/Queries/Computers/UnmanagedAssets.h"
#include "Store/Action/ActionStore.h"
#include "Store/ActionResult/ActionResult.h"
#include "Store/Analysis/AnalysisStore.h"
#include "Store/Computer/CommentStore.h"
#include "Store/Computer/HistoricalStores.h"
#include "Store/Computer/UnmanagedAssetStore.h"
#include "Store/Patchel/BaselineComponents.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Site/UserStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Inspection/InspectionDatabaseID.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

using inspection_ids::AsDatabaseID;

// A Patchel named by a site URL and an object ID, in one database; {-1, -1}
// when either is missing or the site store does not know the URL.
VNTPatchelID TranslateSourceReference(const VNTSiteStore& sites, const std::optional<std::string>& siteURL,
                                      const std::optional<std::int32_t>& objectID) {
    // HasSiteWithURL is asked before GetSiteIDWithURL, so an unknown URL leaves here as {-1, -1}
    // and never reaches the second look-up. The order of the tests also matters: the URL is
    // dereferenced only once it is known to be set.
    if (!siteURL || !objectID || !sites.HasSiteWithURL(ConstData(*siteURL))) return VNTPatchelID{-1, -1};
    return VNTPatchelID{sites.GetSiteIDWithURL(ConstData(*siteURL)), *objectID};
}

}  // namespace

// ---- Actions ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::GetAllActions() {
    ObjectList<ActionID> list;
    // One refused action costs one entry and not the list, because the try stands inside the loop.
    // The walk gives signed database numbers while inspector objects carry unsigned ones, hence
    // the cast.
    for (auto walk = dataContext_->BeginAllActions(); !walk.AtEnd(); ++walk) {
        try {
            list.push_back(MakeActionObject(static_cast<std::uint32_t>(walk.GetDatabaseID()), walk->first));
        } catch (const NoSuchObject&) {}
    }
    return MakeHandle(std::move(list));
}

// Tries the same ID in each session, so the list has at most one entry per database. With action
// 10 in databases 0 and 1 it is (0, 10), (1, 10). A database without the action drops out through
// NoSuchObject, and an ID found nowhere gives an empty list.
WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::FindActions(const ActionID& id) {
    ObjectList<ActionID> list;
    // Without a session map there is nothing to search and the empty list is returned; this is not
    // an error.
    if (sessions_.sessions != nullptr)
        for (const auto& [number, session] : *sessions_.sessions) {
            try {
                list.push_back(MakeActionObject(static_cast<std::uint32_t>(number), id));
            } catch (const NoSuchObject&) {}
        }
    return MakeHandle(std::move(list));
}

// A missing entry and an entry with a null record both throw, so callers can use the result
// without a null check. The record is lent, not owned: it stays valid because the context keeps
// the sessions locked for its whole life.
const Action* WebReportsInspectorContext::GetAction(const ActionObject& action) {
    const auto found = dataContext_->FindActionInDatabase(AsDatabaseID(action.databaseID), action.key);
    if (found.AtEnd() || found->second == nullptr) throw NoSuchObject();
    return found->second;
}

PatchelObject WebReportsInspectorContext::GetActionSourcePatchel(const ActionObject& action) {
    const Action* record = GetAction(action);
    // {-1, -1} remains in place when the action has no source Patchel. MakePatchelObject does not
    // know that ID and throws NoSuchObject, which is the answer for such an action.
    VNTPatchelID source{-1, -1};
    {
        // The hold covers just the translation through the site store; it has ended when
        // MakePatchelObject runs.
        const SessionHold session = FindSession(action.databaseID);
        if (record->HasSourcePatchelID()) source = record->GetPatchelID(session->GetActionStore().GetContext().sites);
    }
    return MakePatchelObject(action.databaseID, source);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetTargetedComputers(const ActionObject& action) {
    const TargetingFields& targeting = GetAction(action)->GetTargetingFields();
    // Only method 1 is answered from the stored set of computer IDs. An action targeted in another
    // way throws, since an empty list would read as an action that targets nobody.
    if (targeting.GetTargetingMethod() != 1) throw NoSuchObject();
    const ComputerIDSet& ids = targeting.GetComputerIDs();
    return VisibleComputersOf(action.databaseID, std::set<ComputerID>(ids.begin(), ids.end()));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetActionReportingComputers(const ActionObject& action) {
    ObjectList<ComputerID> list;
    // The walk starts at this action in this database and may run on into another one, so the loop
    // ends as soon as the database number differs. Without that test, computers of another
    // database would be listed under action.databaseID.
    for (auto walk = dataContext_->BeginActionResults(AsDatabaseID(action.databaseID), action.key);
         !walk.AtEnd() && static_cast<std::uint32_t>(walk.GetDatabaseID()) == action.databaseID; ++walk) {
        // A computer that the login may not see is refused by MakeComputerObject and skipped,
        // although it has a result.
        try {
            list.push_back(MakeComputerObject(action.databaseID, walk->first));
        } catch (const NoSuchObject&) {}
    }
    return MakeHandle(std::move(list));
}

// The list is all or nothing: one member that the action store does not have throws NoSuchObject
// for the whole call, where GetAllActions would skip the entry. An action without members gives an
// empty list.
WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::GetMemberActions(const ActionObject& action) {
    ObjectList<ActionID> list;
    {
        const SessionHold session = FindSession(action.databaseID);
        const ActionStore& actions = session->GetActionStore();
        for (const ActionID member : actions.GetGroupMembers(action.key)) {
            if (!actions.HasAction(member)) throw NoSuchObject();
            list.emplace_back(action.databaseID, member);
        }
    }
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::GetDependencyActions(const ActionObject& action) {
    ObjectList<ActionID> list;
    // The IDs are listed as the action states them, in the action's own database and without
    // looking each one up. A caller that goes on to GetAction must therefore expect NoSuchObject.
    // GetMiddleActions works the same way.
    for (const ActionID id : GetAction(action)->GetDependencies()) list.emplace_back(action.databaseID, id);
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ActionID>>
WebReportsInspectorContext::GetMiddleActions(const ActionObject& action) {
    ObjectList<ActionID> list;
    for (const ActionID id : GetAction(action)->GetStartEndMiddleActions()) list.emplace_back(action.databaseID, id);
    return MakeHandle(std::move(list));
}

// An action and a computer of different databases cannot share a result, so the answer is false
// before any look-up. GetActionResult reports the same case as NoSuchObject.
bool WebReportsInspectorContext::HasActionResult(const ActionObject& action, const ComputerObject& computer) {
    if (action.databaseID != computer.databaseID) return false;
    return !dataContext_->FindActionResult(AsDatabaseID(action.databaseID), action.key, computer.key).AtEnd();
}

const ActionResult* WebReportsInspectorContext::GetActionResult(const ActionObject& action,
                                                                const ComputerObject& computer) {
    if (action.databaseID != computer.databaseID) throw NoSuchObject();
    const auto found = dataContext_->FindActionResult(AsDatabaseID(action.databaseID), action.key, computer.key);
    // An entry can be present with an empty record; that throws as well, so the pointer returned
    // is not null. Ownership stays with the holder in the store.
    if (found.AtEnd() || !found->second) throw NoSuchObject();
    return found->second.get();
}

PatchelObject WebReportsInspectorContext::GetComponentSourcePatchel(std::uint32_t database,
                                                                    const BaselineComponent& component) {
    VNTPatchelID source;
    {
        const SessionHold session = FindSession(database);
        source =
            TranslateSourceReference(session->GetSiteStore(), component.GetSourceSiteURL(), component.GetSourceID());
    }
    // The marker for a failed translation is tested here, so MakePatchelObject gets only a
    // translated ID. A component that names no source, or names a site this database does not
    // know, ends as NoSuchObject.
    if (source == VNTPatchelID{-1, -1}) throw NoSuchObject();
    return MakePatchelObject(database, source);
}

// ---- Users ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::GetAllUsers() {
    ObjectList<std::string> list;
    // A user name that exists in databases 0 and 1 is listed twice, once for each. MakeUserObject
    // accepts any name, so there is no refusal to catch here.
    for (auto walk = dataContext_->BeginUsers(); !walk.AtEnd(); ++walk)
        list.push_back(MakeUserObject(static_cast<std::uint32_t>(walk.GetDatabaseID()), walk->first));
    return MakeHandle(std::move(list));
}

// The result is the address of the store's own entry, so two calls for the same user give the same
// pointer.
const UserInfo* WebReportsInspectorContext::GetUser(const UserObject& user) {
    const auto found = dataContext_->FindUser(AsDatabaseID(user.databaseID), user.key);
    if (found.AtEnd()) throw NoSuchObject();
    return &found->second;
}

// NotServed throws NoSuchObject, so no value is needed here.
UserObject WebReportsInspectorContext::GetCurrentConsoleUser() { NotServed(); }

bool WebReportsInspectorContext::HasCustomContentRight(const UserObject& user) {
    // Declared outside the try so that the hold lasts to the end of the method. An unknown
    // database is turned into NoSuchObject, the same answer as for an unknown user.
    SessionHold session;
    try {
        session = FindSession(user.databaseID);
    } catch (const NoSuchDatabaseID&) {
        throw NoSuchObject();
    }
    if (!session->GetUserStore().HasUser(user.key)) throw NoSuchObject();
    // The right comes from the operator list in the masthead and not from the user record. A user
    // whom the store knows but the list does not gets false.
    return session->GetActionSiteMasthead()
        .GetOperatorList()
        .FindByDatabaseName(ConstData(user.key))
        .CanCreateCustomContent();
}

// The databases are compared first, so a user and a computer of two databases give false even for
// a master operator or an unknown user. Within one database an unknown user throws from GetUser, a
// master administers every computer, and for the rest the retrieved property results decide.
bool WebReportsInspectorContext::IsAdministrator(const UserObject& user, const ComputerObject& computer) {
    if (user.databaseID != computer.databaseID) return false;
    if (GetUser(user)->IsMaster()) return true;
    const SessionHold session = FindSession(user.databaseID);
    return session->GetRetrievedPropertyResultStore().IsAdministeredBy(user.key, computer.key);
}

// ---- Analysis activations ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::uint32_t>>
WebReportsInspectorContext::GetActivations(const PatchelObject& analysis) {
    ObjectList<std::uint32_t> list;
    std::vector<std::uint32_t> ids;
    // A database outside the visible set gives an empty list and no exception. The IDs are copied
    // out first, so that the activation objects are made after the session hold has ended.
    if (IsDatabaseVisible(analysis.databaseID)) {
        const SessionHold session = FindSession(analysis.databaseID);
        for (const std::uint32_t id : session->GetAnalysisStore().GetActivationsOfAnalysis(analysis.key))
            ids.push_back(id);
    }
    for (const std::uint32_t id : ids) {
        try {
            list.push_back(MakeActivationObject(analysis.databaseID, id));
        } catch (const NoSuchObject&) {}
    }
    return MakeHandle(std::move(list));
}

NumberedObject WebReportsInspectorContext::GetBestActivation(const PatchelObject& analysis) {
    if (!IsDatabaseVisible(analysis.databaseID)) throw NoSuchObject();
    std::uint32_t best = 0;
    {
        const SessionHold session = FindSession(analysis.databaseID);
        best = session->GetAnalysisStore().GetActivationForAnalysis(analysis.key);
    }
    // The store answers 0 when the analysis has no activation, so 0 must not be passed on as a
    // number.
    if (best == 0) throw NoSuchObject();
    return MakeActivationObject(analysis.databaseID, best);
}

// Visibility is tested before the session is fetched, so a hidden database answers NoSuchObject.
// The address returned outlives the local hold because the context itself keeps the sessions
// locked.
const AnalysisActivation* WebReportsInspectorContext::GetActivation(const NumberedObject& activation) {
    if (!IsDatabaseVisible(activation.databaseID)) throw NoSuchObject();
    const SessionHold session = FindSession(activation.databaseID);
    const AnalysisStore& analyses = session->GetAnalysisStore();
    if (!analyses.HasActivation(activation.key)) throw NoSuchObject();
    return &analyses.GetActivation(activation.key);
}

PatchelObject WebReportsInspectorContext::GetActivationAnalysis(const NumberedObject& activation) {
    const AnalysisActivation* record = GetActivation(activation);
    VNTPatchelID analysis;
    {
        const SessionHold session = FindSession(activation.databaseID);
        // Stays empty when the record names no source Patchel. TranslateSourceReference then gives
        // {-1, -1}, and MakePatchelObject refuses that with NoSuchObject.
        std::optional<std::int32_t> objectID;
        if (record->GetSourcePatchelID()) objectID = static_cast<std::int32_t>(*record->GetSourcePatchelID());
        analysis = TranslateSourceReference(session->GetSiteStore(), record->GetSourceSiteURL(), objectID);
    }
    return MakePatchelObject(activation.databaseID, analysis);
}

// ---- History ----

WebReportsInspectorContext::ObjectHandle<std::list<WRHistoricalComputerCount>>
WebReportsInspectorContext::GetComputerCountHistory() {
    std::list<WRHistoricalComputerCount> list;
    // The snapshot is kept in a local while the loops run over its map. With no sessions the
    // history is empty.
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr) {
        const std::set<std::int32_t>& visible = VisibleDatabases();
        // The outer loop goes by database and the inner one by time, which gives the list its
        // order: the whole history of one database, then that of the next.
        for (const auto& [number, session] : *snapshot.sessions) {
            if (visible.count(number) == 0) continue;
            for (const auto& [time, count] : session->GetHistoricalComputerStore().GetCounts())
                list.push_back(WRHistoricalComputerCount{static_cast<std::uint32_t>(number), time,
                                                         static_cast<std::int32_t>(count)});
        }
    }
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<std::list<WRHistoricalPatchelCount>>
WebReportsInspectorContext::GetPatchelCountHistory() {
    std::list<WRHistoricalPatchelCount> list;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr) {
        const std::set<std::int32_t>& visible = VisibleDatabases();
        for (const auto& [number, session] : *snapshot.sessions) {
            if (visible.count(number) == 0) continue;
            // Each time carries the counts of all its severities, so 3 Critical and 4 Low of the
            // same moment make one entry and not two.
            for (const auto& [time, count] : session->GetHistoricalPatchelStore().GetCounts())
                list.push_back(WRHistoricalPatchelCount{static_cast<std::uint32_t>(number), count.Time, count.Counts});
        }
    }
    return MakeHandle(std::move(list));
}

// ---- Wizards ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<WizardID>>
WebReportsInspectorContext::GetAllWizards() {
    ObjectList<WizardID> list;
    // This is the same availability test as in GetWizard, so the list does not offer a wizard that
    // GetWizard would refuse.
    for (auto walk = dataContext_->BeginWizards(); !walk.AtEnd(); ++walk)
        if (walk.GetSession().IsWizardAvailable(walk->GetID()))
            list.emplace_back(static_cast<std::uint32_t>(walk.GetDatabaseID()), walk->GetID());
    return MakeHandle(std::move(list));
}

// Two failures look different to the caller: an unknown database leaves FindSession as
// NoSuchDatabaseID, a wizard that is not available is NoSuchObject. The test must come before Get,
// which is asked only for available wizards.
const Wizard* WebReportsInspectorContext::GetWizard(const WizardObject& wizard) {
    const SessionHold session = FindSession(wizard.databaseID);
    if (!session->IsWizardAvailable(wizard.key)) throw NoSuchObject();
    return &session->GetPatchelStore().GetWizardStore().Get(wizard.key);
}

WizardObject WebReportsInspectorContext::GetCurrentWizard() { NotServed(); }

// ---- Unmanaged assets ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::uint32_t>>
WebReportsInspectorContext::GetAllUnmanagedAssets() {
    ObjectList<std::uint32_t> list;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr) {
        const std::set<std::int32_t>& visible = VisibleDatabases();
        for (const auto& [number, session] : *snapshot.sessions) {
            // Sessions outside the visible set are passed over before their asset store is read.
            if (visible.count(number) == 0) continue;
            for (const auto& [id, asset] : session->GetUnmanagedAssetStore().GetAssets()) {
                try {
                    list.push_back(MakeUnmanagedAssetObject(static_cast<std::uint32_t>(number), id));
                } catch (const NoSuchObject&) {}
            }
        }
    }
    return MakeHandle(std::move(list));
}

// The map is searched with find, so an unknown number adds nothing and throws NoSuchObject.
// GetUnmanagedAssetField follows the same steps over the field types.
const UnmanagedAsset* WebReportsInspectorContext::GetUnmanagedAsset(const NumberedObject& asset) {
    if (!IsDatabaseVisible(asset.databaseID)) throw NoSuchObject();
    const SessionHold session = FindSession(asset.databaseID);
    const UnmanagedAssetMap& assets = session->GetUnmanagedAssetStore().GetAssets();
    const auto found = assets.find(asset.key);
    if (found == assets.end()) throw NoSuchObject();
    return &found->second;
}

const UnmanagedAssetFieldType* WebReportsInspectorContext::GetUnmanagedAssetField(const NumberedObject& field) {
    if (!IsDatabaseVisible(field.databaseID)) throw NoSuchObject();
    const SessionHold session = FindSession(field.databaseID);
    const UnmanagedAssetFieldTypeMap& fields = session->GetUnmanagedAssetStore().GetFieldTypes();
    const auto found = fields.find(field.key);
    if (found == fields.end()) throw NoSuchObject();
    return &found->second;
}

// Going through GetUnmanagedAsset first settles that the database is visible and the asset exists;
// only then is the source looked up.
const std::string* WebReportsInspectorContext::GetUnmanagedAssetSource(const NumberedObject& asset) {
    const UnmanagedAsset* record = GetUnmanagedAsset(asset);
    const SessionHold session = FindSession(asset.databaseID);
    const UnmanagedAssetSourceMap& sources = session->GetUnmanagedAssetStore().GetSources();
    // Sources are keyed by unsigned numbers, hence the cast. An asset whose source has no entry
    // throws and does not give an empty name.
    const auto found = sources.find(static_cast<std::uint32_t>(record->SourceID));
    if (found == sources.end()) throw NoSuchObject();
    return &found->second;
}

NumberedObject WebReportsInspectorContext::GetCurrentUnmanagedAsset() { NotServed(); }

// ---- Comments ----

const CommentList* WebReportsInspectorContext::GetComputerComments(const ComputerObject& computer) {
    // A computer without comments gets the address of an empty list, so the result can be read at
    // once. An unknown database throws NoSuchDatabaseID from FindSession. The look-ups for actions
    // and Patchels below work alike.
    const SessionHold session = FindSession(computer.databaseID);
    return &session->GetCommentStore().GetComputerComments(computer.key);
}

const CommentList* WebReportsInspectorContext::GetActionComments(const ActionObject& action) {
    const SessionHold session = FindSession(action.databaseID);
    return &session->GetCommentStore().GetActionComments(action.key);
}

const CommentList* WebReportsInspectorContext::GetPatchelComments(const PatchelObject& patchel) {
    const SessionHold session = FindSession(patchel.databaseID);
    return &session->GetCommentStore().GetPatchelComments(patchel.key);
}
