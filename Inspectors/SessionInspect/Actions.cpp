// "vnt action": finding actions and what one action says: identity, kind,
// state, targeting, relevance, script, success criteria, schedule,
// constraints and the messages the agent shows.

#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Action/Action.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using AV = ActionValue;

bool IsHiddenKind(std::int32_t kind) { return kind == 3 || kind == 4 || kind == 7 || kind == 8; }

// The actions of the context whose kind passes the test, in identity order.
template <bool (*Keep)(std::int32_t kind)>
ObjectSet<ActionObject> ActionsOfKinds(DatastoreInspectorContext& context) {
    std::vector<ActionObject> kept;
    const Handle<ObjectList<ActionID>> actions = context.GetAllActions();
    for (const ActionObject& id : *actions)
        if (Keep(MakeAction(context, id).record->GetKind())) kept.push_back(id);
    return MakeObjectSet<ActionSetTraits>(kept);
}

// The same kept of the actions the host finds for one ID.
template <bool (*Keep)(std::int32_t kind)>
std::vector<ActionObject> ActionsNumbered(DatastoreInspectorContext& context, std::uint32_t number) {
    std::vector<ActionObject> kept;
    const Handle<ObjectList<ActionID>> actions = context.FindActions(number);
    for (const ActionObject& id : *actions)
        if (Keep(MakeAction(context, id).record->GetKind())) kept.push_back(id);
    return kept;
}

bool IsListed(std::int32_t kind) { return !IsHiddenKind(kind); }
bool IsTopLevel(std::int32_t kind) { return !IsHiddenKind(kind) && !IsGroupMemberKind(kind); }
bool IsHiddenOnly(std::int32_t kind) { return IsHiddenKind(kind) && !IsGroupMemberKind(kind); }

constexpr auto AllListed = &ActionsOfKinds<&IsListed>;
constexpr auto AllTopLevel = &ActionsOfKinds<&IsTopLevel>;
constexpr auto AllHidden = &ActionsOfKinds<&IsHiddenOnly>;

// ---- Identity and origin ----

string* Name(string* out, void*, const AV* action) {
    *out = Copied(action->record->GetDisplayName());
    return out;
}

UserValue* Issuer(UserValue* out, void*, const AV* action) {
    DatastoreInspectorContext& context = Context();
    *out =
        MakeUser(context, context.MakeUserObject(action->id.databaseID, action->record->GetSMIMEFields().GetIssuer()));
    return out;
}

moment* TimeIssued(moment* out, void*, const AV* action) {
    *out = MomentOf(action->record->GetSMIMEFields().GetTimeIssued());
    return out;
}

bool* OperatorSiteFlag(bool* out, void*, const AV* action) {
    *out = action->record->GetSMIMEFields().IsOperatorSite();
    return out;
}

string* State(string* out, void*, const AV* action) {
    switch (action->record->GetState(ZonedTime::FromInstant(GetCurrentInstant(), 0))) {
        case 0: *out = string{"Open", 4}; return out;
        case 1: *out = string{"Stopped", 7}; return out;
        case 2: *out = string{"Expired", 7}; return out;
        default: throw NoSuchObject();
    }
}

moment* TimeStopped(moment* out, void*, const AV* action) {
    if (!action->record->GetStopTime()) throw NoSuchObject();
    *out = MomentOf(*action->record->GetStopTime());
    return out;
}

UserValue* Stopper(UserValue* out, void*, const AV* action) {
    if (!action->record->GetStopUser()) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakeUser(context, context.MakeUserObject(action->id.databaseID, *action->record->GetStopUser()));
    return out;
}

PatchelValue* SourcePatchel(PatchelValue* out, void*, const AV* action) {
    if (!action->record->HasSourcePatchelID()) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakePatchel(context, context.GetActionSourcePatchel(action->id));
    return out;
}

// ---- Kind ----

template <bool (*Test)(std::int32_t kind)>
bool* KindFlag(bool* out, void*, const AV* action) {
    *out = Test(action->record->GetKind());
    return out;
}

bool IsSingle(std::int32_t kind) { return kind != 1; }
bool IsMultiple(std::int32_t kind) { return kind == 1; }
bool IsStartOrEnd(std::int32_t kind) { return kind == 3 || kind == 4; }
bool IsComputerGroupKind(std::int32_t kind) { return kind == 7; }
bool IsManagementRights(std::int32_t kind) { return kind == 8; }

bool* UrgentFlag(bool* out, void*, const AV* action) {
    *out = action->record->IsUrgent();
    return out;
}

bool* AlwaysFalse(bool* out, void*, const AV*) {
    *out = false;
    return out;
}

// ---- Targeting ----

std::int32_t MethodOf(const AV& action) { return action.record->GetTargetingFields().GetTargetingMethod(); }

string* TargetingMethodName(string* out, void*, const AV* action) {
    static constexpr const char* kNames[] = {"Untargeted", "By Computer ID", "By Property", "By List"};
    const std::int32_t method = MethodOf(*action);
    if (method < 0 || method > 3) throw NoSuchObject();
    *out = Copied(kNames[method]);
    return out;
}

template <std::int32_t Method>
bool* TargetedBy(bool* out, void*, const AV* action) {
    *out = MethodOf(*action) == Method;
    return out;
}

// An untargeted action has no targeting data to give a relevance.
string* TargetingRelevance(string* out, void*, const AV* action) {
    if (MethodOf(*action) == Untargeted) throw NoSuchObject();
    *out = Copied(action->record->GetTargetingFields().GetTargetRelevance());
    return out;
}

string* SelectedGroups(string* out, void*, const AV* action) {
    if (MethodOf(*action) != ByProperty) throw NoSuchObject();
    *out = Copied(action->record->GetTargetingFields().AsProperty()->GetSelectedGroups());
    return out;
}

const ComputerNameSet& TargetedNames(const AV& action) {
    if (MethodOf(action) != ByList) throw NoSuchObject();
    return action.record->GetTargetingFields().GetNames();
}

string* TargetedList(string* out, void*, const AV* action) {
    const ComputerNameSet& names = TargetedNames(*action);
    std::string joined;
    if (!names.empty()) joined.reserve((names.begin()->size() + 2) * names.size());
    bool first = true;
    for (const std::string& name : names) {
        if (!first) joined += "\r\n";
        joined += name;
        first = false;
    }
    *out = Copied(joined);
    return out;
}

struct TargetedNameWalk {
    const ComputerNameSet* names = nullptr;
    ComputerNameSet::const_iterator position;

    string* Start(string* out, void*, const AV* action) {
        names = &TargetedNames(*action);
        position = names->begin();
        return Next(out, nullptr, action);
    }
    string* Next(string* out, void*, const AV*) {
        if (names == nullptr || position == names->end()) return nullptr;  // the end of the walk
        *out = InPlace(*position);
        ++position;
        return out;
    }
};

ObjectSet<ComputerObject> TargetedComputers(DatastoreInspectorContext& context, const AV& action) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetTargetedComputers(action.id));
}

ObjectSet<ComputerObject> ReportedComputers(DatastoreInspectorContext& context, const AV& action) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetActionReportingComputers(action.id));
}

// ---- Relevance, script, success ----

string* ApplicabilityRelevance(string* out, void*, const AV* action) {
    const std::string relevance = action->record->GetRelevance();
    if (relevance.empty()) throw NoSuchObject();
    *out = Copied(relevance);
    return out;
}

string* SourceRelevance(string* out, void*, const AV* action) {
    *out = Copied(action->record->GetRelevance());
    return out;
}

string* ActionScript(string* out, void*, const AV* action) {
    *out = InPlace(action->record->GetActionScript().text);
    return out;
}

string* ActionScriptType(string* out, void*, const AV* action) {
    *out = InPlace(action->record->GetActionScript().mimeType);
    return out;
}

template <SuccessCriteriaOption Option>
bool* SuccessOn(bool* out, void*, const AV* action) {
    *out = action->record->GetSuccessCriteria().GetOption() == Option;
    return out;
}

string* CustomSuccessRelevance(string* out, void*, const AV* action) {
    const ActionSuccessCriteria& criteria = action->record->GetSuccessCriteria();
    if (criteria.GetOption() != SuccessCriteriaOption::CustomRelevance) throw NoSuchObject();
    *out = InPlace(criteria.GetCustomRelevance());
    return out;
}

// ---- Schedule ----

inspector_date* DateRangeStart(inspector_date* out, void*, const AV* action) {
    if (!action->record->GetDateRange()) throw NoSuchObject();
    *out = DateOf(action->record->GetDateRange()->first);
    return out;
}

inspector_date* DateRangeEnd(inspector_date* out, void*, const AV* action) {
    if (!action->record->GetDateRange()) throw NoSuchObject();
    *out = DateOf(action->record->GetDateRange()->second);
    return out;
}

bool* ExpirationFlag(bool* out, void*, const AV* action) {
    *out = action->record->GetExpirationTime().has_value();
    return out;
}

moment* ExpirationTime(moment* out, void*, const AV* action) {
    if (!action->record->GetExpirationTime()) throw NoSuchObject();
    *out = MomentOf(*action->record->GetExpirationTime());
    return out;
}

// The action's settings; NoSuchObject for an action that has none.
const ActionSettings& SettingsOf(const AV& action) {
    const ActionSettings* settings = action.record->GetSettings();
    if (settings == nullptr) throw NoSuchObject();
    return *settings;
}

// A flag of the settings; false for an action without settings.
template <bool (*Test)(const ActionSettings&)>
bool* SettingsFlag(bool* out, void*, const AV* action) {
    const ActionSettings* settings = action->record->GetSettings();
    *out = settings != nullptr && Test(*settings);
    return out;
}

// The settings' start or end moment as the date and time of day in the
// zone the settings were made in.
ZonedTime LocalMoment(const ActionSettings& settings, bool start) {
    if (!(start ? settings.GetHasStartTime() : settings.GetHasEndTime())) throw NoSuchObject();
    const Instant moment =
        settings.GetInstantFromOffset(start ? settings.GetStartDateTimeOffset() : settings.GetEndDateTimeOffset());
    return ZonedTime::FromInstant(moment, settings.GetBaseTime().offset);
}

template <bool Start>
inspector_date* MomentDate(inspector_date* out, void*, const AV* action) {
    *out = DateOf(LocalMoment(SettingsOf(*action), Start).GetDate());
    return out;
}

template <bool Start>
time_of_day* MomentTimeOfDay(time_of_day* out, void*, const AV* action) {
    *out = TimeOfDayOf(LocalMoment(SettingsOf(*action), Start).GetTimeOfDay());
    return out;
}

template <bool Start>
time_of_day* TimeRangeBound(time_of_day* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetHasTimeRange()) throw NoSuchObject();
    *out = TimeOfDayOf(Start ? settings.GetStartTime() : settings.GetEndTime());
    return out;
}

time_interval IntervalOf(IntervalChoice choice) {
    return IntervalChoiceToDuration(choice).GetMicroseconds() * microsecond_of;
}

time_interval IntervalOf(const OptionalIntervalChoice& choice) {
    if (!choice) throw NoSuchObject();
    return IntervalOf(*choice);
}

bool IsReapply(const ActionSettings& settings) { return settings.GetReapply(); }

integer* ReapplicationLimit(integer* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetReapply() || !settings.GetHasReapplyLimit()) throw NoSuchObject();
    *out = FromUnsigned(settings.GetReapplyLimit());
    return out;
}

time_interval* ReapplicationInterval(time_interval* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetReapply() || !settings.GetHasReapplyInterval()) throw NoSuchObject();
    *out = IntervalOf(settings.GetReapplyInterval());
    return out;
}

integer* RetryLimit(integer* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetHasRetry()) throw NoSuchObject();
    *out = FromUnsigned(settings.GetRetryCount());
    return out;
}

bool WaitsForReboot(const ActionSettings& settings) {
    return settings.GetHasRetry() && settings.GetRetryWaitBehavior() == RetryWaitBehavior::WaitForReboot;
}

time_interval* RetryDelay(time_interval* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetHasRetry()) throw NoSuchObject();
    *out = IntervalOf(settings.GetRetryWaitInterval());
    return out;
}

time_interval* TemporalDistribution(time_interval* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetHasTemporalDistribution()) throw NoSuchObject();
    *out = settings.GetTemporalDistribution().GetMicroseconds() * microsecond_of;
    return out;
}

// The constraint's property name, relation and value.
template <const std::string& (ActionSettings::*Text)() const>
string* ConstraintText(string* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!settings.GetHasWhose()) throw NoSuchObject();
    *out = InPlace((settings.*Text)());
    return out;
}

bool RequiresUser(const ActionSettings& settings) {
    return settings.GetActiveUserRequirement() == ActiveUserRequirement::RequireUser;
}
bool RequiresNoUser(const ActionSettings& settings) {
    return settings.GetActiveUserRequirement() == ActiveUserRequirement::RequireNoUser;
}

// ---- Messages ----

bool ShowsMessage(const ActionSettings& settings) { return settings.GetPreActionShowUI(); }
bool ShowsRunningMessage(const ActionSettings& settings) { return settings.GetHasRunningMessage(); }
bool HasPostAction(const ActionSettings& settings) {
    return settings.GetPostActionBehavior() == PostActionBehavior::Restart ||
           settings.GetPostActionBehavior() == PostActionBehavior::Shutdown;
}
bool Restarts(const ActionSettings& settings) {
    return settings.GetPostActionBehavior() == PostActionBehavior::Restart;
}
bool ShutsDown(const ActionSettings& settings) {
    return settings.GetPostActionBehavior() == PostActionBehavior::Shutdown;
}

// A text of the settings, when the settings' condition holds.
template <bool (*Condition)(const ActionSettings&), const std::string& (ActionSettings::*Text)() const>
string* SettingsText(string* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!Condition(settings)) throw NoSuchObject();
    *out = InPlace((settings.*Text)());
    return out;
}

template <bool (*Condition)(const ActionSettings&), const bool& (ActionSettings::*Flag)() const>
bool* ConditionalFlag(bool* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!Condition(settings)) throw NoSuchObject();
    *out = (settings.*Flag)();
    return out;
}

template <bool (*Condition)(const ActionSettings&), const OptionalIntervalChoice& (ActionSettings::*Delay)() const>
time_interval* ConditionalDelay(time_interval* out, void*, const AV* action) {
    const ActionSettings& settings = SettingsOf(*action);
    if (!Condition(settings)) throw NoSuchObject();
    *out = IntervalOf((settings.*Delay)());
    return out;
}

// ---- Members, parent, dependencies ----

ObjectSet<ActionObject> MemberActions(DatastoreInspectorContext& context, const AV& action) {
    if (action.record->GetKind() != 1) throw NoSuchObject();
    return MakeObjectSet<ActionSetTraits>(*context.GetMemberActions(action.id));
}

AV* ParentGroup(AV* out, void*, const AV* action) {
    if (!IsGroupMemberKind(action->record->GetKind())) throw NoSuchObject();
    DatastoreInspectorContext& context = Context();
    *out = MakeAction(
        context, context.MakeActionObject(action->id.databaseID, static_cast<ActionID>(action->record->GetParentID())));
    return out;
}

// "action dependency" and "middle action": the host's list in its order.
template <bool Dependencies>
struct RelatedActionWalk : HolderWalk<ActionID, AV, &MakeAction> {
    AV* Start(AV* out, void*, const AV* action) {
        DatastoreInspectorContext& context = Context();
        this->Keep(Dependencies ? context.GetDependencyActions(action->id) : context.GetMiddleActions(action->id));
        return this->Yield(out);
    }
    AV* Next(AV* out, void*, const AV*) { return this->Yield(out); }
};

using ActionWalk = SetWalk<ActionSetTraits, AllListed>;
using TopLevelWalk = SetWalk<ActionSetTraits, AllTopLevel>;
using HiddenWalk = SetWalk<ActionSetTraits, AllHidden>;
using ActionFind = NumberFind<ActionSetTraits, &ActionsNumbered<&IsListed>>;
using TopLevelFind = NumberFind<ActionSetTraits, &ActionsNumbered<&IsTopLevel>>;
using HiddenFind = NumberFind<ActionSetTraits, &ActionsNumbered<&IsHiddenOnly>>;
using TargetedWalk = SetWalkOf<ComputerSetTraits, AV, &TargetedComputers>;
using MemberWalk = SetWalkOf<ActionSetTraits, AV, &MemberActions>;
using DependencyWalk = RelatedActionWalk<true>;
using MiddleWalk = RelatedActionWalk<false>;

template <typename R>
using Of = typename PropertyRegistration<R, NoValue, AV>::Evaluator;

}  // namespace

void RegisterActions(RegistrationList& list) {
    using Set = ObjectSet<ActionObject>;
    list.Type(kAction, sizeof(AV), &DestroyNothing, &FingerprintPair<AV>);
    list.Property<Set>("vnt action set", "vnt action sets", kNone, kNone, kActionSet,
                       &SetProperty<ActionSetTraits, AllListed>);
    const void* listed = list.Iterated<ActionWalk, AV>("vnt action", "vnt actions", kNone, kNone, kAction,
                                                       &ActionWalk::Start, &ActionWalk::Next);
    list.Property<Set>("top level vnt action set", "top level vnt action sets", kNone, kNone, kActionSet,
                       &SetProperty<ActionSetTraits, AllTopLevel>);
    const void* topLevel = list.Iterated<TopLevelWalk, AV>("top level vnt action", "top level vnt actions", kNone,
                                                           kNone, kAction, &TopLevelWalk::Start, &TopLevelWalk::Next);
    list.Property<Set>("hidden vnt action set", "hidden vnt action sets", kNone, kNone, kActionSet,
                       &SetProperty<ActionSetTraits, AllHidden>);
    const void* hidden = list.Iterated<HiddenWalk, AV>("hidden vnt action", "hidden vnt actions", kNone, kNone, kAction,
                                                       &HiddenWalk::Start, &HiddenWalk::Next);

    struct Row {
        const char* singular;
        const char* plural;
    };
    auto text = [&](Row row, Of<string> evaluator) {
        list.Property<string, NoValue, AV>(row.singular, row.plural, kNone, kAction, kString, evaluator);
    };
    auto flag = [&](Row row, Of<bool> evaluator) {
        list.Property<bool, NoValue, AV>(row.singular, row.plural, kNone, kAction, kBoolean, evaluator);
    };
    auto interval = [&](Row row, Of<time_interval> evaluator) {
        list.Property<time_interval, NoValue, AV>(row.singular, row.plural, kNone, kAction, kTimeInterval, evaluator);
    };
    auto number = [&](Row row, Of<integer> evaluator) {
        return list.Property<integer, NoValue, AV>(row.singular, row.plural, kNone, kAction, kInteger, evaluator);
    };
    auto time = [&](Row row, Of<moment> evaluator) {
        list.Property<moment, NoValue, AV>(row.singular, row.plural, kNone, kAction, kTime, evaluator);
    };
    auto date = [&](Row row, Of<inspector_date> evaluator) {
        list.Property<inspector_date, NoValue, AV>(row.singular, row.plural, kNone, kAction, kDate, evaluator);
    };
    auto timeOfDay = [&](Row row, Of<time_of_day> evaluator) {
        list.Property<time_of_day, NoValue, AV>(row.singular, row.plural, kNone, kAction, kTimeOfDay, evaluator);
    };
    auto user = [&](Row row, Of<UserValue> evaluator) {
        list.Property<UserValue, NoValue, AV>(row.singular, row.plural, kNone, kAction, kUser, evaluator);
    };

    const void* id = number({"id", "ids"}, &IdOf<AV>);
    list.Find<ActionFind, AV, integer>(listed, id, &ActionFind::Start, &ActionFind::Next);
    list.Find<TopLevelFind, AV, integer>(topLevel, id, &TopLevelFind::Start, &TopLevelFind::Next);
    list.Find<HiddenFind, AV, integer>(hidden, id, &HiddenFind::Start, &HiddenFind::Next);
    number({"database id", "database ids"}, &DatabaseIdOf<AV>);
    text({"database name", "database names"}, &DatabaseNameOf<AV>);
    text({"name", "names"}, &Name);
    user({"issuer", "issuers"}, &Issuer);
    time({"time issued", "times issued"}, &TimeIssued);
    flag({"operator site flag", "operator site flags"}, &OperatorSiteFlag);
    text({"state", "states"}, &State);
    time({"time stopped", "times stopped"}, &TimeStopped);
    user({"stopper", "stoppers"}, &Stopper);
    list.Property<PatchelValue, NoValue, AV>("source patchel", "source patchels", kNone, kAction, kPatchel,
                                             &SourcePatchel);
    flag({"single flag", "single flags"}, &KindFlag<&IsSingle>);
    flag({"multiple flag", "multiple flags"}, &KindFlag<&IsMultiple>);
    flag({"group member flag", "group member flags"}, &KindFlag<&IsGroupMemberKind>);
    flag({"start flag", "start flags"}, &KindFlag<&IsStartOrEnd>);
    flag({"end flag", "end flags"}, &KindFlag<&IsStartOrEnd>);
    flag({"computer group flag", "computer group flags"}, &KindFlag<&IsComputerGroupKind>);
    flag({"management rights flag", "management rights flags"}, &KindFlag<&IsManagementRights>);
    flag({"hidden flag", "hidden flags"}, &KindFlag<&IsHiddenKind>);
    flag({"urgent flag", "urgent flags"}, &UrgentFlag);
    flag({"subscription flag", "subscription flags"}, &AlwaysFalse);
    flag({"settings flag", "settings flags"}, &AlwaysFalse);
    text({"targeting method", "targeting methods"}, &TargetingMethodName);
    flag({"untargeted flag", "untargeted flags"}, &TargetedBy<Untargeted>);
    flag({"targeted by id flag", "targeted by id flags"}, &TargetedBy<ByComputerID>);
    flag({"targeted by property flag", "targeted by property flags"}, &TargetedBy<ByProperty>);
    flag({"targeted by list flag", "targeted by list flags"}, &TargetedBy<ByList>);
    text({"targeting relevance", "targeting relevances"}, &TargetingRelevance);
    text({"selected groups string", "selected groups strings"}, &SelectedGroups);
    text({"targeted list", "targeted lists"}, &TargetedList);
    list.Iterated<TargetedNameWalk, string, NoValue, AV>("targeted name", "targeted names", kNone, kAction, kString,
                                                         &TargetedNameWalk::Start, &TargetedNameWalk::Next);
    list.Property<ObjectSet<ComputerObject>, NoValue, AV>("targeted computer set", "targeted computer sets", kNone,
                                                          kAction, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, AV, &TargetedComputers>);
    list.Iterated<TargetedWalk, ComputerValue, NoValue, AV>("targeted computer", "targeted computers", kNone, kAction,
                                                            kComputer, &TargetedWalk::Start, &TargetedWalk::Next);
    list.Property<ObjectSet<ComputerObject>, NoValue, AV>("reported computer set", "reported computer sets", kNone,
                                                          kAction, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, AV, &ReportedComputers>);
    text({"applicability relevance", "applicability relevances"}, &ApplicabilityRelevance);
    text({"source relevance", "source relevances"}, &SourceRelevance);
    text({"action script", "action scripts"}, &ActionScript);
    text({"action script type", "action script types"}, &ActionScriptType);
    flag({"success on original relevance", "success on original relevances"},
         &SuccessOn<SuccessCriteriaOption::OriginalRelevance>);
    flag({"success on run to completion", "success on run to completions"},
         &SuccessOn<SuccessCriteriaOption::RunToCompletion>);
    flag({"success on custom relevance", "success on custom relevances"},
         &SuccessOn<SuccessCriteriaOption::CustomRelevance>);
    text({"custom success relevance", "custom success relevances"}, &CustomSuccessRelevance);
    date({"date range start", "date range starts"}, &DateRangeStart);
    date({"date range end", "date range ends"}, &DateRangeEnd);
    flag({"expiration flag", "expiration flags"}, &ExpirationFlag);
    time({"expiration time", "expiration times"}, &ExpirationTime);
    date({"start date", "start dates"}, &MomentDate<true>);
    timeOfDay({"start time_of_day", "start times_of_day"}, &MomentTimeOfDay<true>);
    date({"end date", "end dates"}, &MomentDate<false>);
    timeOfDay({"end time_of_day", "end times_of_day"}, &MomentTimeOfDay<false>);
    timeOfDay({"time range start", "time range starts"}, &TimeRangeBound<true>);
    timeOfDay({"time range end", "time range ends"}, &TimeRangeBound<false>);
    flag({"reapply flag", "reapply flags"}, &SettingsFlag<&IsReapply>);
    number({"reapplication limit", "reapplication limits"}, &ReapplicationLimit);
    interval({"reapplication interval", "reapplication intervals"}, &ReapplicationInterval);
    number({"retry limit", "retry limits"}, &RetryLimit);
    flag({"retry wait for reboot flag", "retry wait for reboot flags"}, &SettingsFlag<&WaitsForReboot>);
    interval({"retry delay", "retry delays"}, &RetryDelay);
    interval({"temporal distribution", "temporal distributions"}, &TemporalDistribution);
    text({"constrain by property name", "constrain by property names"},
         &ConstraintText<&ActionSettings::GetWhoseProperty>);
    text({"constrain by property relation", "constrain by property relations"},
         &ConstraintText<&ActionSettings::GetWhoseRelation>);
    text({"constrain by property value", "constrain by property values"},
         &ConstraintText<&ActionSettings::GetWhoseValue>);
    flag({"require user presence", "require user presences"}, &SettingsFlag<&RequiresUser>);
    flag({"require user absence", "require user absences"}, &SettingsFlag<&RequiresNoUser>);
    flag({"show message flag", "show message flags"}, &SettingsFlag<&ShowsMessage>);
    text({"message title", "message titles"}, &SettingsText<&ShowsMessage, &ActionSettings::GetActionUITitle>);
    text({"message text", "message texts"}, &SettingsText<&ShowsMessage, &ActionSettings::GetPreActionText>);
    flag({"message action button flag", "message action button flags"},
         &ConditionalFlag<&ShowsMessage, &ActionSettings::GetShowActionButton>);
    flag({"message allow cancel flag", "message allow cancel flags"},
         &ConditionalFlag<&ShowsMessage, &ActionSettings::GetShowCancelButton>);
    interval({"message postpone delay", "message postpone delays"},
             &ConditionalDelay<&ShowsMessage, &ActionSettings::GetPreActionPostponementInterval>);
    interval({"message timeout delay", "message timeout delays"},
             &ConditionalDelay<&ShowsMessage, &ActionSettings::GetPreActionTimeoutInterval>);
    flag({"show running message flag", "show running message flags"}, &SettingsFlag<&ShowsRunningMessage>);
    text({"running message title", "running message titles"},
         &SettingsText<&ShowsRunningMessage, &ActionSettings::GetActionUITitle>);
    text({"running message text", "running message texts"},
         &SettingsText<&ShowsRunningMessage, &ActionSettings::GetRunningMessageText>);
    flag({"restart flag", "restart flags"}, &SettingsFlag<&Restarts>);
    flag({"shutdown flag", "shutdown flags"}, &SettingsFlag<&ShutsDown>);
    text({"postaction message title", "postaction message titles"},
         &SettingsText<&HasPostAction, &ActionSettings::GetPostActionTitle>);
    text({"postaction message text", "postaction message texts"},
         &SettingsText<&HasPostAction, &ActionSettings::GetPostActionText>);
    flag({"postaction allow cancel flag", "postaction allow cancel flags"},
         &ConditionalFlag<&HasPostAction, &ActionSettings::GetAllowCancel>);
    interval({"postaction postpone delay", "postaction postpone delays"},
             &ConditionalDelay<&HasPostAction, &ActionSettings::GetPostActionPostponementInterval>);
    interval({"postaction force delay", "postaction force delays"},
             &ConditionalDelay<&HasPostAction, &ActionSettings::GetPostActionTimeoutInterval>);
    list.Property<Set, NoValue, AV>("member action set", "member action sets", kNone, kAction, kActionSet,
                                    &SetPropertyOf<ActionSetTraits, AV, &MemberActions>);
    list.Iterated<MemberWalk, AV, NoValue, AV>("member action", "member actions", kNone, kAction, kAction,
                                               &MemberWalk::Start, &MemberWalk::Next);
    list.Property<AV, NoValue, AV>("parent group", "parent groups", kNone, kAction, kAction, &ParentGroup);
    list.Iterated<DependencyWalk, AV, NoValue, AV>("action dependency", "action dependencies", kNone, kAction, kAction,
                                                   &DependencyWalk::Start, &DependencyWalk::Next);
    list.Iterated<MiddleWalk, AV, NoValue, AV>("middle action", "middle actions", kNone, kAction, kAction,
                                               &MiddleWalk::Start, &MiddleWalk::Next);
    RegisterObjectSet<ActionSetTraits>(list);
}

}  // namespace SessionInspect
