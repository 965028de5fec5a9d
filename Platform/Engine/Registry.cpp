/*
 * Stores each registration twice: in records_, by the address that identifies it for removal, and
 * in a table by name, phrase or operator code that parsing searches; a find goes into its
 * property's list instead. The Add methods and Remove take the exclusive lock themselves, while
 * the private helpers expect it to be held already. The lookups take no lock and rely on the
 * caller's shared one. The mutex is not recursive, so a method that locks must not be called with
 * the lock held.
 */
#include "Platform/Engine/Registry.h"

#include <algorithm>
#include <mutex>
#include <stdexcept>

#include "Platform/Engine/Builtins.h"

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v'; }

// Counts blanks, so it is right only for canonical phrases, whose words are parted by single
// blanks: "names of it" has two blanks and three words.
std::size_t WordCount(const std::string& phrase) {
    return phrase.empty() ? 0 : static_cast<std::size_t>(std::count(phrase.begin(), phrase.end(), ' ')) + 1;
}

// The component names of a tuple type name "( a, b )", or nothing when the
// name is not a tuple's.
bool SplitTupleName(const std::string& name, std::vector<std::string>& names) {
    // The shortest accepted frame is "( " plus " )", four characters, which keeps the substr
    // length below from going negative.
    if (name.size() < 4 || name.compare(0, 2, "( ") != 0 || name.compare(name.size() - 2, 2, " )") != 0) return false;
    std::string inner = name.substr(2, name.size() - 4);
    int depth = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < inner.size(); ++i) {
        // Only commas outside inner brackets separate components. "( a, ( b, c ) )" has the inner
        // text "a, ( b, c )": the comma at 1 is at depth 0 and ends "a", the one inside the
        // brackets is at depth 1 and is passed over, so the second name is "( b, c )".
        char c = inner[i];
        if (c == '(')
            ++depth;
        else if (c == ')')
            --depth;
        else if (c == ',' && depth == 0) {
            names.push_back(inner.substr(start, i - start));
            start = i + 1;
            while (start < inner.size() && inner[start] == ' ') ++start;
            // The loop's ++i then resumes exactly at start, so an opening bracket there is still
            // counted.
            i = start - 1;
        }
    }
    names.push_back(inner.substr(start));
    // A single bracketed name is not a tuple. On false, names may already hold some parts, so
    // callers must not use it.
    if (names.size() < 2) return false;
    for (const std::string& componentName : names)
        if (componentName.empty()) return false;
    return true;
}

}  // namespace

std::string CanonicalPhrase(const char* text) {
    std::string result;
    if (text == nullptr) return result;
    bool pendingBlank = false;
    for (const char* p = text; *p != '\0'; ++p) {
        if (IsSpace(*p)) {
            // A blank is only remembered here and written when another word follows, which drops
            // trailing blanks; the test for an empty result drops leading ones. "  Names \t Of it
            // " becomes "names of it".
            pendingBlank = !result.empty();
            continue;
        }
        if (pendingBlank) result += ' ';
        pendingBlank = false;
        char c = *p;
        // Only A to Z are changed, whatever the locale; other bytes, such as those of UTF-8
        // letters, pass as they are.
        result += (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
    }
    return result;
}

// Built on the first call, which the language makes thread-safe for a local static.
Registry& Registry::Instance() {
    static Registry registry;
    return registry;
}

// The built-ins receive this object by reference, since calling Instance() during construction
// would re-enter the initialisation of the same static.
Registry::Registry() { RegisterBuiltins(*this); }

// Both checks come before any change, and the Add methods call this before filling their own
// tables, so a refused record leaves no entry behind. The entry's type is erased to void; kind is
// what tells later code which type to cast it back to.
void Registry::AddRecord(const void* record, Kind kind, std::shared_ptr<void> entry, bool builtin) {
    if (record == nullptr) throw std::invalid_argument("registration without a record");
    if (records_.count(record) != 0) throw std::invalid_argument("record registered twice");
    RecordEntry recordEntry{kind, std::move(entry), nullptr, builtin, nullptr, nullptr};
    records_.emplace(record, std::move(recordEntry));
    if (!builtin) ++externalCount_;
}

void Registry::AddType(const void* record, std::shared_ptr<TypeInfo> type, bool builtin) {
    std::unique_lock lock(mutex_);
    AddRecord(record, Kind::Type, type, builtin);
    // Newer types go to the back, where FindType looks; removing the newest uncovers the one
    // before it.
    types_[type->name].push_back(type);
}

void Registry::AddPhrase(const std::string& phrase, const std::shared_ptr<PropertyEntry>& entry) {
    if (phrase.empty()) return;
    auto& list = phrases_[phrase];
    // When singular and plural are the same phrase, this keeps the entry from being listed twice.
    if (std::find(list.begin(), list.end(), entry) == list.end()) list.push_back(entry);
    // This bound only grows; removals do not lower it.
    longestPhraseWords_ = std::max(longestPhraseWords_, WordCount(phrase));
}

void Registry::RemovePhrase(const std::string& phrase, const PropertyEntry* entry) {
    auto found = phrases_.find(phrase);
    if (found == phrases_.end()) return;
    auto& list = found->second;
    list.erase(std::remove_if(list.begin(), list.end(), [entry](const auto& e) { return e.get() == entry; }),
               list.end());
    // Dropping the empty list lets FindPhrase answer null, not an empty list.
    if (list.empty()) phrases_.erase(found);
}

void Registry::AddProperty(const void* record, std::shared_ptr<PropertyEntry> entry, bool builtin) {
    std::unique_lock lock(mutex_);
    // Properties, operators and casts draw from one counter, so order compares registration times
    // across all three.
    entry->order = nextOrder_++;
    AddRecord(record, Kind::Property, entry, builtin);
    AddPhrase(entry->singular, entry);
    AddPhrase(entry->plural, entry);
}

void Registry::AddOperator(const void* record, std::shared_ptr<OperatorEntry> entry, bool builtin) {
    std::unique_lock lock(mutex_);
    entry->order = nextOrder_++;
    entry->builtin = builtin;
    AddRecord(record, entry->unary ? Kind::UnaryOperator : Kind::BinaryOperator, entry, builtin);
    operators_[{entry->unary, entry->code}].push_back(entry);
}

void Registry::AddCast(const void* record, std::shared_ptr<CastEntry> entry, bool builtin) {
    std::unique_lock lock(mutex_);
    entry->order = nextOrder_++;
    AddRecord(record, Kind::Cast, entry, builtin);
    casts_[entry->name].push_back(entry);
    longestPhraseWords_ = std::max(longestPhraseWords_, WordCount(entry->name));
}

std::shared_ptr<PropertyEntry> Registry::PropertyOfRecord(const void* record) const {
    const auto found = records_.find(record);
    // The kind check is what makes the cast from void valid.
    if (found == records_.end() || found->second.kind != Kind::Property) return nullptr;
    return std::static_pointer_cast<PropertyEntry>(found->second.entry);
}

void Registry::AddFind(const void* record, const void* propertyRecord, const void* keyRecord,
                       std::shared_ptr<FindEntry> find) {
    std::unique_lock lock(mutex_);
    std::shared_ptr<PropertyEntry> property = PropertyOfRecord(propertyRecord);
    std::shared_ptr<PropertyEntry> key = PropertyOfRecord(keyRecord);
    // For example, an iterated property giving "object" fits a key whose object type is "object".
    // The names must be equal; a base type of the values is not accepted.
    if (!property || property->kind != EnginePropertyKind::Iterated || !property->indexType.empty() ||
        !property->objectType.empty())
        throw std::invalid_argument("a find needs an iterated property without index and object");
    if (!key || key->kind != EnginePropertyKind::Plain || !key->indexType.empty() ||
        key->objectType != property->resultType)
        throw std::invalid_argument("a find's key is a plain property of the iterated property's values");
    find->key = std::move(key);
    AddRecord(record, Kind::Find, find, false);
    // Holding the property here lets Remove reach its finds list even after the property itself
    // was unregistered.
    records_.at(record).findOwner = property;
    property->finds.push_back(std::move(find));
}

void Registry::SetRelease(const void* record, InspectorRelease release, void* userData) {
    std::unique_lock lock(mutex_);
    auto found = records_.find(record);
    if (found == records_.end()) return;
    found->second.release = release;
    found->second.userData = userData;
}

bool Registry::Remove(const void* record, Kind kind) {
    InspectorRelease release = nullptr;
    void* userData = nullptr;
    {
        std::unique_lock lock(mutex_);
        auto found = records_.find(record);
        if (found == records_.end() || found->second.kind != kind || found->second.builtin) return false;
        // Moved out before the erase, because the entry's fields are still needed to find it in
        // the other tables.
        RecordEntry entry = std::move(found->second);
        records_.erase(found);
        --externalCount_;
        release = entry.release;
        userData = entry.userData;
        switch (kind) {
            case Kind::Type: {
                auto* type = static_cast<TypeInfo*>(entry.entry.get());
                auto list = types_.find(type->name);
                if (list != types_.end()) {
                    auto& v = list->second;
                    v.erase(std::remove_if(v.begin(), v.end(), [type](const auto& t) { return t.get() == type; }),
                            v.end());
                    if (v.empty()) types_.erase(list);
                }
                break;
            }
            case Kind::Property: {
                auto* property = static_cast<PropertyEntry*>(entry.entry.get());
                RemovePhrase(property->singular, property);
                RemovePhrase(property->plural, property);
                break;
            }
            case Kind::UnaryOperator:
            case Kind::BinaryOperator: {
                auto* op = static_cast<OperatorEntry*>(entry.entry.get());
                auto list = operators_.find({op->unary, op->code});
                if (list != operators_.end()) {
                    auto& v = list->second;
                    v.erase(std::remove_if(v.begin(), v.end(), [op](const auto& o) { return o.get() == op; }), v.end());
                    if (v.empty()) operators_.erase(list);
                }
                break;
            }
            case Kind::Find: {
                // Not null here: AddFind sets the owner under the same lock that adds the record.
                auto& finds = entry.findOwner->finds;
                finds.erase(std::remove(finds.begin(), finds.end(), std::static_pointer_cast<FindEntry>(entry.entry)),
                            finds.end());
                break;
            }
            case Kind::Cast: {
                auto* cast = static_cast<CastEntry*>(entry.entry.get());
                auto list = casts_.find(cast->name);
                if (list != casts_.end()) {
                    auto& v = list->second;
                    v.erase(std::remove_if(v.begin(), v.end(), [cast](const auto& c) { return c.get() == cast; }),
                            v.end());
                    if (v.empty()) casts_.erase(list);
                }
                break;
            }
        }
    }
    // Called after the lock is given up, so a release function that calls back into the registry
    // does not deadlock.
    if (release != nullptr) release(userData);
    return true;
}

std::size_t Registry::ExternalCount() const {
    std::shared_lock lock(mutex_);
    return externalCount_;
}

// Calls FindType for each part, which comes back here for nested tuples; one unknown part makes
// the whole type unknown. A new object is made on each call, so compare tuple types by name, not
// by address.
TypeHandle Registry::MakeTupleType(const std::string& name) const {
    std::vector<std::string> names;
    if (!SplitTupleName(name, names)) return nullptr;
    auto tuple = std::make_shared<TypeInfo>();
    tuple->name = name;
    tuple->size = sizeof(InspectorTupleCell);
    for (const std::string& componentName : names) {
        TypeHandle component = FindType(componentName);
        if (!component) return nullptr;
        tuple->components.push_back(component);
    }
    return tuple;
}

TypeHandle Registry::FindType(const std::string& name) const {
    auto found = types_.find(name);
    if (found != types_.end() && !found->second.empty()) return found->second.back();
    if (!name.empty() && name[0] == '(') return MakeTupleType(name);
    return nullptr;
}

// The pointer leads into the table, so it may be used only while the caller's lock is held.
const std::vector<std::shared_ptr<PropertyEntry>>* Registry::FindPhrase(const std::string& phrase) const {
    auto found = phrases_.find(phrase);
    return found == phrases_.end() ? nullptr : &found->second;
}

const std::vector<std::shared_ptr<CastEntry>>* Registry::FindCasts(const std::string& name) const {
    auto found = casts_.find(name);
    return found == casts_.end() ? nullptr : &found->second;
}

const std::vector<std::shared_ptr<OperatorEntry>>& Registry::Operators(bool unary, int code) const {
    // An empty list to refer to when no operator has this code, so callers can loop without a null
    // test.
    static const std::vector<std::shared_ptr<OperatorEntry>> none;
    auto found = operators_.find({unary, code});
    return found == operators_.end() ? none : found->second;
}

int Registry::Distance(const TypeInfo& type, const std::string& wanted) const {
    if (type.name == wanted) return 0;
    if (type.IsTuple()) {
        std::vector<std::string> names;
        if (!SplitTupleName(wanted, names) || names.size() != type.components.size()) return -1;
        // The steps of the parts are added up: if the first part is one step from its wanted type
        // and the second matches, the result is 1.
        int total = 0;
        for (std::size_t i = 0; i < names.size(); ++i) {
            int d = Distance(*type.components[i], names[i]);
            if (d < 0) return -1;
            total += d;
        }
        return total;
    }
    const TypeInfo* current = &type;
    // With a based on b and b on c, wanting c gives 2: b fails at step 1, then b's base matches at
    // step 2. The name is compared before the lookup, so a base that is not registered still
    // matches. The limit of 32 ends the walk when base types form a circle.
    for (int steps = 1; steps <= 32 && !current->baseName.empty(); ++steps) {
        if (current->baseName == wanted) return steps;
        auto found = types_.find(current->baseName);
        if (found == types_.end() || found->second.empty()) return -1;
        current = found->second.back().get();
    }
    return -1;
}
