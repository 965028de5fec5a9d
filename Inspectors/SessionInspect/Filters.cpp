// "vnt filter": the saved filters of a host that serves them, with their
// names, flags and member sets. The web-reports server serves none, so
// there every filter expression has no value.

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using FV = FilterValue;

ObjectSet<NumberedObject> AllFilters(DatastoreInspectorContext& context) {
    return MakeObjectSet<FilterSetTraits>(*context.GetAllFilters());
}

// A number of 2^32 or more names no filter; a negative one passes its low
// 32 bits.
FV* FilterNumbered(FV* out, const integer* number) {
    if ((*number >> 32) > 0) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakeFilter(context, context.MakeFilterObject(static_cast<std::uint32_t>(*number)));
    return out;
}

string* Name(string* out, void*, const FV* filter) {
    *out = InPlace(filter->record->name);
    return out;
}

bool* PrivateFlag(bool* out, void*, const FV* filter) {
    *out = filter->record->isPrivate;
    return out;
}

bool* JoinByIntersection(bool* out, void*, const FV* filter) {
    *out = filter->record->joinMode == 1;
    return out;
}

template <std::int32_t Kind>
bool* KindFlag(bool* out, void*, const FV* filter) {
    *out = filter->record->kind == Kind;
    return out;
}

// A member set: whatever list the host gives for the filter, whatever its
// kind.
template <typename Traits, typename K,
          Handle<ObjectList<K>> (DatastoreInspectorContext::*Members)(const NumberedObject&)>
ObjectSet<typename Traits::Identity>* MemberSet(ObjectSet<typename Traits::Identity>* out, void*, const FV* filter) {
    *out = MakeObjectSet<Traits>(*(Context().*Members)(filter->id));
    return out;
}

using FilterWalk = SetWalk<FilterSetTraits, &AllFilters>;
using C = DatastoreInspectorContext;

}  // namespace

void RegisterFilters(RegistrationList& list) {
    list.Type(kFilter, sizeof(FV), &DestroyNothing, &FingerprintPair<FV>);
    list.Iterated<FilterWalk, FV>("vnt filter", "vnt filters", kNone, kNone, kFilter, &FilterWalk::Start,
                                  &FilterWalk::Next);
    list.Property<FV, integer>("vnt filter", "vnt filters", kInteger, kNone, kFilter, &FilterNumbered);
    list.Property<ObjectSet<NumberedObject>>("vnt filter set", "vnt filter sets", kNone, kNone, kFilterSet,
                                             &SetProperty<FilterSetTraits, &AllFilters>);
    list.Property<integer, NoValue, FV>("id", "ids", kNone, kFilter, kInteger, &IdOf<FV>);
    list.Property<string, NoValue, FV>("name", "names", kNone, kFilter, kString, &Name);
    list.Property<bool, NoValue, FV>("private flag", "private flags", kNone, kFilter, kBoolean, &PrivateFlag);
    list.Property<bool, NoValue, FV>("join by intersection flag", "join by intersection flags", kNone, kFilter,
                                     kBoolean, &JoinByIntersection);
    struct KindName {
        const char* singular;
        const char* plural;
        bool* (*evaluator)(bool*, void*, const FV*);
    };
    static constexpr KindName kKinds[] = {
        {"action flag", "action flags", &KindFlag<1>},
        {"computer flag", "computer flags", &KindFlag<2>},
        {"patchel flag", "patchel flags", &KindFlag<3>},
        {"task flag", "task flags", &KindFlag<4>},
        {"analysis flag", "analysis flags", &KindFlag<5>},
        {"baseline flag", "baseline flags", &KindFlag<6>},
        {"group flag", "group flags", &KindFlag<7>},
        {"user flag", "user flags", &KindFlag<8>},
        {"unmanagedasset flag", "unmanagedasset flags", &KindFlag<9>},
    };
    for (const KindName& kind : kKinds)
        list.Property<bool, NoValue, FV>(kind.singular, kind.plural, kNone, kFilter, kBoolean, kind.evaluator);
    list.Property<ObjectSet<ActionObject>, NoValue, FV>("action set", "action sets", kNone, kFilter, kActionSet,
                                                        &MemberSet<ActionSetTraits, ActionID, &C::GetFilterActionSet>);
    list.Property<ObjectSet<ComputerObject>, NoValue, FV>(
        "computer set", "computer sets", kNone, kFilter, kComputerSet,
        &MemberSet<ComputerSetTraits, ComputerID, &C::GetFilterComputerSet>);
    list.Property<ObjectSet<PatchelObject>, NoValue, FV>(
        "patchel set", "patchel sets", kNone, kFilter, kPatchelSet,
        &MemberSet<PatchelSetTraits, VNTPatchelID, &C::GetFilterPatchelSet>);
    list.Property<ObjectSet<PatchelObject>, NoValue, FV>(
        "task set", "task sets", kNone, kFilter, kPatchelSet,
        &MemberSet<PatchelSetTraits, VNTPatchelID, &C::GetFilterTaskSet>);
    list.Property<ObjectSet<PatchelObject>, NoValue, FV>(
        "analysis set", "analysis sets", kNone, kFilter, kPatchelSet,
        &MemberSet<PatchelSetTraits, VNTPatchelID, &C::GetFilterAnalysisSet>);
    list.Property<ObjectSet<PatchelObject>, NoValue, FV>(
        "baseline set", "baseline sets", kNone, kFilter, kPatchelSet,
        &MemberSet<PatchelSetTraits, VNTPatchelID, &C::GetFilterBaselineSet>);
    list.Property<ObjectSet<PatchelObject>, NoValue, FV>(
        "computer group set", "computer group sets", kNone, kFilter, kPatchelSet,
        &MemberSet<PatchelSetTraits, VNTPatchelID, &C::GetFilterComputerGroupSet>);
    list.Property<ObjectSet<UserObject>, NoValue, FV>("user set", "user sets", kNone, kFilter, kUserSet,
                                                      &MemberSet<UserSetTraits, std::string, &C::GetFilterUserSet>);
    RegisterObjectSet<FilterSetTraits>(list);
}

}  // namespace SessionInspect
