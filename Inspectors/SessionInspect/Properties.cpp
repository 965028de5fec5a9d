// "vnt property" and "vnt property result": the retrieved properties, what
// they say about themselves, and one computer's result for one of them.

#include <string>
#include <string_view>

#include "Inspectors/SessionInspect/Families.h"
#include "Inspectors/SessionInspect/SharedEvaluators.h"
#include "Store/Property/RetrievedProperty.h"

namespace SessionInspect {

namespace {

using string = inspector_string;
using PV = PropertyValue;
using RV = PropertyResultValue;

// Both the "vnt property" iteration and "vnt property set" are built on this, so they cover the
// same properties.
ObjectSet<PropertyObject> AllProperties(DatastoreInspectorContext& context) {
    return MakeObjectSet<PropertySetTraits>(*context.GetAllProperties());
}

// The name is passed as a start and an end pointer, so it may hold text that has no terminating
// null.
PV* PropertyByName(PV* out, const string* name) {
    DatastoreInspectorContext& context = Context();
    *out = MakeProperty(context, context.FindPropertyByName(name->text, name->text + name->length));
    return out;
}

// "( integer, integer, integer )": the site, analysis and property numbers.
InspectorTupleCell* PropertyNumbers(InspectorTupleCell* out, void*, const PV* property) {
    // The result is a linked list of cells that point at the numbers, so both must outlive this
    // call and are taken from the inspector's memory; locals would dangle. There are three numbers
    // but only two further cells, because *out itself is the first.
    auto* numbers = static_cast<integer*>(Allocate_Inspector_Memory(3 * sizeof(integer)));
    auto* cells = static_cast<InspectorTupleCell*>(Allocate_Inspector_Memory(2 * sizeof(InspectorTupleCell)));
    numbers[0] = FromUnsigned(U(property->id.key.SiteID));
    numbers[1] = FromUnsigned(U(property->id.key.AnalysisID));
    numbers[2] = FromUnsigned(U(property->id.key.PropertyID));
    // The chain runs *out, cells[0], cells[1], and the null here ends it. Property 3 of analysis
    // 20 in site 5 reads as ( 5, 20, 3 ).
    cells[1] = InspectorTupleCell{&numbers[2], nullptr};
    cells[0] = InspectorTupleCell{&numbers[1], &cells[1]};
    *out = InspectorTupleCell{&numbers[0], &cells[0]};
    return out;
}

string* Name(string* out, void*, const PV* property) {
    *out = InPlace(property->record->GetName());
    return out;
}

// The database's namespace delimiter ("::" unless an option names another).
std::string Delimiter(DatastoreInspectorContext& context, std::uint32_t database) {
    const DeploymentOptionMap* options = context.GetDeploymentOptions(database);
    const auto found = options->find("propertyNamespaceDelimiter");
    // An empty option counts as unset. An empty delimiter would be found at the very end of each
    // name, so SimpleName would be empty and Category would be the whole name.
    if (found == options->end() || found->second.empty()) return "::";
    return found->second;
}

// The part after the last delimiter, or the whole name when there is none. Category cuts at the
// same place, so the two must go on searching alike.
string* SimpleName(string* out, void*, const PV* property) {
    const std::string delimiter = Delimiter(Context(), property->id.databaseID);
    const std::string_view name = property->record->GetName();
    // In "A::B::C" the last delimiter is at 4, so the simple name starts at 4 + 2 = 6 and is "C",
    // while Category takes the first 4 characters, "A::B".
    const std::size_t last = name.rfind(delimiter);
    *out = Copied(last == std::string_view::npos ? name : name.substr(last + delimiter.size()));
    return out;
}

// A name without a delimiter gives an empty category rather than throwing NoSuchObject.
string* Category(string* out, void*, const PV* property) {
    const std::string delimiter = Delimiter(Context(), property->id.databaseID);
    const std::string_view name = property->record->GetName();
    const std::size_t last = name.rfind(delimiter);
    *out = Copied(last == std::string_view::npos ? std::string_view() : name.substr(0, last));
    return out;
}

// What is called the definition here is the record's question text.
string* Definition(string* out, void*, const PV* property) {
    *out = InPlace(property->record->GetQuestion());
    return out;
}

template <PropertyKind Kind>
bool* KindFlag(bool* out, void*, const PV* property) {
    *out = property->record->GetKind() == Kind;
    return out;
}

bool* KeepStatisticsFlag(bool* out, void*, const PV* property) {
    *out = property->record->KeepsStatistics();
    return out;
}

// Guard for the four "source" properties, which exist only for a property that comes from an
// analysis.
void RequireAnalysis(const PV& property) {
    if (property.record->GetKind() != PropertyKind::Analysis) throw NoSuchObject();
}

time_interval* EvaluationPeriod(time_interval* out, void*, const PV* property) {
    const integer period = property->record->GetDelay().GetMicroseconds();
    // A delay of zero stands for no period of its own, so the property is absent instead of being
    // a zero interval.
    if (period == 0) throw NoSuchObject();
    *out = period * microsecond_of;
    return out;
}

// Adds only the check of the kind, so a property of an analysis with a zero delay still throws in
// EvaluationPeriod.
time_interval* SourceEvaluationPeriod(time_interval* out, void*, const PV* property) {
    RequireAnalysis(*property);
    return EvaluationPeriod(out, nullptr, property);
}

PatchelValue* SourceAnalysis(PatchelValue* out, void*, const PV* property) {
    RequireAnalysis(*property);
    DatastoreInspectorContext& context = Context();
    // The first two parts of a property's id are the site and ID of its analysis, so the analysis
    // is found without a search, in the property's own database.
    const RetrievedPropertyID& id = property->id.key;
    *out = MakePatchel(context,
                       context.MakePatchelObject(property->id.databaseID, VNTPatchelID{id.SiteID, id.AnalysisID}));
    return out;
}

// Gives the full name with its namespace, not the simple one.
string* SourceName(string* out, void*, const PV* property) {
    RequireAnalysis(*property);
    return Name(out, nullptr, property);
}

// The same number as the third item of the "id" tuple.
integer* SourceID(integer* out, void*, const PV* property) {
    RequireAnalysis(*property);
    *out = FromUnsigned(U(property->id.key.PropertyID));
    return out;
}

ObjectSet<ComputerObject> ReportedComputers(DatastoreInspectorContext& context, const PV& property) {
    return MakeObjectSet<ComputerSetTraits>(*context.GetPropertyReportingComputers(property.id));
}

// "result": one result per reported computer, in computer order.
struct ResultWalk {
    // Taken once in Start, so the walk goes over a fixed list.
    std::vector<ComputerObject> computers;
    std::size_t position = 0;
    // Kept so that Next can do without the object it is passed.
    PropertyObject property;

    RV* Start(RV* out, void*, const PV* object) {
        computers = ReportedComputers(Context(), *object).elements;
        position = 0;
        // Must be set before Next is called, because Next builds each result from this member.
        // With no reporting computers Next returns null at once.
        property = object->id;
        return Next(out, nullptr, object);
    }
    RV* Next(RV* out, void*, const PV*) {
        if (position >= computers.size()) return nullptr;  // the end of the walk
        *out = MakePropertyResult(Context(), property, computers[position++], 2);
        return out;
    }
};

// The index is the property and the object is the computer; ResultFromComputer has them the other
// way round. Both give the same result value.
RV* ResultFromProperty(RV* out, const PV* property, void*, const ComputerValue* computer) {
    *out = MakePropertyResult(Context(), property->id, *computer, 2);
    return out;
}

RV* ResultFromComputer(RV* out, const ComputerValue* computer, void*, const PV* property) {
    *out = MakePropertyResult(Context(), property->id, *computer, 2);
    return out;
}

// TupleItem is told the type to read at each position, so the positions must match the tuple type
// registered for this function: property at 0, computer at 1. ResultOfComputerAndProperty reads
// them in reverse.
RV* ResultOfPropertyAndComputer(RV* out, const InspectorTupleCell* pair) {
    *out = MakePropertyResult(Context(), TupleItem<PV>(pair, 0).id, TupleItem<ComputerValue>(pair, 1), 2);
    return out;
}

RV* ResultOfComputerAndProperty(RV* out, const InspectorTupleCell* pair) {
    *out = MakePropertyResult(Context(), TupleItem<PV>(pair, 1).id, TupleItem<ComputerValue>(pair, 0), 2);
    return out;
}

ComputerValue* ResultComputer(ComputerValue* out, void*, const RV* result) {
    *out = result->computer;
    return out;
}

// The result holds only the property's identity, so the property value is made again from the
// context, whereas ResultComputer just copies the one that is stored.
PV* ResultProperty(PV* out, void*, const RV* result) {
    *out = MakeProperty(Context(), result->property);
    return out;
}

bool* PluralFlag(bool* out, void*, const RV* result) {
    *out = result->result->IsPlural();
    return out;
}

bool* ErrorFlag(bool* out, void*, const RV* result) {
    *out = result->result->IsFailure();
    return out;
}

string* ErrorMessage(string* out, void*, const RV* result) {
    const RetrievedPropertyResult& stored = *result->result;
    // A failed result keeps its message as the last stored value. A failure with no values has no
    // message, and the count test also keeps the index below from wrapping round from 0.
    if (!stored.IsFailure() || stored.GetValueCount() == 0) throw NoSuchObject();
    *out = InPlace(stored.GetValue(stored.GetValueCount() - 1));
    return out;
}

// The number of real values, without the message of a failure. A failure that stored "a", "b" and
// a message has 3 entries and counts 2; one that stored nothing counts 0, as the test on count
// prevents 0 - 1.
std::size_t ValueCount(const RetrievedPropertyResult& result) {
    const std::size_t count = result.GetValueCount();
    return result.IsFailure() && count > 0 ? count - 1 : count;
}

integer* ValueCountOf(integer* out, void*, const RV* result) {
    *out = static_cast<integer>(ValueCount(*result->result));
    return out;
}

struct ValueWalk {
    std::size_t position = 0;
    string* Start(string* out, void*, const RV* result) {
        position = 0;
        return Next(out, nullptr, result);
    }
    string* Next(string* out, void*, const RV* result) {
        // Bounded by ValueCount and not by the stored count, so the message of a failure is never
        // yielded as a value; it is reached through ErrorMessage.
        if (position >= ValueCount(*result->result)) return nullptr;  // the end of the walk
        *out = InPlace(result->result->GetValue(position++));
        return out;
    }
};

// Only the identity goes in, so a changed name or definition leaves the fingerprint as it was.
void FingerprintProperty(Fingerprinter& fingerprinter, const void* value) {
    const PropertyObject& id = static_cast<const PV*>(value)->id;
    Feed(fingerprinter, id.databaseID);
    Feed(fingerprinter, U(id.key.SiteID));
    Feed(fingerprinter, U(id.key.AnalysisID));
    Feed(fingerprinter, U(id.key.PropertyID));
}

// A result is identified by its property and its computer, each with its own databaseID. The
// stored values are not fed, so a new answer from the same computer gives the same fingerprint.
void FingerprintResult(Fingerprinter& fingerprinter, const void* value) {
    const auto& result = *static_cast<const RV*>(value);
    Feed(fingerprinter, result.property.databaseID);
    Feed(fingerprinter, U(result.property.key.SiteID));
    Feed(fingerprinter, U(result.property.key.AnalysisID));
    Feed(fingerprinter, U(result.property.key.PropertyID));
    Feed(fingerprinter, result.computer.databaseID);
    Feed(fingerprinter, result.computer.key);
}

using PropertyWalk = SetWalk<PropertySetTraits, &AllProperties>;

}  // namespace

void RegisterProperties(RegistrationList& list) {
    // Tuple types are known by name, built from the item types in order. These must match what
    // PropertyNumbers builds and what the two tuple evaluators read.
    const char* numbers = TupleTypeName({kInteger, kInteger, kInteger});
    const char* propertyAndComputer = TupleTypeName({kProperty, kComputer});
    const char* computerAndProperty = TupleTypeName({kComputer, kProperty});
    using Tuple = InspectorTupleCell;
    list.Type(kProperty, sizeof(PV), &DestroyNothing, &FingerprintProperty);
    // Unlike a property, a result has to be destroyed properly, so DestroyValue is given here and
    // DestroyNothing above.
    list.Type(kPropertyResult, sizeof(RV), &DestroyValue<RV>, &FingerprintResult);
    list.Iterated<PropertyWalk, PV>("vnt property", "vnt properties", kNone, kNone, kProperty, &PropertyWalk::Start,
                                    &PropertyWalk::Next);
    // The same name as the iteration above, told apart by the string index: with a name one
    // property is found, without it all are walked.
    list.Property<PV, string>("vnt property", "vnt properties", kString, kNone, kProperty, &PropertyByName);
    list.Property<ObjectSet<PropertyObject>>("vnt property set", "vnt property sets", kNone, kNone, kPropertySet,
                                             &SetProperty<PropertySetTraits, &AllProperties>);
    list.Property<Tuple, NoValue, PV>("id", "ids", kNone, kProperty, numbers, &PropertyNumbers);
    list.Property<integer, NoValue, PV>("database id", "database ids", kNone, kProperty, kInteger, &DatabaseIdOf<PV>);
    list.Property<string, NoValue, PV>("name", "names", kNone, kProperty, kString, &Name);
    list.Property<string, NoValue, PV>("simple name", "simple names", kNone, kProperty, kString, &SimpleName);
    list.Property<string, NoValue, PV>("category", "categories", kNone, kProperty, kString, &Category);
    list.Property<string, NoValue, PV>("definition", "definitions", kNone, kProperty, kString, &Definition);
    list.Property<bool, NoValue, PV>("reserved flag", "reserved flags", kNone, kProperty, kBoolean,
                                     &KindFlag<PropertyKind::Reserved>);
    list.Property<bool, NoValue, PV>("default flag", "default flags", kNone, kProperty, kBoolean,
                                     &KindFlag<PropertyKind::Default>);
    list.Property<bool, NoValue, PV>("custom flag", "custom flags", kNone, kProperty, kBoolean,
                                     &KindFlag<PropertyKind::Custom>);
    list.Property<bool, NoValue, PV>("analysis flag", "analysis flags", kNone, kProperty, kBoolean,
                                     &KindFlag<PropertyKind::Analysis>);
    list.Property<bool, NoValue, PV>("keep statistics flag", "keep statistics flags", kNone, kProperty, kBoolean,
                                     &KeepStatisticsFlag);
    list.Property<time_interval, NoValue, PV>("evaluation period", "evaluation periods", kNone, kProperty,
                                              kTimeInterval, &EvaluationPeriod);
    list.Property<time_interval, NoValue, PV>("source evaluation period", "source evaluation periods", kNone, kProperty,
                                              kTimeInterval, &SourceEvaluationPeriod);
    list.Property<PatchelValue, NoValue, PV>("source analysis", "source analyses", kNone, kProperty, kPatchel,
                                             &SourceAnalysis);
    list.Property<string, NoValue, PV>("source name", "source names", kNone, kProperty, kString, &SourceName);
    list.Property<integer, NoValue, PV>("source id", "source ids", kNone, kProperty, kInteger, &SourceID);
    list.Property<ObjectSet<ComputerObject>, NoValue, PV>("reported computer set", "reported computer sets", kNone,
                                                          kProperty, kComputerSet,
                                                          &SetPropertyOf<ComputerSetTraits, PV, &ReportedComputers>);
    list.Iterated<ResultWalk, RV, NoValue, PV>("result", "results", kNone, kProperty, kPropertyResult,
                                               &ResultWalk::Start, &ResultWalk::Next);
    // "result from" is registered in both directions, so a property or a computer can be the index
    // and the other the object. The type arguments and type names must be swapped together with
    // the evaluator.
    list.Property<RV, PV, ComputerValue>("result from", "results from", kProperty, kComputer, kPropertyResult,
                                         &ResultFromProperty);
    list.Property<RV, ComputerValue, PV>("result from", "results from", kComputer, kProperty, kPropertyResult,
                                         &ResultFromComputer);
    // Both "result" forms share their names and differ only in the tuple type. Exchanging the two
    // evaluators would still compile, but each would read a computer as a property.
    list.Property<RV, Tuple>("result", "results", propertyAndComputer, kNone, kPropertyResult,
                             &ResultOfPropertyAndComputer);
    list.Property<RV, Tuple>("result", "results", computerAndProperty, kNone, kPropertyResult,
                             &ResultOfComputerAndProperty);
    list.Property<ComputerValue, NoValue, RV>("computer", "computers", kNone, kPropertyResult, kComputer,
                                              &ResultComputer);
    list.Property<PV, NoValue, RV>("property", "properties", kNone, kPropertyResult, kProperty, &ResultProperty);
    list.Property<bool, NoValue, RV>("plural flag", "plural flags", kNone, kPropertyResult, kBoolean, &PluralFlag);
    list.Property<bool, NoValue, RV>("error flag", "error flags", kNone, kPropertyResult, kBoolean, &ErrorFlag);
    list.Property<string, NoValue, RV>("error message", "error messages", kNone, kPropertyResult, kString,
                                       &ErrorMessage);
    list.Property<integer, NoValue, RV>("value count", "value counts", kNone, kPropertyResult, kInteger, &ValueCountOf);
    list.Iterated<ValueWalk, string, NoValue, RV>("value", "values", kNone, kPropertyResult, kString, &ValueWalk::Start,
                                                  &ValueWalk::Next);
    RegisterObjectSet<PropertySetTraits>(list);
}

}  // namespace SessionInspect
