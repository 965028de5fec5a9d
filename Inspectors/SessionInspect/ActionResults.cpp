// "vnt action result", "vnt action status" and "vnt action parameter": what
// computers report about actions, the status derived from it, and the
// parameters an action carries.

#include <map>
#include <string>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Action/Action.h"
#include "Store/ActionResult/ActionResult.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using AV = ActionValue;
using RV = ActionResultValue;
using SV = ActionStatusValue;
using PV = ActionParameterValue;

// The texts of the status codes agents report, from -12 to 28; every other
// code has the empty text.
constexpr const char* kDetailedStatus[] = {
    "This action was not executed due to an error showing the client UI.",
    "This action was run but could not be restarted due to a client UI translation error.",
    "This action was not executed due to an error encountered while translating the client UI elements.",
    "This action was not executed for unknown reasons.",
    "The download manager encountered a configuration error.",
    "This action contained invalid download syntax.",
    "Invalid action content: the action script contains a syntax error.",
    "Invalid action content: the action type is invalid.",
    "Invalid action content: the action is empty.",
    "Invalid site context. The Patchel site may no longer exist.",
    "The Patchel context is missing or invalid.",
    "An unknown error occurred.",
    "The Patchel which this action addresses is not relevant on this machine.",
    "Evaluating relevance and action constraints.",
    "The action is currently running.",
    "The action executed successfully.",
    "The action failed.",
    "This computer is locked.",
    "Waiting for downloads to be mirrored.",
    "Waiting for restart to complete action.",
    "Waiting for user to respond to message.",
    "Action has failed and is waiting before trying again.",
    "Waiting on action dependency.",
    "Waiting to run in specified time range.",
    "Waiting until the action start time.",
    "",
    "Waiting to satisfy temporal distribution time constraint.",
    "Waiting for active user condition.",
    "The computer doesn't meet the specified retrieved property constraint.",
    "The action was cancelled by the user.",
    "A required download failed.",
    "Waiting for user to log in.",
    "This action expired before it could be executed.",
    "The user postponed execution of this action.",
    "Waiting for user to respond to restart message.",
    "The client was unable to verify the signature on this action.",
    "The action executed successfully, but the post-action restart was cancelled by the user.",
    "The client does not have a high enough version to run this action.",
    "The client is waiting for another process to release files in the action download folder.",
    "Waiting for user to accept this offer.",
    "No user is able to accept this offer.",
};
constexpr int kFirstDetailedCode = -12;
constexpr int kDetailedCodes = static_cast<int>(sizeof(kDetailedStatus) / sizeof(kDetailedStatus[0]));
static_assert(kDetailedCodes == 28 - kFirstDetailedCode + 1, "a text for every code from -12 to 28");

// The retry limit of the action's settings, whether or not they mark one.
std::uint32_t RetryLimitOf(const Action& action) {
    return action.GetSettings() == nullptr ? 0 : action.GetSettings()->GetRetryCount();
}

// The status of a result as the report pages derive it, except that code
// 13 is a waiting or unknown code here rather than an error.
std::uint32_t StatusOf(const ActionResult& result, std::uint32_t retryLimit) {
    if (result.GetState() == 13) return result.GetRetryCount() > retryLimit ? 3 : 21;
    return GetDisplayStatus(result, retryLimit);
}

// ---- Results ----

struct ResultWalk {
    std::vector<ComputerObject> computers;
    std::size_t position = 0;

    RV* Start(RV* out, void*, const AV* action) {
        computers = MakeObjectSet<ComputerSetTraits>(*Context().GetActionReportingComputers(action->id)).elements;
        position = 0;
        return Next(out, nullptr, action);
    }
    RV* Next(RV* out, void*, const AV* action) {
        if (position >= computers.size()) return nullptr;  // the end of the walk
        *out = MakeActionResult(Context(), action->id, computers[position++]);
        return out;
    }
};

RV* ResultFromComputer(RV* out, const ComputerValue* computer, void*, const AV* action) {
    *out = MakeActionResult(Context(), action->id, *computer);
    return out;
}

RV* ResultFromAction(RV* out, const AV* action, void*, const ComputerValue* computer) {
    *out = MakeActionResult(Context(), action->id, *computer);
    return out;
}

RV* ResultOfActionAndComputer(RV* out, const InspectorTupleCell* pair) {
    *out = MakeActionResult(Context(), TupleItem<AV>(pair, 0).id, TupleItem<ComputerValue>(pair, 1));
    return out;
}

RV* ResultOfComputerAndAction(RV* out, const InspectorTupleCell* pair) {
    *out = MakeActionResult(Context(), TupleItem<AV>(pair, 1).id, TupleItem<ComputerValue>(pair, 0));
    return out;
}

ComputerValue* ResultComputer(ComputerValue* out, void*, const RV* result) {
    *out = result->computer;
    return out;
}

AV* ResultAction(AV* out, void*, const RV* result) {
    *out = MakeAction(Context(), result->action);
    return out;
}

integer* ApplyCount(integer* out, void*, const RV* result) {
    *out = FromUnsigned(result->record->GetTryCount());
    return out;
}

integer* RetryCount(integer* out, void*, const RV* result) {
    *out = FromUnsigned(result->record->GetRetryCount());
    return out;
}

integer* LineNumber(integer* out, void*, const RV* result) {
    *out = FromUnsigned(result->record->GetLineNumber());
    return out;
}

SV* Status(SV* out, void*, const RV* result) {
    const AV action = MakeAction(Context(), result->action);
    out->number = StatusOf(*result->record, RetryLimitOf(*action.record));
    return out;
}

string* DetailedStatus(string* out, void*, const RV* result) {
    const int index = result->record->GetState() - kFirstDetailedCode;
    *out = (index < 0 || index >= kDetailedCodes) ? string{"", 0} : Copied(kDetailedStatus[index]);
    return out;
}

void FingerprintResult(Fingerprinter& fingerprinter, const void* value) {
    const auto& result = *static_cast<const RV*>(value);
    Feed(fingerprinter, result.action.databaseID);
    Feed(fingerprinter, result.action.key);
    Feed(fingerprinter, result.computer.databaseID);
    Feed(fingerprinter, result.computer.key);
}

// ---- Statuses ----

template <std::uint32_t Number>
SV* StatusConstant(SV* out) {
    out->number = Number;
    return out;
}

bool* StatusEquals(bool* out, const SV* left, const SV* right) {
    *out = left->number == right->number;
    return out;
}

string* StatusText(string* out, const SV* status) {
    *out = Copied(GetActionStatusName(status->number, true));
    return out;
}

// ---- Parameters ----

string* ParameterNamed(string* out, const string* name, void*, const AV* action) {
    const std::map<std::string, std::string>& parameters = action->record->GetParameters();
    const auto found = parameters.find(std::string(ViewOf(*name)));
    if (found == parameters.end()) throw NoSuchObject();
    *out = InPlace(found->second);
    return out;
}

struct ParameterWalk {
    const std::map<std::string, std::string>* parameters = nullptr;
    std::map<std::string, std::string>::const_iterator position;

    PV* Start(PV* out, void*, const AV* action) {
        parameters = &action->record->GetParameters();
        position = parameters->begin();
        return Next(out, nullptr, action);
    }
    PV* Next(PV* out, void*, const AV*) {
        if (parameters == nullptr || position == parameters->end()) return nullptr;  // the end of the walk
        out->name = position->first;
        out->value = position->second;
        ++position;
        return out;
    }
};

string* ParameterName(string* out, void*, const PV* parameter) {
    *out = InPlace(parameter->name);
    return out;
}

string* ParameterValue(string* out, void*, const PV* parameter) {
    *out = InPlace(parameter->value);
    return out;
}

struct StatusName {
    const char* singular;
    const char* plural;
    SV* (*evaluator)(SV*);
};

constexpr StatusName kStatusConstants[] = {
    {"vnt action status fixed", "vnt action statuses fixed", &StatusConstant<0>},
    {"vnt action status running", "vnt action statuses running", &StatusConstant<1>},
    {"vnt action status evaluating", "vnt action statuses evaluating", &StatusConstant<2>},
    {"vnt action status failed", "vnt action statuses failed", &StatusConstant<3>},
    {"vnt action status user cancelled", "vnt action statuses user cancelled", &StatusConstant<4>},
    {"vnt action status download failed", "vnt action statuses download failed", &StatusConstant<5>},
    {"vnt action status locked", "vnt action statuses locked", &StatusConstant<6>},
    {"vnt action status waiting", "vnt action statuses waiting", &StatusConstant<7>},
    {"vnt action status pending downloads", "vnt action statuses pending downloads", &StatusConstant<8>},
    {"vnt action status pending restart", "vnt action statuses pending restart", &StatusConstant<9>},
    {"vnt action status pending message", "vnt action statuses pending message", &StatusConstant<10>},
    {"vnt action status pending login", "vnt action statuses pending login", &StatusConstant<11>},
    {"vnt action status constrained", "vnt action statuses constrained", &StatusConstant<12>},
    {"vnt action status expired", "vnt action statuses expired", &StatusConstant<13>},
    {"vnt action status postponed", "vnt action statuses postponed", &StatusConstant<14>},
    {"vnt action status invalid signature", "vnt action statuses invalid signature", &StatusConstant<15>},
    {"vnt action status error", "vnt action statuses error", &StatusConstant<16>},
    {"vnt action status irrelevant", "vnt action statuses irrelevant", &StatusConstant<17>},
    {"vnt action status unreported", "vnt action statuses unreported", &StatusConstant<18>},
    {"vnt action status pending offer", "vnt action statuses pending offer", &StatusConstant<19>},
    {"vnt action status offers disabled", "vnt action statuses offers disabled", &StatusConstant<20>},
};

}  // namespace

void RegisterActionResults(RegistrationList& list) {
    const char* actionAndComputer = TupleTypeName({kAction, kComputer});
    const char* computerAndAction = TupleTypeName({kComputer, kAction});
    using Tuple = InspectorTupleCell;
    list.Type(kActionResult, sizeof(RV), &DestroyNothing, &FingerprintResult);
    list.Type(kActionStatus, sizeof(SV), &DestroyNothing);
    list.Type(kActionParameter, sizeof(PV), &DestroyValue<PV>);
    list.Iterated<ResultWalk, RV, NoValue, AV>("result", "results", kNone, kAction, kActionResult, &ResultWalk::Start,
                                               &ResultWalk::Next);
    list.Property<RV, ComputerValue, AV>("result from", "results from", kComputer, kAction, kActionResult,
                                         &ResultFromComputer);
    list.Property<RV, AV, ComputerValue>("result from", "results from", kAction, kComputer, kActionResult,
                                         &ResultFromAction);
    list.Property<RV, Tuple>("result", "results", actionAndComputer, kNone, kActionResult, &ResultOfActionAndComputer);
    list.Property<RV, Tuple>("result", "results", computerAndAction, kNone, kActionResult, &ResultOfComputerAndAction);
    list.Property<ComputerValue, NoValue, RV>("computer", "computers", kNone, kActionResult, kComputer,
                                              &ResultComputer);
    list.Property<AV, NoValue, RV>("action", "actions", kNone, kActionResult, kAction, &ResultAction);
    list.Property<integer, NoValue, RV>("apply count", "apply counts", kNone, kActionResult, kInteger, &ApplyCount);
    list.Property<integer, NoValue, RV>("retry count", "retry counts", kNone, kActionResult, kInteger, &RetryCount);
    list.Property<integer, NoValue, RV>("line number", "line numbers", kNone, kActionResult, kInteger, &LineNumber);
    list.Property<SV, NoValue, RV>("status", "statuses", kNone, kActionResult, kActionStatus, &Status);
    list.Property<string, NoValue, RV>("detailed status", "detailed statuses", kNone, kActionResult, kString,
                                       &DetailedStatus);
    for (const StatusName& constant : kStatusConstants)
        list.Property<SV>(constant.singular, constant.plural, kNone, kNone, kActionStatus, constant.evaluator);
    list.Property<string, string, AV>("parameter", "parameters", kString, kAction, kString, &ParameterNamed);
    list.Iterated<ParameterWalk, PV, NoValue, AV>("parameter", "parameters", kNone, kAction, kActionParameter,
                                                  &ParameterWalk::Start, &ParameterWalk::Next);
    list.Property<string, NoValue, PV>("name", "names", kNone, kActionParameter, kString, &ParameterName);
    list.Property<string, NoValue, PV>("value", "values", kNone, kActionParameter, kString, &ParameterValue);
    list.Binary<bool, SV, SV>(kBinaryEqual, kActionStatus, kActionStatus, kBoolean, &StatusEquals);
    list.Cast<string, SV>("string", kActionStatus, kString, &StatusText);
}

}  // namespace SessionInspect
