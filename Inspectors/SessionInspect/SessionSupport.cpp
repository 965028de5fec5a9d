#include "Inspectors/SessionInspect/SessionSupport.h"

#include <cstddef>
#include <typeinfo>

#include <cmath>

#include "Database/Queries/Computers/UserInfo.h"
#include "Store/Site/VNTSiteStore.h"

namespace SessionInspect {

namespace {

unsigned char Folded(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
}

// trunc(seconds * 1,000,000); a value that is no number or beyond the
// engine's range has no time.
std::int64_t WholeMicroseconds(double seconds) {
    const double microseconds = std::trunc(seconds * 1000000.0);
    if (!(microseconds >= -9.2233720368547758e18 && microseconds < 9.2233720368547758e18)) throw NoSuchObject();
    return static_cast<std::int64_t>(microseconds);
}

}  // namespace

int CompareUserNames(const std::string& a, const std::string& b) {
    const std::size_t common = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < common; ++i) {
        const unsigned char x = Folded(a[i]);
        const unsigned char y = Folded(b[i]);
        if (x != y) return x < y ? -1 : 1;
    }
    if (a.size() == b.size()) return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Every evaluator asks, so the cast is remembered for the context's class:
// where the object's class is the one last seen (the same type_info
// object), the datastore interface lies at the same offset in it. The
// context itself is still asked for on every call.
DatastoreInspectorContext& Context() {
    thread_local const std::type_info* lastClass = nullptr;
    thread_local std::ptrdiff_t lastOffset = 0;
    InspectorContext* generic = Get_Generic_Inspector_Context();
    if (generic != nullptr && lastClass == &typeid(*generic))
        return *reinterpret_cast<DatastoreInspectorContext*>(reinterpret_cast<char*>(generic) + lastOffset);
    DatastoreInspectorContext& context = GetHostContext<DatastoreInspectorContext>();
    lastClass = &typeid(*generic);
    lastOffset = reinterpret_cast<char*>(&context) - reinterpret_cast<char*>(generic);
    return context;
}

moment MomentOfSeconds(double seconds) { return moment{WholeMicroseconds(seconds)}; }

time_interval IntervalOfSeconds(double seconds) { return MicrosecondsToTimeInterval(WholeMicroseconds(seconds)); }

double SecondsOf(const moment& time) { return static_cast<double>(AsInstant(time).GetMicroseconds()) / 1000000.0; }

double SecondsOf(const time_interval& interval) { return static_cast<double>(interval / microsecond_of) / 1000000.0; }

inspector_date DateOf(const Date& date) { return AsInspectorDate(date.year, date.month, date.day); }

time_of_day TimeOfDayOf(const TimeOfDay& time) { return AsTime_of_day(time.hour, time.minute, time.second); }

ActionValue MakeAction(DatastoreInspectorContext& context, const ActionObject& id) {
    return ActionValue{id, context.GetAction(id)};
}

PatchelValue MakePatchel(DatastoreInspectorContext& context, const PatchelObject& id) {
    return PatchelValue{id, context.GetPatchel(id)};
}

PropertyValue MakeProperty(DatastoreInspectorContext& context, const PropertyObject& id) {
    return PropertyValue{id, context.GetProperty(id)};
}

UserValue MakeUser(DatastoreInspectorContext& context, const UserObject& id) {
    return UserValue{id, context.GetUser(id)};
}

// The server lists a database's action site by its number in the site list
// rather than by a negative number, so a site number whose record is the
// action site is the master action site too.
SiteValue MakeSite(DatastoreInspectorContext& context, const SiteObject& id, bool plain) {
    SiteValue value;
    value.id = id;
    value.plain = plain;
    if (const SiteID* number = boost::get<SiteID>(&id.key)) {
        if (*number < 0) {
            value.kind = 1;
            value.master = context.GetActionSite(id.databaseID);
            return value;
        }
        const VNTSite* record = context.GetSite(*number);
        if (record->IsActionSite()) {
            value.kind = 1;
            value.master = record;
        } else {
            value.kind = 0;
            value.external = record;
        }
        return value;
    }
    const PropagationSite& site = boost::get<PropagationSite>(id.key);
    if (site.IsOperatorSite()) {
        value.kind = 2;
        value.operatorRecord = context.GetUserByName(id.databaseID, site.GetOperatorName());
    } else if (site.IsCustomSite()) {
        value.kind = 3;
        value.custom = context.GetCustomSite(id.databaseID, site.GetCustomSiteName());
    } else {
        value.kind = 1;
        value.master = context.GetActionSite(id.databaseID);
    }
    return value;
}

ComputerGroupValue MakeComputerGroup(DatastoreInspectorContext& context, const PatchelObject& id) {
    return ComputerGroupValue{id, context.GetComputerGroup(id)};
}

FilterValue MakeFilter(DatastoreInspectorContext& context, const NumberedObject& id) {
    return FilterValue{id, context.GetFilter(id)};
}

ActivationValue MakeActivation(DatastoreInspectorContext& context, const NumberedObject& id) {
    return ActivationValue{id, context.GetActivation(id)};
}

WizardValue MakeWizard(DatastoreInspectorContext& context, const WizardObject& id) {
    return WizardValue{id, context.GetWizard(id)};
}

AssetValue MakeAsset(DatastoreInspectorContext& context, const NumberedObject& id) {
    return AssetValue{id, context.GetUnmanagedAsset(id)};
}

PropertyResultValue MakePropertyResult(DatastoreInspectorContext& context, const PropertyObject& property,
                                       const ComputerObject& computer, std::int32_t hint) {
    PropertyResultValue value;
    value.property = property;
    value.computer = computer;
    const Handle<NullOrPropertyResultRef> result = context.GetPropertyResult(property, computer, hint);
    if (result.IsNull() || result->IsNull()) throw NoSuchObject();
    value.result = RetrievedPropertyResultPtr(result->Get());
    return value;
}

ActionResultValue MakeActionResult(DatastoreInspectorContext& context, const ActionObject& action,
                                   const ComputerObject& computer) {
    return ActionResultValue{action, computer, context.GetActionResult(action, computer)};
}

RetrievedPropertyResultPtr ReservedResult(DatastoreInspectorContext& context, const ComputerObject& computer,
                                          std::int32_t reservedNumber) {
    const PropertyObject property = context.GetReservedPropertyObject(computer.databaseID, reservedNumber);
    const Handle<NullOrPropertyResultRef> result = context.GetPropertyResult(property, computer, 2);
    if (result.IsNull() || result->IsNull()) return RetrievedPropertyResultPtr();
    return RetrievedPropertyResultPtr(result->Get());
}

}  // namespace SessionInspect
