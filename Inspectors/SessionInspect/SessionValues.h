#pragma once
// The values of the session inspectors' types as the engine stores them, the
// orders of their identities, and the names of the types.
//
// A value that points at a store record only borrows it: the host lends
// records for the length of one evaluation, during which the web-reports
// context keeps the database sessions from being refreshed.

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <utility>

#include "Database/Queries/History/StatisticalBins.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Property/RetrievedPropertyResult.h"
#include "WebReports/Web/Inspection/DatastoreInspectorContext.h"

class BaselineComponentGroup;

namespace SessionInspect {

// ---- Type names ----
inline constexpr char kNone[] = "";
inline constexpr char kBoolean[] = "boolean";
inline constexpr char kInteger[] = "integer";
inline constexpr char kString[] = "string";
inline constexpr char kUTF8String[] = "utf8 string";
inline constexpr char kFloatingPoint[] = "floating point";
inline constexpr char kTime[] = "time";
inline constexpr char kTimeInterval[] = "time interval";
inline constexpr char kTimeRange[] = "time range";
inline constexpr char kDate[] = "date";
inline constexpr char kTimeOfDay[] = "time of day";
inline constexpr char kIPAddress[] = "ipv4 address";
inline constexpr char kDistinguishedName[] = "distinguished name";
inline constexpr char kHtml[] = "html";

inline constexpr char kStatisticalBin[] = "statistical bin";
inline constexpr char kLinearProjection[] = "linear projection";
inline constexpr char kExponentialProjection[] = "exponential projection";
inline constexpr char kRate[] = "rate";
inline constexpr char kHistoricalComputerCount[] = "historical computer count";
inline constexpr char kHistoricalPatchelCount[] = "historical patchel count";
inline constexpr char kPatchelCountPair[] = "patchel count pair";
inline constexpr char kStatisticRange[] = "statistic range";
inline constexpr char kFilter[] = "vnt filter";
inline constexpr char kAction[] = "vnt action";
inline constexpr char kActionResult[] = "vnt action result";
inline constexpr char kActionStatus[] = "vnt action status";
inline constexpr char kActionParameter[] = "vnt action parameter";
inline constexpr char kActivation[] = "vnt activation";
inline constexpr char kComponentGroup[] = "vnt baseline component group";
inline constexpr char kComponent[] = "vnt baseline component";
inline constexpr char kClientSetting[] = "vnt client setting";
inline constexpr char kComment[] = "vnt comment";
inline constexpr char kComputer[] = "vnt computer";
inline constexpr char kComputerGroup[] = "vnt computer group";
inline constexpr char kDeploymentOption[] = "vnt deployment option";
inline constexpr char kPatchel[] = "vnt patchel";
inline constexpr char kPatchelAction[] = "vnt patchel action";
inline constexpr char kPatchelResult[] = "vnt patchel result";
inline constexpr char kProperty[] = "vnt property";
inline constexpr char kPropertyResult[] = "vnt property result";
inline constexpr char kSite[] = "vnt site";
inline constexpr char kUser[] = "vnt user";
inline constexpr char kWizard[] = "vnt wizard";
inline constexpr char kWizardVariable[] = "vnt wizard variable";
inline constexpr char kAsset[] = "vnt unmanagedasset";
inline constexpr char kAssetField[] = "vnt unmanagedasset field";

inline constexpr char kActionSet[] = "vnt action set";
inline constexpr char kComputerSet[] = "vnt computer set";
inline constexpr char kFilterSet[] = "vnt filter set";
inline constexpr char kComputerGroupSet[] = "vnt computer group set";
inline constexpr char kPatchelSet[] = "vnt patchel set";
inline constexpr char kPropertySet[] = "vnt property set";
inline constexpr char kUserSet[] = "vnt user set";

// ---- Values ----

// "vnt computer": the identity alone.
using ComputerValue = ComputerObject;

struct ActionValue {
    ActionObject id;
    const Action* record = nullptr;
};

struct PatchelValue {
    PatchelObject id;
    const VNTPatchel* record = nullptr;
};

struct PropertyValue {
    PropertyObject id;
    const RetrievedProperty* record = nullptr;
};

// One computer's result for one property; the value keeps the stored result
// alive through its reference count.
struct PropertyResultValue {
    PropertyObject property;
    ComputerObject computer;
    RetrievedPropertyResultPtr result;
};

struct ActionResultValue {
    ActionObject action;
    ComputerObject computer;
    const ActionResult* record = nullptr;
};

// A status number 0 to 21.
struct ActionStatusValue {
    std::uint32_t number = 0;
};

struct ActionParameterValue {
    std::string name;
    std::string value;
};

struct ActivationValue {
    NumberedObject id;
    const AnalysisActivation* record = nullptr;
};

// A group of a baseline's components, or one component: the entry inside the
// baseline's record and the baseline.
struct ComponentGroupValue {
    PatchelObject baseline;
    const BaselineComponentGroup* group = nullptr;
    const VNTPatchel* baselineRecord = nullptr;
};

struct ComponentValue {
    PatchelObject baseline;
    const BaselineComponent* component = nullptr;
    const VNTPatchel* baselineRecord = nullptr;
};

// One setting a computer reported: the name's spelling that came first and
// the value, copied into the evaluation's memory (the walk that finds them
// ends before the values it gave).
struct ClientSettingValue {
    inspector_string name;
    inspector_string value;
};

struct CommentValue {
    std::uint32_t databaseID = 0;
    const Comment* comment = nullptr;
};

struct ComputerGroupValue {
    PatchelObject id;
    const ComputerGroup* record = nullptr;
};

using DeploymentOptionValue = WRDeploymentOption;

struct FilterValue {
    NumberedObject id;
    const InspectorFilterRecord* record = nullptr;
};

// "vnt patchel action": a copy of one action entry of an item.
using PatchelActionValue = PatchelAction;

struct PatchelResultValue {
    ComputerObject computer;
    PatchelObject patchel;
};

// "vnt site": its identity, the kind the constructor found (0 external, 1
// master action site, 2 operator site, 3 custom site), whether the plain
// site list made it, and the record of its kind.
struct SiteValue {
    SiteObject id;
    std::int32_t kind = 0;
    bool plain = false;
    const VNTSite* external = nullptr;
    const VNTSite* master = nullptr;
    const UserInfo* operatorRecord = nullptr;
    const CustomSite* custom = nullptr;
};

struct UserValue {
    UserObject id;
    const UserInfo* record = nullptr;
};

struct WizardValue {
    WizardObject id;
    const Wizard* record = nullptr;
};

struct WizardVariableValue {
    WizardObject wizard;
    std::string name;
    bool isPrivate = false;
};

struct AssetValue {
    NumberedObject id;
    const UnmanagedAsset* record = nullptr;
};

struct AssetFieldValue {
    std::uint32_t databaseID = 0;
    std::uint32_t assetID = 0;
    std::uint32_t fieldID = 0;
    std::string value;
};

using StatisticalBinValue = TimedStatisticalBin;

// A least-squares fit: value (or ln |value|) = slope * t + intercept, t in
// seconds since 1970 UTC.
struct Projection {
    double slope = 0;
    double intercept = 0;
    double correlation = 0;
    double errorScale = 0;
};

// "rate": a quantity per second, held as a floating point.
using RateValue = floating_point;

using HistoricalComputerCountValue = WRHistoricalComputerCount;
using HistoricalPatchelCountValue = WRHistoricalPatchelCount;

struct PatchelCountPair {
    std::string severity;
    std::int32_t count = 0;
};

// A run of a property's bins, borrowed from the list the context lent.
struct StatisticRange {
    const TimedStatisticalBin* begin = nullptr;
    const TimedStatisticalBin* end = nullptr;
};

// ---- Identity orders ----
// Numbers compare as unsigned 32-bit values; the database comes first.

inline std::uint32_t U(std::int32_t value) { return static_cast<std::uint32_t>(value); }

inline bool ComputerLess(const ComputerObject& a, const ComputerObject& b) {
    return std::pair(a.databaseID, a.key) < std::pair(b.databaseID, b.key);
}
inline bool ComputerEqual(const ComputerObject& a, const ComputerObject& b) {
    return a.databaseID == b.databaseID && a.key == b.key;
}
inline bool ActionLess(const ActionObject& a, const ActionObject& b) {
    return std::pair(a.databaseID, a.key) < std::pair(b.databaseID, b.key);
}
inline bool ActionEqual(const ActionObject& a, const ActionObject& b) {
    return a.databaseID == b.databaseID && a.key == b.key;
}
inline bool NumberedLess(const NumberedObject& a, const NumberedObject& b) {
    return std::pair(a.databaseID, a.key) < std::pair(b.databaseID, b.key);
}
inline bool NumberedEqual(const NumberedObject& a, const NumberedObject& b) {
    return a.databaseID == b.databaseID && a.key == b.key;
}
// Patchels and computer groups: database, then the item's number, then its site.
inline bool PatchelLess(const PatchelObject& a, const PatchelObject& b) {
    return std::tuple(a.databaseID, U(a.key.ID), U(a.key.Site)) < std::tuple(b.databaseID, U(b.key.ID), U(b.key.Site));
}
inline bool PatchelEqual(const PatchelObject& a, const PatchelObject& b) {
    return a.databaseID == b.databaseID && a.key == b.key;
}
inline bool PropertyLess(const PropertyObject& a, const PropertyObject& b) {
    return std::tuple(a.databaseID, U(a.key.SiteID), U(a.key.AnalysisID), U(a.key.PropertyID)) <
           std::tuple(b.databaseID, U(b.key.SiteID), U(b.key.AnalysisID), U(b.key.PropertyID));
}
inline bool PropertyEqual(const PropertyObject& a, const PropertyObject& b) {
    return a.databaseID == b.databaseID && a.key == b.key;
}
// Users: database, then the name byte by byte with A to Z folded to a to z
// (bytes unsigned, a prefix first).
int CompareUserNames(const std::string& a, const std::string& b);
inline bool UserLess(const UserObject& a, const UserObject& b) {
    if (a.databaseID != b.databaseID) return a.databaseID < b.databaseID;
    return CompareUserNames(a.key, b.key) < 0;
}
inline bool UserEqual(const UserObject& a, const UserObject& b) {
    return a.databaseID == b.databaseID && CompareUserNames(a.key, b.key) == 0;
}

}  // namespace SessionInspect
