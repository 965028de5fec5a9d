// The small types that hang off analyses, baselines, computers and the
// commented objects: "vnt activation", "vnt baseline component group",
// "vnt baseline component", "vnt client setting" and "vnt comment".

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Analysis/AnalysisStore.h"

namespace SessionInspect {

namespace {

using string = inspector_string;

// ---- Activations ----

using AV = ActivationValue;

bool* ActiveFlag(bool* out, void*, const AV* activation) {
    *out = activation->record->IsActive();
    return out;
}

string* ActivationName(string* out, void*, const AV* activation) {
    *out = InPlace(activation->record->GetName());
    return out;
}

UserValue* ActivationIssuer(UserValue* out, void*, const AV* activation) {
    const SMIMEFields& issuing = activation->record->GetSMIMEFields();
    if (!issuing.HasIssuer()) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.MakeUserObject(activation->id.databaseID, issuing.GetIssuer()));
    return out;
}

PatchelValue* ActivationAnalysis(PatchelValue* out, void*, const AV* activation) {
    DatastoreInspectorContext& context = Context();
    *out = MakePatchel(context, context.GetActivationAnalysis(activation->id));
    return out;
}

// ---- Baseline components ----

using GV = ComponentGroupValue;
using CV = ComponentValue;

string* GroupName(string* out, void*, const GV* group) {
    *out = InPlace(group->group->GetName());
    return out;
}

struct ComponentWalk {
    std::size_t position = 0;

    CV* Start(CV* out, void*, const GV* group) {
        position = 0;
        return Next(out, nullptr, group);
    }
    CV* Next(CV* out, void*, const GV* group) {
        const std::vector<BaselineComponent>& components = group->group->GetComponents();
        if (position >= components.size()) return nullptr;  // the end of the walk
        *out = CV{group->baseline, &components[position++], Context().GetPatchel(group->baseline)};
        return out;
    }
};

integer* ComponentID(integer* out, void*, const CV* component) {
    *out = FromUnsigned(static_cast<std::uint32_t>(component->component->GetIndex()));
    return out;
}

string* ComponentName(string* out, void*, const CV* component) {
    *out = InPlace(component->component->GetName());
    return out;
}

string* ComponentRelevance(string* out, void*, const CV* component) {
    *out = InPlace(component->component->GetRelevance());
    return out;
}

bool* IncludeInRelevance(bool* out, void*, const CV* component) {
    *out = component->component->IsIncludedInRelevance();
    return out;
}

PatchelValue* ComponentSource(PatchelValue* out, void*, const CV* component) {
    DatastoreInspectorContext& context = Context();
    *out =
        MakePatchel(context, context.GetComponentSourcePatchel(component->baseline.databaseID, *component->component));
    return out;
}

PatchelActionValue* ComponentAction(PatchelActionValue* out, void*, const CV* component) {
    const BaselineComponentAction* definition = component->component->GetAction();
    if (definition == nullptr) throw NoSuchObject();
    out->ContentID = definition->ActionName;
    out->Description = LinkText{"Click&nbsp;", "here", "&nbsp;to deploy this action."};
    out->Type = definition->ActionScript.mimeType;
    out->Script = definition->ActionScript.text;
    out->SuccessCriteria = definition->SuccessCriteria;
    out->Settings.reset();
    return out;
}

// The Patchel the component refers to, when its relevance is still the
// component's; none otherwise.
std::optional<PatchelObject> MatchingSource(DatastoreInspectorContext& context, const CV& component) {
    const PatchelObject source = context.GetComponentSourcePatchel(component.baseline.databaseID, *component.component);
    if (WholeRelevance(*context.GetPatchel(source)) != component.component->GetRelevance()) return std::nullopt;
    return source;
}

// Failures after the context was reached leave the set empty.
ObjectSet<ComputerObject> ApplicableComputers(DatastoreInspectorContext& context, const CV& component) {
    std::vector<ComputerObject> kept;
    try {
        const std::optional<PatchelObject> source = MatchingSource(context, component);
        if (source) {
            const Handle<ObjectList<ComputerID>> applicable = context.GetApplicableComputers(component.baseline);
            for (const ComputerObject& computer : *applicable)
                if (context.IsRelevant(*source, computer)) kept.push_back(computer);
        }
    } catch (const std::exception&) {
        kept.clear();
    }
    return MakeObjectSet<ComputerSetTraits>(kept);
}

ObjectSet<ComputerObject> UnknownComputers(DatastoreInspectorContext& context, const CV& component) {
    const Handle<ObjectList<ComputerID>> applicable = context.GetApplicableComputers(component.baseline);
    std::vector<ComputerObject> all(applicable->begin(), applicable->end());
    std::vector<ComputerObject> kept;
    try {
        const std::optional<PatchelObject> source = MatchingSource(context, component);
        if (!source) return MakeObjectSet<ComputerSetTraits>(all);
        for (const ComputerObject& computer : all)
            if (!context.IsPatchelResultKnown(*source, computer)) kept.push_back(computer);
    } catch (const std::exception&) {
        return MakeObjectSet<ComputerSetTraits>(all);
    }
    return MakeObjectSet<ComputerSetTraits>(kept);
}

template <ObjectSet<ComputerObject> (*Compute)(DatastoreInspectorContext&, const CV&)>
integer* CountOf(integer* out, void*, const CV* component) {
    *out = static_cast<integer>(Compute(Context(), *component).elements.size());
    return out;
}

// ---- Client settings ----

using SV = ClientSettingValue;

string* SettingName(string* out, void*, const SV* setting) {
    *out = setting->name;
    return out;
}

string* SettingValue(string* out, void*, const SV* setting) {
    *out = setting->value;
    return out;
}

// Every setting reported today has the client scope.
string* SettingScope(string* out, void*, const SV*) {
    *out = Copied("Local");
    return out;
}

// ---- Comments ----

using MV = CommentValue;

const ComputerObject& ComputerIdentity(const ComputerValue& value) { return value; }
const ActionObject& ActionIdentity(const ActionValue& value) { return value.id; }
const PatchelObject& PatchelIdentity(const PatchelValue& value) { return value.id; }

// The comments of one owner in the list's order (row order), deleted ones
// too.
template <typename Owner, typename Key, const DatastoreInspectorObjectID<Key>& (*IdentityOf)(const Owner&),
          const CommentList* (DatastoreInspectorContext::*List)(const DatastoreInspectorObjectID<Key>&)>
struct CommentWalk {
    const CommentList* comments = nullptr;
    CommentList::const_iterator position;
    std::uint32_t database = 0;

    MV* Start(MV* out, void*, const Owner* owner) {
        comments = (Context().*List)(IdentityOf(*owner));
        position = comments->begin();
        database = IdentityOf(*owner).databaseID;
        return Next(out, nullptr, owner);
    }
    MV* Next(MV* out, void*, const Owner*) {
        if (comments == nullptr || position == comments->end()) return nullptr;  // the end of the walk
        *out = MV{database, &position->second};
        ++position;
        return out;
    }
};

using ComputerComments =
    CommentWalk<ComputerValue, ComputerID, &ComputerIdentity, &DatastoreInspectorContext::GetComputerComments>;
using ActionComments =
    CommentWalk<ActionValue, ActionID, &ActionIdentity, &DatastoreInspectorContext::GetActionComments>;
using PatchelComments =
    CommentWalk<PatchelValue, VNTPatchelID, &PatchelIdentity, &DatastoreInspectorContext::GetPatchelComments>;

string* CommentText(string* out, void*, const MV* comment) {
    *out = InPlace(comment->comment->Text);
    return out;
}

UserValue* CommentAuthor(UserValue* out, void*, const MV* comment) {
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.MakeUserObject(comment->databaseID, comment->comment->UserName));
    return out;
}

moment* CommentTime(moment* out, void*, const MV* comment) {
    *out = MomentOf(comment->comment->Time);
    return out;
}

bool* CommentDeleted(bool* out, void*, const MV* comment) {
    *out = comment->comment->IsDeleted;
    return out;
}

}  // namespace

void RegisterActivations(RegistrationList& list) {
    list.Type(kActivation, sizeof(AV), &DestroyNothing, &FingerprintPair<AV>);
    list.Property<integer, NoValue, AV>("database id", "database ids", kNone, kActivation, kInteger, &DatabaseIdOf<AV>);
    list.Property<integer, NoValue, AV>("id", "ids", kNone, kActivation, kInteger, &IdOf<AV>);
    list.Property<bool, NoValue, AV>("active flag", "active flags", kNone, kActivation, kBoolean, &ActiveFlag);
    list.Property<string, NoValue, AV>("name", "names", kNone, kActivation, kString, &ActivationName);
    list.Property<UserValue, NoValue, AV>("issuer", "issuers", kNone, kActivation, kUser, &ActivationIssuer);
    list.Property<PatchelValue, NoValue, AV>("analysis", "analyses", kNone, kActivation, kPatchel, &ActivationAnalysis);
}

void RegisterBaselineComponents(RegistrationList& list) {
    list.Type(kComponentGroup, sizeof(GV), &DestroyNothing);
    list.Type(kComponent, sizeof(CV), &DestroyNothing);
    list.Property<string, NoValue, GV>("name", "names", kNone, kComponentGroup, kString, &GroupName);
    list.Iterated<ComponentWalk, CV, NoValue, GV>("component", "components", kNone, kComponentGroup, kComponent,
                                                  &ComponentWalk::Start, &ComponentWalk::Next);
    list.Property<integer, NoValue, CV>("id", "ids", kNone, kComponent, kInteger, &ComponentID);
    list.Property<string, NoValue, CV>("name", "names", kNone, kComponent, kString, &ComponentName);
    list.Property<string, NoValue, CV>("relevance", "relevances", kNone, kComponent, kString, &ComponentRelevance);
    list.Property<bool, NoValue, CV>("include in relevance flag", "include in relevance flags", kNone, kComponent,
                                     kBoolean, &IncludeInRelevance);
    list.Property<PatchelValue, NoValue, CV>("source patchel", "source patchels", kNone, kComponent, kPatchel,
                                             &ComponentSource);
    list.Property<PatchelActionValue, NoValue, CV>("action", "actions", kNone, kComponent, kPatchelAction,
                                                   &ComponentAction);
    list.Property<ObjectSet<ComputerObject>, NoValue, CV>("applicable computer set", "applicable computer sets", kNone,
                                                          kComponent, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, CV, &ApplicableComputers>);
    list.Property<integer, NoValue, CV>("applicable computer count", "applicable computer counts", kNone, kComponent,
                                        kInteger, &CountOf<&ApplicableComputers>);
    list.Property<ObjectSet<ComputerObject>, NoValue, CV>("unknown computer set", "unknown computer sets", kNone,
                                                          kComponent, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, CV, &UnknownComputers>);
    list.Property<integer, NoValue, CV>("unknown computer count", "unknown computer counts", kNone, kComponent,
                                        kInteger, &CountOf<&UnknownComputers>);
}

void RegisterClientSettings(RegistrationList& list) {
    list.Type(kClientSetting, sizeof(SV), &DestroyNothing);
    list.Property<string, NoValue, SV>("name", "names", kNone, kClientSetting, kString, &SettingName);
    list.Property<string, NoValue, SV>("value", "values", kNone, kClientSetting, kString, &SettingValue);
    list.Property<string, NoValue, SV>("scope", "scopes", kNone, kClientSetting, kString, &SettingScope);
}

void RegisterComments(RegistrationList& list) {
    list.Type(kComment, sizeof(MV), &DestroyNothing);
    list.Iterated<ComputerComments, MV, NoValue, ComputerValue>("comment", "comments", kNone, kComputer, kComment,
                                                                &ComputerComments::Start, &ComputerComments::Next);
    list.Iterated<ActionComments, MV, NoValue, ActionValue>("comment", "comments", kNone, kAction, kComment,
                                                            &ActionComments::Start, &ActionComments::Next);
    list.Iterated<PatchelComments, MV, NoValue, PatchelValue>("comment", "comments", kNone, kPatchel, kComment,
                                                              &PatchelComments::Start, &PatchelComments::Next);
    list.Property<string, NoValue, MV>("text", "texts", kNone, kComment, kString, &CommentText);
    list.Property<UserValue, NoValue, MV>("author", "authors", kNone, kComment, kUser, &CommentAuthor);
    list.Property<moment, NoValue, MV>("timestamp", "timestamps", kNone, kComment, kTime, &CommentTime);
    list.Property<bool, NoValue, MV>("deleted flag", "deleted flags", kNone, kComment, kBoolean, &CommentDeleted);
}

}  // namespace SessionInspect
