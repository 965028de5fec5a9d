#pragma once
// The process-wide table of what the engine knows: types, properties,
// operators and casts, whether built in or registered by inspector
// libraries. Parsing reads it under a shared lock and keeps shared pointers
// to the entries it uses, so an expression never refers to freed entries.

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include "Platform/Engine/EngineInterface.h"

// How the engine writes a built-in value as text, where it has a text.
using BuiltinTextWriter = std::string (*)(const void* value);

struct TypeInfo {
    std::string name;
    std::size_t size = 0;
    InspectorDestroyValue destroy = nullptr;
    std::string baseName;
    InspectorFingerprintValue fingerprint = nullptr;
    // Components of a tuple type; empty for every other type.
    std::vector<std::shared_ptr<const TypeInfo>> components;

    bool IsTuple() const { return !components.empty(); }
};
using TypeHandle = std::shared_ptr<const TypeInfo>;

enum class EnginePropertyKind { Plain, Iterated, Aggregate };

struct PropertyEntry;

// A find that an iterated property offers: its values whose key property
// equals a given value, in the order the property gives them, as an
// iteration whose index is that value.
struct FindEntry {
    std::shared_ptr<PropertyEntry> key;
    std::size_t stateSize = 0;
    InspectorStateConstruct construct = nullptr;
    InspectorStateDestroy destroy = nullptr;
    InspectorIterationAdapter first = nullptr;
    InspectorIterationAdapter next = nullptr;
    void* userData = nullptr;
};

struct PropertyEntry {
    EnginePropertyKind kind = EnginePropertyKind::Plain;
    std::string singular;  // canonical phrase: lower case, single blanks
    std::string plural;
    std::string indexType;   // "" for none
    std::string objectType;  // object (or element, for aggregates); "" for none
    std::string resultType;
    InspectorPropertyAdapter adapter = nullptr;
    std::size_t stateSize = 0;
    InspectorStateConstruct construct = nullptr;
    InspectorStateDestroy destroy = nullptr;
    InspectorIterationAdapter first = nullptr;
    InspectorIterationAdapter next = nullptr;
    InspectorAggregateOperation operations[6] = {};
    void* userData = nullptr;
    std::uint64_t order = 0;
    // The finds of an iterated property; changed only under the registry's
    // exclusive lock, read while parsing (a parsed expression keeps the
    // finds it uses).
    std::vector<std::shared_ptr<FindEntry>> finds;
};

struct OperatorEntry {
    bool unary = false;
    int code = 0;
    std::string leftType;  // the operand of a unary operator
    std::string rightType;
    std::string resultType;
    InspectorUnaryAdapter unaryAdapter = nullptr;
    InspectorBinaryAdapter binaryAdapter = nullptr;
    void* userData = nullptr;
    std::uint64_t order = 0;
    bool builtin = false;  // the engine's own
};

struct CastEntry {
    std::string name;  // canonical phrase
    std::string sourceType;
    std::string resultType;
    InspectorUnaryAdapter adapter = nullptr;
    void* userData = nullptr;
    std::uint64_t order = 0;
};

// Lower case, runs of white space made one blank, no blanks at the ends.
std::string CanonicalPhrase(const char* text);

class Registry {
public:
    static Registry& Instance();

    std::shared_mutex& Mutex() { return mutex_; }

    // Registration; record identifies the registration for its removal.
    // builtin: made by the engine itself (not counted, never removed).
    void AddType(const void* record, std::shared_ptr<TypeInfo> type, bool builtin);
    void AddProperty(const void* record, std::shared_ptr<PropertyEntry> entry, bool builtin);
    void AddOperator(const void* record, std::shared_ptr<OperatorEntry> entry, bool builtin);
    void AddCast(const void* record, std::shared_ptr<CastEntry> entry, bool builtin);
    // A find of the iterated property registered with propertyRecord by
    // the plain property registered with keyRecord; std::invalid_argument
    // unless the first is an iterated property without index and object and
    // the second a plain property without index of the first's result type.
    void AddFind(const void* record, const void* propertyRecord, const void* keyRecord,
                 std::shared_ptr<FindEntry> find);
    void SetRelease(const void* record, InspectorRelease release, void* userData);
    // Removes a registration of the given kind; false when record has none.
    enum class Kind { Type, Property, UnaryOperator, BinaryOperator, Cast, Find };
    bool Remove(const void* record, Kind kind);

    std::size_t ExternalCount() const;

    // Lookups; the caller holds the shared lock.
    // A registered type, or a tuple type built from its name; null when unknown.
    TypeHandle FindType(const std::string& name) const;
    const std::vector<std::shared_ptr<PropertyEntry>>* FindPhrase(const std::string& phrase) const;
    const std::vector<std::shared_ptr<CastEntry>>* FindCasts(const std::string& name) const;
    const std::vector<std::shared_ptr<OperatorEntry>>& Operators(bool unary, int code) const;
    // The most words any phrase or cast name has (an upper bound).
    std::size_t LongestPhraseWords() const { return longestPhraseWords_; }

    // How many base-type steps lead from type to the type named wanted
    // (0 for the type itself, tuples component by component), or -1.
    int Distance(const TypeInfo& type, const std::string& wanted) const;

private:
    Registry();

    struct RecordEntry {
        Kind kind;
        std::shared_ptr<void> entry;
        std::shared_ptr<PropertyEntry> findOwner;  // Kind::Find: the property that offers it
        bool builtin = false;
        InspectorRelease release = nullptr;
        void* userData = nullptr;
    };

    void AddRecord(const void* record, Kind kind, std::shared_ptr<void> entry, bool builtin);
    // The property registered with a record, or null.
    std::shared_ptr<PropertyEntry> PropertyOfRecord(const void* record) const;
    void AddPhrase(const std::string& phrase, const std::shared_ptr<PropertyEntry>& entry);
    void RemovePhrase(const std::string& phrase, const PropertyEntry* entry);
    TypeHandle MakeTupleType(const std::string& name) const;

    mutable std::shared_mutex mutex_;
    std::uint64_t nextOrder_ = 1;
    std::unordered_map<const void*, RecordEntry> records_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<TypeInfo>>> types_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<PropertyEntry>>> phrases_;
    std::unordered_map<std::string, std::vector<std::shared_ptr<CastEntry>>> casts_;
    std::map<std::pair<bool, int>, std::vector<std::shared_ptr<OperatorEntry>>> operators_;
    std::size_t longestPhraseWords_ = 1;
    std::size_t externalCount_ = 0;
};
