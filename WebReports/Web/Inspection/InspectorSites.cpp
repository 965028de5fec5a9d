// The inspector context: sites, their users and subscribed computers, and the
// Patchels with their results on computers.

#include <algorithm>
#include <set>
#include <utility>
#include <vector>

#include "Sharewell/Base/TextCompare.h"
#include "Store/Action/ActionStore.h"
#include "Store/Patchel/PatchelIDs.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Site/CustomSiteStore.h"
#include "Store/Site/UserStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Inspection/InspectionDatabaseID.h"
#include "WebReports/Web/Inspection/PatchelDescriptionHTML.h"
#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

namespace {

using inspection_ids::AsDatabaseID;

// Orders site keys by database, then by alternative, then by value.
struct SiteKeyLess {
    bool operator()(const std::pair<std::uint32_t, SiteID>& a, const std::pair<std::uint32_t, SiteID>& b) const {
        return a < b;
    }
};

// The database's action site: the site of that name in its site store, else
// the one its masthead names.
SiteID ActionSiteIDOf(const VNTSiteStore& sites) {
    for (const auto& [id, site] : sites.GetSiteMap())
        if (site.IsActionSite()) return id;
    return static_cast<SiteID>(sites.GetActionSiteID());
}

}  // namespace

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<InspectorSiteKey>>
WebReportsInspectorContext::GetAllSites() {
    ObjectList<InspectorSiteKey> list;
    {
        std::set<std::pair<std::uint32_t, SiteID>, SiteKeyLess> external;
        const SessionsSnapshot snapshot = TakeSessions();
        if (snapshot.sessions != nullptr)
            for (const auto& [number, session] : *snapshot.sessions)
                for (const auto& [id, site] : session->GetSiteStore().GetSiteMap())
                    external.emplace(EqualsIgnoringCase(ConstData(site.Name), ConstData("ActionSite"))
                                         ? static_cast<std::uint32_t>(number)
                                         : 0u,
                                     id);
        for (const auto& [database, id] : external) list.emplace_back(database, InspectorSiteKey(id));
    }
    for (auto walk = dataContext_->BeginUsers(); !walk.AtEnd(); ++walk)
        if (!walk->second.IsMaster())
            list.emplace_back(static_cast<std::uint32_t>(walk.GetDatabaseID()),
                              InspectorSiteKey(PropagationSite::OperatorSite(walk->first)));
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr) {
        const std::set<std::int32_t>& visible = VisibleDatabases();
        for (const auto& [number, session] : *snapshot.sessions) {
            if (visible.count(number) == 0) continue;
            for (const auto& [name, site] : session->GetCustomSiteStore().GetCustomSites())
                list.emplace_back(static_cast<std::uint32_t>(number),
                                  InspectorSiteKey(PropagationSite::CustomSite(name)));
        }
    }
    return MakeHandle(std::move(list));
}

const VNTSite* WebReportsInspectorContext::GetSite(SiteID site) {
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions != nullptr)
        for (const auto& [number, session] : *snapshot.sessions)
            if (session->GetSiteStore().HasSite(site)) return &session->GetSiteStore().GetSite(site);
    throw NoSuchSite();
}

const VNTSite* WebReportsInspectorContext::GetActionSite(std::uint32_t database) {
    SiteID actionSite = 0;
    {
        SessionsSnapshot snapshot = TakeSessions();
        const auto found = snapshot.sessions == nullptr ? SessionMap::const_iterator()
                                                        : snapshot.sessions->find(AsDatabaseID(database));
        if (snapshot.sessions == nullptr || found == snapshot.sessions->end()) throw NoSuchSiteID();
        actionSite = ActionSiteIDOf(found->second->GetSiteStore());
    }
    return GetSite(actionSite);
}

const UserInfo* WebReportsInspectorContext::GetUserByName(std::uint32_t database, const std::string& userName) {
    return GetUser(UserObject(database, userName));
}

const CustomSite* WebReportsInspectorContext::GetCustomSite(std::uint32_t database, const CustomSiteName& name) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    const CustomSiteMap& sites = session->GetCustomSiteStore().GetCustomSites();
    const auto found = sites.find(name);
    if (found == sites.end()) throw NoSuchObject();
    return &found->second;
}

bool WebReportsInspectorContext::IsSiteGloballyReadable(const SiteObject& /*site*/) { return true; }

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::GetSiteReaders(const SiteObject& site) {
    ObjectList<std::string> list;
    if (const SiteID* id = boost::get<SiteID>(&site.key)) {
        const SessionsSnapshot snapshot = TakeSessions();
        if (snapshot.sessions != nullptr)
            for (const auto& [number, session] : *snapshot.sessions) {
                const VNTSiteStore& sites = session->GetSiteStore();
                if (!sites.HasSite(*id)) continue;
                for (const std::string& name : sites.GetUsersWithVisibility(*id))
                    list.emplace_back(static_cast<std::uint32_t>(number), name);
            }
        return MakeHandle(std::move(list));
    }
    const CustomSiteName& name = boost::get<PropagationSite>(site.key).GetCustomSiteName();
    const SessionHold session = FindSession(site.databaseID);
    for (const std::string& reader : session->GetCustomSiteStore().GetReaders(name))
        list.emplace_back(site.databaseID, reader);
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::CustomSiteUsers(const SiteObject& site, bool owners) {
    const CustomSiteName& name = boost::get<PropagationSite>(site.key).GetCustomSiteName();
    ObjectList<std::string> list;
    {
        const SessionHold session = FindSession(site.databaseID);
        const CustomSiteStore& store = session->GetCustomSiteStore();
        for (const std::string& user : owners ? store.GetOwners(name) : store.GetWriters(name))
            list.emplace_back(site.databaseID, user);
    }
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::GetSiteWriters(const SiteObject& site) {
    return CustomSiteUsers(site, false);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<std::string>>
WebReportsInspectorContext::GetSiteOwners(const SiteObject& site) {
    return CustomSiteUsers(site, true);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetSiteSubscribedComputers(const SiteObject& site) {
    ObjectList<ComputerID> list;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions == nullptr) return MakeHandle(std::move(list));
    for (const auto& [number, session] : *snapshot.sessions) {
        std::string tag;
        if (const SiteID* id = boost::get<SiteID>(&site.key)) {
            if (!session->GetSiteStore().HasSite(*id)) continue;
            tag = session->GetSiteStore().GetSite(*id).Name;
        } else {
            const PropagationSite& propagation = boost::get<PropagationSite>(site.key);
            tag = propagation.IsOperatorSite()
                      ? propagation.GetOperatorName()
                      : propagation.GetSiteTag(session->GetActionSiteMasthead().GetOperatorList());
        }
        std::vector<ComputerID> members;
        for (const ComputerID computer : session->GetRetrievedPropertyResultStore().GetSubscribedComputers(tag))
            members.push_back(computer);
        for (const ComputerID computer : members) {
            try {
                list.push_back(MakeComputerObject(static_cast<std::uint32_t>(number), computer));
            } catch (const NoSuchObject&) {}
        }
    }
    return MakeHandle(std::move(list));
}

PatchelObject WebReportsInspectorContext::MakeSitePatchelObject(std::uint32_t objectID, const SiteObject& site) {
    SiteID siteID = 0;
    if (const SiteID* id = boost::get<SiteID>(&site.key)) {
        siteID = *id;
    } else {
        SessionsSnapshot snapshot = TakeSessions();
        if (snapshot.sessions == nullptr) throw NoSuchSiteID();
        const auto found = snapshot.sessions->find(AsDatabaseID(site.databaseID));
        if (found == snapshot.sessions->end()) throw NoSuchSiteID();
        siteID = ActionSiteIDOf(found->second->GetSiteStore());
    }
    return PatchelObject(site.databaseID, VNTPatchelID{siteID, static_cast<std::int32_t>(objectID)});
}

// Known: the computer has reported on the Patchel (its result times hold
// the pair), relevant or not.
bool WebReportsInspectorContext::IsPatchelResultKnown(const PatchelObject& patchel, const ComputerObject& computer) {
    if (patchel.databaseID != computer.databaseID) return false;
    return !dataContext_->FindPatchelResults(patchel.key, AsDatabaseID(patchel.databaseID), computer.key).AtEnd();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetAllPatchels() {
    ObjectList<VNTPatchelID> list;
    for (auto walk = dataContext_->BeginPatchels(); !walk.AtEnd(); ++walk) {
        try {
            list.push_back(MakePatchelObject(static_cast<std::uint32_t>(walk.GetDatabaseID()), walk->GetPatchelID()));
        } catch (const NoSuchObject&) {}
    }
    return MakeHandle(std::move(list));
}

// A database's items of one object ID lie together in its ID set, which is
// ordered by object ID before site; the make operation decides, as for every
// element of the walk, which of them the user sees.
WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::FindPatchels(std::int32_t objectID) {
    ObjectList<VNTPatchelID> list;
    if (sessions_.sessions != nullptr)
        for (const auto& [number, session] : *sessions_.sessions) {
            if (!IsStoreUsable(number, StoreFlag::Patchels)) continue;
            const VNTPatchelIDSet& ids = session->GetPatchelStore().GetAllIDs();
            for (auto id = ids.lower_bound(VNTPatchelID{0, objectID}); id != ids.end() && id->ID == objectID; ++id) {
                try {
                    list.push_back(MakePatchelObject(static_cast<std::uint32_t>(number), *id));
                } catch (const NoSuchObject&) {}
            }
        }
    return MakeHandle(std::move(list));
}

// The computer's results through the list of the columns that hold one,
// under the checks of the Patchel walk (the database accepted with its
// Patchels loaded, the item in the store and visible to the user) and of the
// look-up of one result (the results loaded, the computer visible), instead
// of a look-up in every visible Patchel's column.
WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetRelevantPatchels(const ComputerObject& computer) {
    ObjectList<VNTPatchelID> list;
    const std::int32_t database = AsDatabaseID(computer.databaseID);
    if (sessions_.sessions == nullptr || !IsStoreUsable(database, StoreFlag::Patchels) ||
        !IsStoreUsable(database, StoreFlag::PatchelResults))
        return MakeHandle(std::move(list));
    const auto session = sessions_.sessions->find(database);
    const VisiblePatchelSet* patchels = dataContext_->FindVisiblePatchels(database);
    const VisibleComputerSet* computers = dataContext_->FindVisibleComputers(database);
    if (session == sessions_.sessions->end() || patchels == nullptr || computers == nullptr)
        return MakeHandle(std::move(list));
    const PatchelResultTimeStore& results = session->second->GetPatchelResultTimeStore();
    const VNTPatchelIDSet& items = session->second->GetPatchelStore().GetAllIDs();
    std::uint32_t index = 0;
    if (!results.GetComputerIndex().FindIndex(computer.key, index) || !computers->ContainsIndex(index))
        return MakeHandle(std::move(list));
    std::vector<VNTPatchelID> relevant;
    for (const PatchelResultTimeStore::ColumnNumber number : results.GetColumnsOfComputer(index)) {
        const PatchelResultColumn& column = results.GetColumn(number);
        const StoredPatchelResult* result = column.Find(index);
        if (result == nullptr || !result->IsRelevant()) continue;
        if (patchels->count(column.GetPatchel()) == 0 || items.count(column.GetPatchel()) == 0) continue;
        relevant.push_back(column.GetPatchel());
    }
    std::sort(relevant.begin(), relevant.end(), VNTPatchelIDLess());
    for (const VNTPatchelID& id : relevant) list.emplace_back(computer.databaseID, id);
    return MakeHandle(std::move(list));
}

PatchelObject WebReportsInspectorContext::GetCurrentPatchel() { NotServed(); }

// The description HTML of the Patchel, with the include files of its site's
// folder in its database pasted in. The session hold keeps the record valid
// while it is rendered; NoSuchSite when the site store lost the site.
WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetPatchelBody(
    const PatchelObject& patchel) {
    const SessionsSnapshot hold = TakeSessions();
    const VNTPatchel& record = *GetPatchel(patchel);
    FileLocation folder;
    if (hold.sessions != nullptr) {
        const auto found = hold.sessions->find(AsDatabaseID(patchel.databaseID));
        if (found != hold.sessions->end()) folder = found->second->GetSiteFolder(patchel.key.Site);
    }
    return MakeHandle(MakePatchelDescriptionHTML(record, folder));
}

const VNTPatchel* WebReportsInspectorContext::GetPatchel(const PatchelObject& patchel) {
    const auto found = dataContext_->FindPatchelInDatabase(patchel.key, AsDatabaseID(patchel.databaseID));
    if (found.AtEnd()) throw NoSuchObject();
    return &*found;
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::CollectPatchelResults(const PatchelObject& patchel, bool relevantOnly) {
    ObjectList<ComputerID> list;
    for (auto walk = dataContext_->BeginPatchelResults(patchel.key); !walk.AtEnd(); ++walk) {
        if (static_cast<std::uint32_t>(walk.GetDatabaseID()) != patchel.databaseID) {
            walk.SkipDatabase();
            continue;
        }
        if (relevantOnly && walk->second.IsRelevant == 0) continue;
        list.push_back(MakeComputerObject(patchel.databaseID, walk->first));
    }
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetApplicableComputers(const PatchelObject& patchel) {
    return CollectPatchelResults(patchel, true);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetResultComputers(const PatchelObject& patchel) {
    return CollectPatchelResults(patchel, false);
}

std::uint32_t WebReportsInspectorContext::GetApplicableComputerCount(const PatchelObject& patchel) {
    std::uint32_t count = 0;
    for (auto walk = dataContext_->BeginPatchelResults(patchel.key); !walk.AtEnd(); ++walk) {
        if (static_cast<std::uint32_t>(walk.GetDatabaseID()) != patchel.databaseID) {
            walk.SkipDatabase();
            continue;
        }
        if (walk->second.IsRelevant != 0) ++count;
    }
    return count;
}

std::uint32_t WebReportsInspectorContext::GetUnlockedComputerCount(const PatchelObject& /*patchel*/) { NotServed(); }

std::uint32_t WebReportsInspectorContext::GetOpenActionCount(const PatchelObject& patchel) {
    std::uint32_t count = 0;
    for (auto walk = dataContext_->BeginAllActions(); !walk.AtEnd(); ++walk) {
        if (static_cast<std::uint32_t>(walk.GetDatabaseID()) != patchel.databaseID) {
            walk.SkipDatabase();
            continue;
        }
        const Action* action = walk->second;
        if (action == nullptr || !action->HasSourcePatchelID()) continue;
        if (action->GetPatchelID(walk.GetSession().GetActionStore().GetContext().sites) == patchel.key) ++count;
    }
    return count;
}

bool WebReportsInspectorContext::IsGloballyVisible(const PatchelObject& patchel) {
    const auto found = dataContext_->FindPatchelInDatabase(patchel.key, AsDatabaseID(patchel.databaseID));
    if (found.AtEnd()) throw NoSuchObject();
    return found.GetSession().GetPatchelStore().IsVisible(patchel.key);
}

bool WebReportsInspectorContext::IsLocallyVisible(const PatchelObject& /*patchel*/) { NotServed(); }

bool WebReportsInspectorContext::IsRelevant(const PatchelObject& patchel, const ComputerObject& computer) {
    if (patchel.databaseID != computer.databaseID) return false;
    const auto found = dataContext_->FindPatchelResults(patchel.key, AsDatabaseID(patchel.databaseID), computer.key);
    return !found.AtEnd() && found->second.IsRelevant != 0;
}

Instant WebReportsInspectorContext::ResultTime(const PatchelObject& patchel, const ComputerObject& computer,
                                               int field) {
    if (patchel.databaseID != computer.databaseID) throw NoSuchObject();
    const auto found = dataContext_->FindPatchelResults(patchel.key, AsDatabaseID(patchel.databaseID), computer.key);
    if (found.AtEnd()) throw NoSuchObject();
    const PatchelResultTime& times = found->second;
    const std::int32_t seconds =
        field == 0 ? times.FirstRelevant : (field == 1 ? times.LastRelevant : times.LastNonRelevant);
    if (seconds == 0) throw NoSuchObject();
    return Instant(static_cast<std::int64_t>(seconds) * 1000000);
}

Instant WebReportsInspectorContext::GetFirstBecameRelevant(const PatchelObject& patchel,
                                                           const ComputerObject& computer) {
    return ResultTime(patchel, computer, 0);
}

Instant WebReportsInspectorContext::GetLastBecameRelevant(const PatchelObject& patchel,
                                                          const ComputerObject& computer) {
    return ResultTime(patchel, computer, 1);
}

Instant WebReportsInspectorContext::GetLastBecameNonrelevant(const PatchelObject& patchel,
                                                             const ComputerObject& computer) {
    return ResultTime(patchel, computer, 2);
}
