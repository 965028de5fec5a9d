// "vnt patchel action" and "vnt patchel result": the actions an item offers,
// and one item's result on one computer with the relations between the two.

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Sharewell/Base/TextCompare.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using PV = PatchelValue;
using AV = PatchelActionValue;
using RV = PatchelResultValue;

bool SameContentID(const std::string& contentID, std::string_view name) {
    return EqualsIgnoringCase(ConstData(contentID), ConstData(name.data(), name.size()));
}

AV* DefaultAction(AV* out, void*, const PV* patchel) {
    const std::string& wanted = patchel->record->GetDefaultAction();
    if (wanted.empty()) throw NoSuchObject();
    for (const PatchelAction& action : patchel->record->GetActions())
        if (SameContentID(action.ContentID, wanted)) {
            *out = action;
            return out;
        }
    throw NoSuchObject();
}

AV* ActionAt(AV* out, const integer* position, void*, const PV* patchel) {
    const std::vector<PatchelAction>& actions = patchel->record->GetActions();
    const auto index = static_cast<std::uint32_t>(*position);
    if (index >= actions.size()) throw NoSuchObject();
    *out = actions[index];
    return out;
}

AV* ActionNamed(AV* out, const string* name, void*, const PV* patchel) {
    for (const PatchelAction& action : patchel->record->GetActions())
        if (SameContentID(action.ContentID, ViewOf(*name))) {
            *out = action;
            return out;
        }
    throw NoSuchObject();
}

struct ActionWalk {
    std::vector<PatchelAction> actions;
    std::size_t position = 0;

    AV* Start(AV* out, void*, const PV* patchel) {
        actions = patchel->record->GetActions();
        position = 0;
        return Next(out, nullptr, patchel);
    }
    AV* Next(AV* out, void*, const PV*) {
        if (position >= actions.size()) return nullptr;  // the end of the walk
        *out = actions[position++];
        return out;
    }
};

string* ContentID(string* out, void*, const AV* action) {
    *out = InPlace(action->ContentID);
    return out;
}

string* Script(string* out, void*, const AV* action) {
    *out = InPlace(action->Script);
    return out;
}

string* ScriptType(string* out, void*, const AV* action) {
    *out = InPlace(action->Type);
    return out;
}

void FingerprintAction(Fingerprinter& fingerprinter, const void* value) {
    const auto& action = *static_cast<const AV*>(value);
    FeedText(fingerprinter, action.ContentID);
    FeedText(fingerprinter, action.Script);
    FeedText(fingerprinter, action.Type);
}

// ---- Results ----

struct ResultWalk {
    Handle<ObjectList<ComputerID>> computers;
    ObjectList<ComputerID>::const_iterator position;

    RV* Start(RV* out, void*, const PV* patchel) {
        computers = Context().GetResultComputers(patchel->id);
        position = computers->begin();
        return Next(out, nullptr, patchel);
    }
    RV* Next(RV* out, void*, const PV* patchel) {
        if (computers.IsNull() || position == computers->end()) return nullptr;  // the end of the walk
        *out = RV{*position, patchel->id};
        ++position;
        return out;
    }
};

RV* ResultFromComputer(RV* out, const ComputerValue* computer, void*, const PV* patchel) {
    *out = RV{*computer, patchel->id};
    return out;
}

RV* ResultFromPatchel(RV* out, const PV* patchel, void*, const ComputerValue* computer) {
    *out = RV{*computer, patchel->id};
    return out;
}

RV* ResultOfPatchelAndComputer(RV* out, const InspectorTupleCell* pair) {
    *out = RV{TupleItem<ComputerValue>(pair, 1), TupleItem<PV>(pair, 0).id};
    return out;
}

RV* ResultOfComputerAndPatchel(RV* out, const InspectorTupleCell* pair) {
    *out = RV{TupleItem<ComputerValue>(pair, 0), TupleItem<PV>(pair, 1).id};
    return out;
}

bool* Relevant(bool* out, const PatchelObject& patchel, const ComputerObject& computer) {
    *out = Context().IsRelevant(patchel, computer);
    return out;
}

bool* RelevantOnComputer(bool* out, const ComputerValue* computer, void*, const PV* patchel) {
    return Relevant(out, patchel->id, *computer);
}

bool* RelevantPatchel(bool* out, const PV* patchel, void*, const ComputerValue* computer) {
    return Relevant(out, patchel->id, *computer);
}

bool* RelevantPatchelAndComputer(bool* out, const InspectorTupleCell* pair) {
    return Relevant(out, TupleItem<PV>(pair, 0).id, TupleItem<ComputerValue>(pair, 1));
}

bool* RelevantComputerAndPatchel(bool* out, const InspectorTupleCell* pair) {
    return Relevant(out, TupleItem<PV>(pair, 1).id, TupleItem<ComputerValue>(pair, 0));
}

PV* ResultPatchel(PV* out, void*, const RV* result) {
    *out = MakePatchel(Context(), result->patchel);
    return out;
}

ComputerValue* ResultComputer(ComputerValue* out, void*, const RV* result) {
    *out = result->computer;
    return out;
}

bool* RelevantFlag(bool* out, void*, const RV* result) { return Relevant(out, result->patchel, result->computer); }

template <Instant (DatastoreInspectorContext::*Time)(const PatchelObject&, const ComputerObject&)>
moment* ResultTime(moment* out, void*, const RV* result) {
    *out = MomentOf((Context().*Time)(result->patchel, result->computer));
    return out;
}

void FingerprintResult(Fingerprinter& fingerprinter, const void* value) {
    const auto& result = *static_cast<const RV*>(value);
    Feed(fingerprinter, result.computer.databaseID);
    Feed(fingerprinter, result.computer.key);
    Feed(fingerprinter, result.patchel.databaseID);
    Feed(fingerprinter, U(result.patchel.key.Site));
    Feed(fingerprinter, U(result.patchel.key.ID));
}

}  // namespace

void RegisterPatchelActions(RegistrationList& list) {
    const char* patchelAndComputer = TupleTypeName({kPatchel, kComputer});
    const char* computerAndPatchel = TupleTypeName({kComputer, kPatchel});
    using Tuple = InspectorTupleCell;
    list.Type(kPatchelAction, sizeof(AV), &DestroyValue<AV>, &FingerprintAction);
    list.Type(kPatchelResult, sizeof(RV), &DestroyNothing, &FingerprintResult);
    list.Property<AV, NoValue, PV>("default action", "default actions", kNone, kPatchel, kPatchelAction,
                                   &DefaultAction);
    list.Property<AV, integer, PV>("action", "actions", kInteger, kPatchel, kPatchelAction, &ActionAt);
    list.Property<AV, string, PV>("action", "actions", kString, kPatchel, kPatchelAction, &ActionNamed);
    list.Iterated<ActionWalk, AV, NoValue, PV>("action", "actions", kNone, kPatchel, kPatchelAction, &ActionWalk::Start,
                                               &ActionWalk::Next);
    list.Property<string, NoValue, AV>("content id", "content ids", kNone, kPatchelAction, kString, &ContentID);
    list.Property<string, NoValue, AV>("script", "scripts", kNone, kPatchelAction, kString, &Script);
    list.Property<string, NoValue, AV>("script type", "script types", kNone, kPatchelAction, kString, &ScriptType);
    list.Iterated<ResultWalk, RV, NoValue, PV>("result", "results", kNone, kPatchel, kPatchelResult, &ResultWalk::Start,
                                               &ResultWalk::Next);
    list.Property<RV, ComputerValue, PV>("result from", "results from", kComputer, kPatchel, kPatchelResult,
                                         &ResultFromComputer);
    list.Property<RV, PV, ComputerValue>("result from", "results from", kPatchel, kComputer, kPatchelResult,
                                         &ResultFromPatchel);
    list.Property<RV, Tuple>("result", "results", patchelAndComputer, kNone, kPatchelResult,
                             &ResultOfPatchelAndComputer);
    list.Property<RV, Tuple>("result", "results", computerAndPatchel, kNone, kPatchelResult,
                             &ResultOfComputerAndPatchel);
    list.Property<bool, ComputerValue, PV>("relevant", "relevants", kComputer, kPatchel, kBoolean, &RelevantOnComputer);
    list.Property<bool, PV, ComputerValue>("relevant", "relevants", kPatchel, kComputer, kBoolean, &RelevantPatchel);
    list.Property<bool, Tuple>("relevant", "relevants", patchelAndComputer, kNone, kBoolean,
                               &RelevantPatchelAndComputer);
    list.Property<bool, Tuple>("relevant", "relevants", computerAndPatchel, kNone, kBoolean,
                               &RelevantComputerAndPatchel);
    list.Property<PV, NoValue, RV>("patchel", "patchels", kNone, kPatchelResult, kPatchel, &ResultPatchel);
    list.Property<ComputerValue, NoValue, RV>("computer", "computers", kNone, kPatchelResult, kComputer,
                                              &ResultComputer);
    list.Property<bool, NoValue, RV>("relevant flag", "relevant flags", kNone, kPatchelResult, kBoolean, &RelevantFlag);
    list.Property<moment, NoValue, RV>("first became relevant", "first became relevants", kNone, kPatchelResult, kTime,
                                       &ResultTime<&DatastoreInspectorContext::GetFirstBecameRelevant>);
    list.Property<moment, NoValue, RV>("last became relevant", "last became relevants", kNone, kPatchelResult, kTime,
                                       &ResultTime<&DatastoreInspectorContext::GetLastBecameRelevant>);
    list.Property<moment, NoValue, RV>("last became nonrelevant", "last became nonrelevants", kNone, kPatchelResult,
                                       kTime, &ResultTime<&DatastoreInspectorContext::GetLastBecameNonrelevant>);
}

}  // namespace SessionInspect
