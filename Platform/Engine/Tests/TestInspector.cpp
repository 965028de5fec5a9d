/*
 * Supplies the engine with two vocabularies for tests: TestInspector's small world of numbered
 * objects, with callbacks for iteration, ownership, aggregates, failures and markup, and
 * CorpusInspector's table of fixed default values. The engine calls the callbacks with untyped
 * pointers for result, index, object, state and user data, so each cast must agree with the type
 * names and sizes given at registration. A callback reports that it has no value by throwing
 * NoSuchObject or, in some walks, by returning null. Each inspector owns the memory of its
 * registration records and unregisters them in reverse order on destruction.
 */
#include "Platform/Engine/Tests/TestInspector.h"

#include <cstring>
#include <string>

namespace {

// Value of both "test object" and "special object", so callbacks written for the first can read
// the second. FingerprintObject hashes the raw bytes, so a new field that brings padding would let
// equal objects get different fingerprints.
struct TestObject {
    integer id;
};

// Owns its text through a raw pointer, because the engine keeps values as plain bytes and runs no
// C++ destructor on them; DestroyOwned does the release.
struct TestOwned {
    std::string* text;
};

inspector_string EngineString(const std::string& text) {
    // A text of length 0 points to a static literal, which avoids an allocation of zero bytes.
    if (text.empty()) return inspector_string{"", 0};
    // The bytes come from the engine's allocator and nothing in this code frees them. No
    // terminator is written, so readers must go by the length.
    auto* bytes = static_cast<char*>(Allocate_Inspector_Memory(text.size()));
    std::memcpy(bytes, text.data(), text.size());
    return inspector_string{bytes, text.size()};
}

std::string Text(const void* value) {
    const auto& s = *static_cast<const inspector_string*>(value);
    return std::string(s.text, s.length);
}

// The user data is the address of the inspector's objectCount_, read again on each call. It fits
// only callbacks registered with count; with null user data it would dereference a null pointer.
long& Count(void* userData) { return *static_cast<long*>(userData); }

// Iteration state of "objects" and "specials": the next id.
void ConstructCursor(void* state) { *static_cast<integer*>(state) = 1; }

// Shared by all TestInspector objects and not reset here, so counts carry over from one inspector
// to the next. A test should compare the values before and after its expression.
ObjectStepCounts& ObjectSteps() {
    static ObjectStepCounts counts;
    return counts;
}

// Serves as both the first and the next step of "objects", with the cursor in state carrying the
// position. With 3 objects it gives ids 1, 2 and 3 and throws on the fourth call.
void* NextObject(void* result, const void*, const void*, void* state, void* userData) {
    integer& next = *static_cast<integer*>(state);
    // Counted before the end check, so a full walk over 3 objects adds 4.
    ObjectSteps().walk.fetch_add(1);
    if (next > Count(userData)) throw NoSuchObject();
    static_cast<TestObject*>(result)->id = next++;
    return result;
}

// The find of "objects" by "id": the one object of that id, if any; its
// state says whether it was given.
void ConstructFound(void* state) { *static_cast<bool*>(state) = false; }

// With 3 objects and id 2, the first call gives object 2 and the second returns null. Ids 0 and 4
// return null at once.
void* FindObject(void* result, const void* index, const void*, void* state, void* userData) {
    bool& given = *static_cast<bool*>(state);
    ObjectSteps().find.fetch_add(1);
    const integer id = *static_cast<const integer*>(index);
    // Without the flag, a repeated call would give the same object again and the iteration would
    // not end.
    if (given || id < 1 || id > Count(userData)) return nullptr;
    given = true;
    static_cast<TestObject*>(result)->id = id;
    return result;
}

// The set is fixed at ids 1 to 3 whatever the object count, and its steps are not added to
// ObjectSteps.
void* SpecialNext(void* result, const void*, const void*, void* state, void*) {
    integer& next = *static_cast<integer*>(state);
    if (next > 3) throw NoSuchObject();
    static_cast<TestObject*>(result)->id = next++;
    return result;
}

// Direct access by index, without state: valid ids run from 1 to the object count, and others end
// in NoSuchObject.
void* ObjectById(void* result, const void* index, const void*, void*, void* userData) {
    integer id = *static_cast<const integer*>(index);
    if (id < 1 || id > Count(userData)) throw NoSuchObject();
    static_cast<TestObject*>(result)->id = id;
    return result;
}

const TestObject& Object(const void* value) { return *static_cast<const TestObject*>(value); }

void* IdOf(void* result, const void*, const void* object, void*, void*) {
    *static_cast<integer*>(result) = Object(object).id;
    return result;
}

// Gives "object 3" for id 3, which differs from the "#3" of the cast to string, so an answer shows
// which of the two was used.
void* NameOf(void* result, const void*, const void* object, void*, void*) {
    *static_cast<inspector_string*>(result) = EngineString("object " + std::to_string(Object(object).id));
    return result;
}

void* ParityOf(void* result, const void*, const void* object, void*, void*) {
    *static_cast<inspector_string*>(result) = EngineString(Object(object).id % 2 == 0 ? "even" : "odd");
    return result;
}

// Unlike the cursor of "objects", this state counts the steps already taken, so it starts at 0.
void ConstructMultiple(void* state) { *static_cast<integer*>(state) = 0; }

// Ends its walk by returning null, where "objects" throws NoSuchObject.
void* MultipleNext(void* result, const void*, const void* object, void* state, void*) {
    integer& step = *static_cast<integer*>(state);
    if (step >= 3) return nullptr;
    // Raised before the multiplication, so the factors are 1, 2 and 3: object 4 gives 4, 8 and 12,
    // then null.
    ++step;
    *static_cast<integer*>(result) = Object(object).id * step;
    return result;
}

// Releases one TestOwned. If the engine destroys each value exactly once, the destroyed count
// catches up with the made count; a gap means a leak, a surplus a double release.
void DestroyOwned(void* value) {
    delete static_cast<TestOwned*>(value)->text;
    TestOwnedCounts().destroyed.fetch_add(1);
}

void* OwnedOf(void* result, const void*, const void* object, void*, void*) {
    static_cast<TestOwned*>(result)->text = new std::string("owned " + std::to_string(Object(object).id));
    // Counted after the allocation, so a failed new leaves the counts balanced.
    TestOwnedCounts().made.fetch_add(1);
    return result;
}

// Copies the text into engine memory because the TestOwned may be destroyed while the resulting
// string is still in use.
void* TextOfOwned(void* result, const void*, const void* object, void*, void*) {
    *static_cast<inspector_string*>(result) = EngineString(*static_cast<const TestOwned*>(object)->text);
    return result;
}

// "total" of integers: state is the running sum.
void* TotalStart(void*, const void*, const void*, void* state, void*) {
    *static_cast<integer*>(state) = 0;
    // The sum is set to 0 here because "total" is registered without a state constructor. The
    // throw means that this step has no value to deliver, not that the aggregate failed.
    throw NoSuchObject();
}
void* TotalAdd(void*, const void*, const void* element, void* state, void*) {
    *static_cast<integer*>(state) += *static_cast<const integer*>(element);
    // Adding an element delivers nothing either. Elements 2, 3 and 4 take the sum through 2 and 5
    // to 9, and only TotalResult hands it out.
    throw NoSuchObject();
}
void* TotalResult(void* result, const void*, const void*, void* state, void*) {
    *static_cast<integer*>(result) = *static_cast<integer*>(state);
    return result;
}
// Registered after each of the start, add and result callbacks of both aggregates, so none of
// these steps gives a second value.
void* NoResult(void*, const void*, const void*, void*, void*) { throw NoSuchObject(); }

// "joined" of strings with a separator index: the state owns the text.
void ConstructJoined(void* state) { *static_cast<std::string**>(state) = new std::string(); }
// Deletes the string that ConstructJoined allocated. The state itself is only pointer-sized, as
// registered with sizeof(std::string*).
void DestroyJoined(void* state) { delete *static_cast<std::string**>(state); }
// Clears the string instead of creating one, since the state already owns it; a second allocation
// here would leak the first.
void* JoinedStart(void*, const void*, const void*, void* state, void*) {
    (*static_cast<std::string**>(state))->clear();
    throw NoSuchObject();
}
void* JoinedAdd(void*, const void* index, const void* element, void* state, void*) {
    std::string& text = **static_cast<std::string**>(state);
    // The separator goes in front of an element once there is text, so "a", "b" and "c" with ", "
    // give "a, b, c". Leading elements of length 0 leave the text empty and so bring no separator.
    if (!text.empty()) text += Text(index);
    text += Text(element);
    throw NoSuchObject();
}
// Copies the text out, as DestroyJoined deletes the string when the state ends.
void* JoinedResult(void* result, const void*, const void*, void* state, void*) {
    *static_cast<inspector_string*>(result) = EngineString(**static_cast<std::string**>(state));
    return result;
}

void* ContextName(void* result, const void*, const void*, void*, void*) {
    auto* context = dynamic_cast<TestContext*>(Get_Generic_Inspector_Context());
    // dynamic_cast gives null both for a null context and for a context of another class, so both
    // cases end in the same exception.
    if (context == nullptr) throw NoInspectorContext();
    *static_cast<inspector_string*>(result) = EngineString(context->Name());
    return result;
}

// This and the next two callbacks fail each time they are called, one per kind of failure. This
// one leads to the message that EvaluationFailureText passes on without a prefix.
void* CustomFailure(void*, const void*, const void*, void*, void*) {
    throw InspectorDefinedError("custom failure text");
}
void* Interruption(void*, const void*, const void*, void*, void*) { throw InspectorInterruption(); }
void* Missing(void*, const void*, const void*, void*, void*) { throw NoSuchObject(); }

void* Label(void* result, const void* index, const void*, void*, void*) {
    // A tuple index arrives as a linked list of cells in the order of the registered type "(
    // integer, string )". Changing that type means changing the casts here too. The index (3, "x")
    // gives "3:x".
    const auto* cell = static_cast<const InspectorTupleCell*>(index);
    integer number = *static_cast<const integer*>(cell->value);
    std::string text = Text(cell->next->value);
    *static_cast<inspector_string*>(result) = EngineString(std::to_string(number) + ":" + text);
    return result;
}

// Equality looks at the id alone, the same data that FingerprintObject hashes, so equal objects
// have equal fingerprints. The two must be changed together.
void* ObjectEqual(void* result, const void* left, const void* right, void*) {
    *static_cast<bool*>(result) = Object(left).id == Object(right).id;
    return result;
}
void* ObjectLess(void* result, const void* left, const void* right, void*) {
    *static_cast<bool*>(result) = Object(left).id < Object(right).id;
    return result;
}
void* ObjectAsString(void* result, const void* operand, void*) {
    *static_cast<inspector_string*>(result) = EngineString("#" + std::to_string(Object(operand).id));
    return result;
}

void FingerprintObject(Fingerprinter& fingerprinter, const void* value) {
    Fingerprint_Byte_Range(fingerprinter, value, static_cast<const char*>(value) + sizeof(TestObject));
}

// html values: a string of markup.
std::string Escape(const std::string& text) {
    std::string out;
    // A single pass over the input, so the ampersands written by the replacements are not escaped
    // again: "a<b" becomes "a&lt;b" and not "a&amp;lt;b".
    for (char c : text) {
        switch (c) {
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '&': out += "&amp;"; break;
            case '"': out += "&quot;"; break;
            default: out += c;
        }
    }
    return out;
}
void* EscapeToHtml(void* result, const void* operand, void*) {
    *static_cast<inspector_string*>(result) = EngineString(Escape(Text(operand)));
    return result;
}
// Copies only pointer and length, so the result shares the operand's bytes and needs them to stay
// valid. The markup is not unescaped: "<" cast to html and back reads "&lt;".
void* HtmlAsString(void* result, const void* operand, void*) {
    *static_cast<inspector_string*>(result) = *static_cast<const inspector_string*>(operand);
    return result;
}
// Takes the index as finished markup, so "<b>" stays "<b>", whereas the cast from string to html
// would give "&lt;b&gt;".
void* RawHtml(void* result, const void* index, const void*, void*, void*) {
    *static_cast<inspector_string*>(result) = *static_cast<const inspector_string*>(index);
    return result;
}
// Only the plain string side is escaped: the html "<b>" joined with the string "a<b" gives
// "<b>a&lt;b". JoinStringHtml mirrors this, and JoinHtml escapes neither side because both are
// markup already.
void* JoinHtmlString(void* result, const void* left, const void* right, void*) {
    *static_cast<inspector_string*>(result) = EngineString(Text(left) + Escape(Text(right)));
    return result;
}
void* JoinStringHtml(void* result, const void* left, const void* right, void*) {
    *static_cast<inspector_string*>(result) = EngineString(Escape(Text(left)) + Text(right));
    return result;
}
void* JoinHtml(void* result, const void* left, const void* right, void*) {
    *static_cast<inspector_string*>(result) = EngineString(Text(left) + Text(right));
    return result;
}

// Does nothing on purpose; only the "name" property passes it, while the other registrations pass
// null in that place.
void NothingToRelease(void*) {}

}  // namespace

OwnedCounts& TestOwnedCounts() {
    static OwnedCounts counts;
    return counts;
}

// Makes the counters of the unnamed namespace reachable from other source files.
ObjectStepCounts& TestObjectStepCounts() { return ObjectSteps(); }

// Tells RemoveAll which unregister function fits a record, since the record itself is just bytes.
// It stands outside both inspectors because their Registration types share it.
enum class Kind { Type, Property, Unary, Binary, Cast, Find };

struct TestInspector::Registration {
    // Raw storage for the engine, zeroed and aligned for any ordinary type. All kinds use the type
    // record's size, so kRecordSize must not exceed kTypeRecordSize.
    alignas(std::max_align_t) unsigned char record[kTypeRecordSize] = {};
    Kind kind;
};

namespace {

// A template because each inspector has its own nested Registration type; it needs only the
// members record and kind.
template <typename Registration>
Registration& Add(std::vector<std::unique_ptr<Registration>>& list, Kind kind) {
    // Each record is allocated separately, so its address stays the same when the vector grows.
    // RemoveAll later unregisters by that very address.
    list.push_back(std::make_unique<Registration>());
    list.back()->kind = kind;
    return *list.back();
}

template <typename Registration>
void RemoveAll(std::vector<std::unique_ptr<Registration>>& list) {
    // Goes backwards so that a registration leaves before the ones it was built on: the find goes
    // before the "objects" and "id" records it was given.
    for (auto it = list.rbegin(); it != list.rend(); ++it) {
        void* record = (*it)->record;
        switch ((*it)->kind) {
            case Kind::Type: Unregister_Type(record); break;
            case Kind::Property: Unregister_Property(record); break;
            case Kind::Unary: Unregister_Unary_Operator(record); break;
            case Kind::Binary: Unregister_Binary_Operator(record); break;
            case Kind::Cast: Unregister_Cast(record); break;
            case Kind::Find: Unregister_Iterated_Property_Find(record); break;
        }
    }
    // Frees the records only after all of them are unregistered; the engine may refer to a record
    // until then.
    list.clear();
}

}  // namespace

TestInspector::TestInspector(long objectCount) : objectCount_(objectCount) {
    auto& r = registrations_;
    // The engine gets the address of a member, so the inspector must stay where it is for as long
    // as it is registered.
    void* count = &objectCount_;
    // A property that names a type registered only later.
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "name", "names", "", "test object", "string", NameOf,
                      nullptr, NothingToRelease);
    Register_Type(Add(r, Kind::Type).record, kTypeRecordSize, "test object", sizeof(TestObject), nullptr, nullptr,
                  FingerprintObject);
    // Names "test object" as the parent type, which is why it must have the same layout.
    Register_Type(Add(r, Kind::Type).record, kTypeRecordSize, "special object", sizeof(TestObject), nullptr,
                  "test object", nullptr);
    // The one type here with a destroy callback, as its values own memory that the engine did not
    // allocate.
    Register_Type(Add(r, Kind::Type).record, kTypeRecordSize, "test owned", sizeof(TestOwned), DestroyOwned, nullptr,
                  nullptr);
    Register_Type(Add(r, Kind::Type).record, kTypeRecordSize, "html", sizeof(inspector_string), nullptr, nullptr,
                  nullptr);
    // The address is kept because the find registered below refers to this property by its record.
    void* objects = Add(r, Kind::Property).record;
    Register_Iterated_Property(objects, kRecordSize, "object", "objects", "", "", "test object", sizeof(integer),
                               ConstructCursor, nullptr, NextObject, NextObject, count, nullptr);
    // Same name as the iterated property above, told apart by the integer index: "objects" walks,
    // "object 2" goes straight to ObjectById.
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "object", "objects", "integer", "", "test object",
                      ObjectById, count, nullptr);
    Register_Iterated_Property(Add(r, Kind::Property).record, kRecordSize, "special", "specials", "", "",
                               "special object", sizeof(integer), ConstructCursor, nullptr, SpecialNext, SpecialNext,
                               nullptr, nullptr);
    void* id = Add(r, Kind::Property).record;
    Register_Property(id, kRecordSize, "id", "ids", "", "test object", "integer", IdOf, nullptr, nullptr);
    // Links "objects" with "id", so a search for an object by its id can call FindObject instead
    // of walking the whole set. The step counters show which way was taken. Its state is one bool,
    // matching ConstructFound.
    Register_Iterated_Property_Find(Add(r, Kind::Find).record, kRecordSize, objects, id, sizeof(bool), ConstructFound,
                                    nullptr, FindObject, FindObject, count, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "parity", "parities", "", "test object", "string",
                      ParityOf, nullptr, nullptr);
    Register_Iterated_Property(Add(r, Kind::Property).record, kRecordSize, "multiple", "multiples", "", "test object",
                               "integer", sizeof(integer), ConstructMultiple, nullptr, MultipleNext, MultipleNext,
                               nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "owned", "owneds", "", "test object", "test owned",
                      OwnedOf, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "text", "texts", "", "test owned", "string",
                      TextOfOwned, nullptr, nullptr);
    // The callbacks come in pairs for start, add and result, each followed by NoResult. No state
    // constructor or destructor is needed for a plain integer.
    Register_Aggregate_Property(Add(r, Kind::Property).record, kRecordSize, "total", "totals", "", "integer", "integer",
                                sizeof(integer), nullptr, nullptr, TotalStart, NoResult, TotalAdd, NoResult,
                                TotalResult, NoResult, nullptr, nullptr);
    // Here the state owns a heap string, so both a constructor and a destructor are registered;
    // the index is the separator.
    Register_Aggregate_Property(Add(r, Kind::Property).record, kRecordSize, "joined", "joineds", "string", "string",
                                "string", sizeof(std::string*), ConstructJoined, DestroyJoined, JoinedStart, NoResult,
                                JoinedAdd, NoResult, JoinedResult, NoResult, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "context name", "context names", "", "", "string",
                      ContextName, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "custom failure", "custom failures", "", "",
                      "integer", CustomFailure, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "interruption", "interruptions", "", "", "integer",
                      Interruption, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "missing", "missings", "", "", "integer", Missing,
                      nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "label", "labels", "( integer, string )", "",
                      "string", Label, nullptr, nullptr);
    Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, kBinaryEqual, "test object", "test object",
                             "boolean", ObjectEqual, nullptr, nullptr);
    Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, kBinaryLess, "test object", "test object",
                             "boolean", ObjectLess, nullptr, nullptr);
    Register_Cast(Add(r, Kind::Cast).record, kRecordSize, "string", "test object", "string", ObjectAsString, nullptr,
                  nullptr);
    // Both directions are registered, but only the one into html escapes.
    Register_Cast(Add(r, Kind::Cast).record, kRecordSize, "html", "string", "html", EscapeToHtml, nullptr, nullptr);
    Register_Cast(Add(r, Kind::Cast).record, kRecordSize, "string", "html", "string", HtmlAsString, nullptr, nullptr);
    Register_Property(Add(r, Kind::Property).record, kRecordSize, "html", "htmls", "string", "", "html", RawHtml,
                      nullptr, nullptr);
    // One operator for each mix of string and html. The result is html in all three, so text once
    // escaped is not taken for a plain string and escaped again.
    Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, kBinaryConcatenate, "html", "string", "html",
                             JoinHtmlString, nullptr, nullptr);
    Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, kBinaryConcatenate, "string", "html", "html",
                             JoinStringHtml, nullptr, nullptr);
    Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, kBinaryConcatenate, "html", "html", "html",
                             JoinHtml, nullptr, nullptr);
}

// The body runs before the members are destroyed, so objectCount_ and the records are still valid
// while the engine lets go of them.
TestInspector::~TestInspector() { RemoveAll(registrations_); }

// The corpus vocabulary: every value is a default one, made by one adapter
// per result type.
struct CorpusInspector::Registration {
    // Same members as in TestInspector's Registration, so Add and RemoveAll work for both.
    alignas(std::max_align_t) unsigned char record[kTypeRecordSize] = {};
    Kind kind;
};

namespace {

// One default value; the result type decides how the number is read, and object types ignore it.
struct CorpusValue {
    const char* resultType;
    integer number;  // integers, booleans, intervals in microseconds
};

// Picks the layout to write by comparing the type name. The index is ignored, so "local time"
// gives the same moment for whatever text it is passed, and "time interval" gives 15 minutes even
// for "2 days".
void* CorpusAdapter(void* result, const void*, const void*, void*, void* userData) {
    const auto& value = *static_cast<const CorpusValue*>(userData);
    std::string type = value.resultType;
    if (type == "integer")
        *static_cast<integer*>(result) = value.number;
    else if (type == "boolean")
        *static_cast<bool*>(result) = value.number != 0;
    else if (type == "string")
        *static_cast<inspector_string*>(result) = inspector_string{"", 0};
    else if (type == "time")
        static_cast<moment*>(result)->microseconds = 1700000000LL * 1000000 + value.number;
    else if (type == "time interval")
        static_cast<time_interval*>(result)->microseconds = value.number;
    // The corpus object types are 8 zero bytes, as the engine hands them over.
    return result;
}

// The length 12 counts the characters of "corpus value" and has to change with the literal, which
// is static and needs no allocation.
void* CorpusTypeText(void* result, const void*, void*) {
    *static_cast<inspector_string*>(result) = inspector_string{"corpus value", 12};
    return result;
}

// Each comparison gives false without looking at either side, so the version texts in the corpus
// have no influence on the answers.
void* VersionCompare(void* result, const void*, const void*, void*) {
    *static_cast<bool*>(result) = false;
    return result;
}

// One row of the vocabulary, in the order in which Register_Property takes the names and types.
struct CorpusProperty {
    const char* singular;
    const char* plural;
    const char* index;
    const char* object;
    CorpusValue value;
};

// In microseconds, as time_interval holds them. The 64-bit factor matters: a day is 86,400,000,000
// and would overflow 32 bits.
constexpr integer kMinute = 60LL * 1000000;

// Has static lifetime because the engine keeps pointers into the rows as user data. Most times
// share one moment, but "local time" and "universal time" lie 5 microseconds earlier, so "now"
// minus a local time is 5 microseconds: "mod day" leaves it at 5, below 6 hours and not above 22.
// "action" has two rows, with and without an index.
const CorpusProperty kCorpusProperties[] = {
    {"action", "actions", "integer", "", {"action", 0}},
    {"action", "actions", "", "", {"action", 0}},
    {"active count", "active counts", "", "action", {"integer", 0}},
    {"first active count", "first active counts", "", "action", {"integer", 0}},
    {"active", "actives", "", "action", {"boolean", 0}},
    {"pending", "pendings", "", "action", {"boolean", 0}},
    {"constrained", "constraineds", "", "action", {"boolean", 0}},
    {"constraint", "constraints", "", "action", {"integer", 0}},
    {"system constraint", "system constraints", "", "action", {"integer", 19}},
    {"active start time", "active start times", "", "action", {"time", 0}},
    {"complete time", "complete times", "", "action", {"time", 0}},
    {"last change time", "last change times", "", "action", {"time", 0}},
    {"last active time", "last active times", "", "action", {"time", 0}},
    {"active line number", "active line numbers", "", "action", {"integer", 0}},
    {"last active line number", "last active line numbers", "", "action", {"integer", 0}},
    {"analysis", "analyses", "", "", {"analysis", 0}},
    {"last time", "last times", "", "analysis", {"time", 0}},
    {"operating system", "operating systems", "", "", {"operating system", 0}},
    {"boot time", "boot times", "", "operating system", {"time", 0}},
    {"now", "nows", "", "", {"time", 0}},
    {"minute", "minutes", "", "", {"time interval", kMinute}},
    {"hour", "hours", "", "", {"time interval", 60 * kMinute}},
    {"day", "days", "", "", {"time interval", 24 * 60 * kMinute}},
    {"local time", "local times", "string", "", {"time", -5}},
    {"universal time", "universal times", "string", "", {"time", -5}},
    {"time interval", "time intervals", "string", "", {"time interval", 15 * kMinute}},
    {"apparent registration server time", "apparent registration server times", "", "", {"time", 0}},
    {"site", "sites", "string", "", {"site", 0}},
    {"current user", "current users", "", "", {"user", 0}},
    {"action lock state", "action lock states", "", "", {"action lock state", 0}},
    {"locked", "lockeds", "", "action lock state", {"boolean", 0}},
    {"client", "clients", "", "", {"client", 0}},
    {"version", "versions", "", "client", {"version", 0}},
    {"client folder", "client folders", "", "site", {"folder", 0}},
    {"folder", "folders", "string", "folder", {"folder", 0}},
    {"file", "files", "string", "folder", {"file", 0}},
    {"sha1", "sha1s", "", "file", {"string", 0}},
    {"setting", "settings", "string", "client", {"setting", 0}},
    {"value", "values", "", "setting", {"string", 0}},
    {"effective date", "effective dates", "", "setting", {"time", 0}},
};

// An object type used in the table above needs an entry here; types such as "integer", "string"
// and "time" are not registered by this inspector.
const char* const kCorpusTypes[] = {"action", "analysis", "operating system", "site", "user",   "action lock state",
                                    "client", "version",  "folder",           "file", "setting"};

}  // namespace

CorpusInspector::CorpusInspector() {
    auto& r = registrations_;
    for (const char* type : kCorpusTypes) {
        // The size of 8 bytes is the same for all object types; CorpusAdapter writes nothing into
        // them.
        Register_Type(Add(r, Kind::Type).record, kTypeRecordSize, type, 8, nullptr, nullptr, nullptr);
        // Each object type gets a cast to string, which expressions like "(action 123) as string"
        // need.
        Register_Cast(Add(r, Kind::Cast).record, kRecordSize, "string", type, "string", CorpusTypeText, nullptr,
                      nullptr);
    }
    for (const CorpusProperty& p : kCorpusProperties) {
        // The const_cast is needed because user data is a plain void pointer. CorpusAdapter reads
        // the row through a pointer to const, so the table is not modified.
        Register_Property(Add(r, Kind::Property).record, kRecordSize, p.singular, p.plural, p.index, p.object,
                          p.value.resultType, CorpusAdapter, const_cast<CorpusValue*>(&p.value), nullptr);
    }
    // The corpus writes ">=" between version and string, yet only equal, less and less-or-equal
    // are registered, so the engine has to work the others out from these.
    for (int code : {kBinaryEqual, kBinaryLess, kBinaryLessOrEqual}) {
        Register_Binary_Operator(Add(r, Kind::Binary).record, kRecordSize, code, "version", "string", "boolean",
                                 VersionCompare, nullptr, nullptr);
    }
}

// Takes out the operators first, then the properties, and the types with their casts last.
CorpusInspector::~CorpusInspector() { RemoveAll(registrations_); }
