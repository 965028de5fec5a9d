// "vnt site": the external sites, the master action site, the operators'
// sites and the custom sites; who owns, reads and writes them, the computers
// subscribed to them and the Patchels in them.

#include <string>

#include "Database/Queries/Computers/UserInfo.h"
#include "Database/Queries/Sites/CustomSites.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Site/VNTSiteStore.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using SV = SiteValue;

enum SiteKind : std::int32_t { kExternal = 0, kMaster = 1, kOperator = 2, kCustom = 3 };

const PropagationSite& PropagationOf(const SV& site) { return boost::get<PropagationSite>(site.id.key); }

// The site lists: which sites each takes, with the plain flag for "vnt site".
template <bool (*Wanted)(std::int32_t kind), bool Plain>
struct SiteWalk {
    Handle<ObjectList<InspectorSiteKey>> sites;
    ObjectList<InspectorSiteKey>::const_iterator position;

    SV* Start(SV* out) {
        sites = Context().GetAllSites();
        position = sites->begin();
        return Next(out);
    }
    SV* Next(SV* out) {
        DatastoreInspectorContext& context = Context();
        while (!sites.IsNull() && position != sites->end()) {
            SV site = MakeSite(context, *position, Plain);
            ++position;
            if (Wanted(site.kind)) {
                *out = std::move(site);
                return out;
            }
        }
        throw NoSuchObject();
    }
};

bool AnyKind(std::int32_t) { return true; }
bool ListedKind(std::int32_t kind) { return kind == kExternal || kind == kMaster; }
bool CustomKind(std::int32_t kind) { return kind == kCustom; }

template <std::int32_t Kind>
bool* KindFlag(bool* out, void*, const SV* site) {
    *out = site->kind == Kind;
    return out;
}

const VNTSite& SiteRecordOf(const SV& site) {
    if (site.kind == kExternal) return *site.external;
    if (site.kind == kMaster) return *site.master;
    throw NoSuchObject();
}

integer* ID(integer* out, void*, const SV* site) {
    *out = FromUnsigned(U(SiteRecordOf(*site).ID));
    return out;
}

string* Name(string* out, void*, const SV* site) {
    switch (site->kind) {
        case kOperator: {
            const std::string& name = site->operatorRecord->GetUserName();
            *out = string{name.c_str(), std::char_traits<char>::length(name.c_str())};
            return out;
        }
        case kCustom: *out = InPlace(site->custom->Name.GetName()); return out;
        default: *out = InPlace(SiteRecordOf(*site).Name); return out;
    }
}

moment* CreationDate(moment* out, void*, const SV* site) {
    if (site->kind == kOperator) {
        *out = MomentOf(site->operatorRecord->GetCreationTime());
    } else if (site->kind == kCustom) {
        *out = MomentOf(site->custom->CreationDate);
    } else {
        throw NoSuchObject();
    }
    return out;
}

bool* GloballyReadable(bool* out, void*, const SV* site) {
    switch (site->kind) {
        case kExternal: *out = Context().IsSiteGloballyReadable(site->id); break;
        case kMaster: *out = true; break;
        case kOperator: *out = false; break;
        default: *out = site->custom->IsGloballyReadable; break;
    }
    return out;
}

string* Description(string* out, void*, const SV* site) {
    if (site->kind != kCustom) throw NoSuchObject();
    *out = InPlace(site->custom->Description);
    return out;
}

UserValue* Creator(UserValue* out, void*, const SV* site) {
    if (site->kind != kCustom) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.MakeUserObject(site->id.databaseID, site->custom->CreatorUserName));
    return out;
}

ObjectSet<UserObject> Owners(DatastoreInspectorContext& context, const SV& site) {
    if (site.kind == kOperator) {
        const UserObject only = context.MakeUserObject(site.id.databaseID, PropagationOf(site).GetOperatorName());
        return MakeObjectSet<UserSetTraits>(std::vector<UserObject>{only});
    }
    if (site.kind != kCustom) throw NoSuchObject();
    return MakeObjectSet<UserSetTraits>(*context.GetSiteOwners(site.id));
}

ObjectSet<UserObject> Readers(DatastoreInspectorContext& context, const SV& site) {
    if (site.kind != kExternal && site.kind != kCustom) throw NoSuchObject();
    return MakeObjectSet<UserSetTraits>(*context.GetSiteReaders(site.id));
}

ObjectSet<UserObject> Writers(DatastoreInspectorContext& context, const SV& site) {
    if (site.kind != kCustom) throw NoSuchObject();
    return MakeObjectSet<UserSetTraits>(*context.GetSiteWriters(site.id));
}

bool* OwnerFlag(bool* out, const UserValue* user, void*, const SV* site) {
    if (site->kind != kCustom) throw NoSuchObject();
    const ObjectSet<UserObject> owners = Owners(Context(), *site);
    *out = ObjectSetOperations<UserSetTraits>::Has(owners, user->id);
    return out;
}

ObjectSet<ComputerObject> Subscribed(DatastoreInspectorContext& context, const SV& site) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetSiteSubscribedComputers(site.id));
}

// Whether a Patchel belongs to the site, by the site's kind.
bool Belongs(const SV& site, const PatchelObject& id, const VNTPatchel& record) {
    switch (site.kind) {
        case kExternal: return id.key.Site == site.external->ID;
        case kMaster:
            if (site.plain) return id.key.Site == site.master->ID;
            return record.IsActionSite() && record.GetSMIMEFields().GetPropagationSite().IsMasterActionSite();
        default: {
            if (!record.IsActionSite()) return false;
            const PropagationSite issued = record.GetSMIMEFields().GetPropagationSite();
            const PropagationSite& own = PropagationOf(site);
            return !issued.IsLessThan(own) && !own.IsLessThan(issued);
        }
    }
}

ObjectSet<PatchelObject> SitePatchels(DatastoreInspectorContext& context, const SV& site) {
    std::vector<PatchelObject> kept;
    const Handle<ObjectList<VNTPatchelID>> patchels = context.GetAllPatchels();
    for (const PatchelObject& patchel : *patchels)
        if (Belongs(site, patchel, *context.GetPatchel(patchel))) kept.push_back(patchel);
    return MakeObjectSet<PatchelSetTraits>(kept);
}

PatchelValue* PatchelNumbered(PatchelValue* out, const integer* number, void*, const SV* site) {
    if (*number > 4294967295LL) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakePatchel(context, context.MakeSitePatchelObject(static_cast<std::uint32_t>(*number), site->id));
    return out;
}

using AllSiteWalk = SiteWalk<&AnyKind, false>;
using ListedSiteWalk = SiteWalk<&ListedKind, true>;
using CustomSiteWalk = SiteWalk<&CustomKind, false>;
using OwnerWalk = SetWalkOf<UserSetTraits, SV, &Owners>;
using ReaderWalk = SetWalkOf<UserSetTraits, SV, &Readers>;
using WriterWalk = SetWalkOf<UserSetTraits, SV, &Writers>;
using SubscribedWalk = SetWalkOf<ComputerSetTraits, SV, &Subscribed>;
using PatchelWalk = SetWalkOf<PatchelSetTraits, SV, &SitePatchels>;

}  // namespace

void RegisterSites(RegistrationList& list) {
    using Users = ObjectSet<UserObject>;
    list.Type(kSite, sizeof(SV), &DestroyValue<SV>);
    list.Iterated<AllSiteWalk, SV>("all vnt site", "all vnt sites", kNone, kNone, kSite, &AllSiteWalk::Start,
                                   &AllSiteWalk::Next);
    list.Iterated<ListedSiteWalk, SV>("vnt site", "vnt sites", kNone, kNone, kSite, &ListedSiteWalk::Start,
                                      &ListedSiteWalk::Next);
    list.Iterated<CustomSiteWalk, SV>("vnt custom site", "vnt custom sites", kNone, kNone, kSite,
                                      &CustomSiteWalk::Start, &CustomSiteWalk::Next);
    list.Property<bool, NoValue, SV>("external site flag", "external site flags", kNone, kSite, kBoolean,
                                     &KindFlag<kExternal>);
    list.Property<bool, NoValue, SV>("master site flag", "master site flags", kNone, kSite, kBoolean,
                                     &KindFlag<kMaster>);
    list.Property<bool, NoValue, SV>("operator site flag", "operator site flags", kNone, kSite, kBoolean,
                                     &KindFlag<kOperator>);
    list.Property<bool, NoValue, SV>("custom site flag", "custom site flags", kNone, kSite, kBoolean,
                                     &KindFlag<kCustom>);
    list.Property<integer, NoValue, SV>("id", "ids", kNone, kSite, kInteger, &ID);
    list.Property<inspector_string, NoValue, SV>("name", "names", kNone, kSite, kString, &Name);
    list.Property<moment, NoValue, SV>("creation date", "creation dates", kNone, kSite, kTime, &CreationDate);
    list.Property<bool, NoValue, SV>("globally readable flag", "globally readable flags", kNone, kSite, kBoolean,
                                     &GloballyReadable);
    list.Property<inspector_string, NoValue, SV>("description", "descriptions", kNone, kSite, kString, &Description);
    list.Property<UserValue, NoValue, SV>("creator", "creators", kNone, kSite, kUser, &Creator);
    list.Property<Users, NoValue, SV>("owner set", "owner sets", kNone, kSite, kUserSet,
                                      &SetPropertyOf<UserSetTraits, SV, &Owners>);
    list.Iterated<OwnerWalk, UserValue, NoValue, SV>("owner", "owners", kNone, kSite, kUser, &OwnerWalk::Start,
                                                     &OwnerWalk::Next);
    list.Property<Users, NoValue, SV>("reader set", "reader sets", kNone, kSite, kUserSet,
                                      &SetPropertyOf<UserSetTraits, SV, &Readers>);
    list.Iterated<ReaderWalk, UserValue, NoValue, SV>("reader", "readers", kNone, kSite, kUser, &ReaderWalk::Start,
                                                      &ReaderWalk::Next);
    list.Property<Users, NoValue, SV>("writer set", "writer sets", kNone, kSite, kUserSet,
                                      &SetPropertyOf<UserSetTraits, SV, &Writers>);
    list.Iterated<WriterWalk, UserValue, NoValue, SV>("writer", "writers", kNone, kSite, kUser, &WriterWalk::Start,
                                                      &WriterWalk::Next);
    list.Property<bool, UserValue, SV>("owner flag", "owner flags", kUser, kSite, kBoolean, &OwnerFlag);
    list.Property<ObjectSet<ComputerObject>, NoValue, SV>("subscribed computer set", "subscribed computer sets", kNone,
                                                          kSite, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, SV, &Subscribed>);
    list.Iterated<SubscribedWalk, ComputerValue, NoValue, SV>("subscribed computer", "subscribed computers", kNone,
                                                              kSite, kComputer, &SubscribedWalk::Start,
                                                              &SubscribedWalk::Next);
    list.Property<ObjectSet<PatchelObject>, NoValue, SV>("patchel set", "patchel sets", kNone, kSite, kPatchelSet,
                                                         &SetPropertyOf<PatchelSetTraits, SV, &SitePatchels>);
    list.Iterated<PatchelWalk, PatchelValue, NoValue, SV>("patchel", "patchels", kNone, kSite, kPatchel,
                                                          &PatchelWalk::Start, &PatchelWalk::Next);
    list.Property<PatchelValue, integer, SV>("patchel", "patchels", kInteger, kSite, kPatchel, &PatchelNumbered);
}

}  // namespace SessionInspect
