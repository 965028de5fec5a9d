// The "xml" casts of actions, Patchels, computer groups and properties and
// of their sets: the host writes the XML of a set of identities. The
// web-reports server writes none, so there every "xml" cast has no value.

#include <string>
#include <vector>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using C = DatastoreInspectorContext;

template <typename Identity, Handle<std::string> (C::*Write)(const std::vector<Identity>&)>
string* XmlOf(string* out, const std::vector<Identity>& identities) {
    const Handle<std::string> xml = (Context().*Write)(identities);
    *out = Copied(*xml);
    return out;
}

template <typename Value, typename Identity, Handle<std::string> (C::*Write)(const std::vector<Identity>&)>
string* XmlOfOne(string* out, const Value* value) {
    return XmlOf<Identity, Write>(out, std::vector<Identity>{value->id});
}

template <typename Identity, Handle<std::string> (C::*Write)(const std::vector<Identity>&)>
string* XmlOfSet(string* out, const ObjectSet<Identity>* set) {
    return XmlOf<Identity, Write>(out, set->elements);
}

template <typename Value, typename Identity, Handle<std::string> (C::*Write)(const std::vector<Identity>&)>
void RegisterXmlGroup(RegistrationList& list, const char* type, const char* setType) {
    list.Cast<string, Value>("xml", type, kUTF8String, &XmlOfOne<Value, Identity, Write>);
    list.Cast<string, ObjectSet<Identity>>("xml", setType, kUTF8String, &XmlOfSet<Identity, Write>);
}

}  // namespace

void RegisterXmlCasts(RegistrationList& list) {
    RegisterXmlGroup<ActionValue, ActionObject, &C::GetActionsXML>(list, kAction, kActionSet);
    RegisterXmlGroup<PatchelValue, PatchelObject, &C::GetPatchelsXML>(list, kPatchel, kPatchelSet);
    RegisterXmlGroup<ComputerGroupValue, PatchelObject, &C::GetPatchelsXML>(list, kComputerGroup, kComputerGroupSet);
    RegisterXmlGroup<PropertyValue, PropertyObject, &C::GetPropertiesXML>(list, kProperty, kPropertySet);
}

}  // namespace SessionInspect
