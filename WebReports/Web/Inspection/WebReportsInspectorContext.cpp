// The inspector context: construction, the shared routines, and the
// identities, computers, computer groups and retrieved properties.

#include "WebReports/Web/Inspection/WebReportsInspectorContext.h"

#include <algorithm>
#include <typeinfo>
#include <utility>

#include "Sharewell/Base/TextCompare.h"
#include "Store/Computer/ComputerErrors.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "Store/Property/RetrievedProperty.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "WebReports/Base/Relevance/LoadedLibraryList.h"
#include "WebReports/Data/Context/StoreIterators.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Web/Inspection/InspectionDatabaseID.h"

namespace {

void* FindLoadedLibraryByName(const char* name, std::size_t length) {
    return LoadedLibraryList::Instance().FindByName(name, length);
}

void* GetLoadedLibraryByIndex(unsigned index) { return LoadedLibraryList::Instance().GetModule(index); }

using inspection_ids::AsDatabaseID;

}  // namespace

NullOrPropertyResultRef::NullOrPropertyResultRef(const RetrievedPropertyResult* result) : result_(result) {
    if (result_ != nullptr) intrusive_ptr_add_ref(result_);
}

NullOrPropertyResultRef::NullOrPropertyResultRef(const NullOrPropertyResultRef& other) : result_(other.result_) {
    if (result_ != nullptr) intrusive_ptr_add_ref(result_);
}

NullOrPropertyResultRef& NullOrPropertyResultRef::operator=(const NullOrPropertyResultRef& other) {
    if (other.result_ != nullptr) intrusive_ptr_add_ref(other.result_);
    if (result_ != nullptr) intrusive_ptr_release(result_);
    result_ = other.result_;
    return *this;
}

NullOrPropertyResultRef::~NullOrPropertyResultRef() {
    if (result_ != nullptr) intrusive_ptr_release(result_);
}

WebReportsInspectorContext::WebReportsInspectorContext(WebReportsDataContext* dataContext) : dataContext_(dataContext) {
    if (dataContext_ != nullptr) dataContext_->GetSessions(sessions_);
    FindLoadedLibrary = &FindLoadedLibraryByName;
    GetLoadedLibrary = &GetLoadedLibraryByIndex;
}

// ---- Shared routines ----

SessionsSnapshot WebReportsInspectorContext::TakeSessions() { return sessions_; }

WebReportsInspectorContext::SessionHold WebReportsInspectorContext::FindSession(std::uint32_t database) {
    if (sessions_.sessions != nullptr) {
        const auto found = sessions_.sessions->find(AsDatabaseID(database));
        if (found != sessions_.sessions->end()) return SessionHold{found->second.get()};
    }
    throw NoSuchDatabaseID();
}

// The data context answers once per evaluation: the filters and the held
// sessions do not change while it runs, and an expression asks for every
// object it reaches.
const std::set<std::int32_t>& WebReportsInspectorContext::VisibleDatabases() {
    if (!visibleDatabases_) visibleDatabases_ = dataContext_->CollectVisibleDatabaseIDs();
    return *visibleDatabases_;
}

bool WebReportsInspectorContext::IsDatabaseVisible(std::uint32_t database) {
    return VisibleDatabases().count(AsDatabaseID(database)) != 0;
}

void WebReportsInspectorContext::NotServed() { throw NoSuchObject(); }

// A holder of one result that goes back to its context's spares when it is
// released, its reference dropped.
class WebReportsInspectorContext::ResultHolder final : public ObjectHolder<NullOrPropertyResultRef> {
public:
    const NullOrPropertyResultRef* GetObject() const override { return &*value; }
    std::optional<NullOrPropertyResultRef> value;
};

WebReportsInspectorContext::~WebReportsInspectorContext() = default;

WebReportsInspectorContext::ObjectHandle<NullOrPropertyResultRef> WebReportsInspectorContext::MakeResultHandle(
    const RetrievedPropertyResult* result) {
    if (spareResultHolders_.empty()) {
        resultHolders_.push_back(std::make_unique<ResultHolder>());
        spareResultHolders_.push_back(resultHolders_.back().get());
    }
    ResultHolder* holder = spareResultHolders_.back();
    spareResultHolders_.pop_back();
    holder->value.emplace(result);
    ++liveHolders_;
    return ObjectHandle<NullOrPropertyResultRef>(holder, this);
}

void WebReportsInspectorContext::ReleaseObjectHolder(ObjectHolderBase* holder) {
    if (holder == nullptr) return;
    --liveHolders_;
    if (typeid(*holder) == typeid(ResultHolder)) {
        auto* result = static_cast<ResultHolder*>(holder);
        result->value.reset();
        spareResultHolders_.push_back(result);
        return;
    }
    delete holder;
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::VisibleComputersOf(std::uint32_t database, std::set<ComputerID> computers) {
    ObjectList<ComputerID> list;
    const VisibleComputerSet* visible = dataContext_->FindVisibleComputers(AsDatabaseID(database));
    if (visible != nullptr)
        for (const ComputerID computer : computers)
            if (visible->count(computer) != 0) list.emplace_back(database, computer);
    return MakeHandle(std::move(list));
}

// ---- Identities ----

PatchelObject WebReportsInspectorContext::MakePatchelObject(std::uint32_t database, const VNTPatchelID& id) {
    if (dataContext_->FindPatchelInDatabase(id, AsDatabaseID(database)) == WebReportsDataContext::EndByPatchelID())
        throw NoSuchObject();
    return PatchelObject(database, id);
}

ActionObject WebReportsInspectorContext::MakeActionObject(std::uint32_t database, const ActionID& id) {
    if (dataContext_->FindActionInDatabase(AsDatabaseID(database), id).AtEnd()) throw NoSuchObject();
    return ActionObject(database, id);
}

// The checks of the data context's look-up of a computer in a database (the
// database accepted with its computers loaded, the store has the computer,
// the user may see it), made without its cursor: an expression makes one
// object for every computer it walks.
ComputerObject WebReportsInspectorContext::MakeComputerObject(std::uint32_t database, const ComputerID& id) {
    const std::int32_t number = AsDatabaseID(database);
    if (!IsStoreUsable(number, StoreFlag::Computers)) throw NoSuchObject();
    const VisibleComputerSet* visible = dataContext_->FindVisibleComputers(number);
    if (visible == nullptr || visible->count(id) == 0) throw NoSuchObject();
    if (sessions_.sessions == nullptr) throw NoSuchObject();
    const auto session = sessions_.sessions->find(number);
    if (session == sessions_.sessions->end() || session->second->GetComputerStore().GetComputerIDs().count(id) == 0)
        throw NoSuchObject();
    return ComputerObject(database, id);
}

// A group is visible where the user sees its database and the database's
// group store has it.
PatchelObject WebReportsInspectorContext::MakeComputerGroupObject(std::uint32_t database, const VNTPatchelID& id) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    if (session->GetComputerGroupStore().GetGroups().count(id) == 0) throw NoSuchObject();
    return PatchelObject(database, id);
}

// A property is visible where the user sees its database and the database's
// property store has it.
PropertyObject WebReportsInspectorContext::MakePropertyObject(std::uint32_t database, const RetrievedPropertyID& id) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    if (!session->GetRetrievedPropertyStore().HasProperty(id)) throw NoSuchObject();
    return PropertyObject(database, id);
}

NumberedObject WebReportsInspectorContext::MakeActivationObject(std::uint32_t database, std::uint32_t activationID) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    if (!session->GetAnalysisStore().HasActivation(activationID)) throw NoSuchObject();
    return NumberedObject(database, activationID);
}

SiteObject WebReportsInspectorContext::MakeSiteObject(std::uint32_t database, const InspectorSiteKey& site) {
    return SiteObject(database, site);
}

UserObject WebReportsInspectorContext::MakeUserObject(std::uint32_t database, const std::string& userName) {
    return UserObject(database, userName);
}

WizardObject WebReportsInspectorContext::MakeWizardObject(std::uint32_t database, const WizardID& wizard) {
    const SessionHold session = FindSession(database);
    if (!session->GetPatchelStore().GetWizardStore().Contains(wizard)) throw NoSuchObject();
    return WizardObject(database, wizard);
}

NumberedObject WebReportsInspectorContext::MakeUnmanagedAssetObject(std::uint32_t database, std::uint32_t assetID) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    if (session->GetUnmanagedAssetStore().GetAssets().count(assetID) == 0) throw NoSuchObject();
    return NumberedObject(database, assetID);
}

NumberedObject WebReportsInspectorContext::MakeUnmanagedAssetFieldObject(std::uint32_t database,
                                                                         std::uint32_t fieldID) {
    if (!IsDatabaseVisible(database)) throw NoSuchObject();
    const SessionHold session = FindSession(database);
    if (session->GetUnmanagedAssetStore().GetFieldTypes().count(fieldID) == 0) throw NoSuchObject();
    return NumberedObject(database, fieldID);
}

NumberedObject WebReportsInspectorContext::MakeFilterObject(std::uint32_t /*filterNumber*/) { NotServed(); }

WebReportsInspectorContext::ObjectHandle<std::string> WebReportsInspectorContext::GetDatabaseName(
    std::uint32_t database) {
    return MakeHandle(dataContext_->GetDatabaseName(AsDatabaseID(database)));
}

// ---- Computers ----

// What the data context's computer walk and MakeComputerObject keep of each
// database (the databases in ascending order, each accepted with its
// computers loaded; the computers of its store that the user may see, in
// ascending order), read in one pass over the store's computers and the
// login's visible ones, both in ascending order, instead of a search of
// both for every computer.
template <typename Receive>
void WebReportsInspectorContext::EachVisibleComputer(Receive&& receive) {
    if (sessions_.sessions == nullptr) return;
    for (const auto& [number, session] : *sessions_.sessions) {
        const VisibleComputerSet* visible = dataContext_->FindVisibleComputers(number);
        if (visible == nullptr || !IsStoreUsable(number, StoreFlag::Computers)) continue;
        const ComputerSet& stored = session->GetComputerStore().GetComputerIDs();
        auto inStore = stored.begin();
        for (const ComputerID computer : *visible) {
            while (inStore != stored.end() && *inStore < computer) ++inStore;
            if (inStore == stored.end()) break;
            if (*inStore == computer) receive(ComputerObject(static_cast<std::uint32_t>(number), computer));
        }
    }
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetAllComputers() {
    ObjectList<ComputerID> list;
    EachVisibleComputer([&](const ComputerObject& computer) { list.push_back(computer); });
    return MakeHandle(std::move(list));
}

WebReportsInspectorContext::ObjectHandle<std::vector<ComputerObject>>
WebReportsInspectorContext::GetAllComputersInOneBlock() {
    std::vector<ComputerObject> block;
    EachVisibleComputer([&](const ComputerObject& computer) { block.push_back(computer); });
    return MakeHandle(std::move(block));
}

// The make operation decides in each database, as it does for every
// element of the walk, which sees each database's computer of the ID.
WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::FindComputers(const ComputerID& id) {
    ObjectList<ComputerID> list;
    if (sessions_.sessions != nullptr)
        for (const auto& [number, session] : *sessions_.sessions) {
            try {
                list.push_back(MakeComputerObject(static_cast<std::uint32_t>(number), id));
            } catch (const NoSuchObject&) {}
        }
    return MakeHandle(std::move(list));
}

ComputerObject WebReportsInspectorContext::GetCurrentComputer() { NotServed(); }

Instant WebReportsInspectorContext::GetLastReportTime(const ComputerObject& computer) {
    const SessionHold session = FindSession(computer.databaseID);
    return session->GetComputerStore().GetLastReportTime(computer.key);
}

// ---- Computer groups ----

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<VNTPatchelID>>
WebReportsInspectorContext::GetAllComputerGroups() {
    ObjectList<VNTPatchelID> list;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions == nullptr) return MakeHandle(std::move(list));
    const std::set<std::int32_t>& visible = VisibleDatabases();
    for (const auto& [number, session] : *snapshot.sessions) {
        if (visible.count(number) == 0) continue;
        // The store keeps its groups unordered; the list gives them by ID.
        std::set<VNTPatchelID> groups;
        for (const auto& entry : session->GetComputerGroupStore().GetGroups()) groups.insert(entry.first);
        for (const VNTPatchelID& group : groups) {
            try {
                list.push_back(MakeComputerGroupObject(static_cast<std::uint32_t>(number), group));
            } catch (const NoSuchObject&) {}
        }
    }
    return MakeHandle(std::move(list));
}

const ComputerGroup* WebReportsInspectorContext::GetComputerGroup(const PatchelObject& group) {
    const SessionHold session = FindSession(group.databaseID);
    return &session->GetComputerGroupStore().GetGroup(group.key);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetComputerGroupMembers(const PatchelObject& group) {
    std::set<ComputerID> members;
    {
        const SessionHold session = FindSession(group.databaseID);
        for (const ComputerID computer : session->GetComputerGroupStore().GetMembers(group.key))
            members.insert(computer);
    }
    return VisibleComputersOf(group.databaseID, std::move(members));
}

// ---- Retrieved properties ----

const RetrievedProperty* WebReportsInspectorContext::GetProperty(const PropertyObject& property) {
    if (!IsDatabaseVisible(property.databaseID)) throw NoSuchRetrievedPropertyID();
    const SessionHold session = FindSession(property.databaseID);
    const RetrievedPropertyStore& store = session->GetRetrievedPropertyStore();
    if (!store.HasProperty(property.key)) throw NoSuchRetrievedPropertyID();
    return &store.GetProperty(property.key);
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<RetrievedPropertyID>>
WebReportsInspectorContext::GetAllProperties() {
    ObjectList<RetrievedPropertyID> list;
    const SessionsSnapshot snapshot = TakeSessions();
    if (snapshot.sessions == nullptr) return MakeHandle(std::move(list));
    const std::set<std::int32_t>& visible = VisibleDatabases();
    for (const auto& [number, session] : *snapshot.sessions) {
        if (visible.count(number) == 0) continue;
        std::set<RetrievedPropertyID> ids;
        for (const auto& entry : session->GetRetrievedPropertyStore().GetProperties()) ids.insert(entry.first);
        for (const RetrievedPropertyID& id : ids) {
            try {
                list.push_back(MakePropertyObject(static_cast<std::uint32_t>(number), id));
            } catch (const NoSuchObject&) {}
        }
    }
    return MakeHandle(std::move(list));
}

// The first match in the order of GetAllProperties (databases ascending,
// then property IDs ascending), found without making the list: an
// expression such as a whose clause asks for the same name once per item.
PropertyObject WebReportsInspectorContext::FindPropertyByName(const char* begin, const char* end) {
    const ConstData wanted(begin, end);
    if (sessions_.sessions == nullptr) throw NoSuchObject();
    const std::set<std::int32_t>& visible = VisibleDatabases();
    for (const auto& [number, session] : *sessions_.sessions) {
        if (visible.count(number) == 0) continue;
        const RetrievedPropertyID* first = nullptr;
        for (const auto& [id, record] : session->GetRetrievedPropertyStore().GetProperties())
            if ((first == nullptr || id < *first) && EqualsIgnoringCase(ConstData(record.GetName()), wanted))
                first = &id;
        if (first != nullptr) return MakePropertyObject(static_cast<std::uint32_t>(number), *first);
    }
    throw NoSuchObject();
}

WebReportsInspectorContext::ObjectHandle<WebReportsInspectorContext::ObjectList<ComputerID>>
WebReportsInspectorContext::GetPropertyReportingComputers(const PropertyObject& property) {
    ObjectList<ComputerID> list;
    for (auto walk =
             dataContext_->BeginPropertyComputerResults(property.key, AsDatabaseID(property.databaseID),
                                                        ResultLoadFlags::LoadProperty | ResultLoadFlags::LoadAtOnce);
         !walk.AtEnd() && static_cast<std::uint32_t>(walk.GetDatabaseID()) == property.databaseID; ++walk) {
        try {
            list.push_back(MakeComputerObject(property.databaseID, walk->first));
        } catch (const NoSuchObject&) {}
    }
    return MakeHandle(std::move(list));
}

// Found once per database and number: the store's reserved properties do
// not change while the sessions are held, and an expression asks once per
// computer it walks.
PropertyObject WebReportsInspectorContext::GetReservedPropertyObject(std::uint32_t database,
                                                                     std::int32_t reservedIndex) {
    const auto key = std::make_pair(database, reservedIndex);
    const auto known = reservedProperties_.find(key);
    if (known != reservedProperties_.end()) return known->second;
    RetrievedPropertyID id;
    {
        const SessionHold session = FindSession(database);
        id = session->GetRetrievedPropertyStore().GetReservedPropertyID(static_cast<std::uint32_t>(reservedIndex));
    }
    const PropertyObject property = MakePropertyObject(database, id);
    reservedProperties_.emplace(key, property);
    return property;
}

// The login may see the computer: the set's IDs searched from where the
// last search ended, since a walk asks about the computers in ascending
// order (the next one is found there at once), else from the start.
bool WebReportsInspectorContext::IsVisible(const VisibleComputerSet& visible, ComputerID computer) {
    const std::vector<ComputerID>& ids = visible.GetIDs();
    if (visibleCursor_.set != &visible) visibleCursor_ = VisibleCursor{&visible, 0};
    std::size_t& at = visibleCursor_.position;
    for (std::size_t next = at; next < ids.size() && next <= at + 1; ++next)
        if (ids[next] == computer) {
            at = next;
            return true;
        }
    const auto found = std::lower_bound(ids.begin(), ids.end(), computer);
    at = static_cast<std::size_t>(found - ids.begin());
    return found != ids.end() && *found == computer;
}

// The checks of the property that do not depend on the computer, made once
// for the property asked about last: an expression asks for one property's
// result once per computer it walks, and neither the property store nor the
// filters change while the sessions are held.
const WebReportsInspectorContext::CheckedResultProperty& WebReportsInspectorContext::CheckResultProperty(
    const PropertyObject& property) {
    if (checkedResultProperty_ && checkedResultProperty_->property.databaseID == property.databaseID &&
        checkedResultProperty_->property.key == property.key)
        return *checkedResultProperty_;
    checkedResultProperty_.reset();
    GetProperty(property);
    CheckedResultProperty checked;
    checked.property = property;
    const std::int32_t database = AsDatabaseID(property.databaseID);
    checked.usable = IsStoreUsable(database, StoreFlag::PropertyResults);
    checked.visible = dataContext_->FindVisibleComputers(database);
    checked.session = FindSession(property.databaseID).session;
    return checkedResultProperty_.emplace(checked);
}

WebReportsInspectorContext::ObjectHandle<NullOrPropertyResultRef> WebReportsInspectorContext::GetPropertyResult(
    const PropertyObject& property, const ComputerObject& computer, std::int32_t fetchMode) {
    if (property.databaseID != computer.databaseID) return MakeResultHandle(nullptr);
    const CheckedResultProperty& checked = CheckResultProperty(property);
    // The inspectors' access hint says which results to load with it; they
    // are loaded at once, so that an expression never misses a value only
    // because its results were not asked for before.
    // The result is read from the store as the data context's look-up
    // reads it, under the same checks (the database accepted with its
    // property results loaded, the computer visible), without the look-up's
    // cursor: an expression asks once per computer.
    const std::uint32_t flags = static_cast<std::uint32_t>(fetchMode) | ResultLoadFlags::LoadAtOnce;
    if (!checked.usable || checked.visible == nullptr || !IsVisible(*checked.visible, computer.key))
        return MakeResultHandle(nullptr);
    const RetrievedPropertyResultPtr result =
        checked.session->GetRetrievedPropertyResultStore().GetResult(property.key, computer.key, flags);
    return MakeResultHandle(result.get());
}

bool WebReportsInspectorContext::IsStoreUsable(std::int32_t database, int store) {
    const auto key = std::make_pair(database, store);
    const auto known = storesUsable_.find(key);
    if (known != storesUsable_.end()) return known->second;
    StoreLoadFlags required{};
    required[static_cast<std::size_t>(store)] = true;
    const bool usable = IsDatabaseUsableForIterator(*dataContext_, database, required);
    storesUsable_.emplace(key, usable);
    return usable;
}

// The list stays with this context until the evaluation ends, so the
// engine's borrowed pointer outlives a change of the property's results.
const StatisticalBinList* WebReportsInspectorContext::GetStatisticalBins(const PropertyObject& property) {
    try {
        lentBins_.push_back(
            dataContext_->GetStatisticalBins(static_cast<std::int32_t>(property.databaseID), property.key));
    } catch (const NoSuchRetrievedPropertyID&) {
        throw NoSuchObject();
    }
    return lentBins_.back().get();
}
