// "vnt computer group" and "vnt deployment option": the computer groups with
// their members and site, and the deployment's options.

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Patchel/ComputerGroupStore.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using GV = ComputerGroupValue;
using OV = DeploymentOptionValue;

ObjectSet<PatchelObject> AllGroups(DatastoreInspectorContext& context) {
    return MakeObjectSet<ComputerGroupSetTraits>(*context.GetAllComputerGroups());
}

integer* DatabaseID(integer* out, void*, const GV* group) {
    *out = FromUnsigned(group->id.databaseID);
    return out;
}

integer* GroupID(integer* out, void*, const GV* group) {
    *out = FromUnsigned(U(group->id.key.ID));
    return out;
}

string* Name(string* out, void*, const GV* group) {
    *out = InPlace(group->record->Name);
    return out;
}

// The group's site: the one it was issued in when it is custom content,
// else the site its identity names.
SiteValue* Site(SiteValue* out, void*, const GV* group) {
    DatastoreInspectorContext& context = Context();
    const VNTPatchel& record = *context.GetPatchel(group->id);
    const InspectorSiteKey site = record.IsActionSite() ? InspectorSiteKey(record.GetSMIMEFields().GetPropagationSite())
                                                        : InspectorSiteKey(group->id.key.Site);
    *out = MakeSite(context, context.MakeSiteObject(group->id.databaseID, site), false);
    return out;
}

bool* ManualFlag(bool* out, void*, const GV* group) {
    *out = !group->record->Automatic;
    return out;
}

bool* AutomaticFlag(bool* out, void*, const GV* group) {
    *out = group->record->Automatic;
    return out;
}

// Client evaluated: the agents decide membership, the server does not.
bool* ClientEvaluatedFlag(bool* out, void*, const GV* group) {
    *out = group->record->NotAutoGroupTargeted;
    return out;
}

ObjectSet<ComputerObject> Members(DatastoreInspectorContext& context, const GV& group) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetComputerGroupMembers(group.id));
}

void FingerprintGroup(Fingerprinter& fingerprinter, const void* value) {
    const PatchelObject& id = static_cast<const GV*>(value)->id;
    Feed(fingerprinter, id.databaseID);
    Feed(fingerprinter, U(id.key.Site));
    Feed(fingerprinter, U(id.key.ID));
}

// ---- Deployment options ----

struct OptionWalk {
    Handle<std::list<WRDeploymentOption>> options;
    std::list<WRDeploymentOption>::const_iterator position;

    void Keep(Handle<std::list<WRDeploymentOption>> list) {
        options = std::move(list);
        position = options->begin();
    }
    OV* Yield(OV* out) {
        if (options.IsNull() || position == options->end()) return nullptr;  // the end of the walk
        *out = *position;
        ++position;
        return out;
    }
    OV* StartAll(OV* out) {
        Keep(Context().GetAllDeploymentOptions());
        return Yield(out);
    }
    OV* NextAll(OV* out) { return Yield(out); }
    OV* StartNamed(OV* out, const string* name) {
        Keep(Context().FindDeploymentOptions(name->text, name->text + name->length));
        return Yield(out);
    }
    OV* NextNamed(OV* out, const string*) { return Yield(out); }
};

string* OptionName(string* out, void*, const OV* option) {
    *out = InPlace(option->name);
    return out;
}

string* OptionValue(string* out, void*, const OV* option) {
    *out = InPlace(option->value);
    return out;
}

using GroupWalk = SetWalk<ComputerGroupSetTraits, &AllGroups>;
using MemberWalk = SetWalkOf<ComputerSetTraits, GV, &Members>;

}  // namespace

void RegisterComputerGroups(RegistrationList& list) {
    list.Type(kComputerGroup, sizeof(GV), &DestroyNothing, &FingerprintGroup);
    list.Property<ObjectSet<PatchelObject>>("vnt computer group set", "vnt computer group sets", kNone, kNone,
                                            kComputerGroupSet, &SetProperty<ComputerGroupSetTraits, &AllGroups>);
    list.Iterated<GroupWalk, GV>("vnt computer group", "vnt computer groups", kNone, kNone, kComputerGroup,
                                 &GroupWalk::Start, &GroupWalk::Next);
    list.Property<integer, NoValue, GV>("database id", "database ids", kNone, kComputerGroup, kInteger, &DatabaseID);
    list.Property<integer, NoValue, GV>("id", "ids", kNone, kComputerGroup, kInteger, &GroupID);
    list.Property<string, NoValue, GV>("name", "names", kNone, kComputerGroup, kString, &Name);
    list.Property<SiteValue, NoValue, GV>("site", "sites", kNone, kComputerGroup, kSite, &Site);
    list.Property<bool, NoValue, GV>("manual flag", "manual flags", kNone, kComputerGroup, kBoolean, &ManualFlag);
    list.Property<bool, NoValue, GV>("automatic flag", "automatic flags", kNone, kComputerGroup, kBoolean,
                                     &AutomaticFlag);
    list.Property<bool, NoValue, GV>("client evaluated flag", "client evaluated flags", kNone, kComputerGroup, kBoolean,
                                     &ClientEvaluatedFlag);
    list.Property<ObjectSet<ComputerObject>, NoValue, GV>("member set", "member sets", kNone, kComputerGroup,
                                                          kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, GV, &Members>);
    list.Iterated<MemberWalk, ComputerValue, NoValue, GV>("member", "members", kNone, kComputerGroup, kComputer,
                                                          &MemberWalk::Start, &MemberWalk::Next);
    RegisterObjectSet<ComputerGroupSetTraits>(list);
}

void RegisterDeploymentOptions(RegistrationList& list) {
    list.Type(kDeploymentOption, sizeof(OV), &DestroyValue<OV>);
    list.Iterated<OptionWalk, OV>("vnt deployment option", "vnt deployment options", kNone, kNone, kDeploymentOption,
                                  &OptionWalk::StartAll, &OptionWalk::NextAll);
    list.Iterated<OptionWalk, OV, string>("vnt deployment option", "vnt deployment options", kString, kNone,
                                          kDeploymentOption, &OptionWalk::StartNamed, &OptionWalk::NextNamed);
    list.Property<string, NoValue, OV>("name", "names", kNone, kDeploymentOption, kString, &OptionName);
    list.Property<string, NoValue, OV>("value", "values", kNone, kDeploymentOption, kString, &OptionValue);
    list.Property<integer, NoValue, OV>("database id", "database ids", kNone, kDeploymentOption, kInteger,
                                        &DatabaseIdOf<OV>);
    list.Property<string, NoValue, OV>("database name", "database names", kNone, kDeploymentOption, kString,
                                       &DatabaseNameOf<OV>);
}

}  // namespace SessionInspect
