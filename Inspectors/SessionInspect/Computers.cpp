// "vnt computer": the managed computers, what their reserved properties say
// about them, and the actions, Patchels, properties and users that relate
// to them.

#include <cctype>
#include <map>
#include <string>
#include <string_view>

#include "Database/Propagation/DirectoryPathSplitter.h"
#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Sharewell/Base/Numerals.h"
#include "Sharewell/Base/TextCompare.h"

namespace SessionInspect {

namespace {

// The reserved retrieved properties by their numbers.
enum Reserved : std::int32_t {
    kComputerName = 0,
    kOperatingSystem = 1,
    kCPU = 2,
    kLocked = 4,
    kRelaySelectionMethod = 6,
    kRelay = 7,
    kRelayDistance = 8,
    kRelayServiceInstalled = 9,
    kRelayNameOfClient = 10,
    kDNSName = 11,
    kActiveDirectoryPath = 12,
    kClientSettings = 14,
    kIPAddresses = 15,
    kRootServer = 17,
};

// The first text of a reserved property's result, kept alive by the
// reference; NoSuchObject without a result, for an error result and for one
// without a text.
struct ReservedText {
    ReservedText(const ComputerValue& computer, std::int32_t reserved)
        : result(ReservedResult(Context(), computer, reserved)) {
        if (!result || result->IsFailure() || result->GetValueCount() == 0) throw NoSuchObject();
    }
    const std::string& Text() const { return result->GetValue(0); }

    RetrievedPropertyResultPtr result;
};

template <std::int32_t Reserved>
inspector_string* ReservedString(inspector_string* out, void*, const ComputerValue* computer) {
    *out = Copied(ReservedText(*computer, Reserved).Text());
    return out;
}

bool* LockedFlag(bool* out, void*, const ComputerValue* computer) {
    *out = ReservedText(*computer, kLocked).Text() == "Yes";
    return out;
}

bool* RelayServerFlag(bool* out, void*, const ComputerValue* computer) {
    *out = std::string_view(ReservedText(*computer, kRelayServiceInstalled).Text()).substr(0, 3) == "Yes";
    return out;
}

bool* RootServerFlag(bool* out, void*, const ComputerValue* computer) {
    const ReservedText reserved(*computer, kRelayServiceInstalled);
    const std::string& text = reserved.Text();
    *out = text == "VNT Root Server" || text == "Main VNT Server";
    return out;
}

integer* RelayDistance(integer* out, void*, const ComputerValue* computer) {
    *out = FromUnsigned(ParseUInt32Numeral(ConstData(ReservedText(*computer, kRelayDistance).Text())));
    return out;
}

// A component of a distinguished name is an attribute type (letters, digits,
// "-", or a dotted number), "=" and a value, blanks around allowed.
bool IsNameComponent(ConstData component) {
    const char* begin = component.begin;
    const char* end = component.end;
    while (begin != end && *begin == ' ') ++begin;
    const char* type = begin;
    while (begin != end && (std::isalnum(static_cast<unsigned char>(*begin)) || *begin == '-' || *begin == '.'))
        ++begin;
    const char* typeEnd = begin;
    while (begin != end && *begin == ' ') ++begin;
    return typeEnd != type && begin != end && *begin == '=';
}

// "active directory path": the reported name, checked component by
// component; a text that is no distinguished name fails (not as a missing
// value: the computer reported something, and it is not a path).
distinguished_name* ActiveDirectoryPath(distinguished_name* out, void*, const ComputerValue* computer) {
    const inspector_string text = Copied(ReservedText(*computer, kActiveDirectoryPath).Text());
    const ConstData name(text.text, text.length);
    DirectoryPathSplitter splitter;
    splitter.Split(name);
    if (name.empty()) throw InvalidDistinguishedName();
    for (std::size_t i = 0; i < splitter.GetComponentCount(); ++i)
        if (!IsNameComponent(splitter.Component(i))) throw InvalidDistinguishedName();
    *out = distinguished_name{text.text, text.length, nullptr};
    return out;
}

moment* LastReportTime(moment* out, void*, const ComputerValue* computer) {
    *out = MomentOf(Context().GetLastReportTime(*computer));
    return out;
}

ComputerValue* CurrentComputer(ComputerValue* out) {
    *out = Context().GetCurrentComputer();
    return out;
}

// "ip address": each value of reserved property 15 in stored order.
struct AddressWalk {
    RetrievedPropertyResultPtr result;
    std::size_t position = 0;

    ipv4_address* Start(ipv4_address* out, void*, const ComputerValue* computer) {
        result = ReservedResult(Context(), *computer, kIPAddresses);
        position = 0;
        if (!result || result->IsFailure()) throw NoSuchObject();
        return Next(out, nullptr, computer);
    }
    ipv4_address* Next(ipv4_address* out, void*, const ComputerValue*) {
        if (!result) throw NoSuchObject();
        const std::size_t count = result->GetValueCount() - (result->IsFailure() ? 1 : 0);
        if (position >= count) return nullptr;  // the end of the walk
        const std::string& text = result->GetValue(position++);
        *out = AsIPAddress(text.data(), text.data() + text.size());
        return out;
    }
};

// Settings ordered by name without regard to letter case.
struct SettingNameLess {
    bool operator()(const std::string& a, const std::string& b) const {
        return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
    }
};

// "client setting": the "name=value" texts of reserved property 14.
struct SettingEntry {
    std::string name;
    std::string value;
};

struct SettingWalk {
    std::map<std::string, SettingEntry, SettingNameLess> settings;
    std::map<std::string, SettingEntry, SettingNameLess>::const_iterator position;

    ClientSettingValue* Start(ClientSettingValue* out, void*, const ComputerValue* computer) {
        settings.clear();
        const RetrievedPropertyResultPtr result = ReservedResult(Context(), *computer, kClientSettings);
        if (!result || result->IsFailure()) throw NoSuchObject();
        for (const SharedText& text : result->GetValues()) {
            const std::size_t equals = text->find('=');
            if (text->empty() || equals == std::string::npos) continue;
            std::string name = text->substr(0, equals);
            const auto found = settings.find(name);
            if (found != settings.end()) {
                found->second.value = text->substr(equals + 1);
            } else {
                SettingEntry entry{name, text->substr(equals + 1)};
                settings.emplace(std::move(name), std::move(entry));
            }
        }
        position = settings.begin();
        return Next(out, nullptr, computer);
    }
    ClientSettingValue* Next(ClientSettingValue* out, void*, const ComputerValue*) {
        if (position == settings.end()) return nullptr;  // the end of the walk
        *out = ClientSettingValue{Copied(position->second.name), Copied(position->second.value)};
        ++position;
        return out;
    }
};

// ---- Sets ----

// Every computer of every database the session sees (GetAllComputers, read
// in one block).
ObjectSet<ComputerObject> AllComputers(DatastoreInspectorContext& context) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetAllComputersInOneBlock());
}

ObjectSet<ActionObject> ReportedActions(DatastoreInspectorContext& context, const ComputerValue& computer) {
    std::vector<ActionObject> kept;
    const Handle<ObjectList<ActionID>> actions = context.GetAllActions();
    for (const ActionObject& action : *actions)
        if (context.HasActionResult(action, computer)) kept.push_back(action);
    return MakeObjectSet<ActionSetTraits>(kept);
}

// The Patchels of every database that are relevant on the computer, as the
// host reads them from the computer's own results (the ones a test of every
// Patchel would keep).
ObjectSet<PatchelObject> RelevantPatchels(DatastoreInspectorContext& context, const ComputerValue& computer) {
    return MakeObjectSet<PatchelSetTraits>(*context.GetRelevantPatchels(computer));
}

std::vector<ComputerObject> ComputersNumbered(DatastoreInspectorContext& context, std::uint32_t number) {
    return IdentitiesOf(context.FindComputers(number));
}

// An error result counts as reported.
ObjectSet<PropertyObject> ReportedProperties(DatastoreInspectorContext& context, const ComputerValue& computer) {
    std::vector<PropertyObject> kept;
    const Handle<ObjectList<RetrievedPropertyID>> properties = context.GetAllProperties();
    for (const PropertyObject& property : *properties) {
        const Handle<NullOrPropertyResultRef> result = context.GetPropertyResult(property, computer, 4);
        if (!result.IsNull() && !result->IsNull()) kept.push_back(property);
    }
    return MakeObjectSet<PropertySetTraits>(kept);
}

ObjectSet<UserObject> Administrators(DatastoreInspectorContext& context, const ComputerValue& computer) {
    std::vector<UserObject> kept;
    const Handle<ObjectList<std::string>> users = context.GetAllUsers();
    for (const UserObject& user : *users)
        if (context.IsAdministrator(user, computer)) kept.push_back(user);
    return MakeObjectSet<UserSetTraits>(kept);
}

// The value of each set element of the iterations over a computer's sets.
struct ReportedActionResultTraits {
    using Identity = ActionObject;
    using Value = ActionResultValue;
};
struct ComputerPropertyResultTraits {
    using Identity = PropertyObject;
    using Value = PropertyResultValue;
};

// Walks over a computer's set whose elements become values related to the
// computer (its result for each action or property).
template <typename Traits, typename Value,
          ObjectSet<typename Traits::Identity> (*Compute)(DatastoreInspectorContext&, const ComputerValue&),
          Value (*Make)(DatastoreInspectorContext&, const typename Traits::Identity&, const ComputerValue&)>
struct ComputerResultWalk {
    std::vector<typename Traits::Identity> identities;
    std::size_t position = 0;

    Value* Start(Value* out, void*, const ComputerValue* computer) {
        identities = Compute(Context(), *computer).elements;
        position = 0;
        return Next(out, nullptr, computer);
    }
    Value* Next(Value* out, void*, const ComputerValue* computer) {
        if (position >= identities.size()) return nullptr;  // the end of the walk
        *out = Make(Context(), identities[position++], *computer);
        return out;
    }
};

ActionResultValue ActionResultOf(DatastoreInspectorContext& context, const ActionObject& action,
                                 const ComputerValue& computer) {
    MakeAction(context, action);
    return MakeActionResult(context, action, computer);
}

PropertyResultValue PropertyResultOf(DatastoreInspectorContext& context, const PropertyObject& property,
                                     const ComputerValue& computer) {
    MakeProperty(context, property);
    return MakePropertyResult(context, property, computer, 4);
}

using ComputerWalk = SetWalk<ComputerSetTraits, &AllComputers>;
using ComputerFind = NumberFind<ComputerSetTraits, &ComputersNumbered>;
using ActionResultWalk = ComputerResultWalk<ActionSetTraits, ActionResultValue, &ReportedActions, &ActionResultOf>;
using RelevantPatchelWalk = SetWalkOf<PatchelSetTraits, ComputerValue, &RelevantPatchels>;
using PropertyResultWalk =
    ComputerResultWalk<PropertySetTraits, PropertyResultValue, &ReportedProperties, &PropertyResultOf>;
using AdministratorWalk = SetWalkOf<UserSetTraits, ComputerValue, &Administrators>;

}  // namespace

void RegisterComputers(RegistrationList& list) {
    using string = inspector_string;
    using CV = ComputerValue;
    list.Type(kComputer, sizeof(CV), &DestroyNothing, &FingerprintPair<CV>);
    list.Property<CV>("current computer", "current computers", kNone, kNone, kComputer, &CurrentComputer);
    list.Property<ObjectSet<ComputerObject>>("vnt computer set", "vnt computer sets", kNone, kNone, kComputerSet,
                                             &SetProperty<ComputerSetTraits, &AllComputers>);
    const void* computers = list.Iterated<ComputerWalk, CV>("vnt computer", "vnt computers", kNone, kNone, kComputer,
                                                            &ComputerWalk::Start, &ComputerWalk::Next);
    const void* id = list.Property<integer, NoValue, CV>("id", "ids", kNone, kComputer, kInteger, &IdOf<CV>);
    list.Find<ComputerFind, CV, integer>(computers, id, &ComputerFind::Start, &ComputerFind::Next);
    list.Property<integer, NoValue, CV>("database id", "database ids", kNone, kComputer, kInteger, &DatabaseIdOf<CV>);
    list.Property<string, NoValue, CV>("database name", "database names", kNone, kComputer, kString,
                                       &DatabaseNameOf<CV>);
    list.Property<moment, NoValue, CV>("last report time", "last report times", kNone, kComputer, kTime,
                                       &LastReportTime);
    list.Property<string, NoValue, CV>("name", "names", kNone, kComputer, kString, &ReservedString<kComputerName>);
    list.Property<string, NoValue, CV>("operating system", "operating systems", kNone, kComputer, kString,
                                       &ReservedString<kOperatingSystem>);
    list.Property<string, NoValue, CV>("cpu", "cpus", kNone, kComputer, kString, &ReservedString<kCPU>);
    list.Property<string, NoValue, CV>("hostname", "hostnames", kNone, kComputer, kString, &ReservedString<kDNSName>);
    list.Property<distinguished_name, NoValue, CV>("active directory path", "active directory paths", kNone, kComputer,
                                                   kDistinguishedName, &ActiveDirectoryPath);
    list.Property<bool, NoValue, CV>("locked flag", "locked flags", kNone, kComputer, kBoolean, &LockedFlag);
    list.Property<string, NoValue, CV>("relay server", "relay servers", kNone, kComputer, kString,
                                       &ReservedString<kRelay>);
    list.Property<string, NoValue, CV>("root server", "root servers", kNone, kComputer, kString,
                                       &ReservedString<kRootServer>);
    list.Property<string, NoValue, CV>("relay selection method", "relay selection methods", kNone, kComputer, kString,
                                       &ReservedString<kRelaySelectionMethod>);
    list.Property<integer, NoValue, CV>("relay distance", "relay distances", kNone, kComputer, kInteger,
                                        &RelayDistance);
    list.Property<bool, NoValue, CV>("relay server flag", "relay server flags", kNone, kComputer, kBoolean,
                                     &RelayServerFlag);
    list.Property<bool, NoValue, CV>("root server flag", "root server flags", kNone, kComputer, kBoolean,
                                     &RootServerFlag);
    list.Property<string, NoValue, CV>("relay hostname", "relay hostnames", kNone, kComputer, kString,
                                       &ReservedString<kRelayNameOfClient>);
    list.Iterated<AddressWalk, ipv4_address, NoValue, CV>("ip address", "ip addresses", kNone, kComputer, kIPAddress,
                                                          &AddressWalk::Start, &AddressWalk::Next);
    list.Iterated<SettingWalk, ClientSettingValue, NoValue, CV>(
        "client setting", "client settings", kNone, kComputer, kClientSetting, &SettingWalk::Start, &SettingWalk::Next);
    list.Property<ObjectSet<ActionObject>, NoValue, CV>("reported action set", "reported action sets", kNone, kComputer,
                                                        kActionSet,
                                                        &SetPropertyOf<ActionSetTraits, CV, &ReportedActions>);
    list.Iterated<ActionResultWalk, ActionResultValue, NoValue, CV>("action result", "action results", kNone, kComputer,
                                                                    kActionResult, &ActionResultWalk::Start,
                                                                    &ActionResultWalk::Next);
    list.Property<ObjectSet<PatchelObject>, NoValue, CV>("relevant patchel set", "relevant patchel sets", kNone,
                                                         kComputer, kPatchelSet,
                                                         &SetPropertyOf<PatchelSetTraits, CV, &RelevantPatchels>);
    list.Iterated<RelevantPatchelWalk, PatchelValue, NoValue, CV>("relevant patchel", "relevant patchels", kNone,
                                                                  kComputer, kPatchel, &RelevantPatchelWalk::Start,
                                                                  &RelevantPatchelWalk::Next);
    list.Property<ObjectSet<PropertyObject>, NoValue, CV>("reported property set", "reported property sets", kNone,
                                                          kComputer, kPropertySet,
                                                          &SetPropertyOf<PropertySetTraits, CV, &ReportedProperties>);
    list.Iterated<PropertyResultWalk, PropertyResultValue, NoValue, CV>(
        "property result", "property results", kNone, kComputer, kPropertyResult, &PropertyResultWalk::Start,
        &PropertyResultWalk::Next);
    list.Property<ObjectSet<UserObject>, NoValue, CV>("administrator set", "administrator sets", kNone, kComputer,
                                                      kUserSet, &SetPropertyOf<UserSetTraits, CV, &Administrators>);
    list.Iterated<AdministratorWalk, UserValue, NoValue, CV>("administrator", "administrators", kNone, kComputer, kUser,
                                                             &AdministratorWalk::Start, &AdministratorWalk::Next);
    RegisterObjectSet<ComputerSetTraits>(list);
}

}  // namespace SessionInspect
