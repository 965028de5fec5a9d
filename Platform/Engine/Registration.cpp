// The registration interface that inspector libraries call.

#include <cstring>
#include <memory>
#include <stdexcept>

#include "Platform/Engine/EngineInterface.h"
#include "Platform/Engine/Registry.h"

namespace {

// A null name and an empty one are stored alike as "", which PropertyEntry uses for "none" in its
// index and object types, so a library may pass null for a type it does not have. Building a
// std::string straight from null would be undefined behaviour.
std::string TypeName(const char* name) { return name == nullptr ? std::string() : std::string(name); }

// Called first in the Register functions, before an entry is built, so a bad record leaves the
// registry unchanged. The record serves only as an address that identifies the registration;
// nothing is written into it here or in the registry. A record larger than needed passes.
void CheckRecord(void* record, std::size_t recordSize, std::size_t needed) {
    if (record == nullptr) throw std::invalid_argument("registration without a record");
    if (recordSize < needed) throw std::invalid_argument("registration record too small");
}

// Fills the fields that the three property kinds share; the caller then adds its adapters and
// passes the entry to AddProperty. One of the two names may be missing, since Registry::AddPhrase
// skips an empty phrase. Names are made canonical, but type names are kept letter for letter
// because types are looked up by exact name.
std::shared_ptr<PropertyEntry> MakeProperty(EnginePropertyKind kind, const char* singular, const char* plural,
                                            const char* indexType, const char* objectType, const char* resultType) {
    auto entry = std::make_shared<PropertyEntry>();
    entry->kind = kind;
    entry->singular = CanonicalPhrase(singular);
    entry->plural = CanonicalPhrase(plural);
    entry->indexType = TypeName(indexType);
    entry->objectType = TypeName(objectType);
    entry->resultType = TypeName(resultType);
    // Tested after CanonicalPhrase, so a name made only of blanks also counts as missing.
    if (entry->singular.empty() && entry->plural.empty()) throw std::invalid_argument("property without a name");
    if (entry->resultType.empty()) throw std::invalid_argument("property without a result type");
    return entry;
}

// The entry's adapters must be set before this call, as a parser can find the entry once
// Registry::AddProperty gives up its lock. If that call throws, for instance on a record
// registered twice, SetRelease is not reached and release is not stored.
void AddProperty(void* record, const std::shared_ptr<PropertyEntry>& entry, void* userData, InspectorRelease release) {
    entry->userData = userData;
    Registry::Instance().AddProperty(record, entry, false);
    Registry::Instance().SetRelease(record, release, userData);
}

}  // namespace

// The name is stored without CanonicalPhrase, so "Object" and "object" are two types. Registering
// one name under two records is allowed: Registry::FindType then gives the newer type until it is
// removed. A type has no user data and no release function, hence no SetRelease call.
void Register_Type(void* record, std::size_t recordSize, const char* name, std::size_t valueSize,
                   InspectorDestroyValue destroy, const char* baseType, InspectorFingerprintValue fingerprint) {
    CheckRecord(record, recordSize, kTypeRecordSize);
    if (name == nullptr || *name == '\0') throw std::invalid_argument("type without a name");
    auto type = std::make_shared<TypeInfo>();
    type->name = name;
    type->size = valueSize;
    type->destroy = destroy;
    // A type without a base gets "", which ends the walk in Registry::Distance.
    type->baseName = TypeName(baseType);
    type->fingerprint = fingerprint;
    Registry::Instance().AddType(record, type, false);
}

void Register_Property(void* record, std::size_t recordSize, const char* singular, const char* plural,
                       const char* indexType, const char* objectType, const char* resultType,
                       InspectorPropertyAdapter adapter, void* userData, InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (adapter == nullptr) throw std::invalid_argument("property without an adapter");
    auto entry = MakeProperty(EnginePropertyKind::Plain, singular, plural, indexType, objectType, resultType);
    entry->adapter = adapter;
    AddProperty(record, entry, userData, release);
}

// Only the size of the iteration state and the functions for it are recorded; no state is
// constructed at registration.
void Register_Iterated_Property(void* record, std::size_t recordSize, const char* singular, const char* plural,
                                const char* indexType, const char* objectType, const char* resultType,
                                std::size_t stateSize, InspectorStateConstruct construct, InspectorStateDestroy destroy,
                                InspectorIterationAdapter first, InspectorIterationAdapter next, void* userData,
                                InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (first == nullptr || next == nullptr) throw std::invalid_argument("iteration without first or next");
    auto entry = MakeProperty(EnginePropertyKind::Iterated, singular, plural, indexType, objectType, resultType);
    entry->stateSize = stateSize;
    entry->construct = construct;
    entry->destroy = destroy;
    entry->first = first;
    entry->next = next;
    AddProperty(record, entry, userData, release);
}

// Both named records must be registered before this call, because Registry::AddFind looks them up
// by address and throws when either is unknown or of the wrong kind. A find gets no phrase of its
// own; it is reached through the finds list of the iterated property.
void Register_Iterated_Property_Find(void* record, std::size_t recordSize, const void* iteratedRecord,
                                     const void* keyRecord, std::size_t stateSize, InspectorStateConstruct construct,
                                     InspectorStateDestroy destroy, InspectorIterationAdapter first,
                                     InspectorIterationAdapter next, void* userData, InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (first == nullptr || next == nullptr) throw std::invalid_argument("find without first or next");
    auto find = std::make_shared<FindEntry>();
    find->stateSize = stateSize;
    find->construct = construct;
    find->destroy = destroy;
    find->first = first;
    find->next = next;
    find->userData = userData;
    Registry::Instance().AddFind(record, iteratedRecord, keyRecord, find);
    Registry::Instance().SetRelease(record, release, userData);
}

void Register_Aggregate_Property(void* record, std::size_t recordSize, const char* singular, const char* plural,
                                 const char* indexType, const char* elementType, const char* resultType,
                                 std::size_t stateSize, InspectorStateConstruct construct,
                                 InspectorStateDestroy destroy, InspectorAggregateOperation start,
                                 InspectorAggregateOperation startIndexed, InspectorAggregateOperation add,
                                 InspectorAggregateOperation addIndexed, InspectorAggregateOperation result,
                                 InspectorAggregateOperation resultIndexed, void* userData, InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    // For the other property kinds an empty object type means "none"; an aggregate's element type
    // goes into that same field, so it has to be present.
    if (elementType == nullptr || *elementType == '\0')
        throw std::invalid_argument("aggregate without an element type");
    auto entry = MakeProperty(EnginePropertyKind::Aggregate, singular, plural, indexType, elementType, resultType);
    entry->stateSize = stateSize;
    entry->construct = construct;
    entry->destroy = destroy;
    // The slots are pairs in the order start, add, result, with the plain operation first and the
    // indexed one after it. The slot is therefore 2 * step + 1 for an indexed operation: indexed
    // add is step 1, slot 3. Position alone tells the operations apart, so the order must not
    // change.
    entry->operations[0] = start;
    entry->operations[1] = startIndexed;
    entry->operations[2] = add;
    entry->operations[3] = addIndexed;
    entry->operations[4] = result;
    entry->operations[5] = resultIndexed;
    AddProperty(record, entry, userData, release);
}

void Register_Unary_Operator(void* record, std::size_t recordSize, int code, const char* operandType,
                             const char* resultType, InspectorUnaryAdapter adapter, void* userData,
                             InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (adapter == nullptr) throw std::invalid_argument("operator without an adapter");
    auto entry = std::make_shared<OperatorEntry>();
    // Must be set before AddOperator, which derives both the record's kind and the lookup key from
    // it. The single operand goes into leftType, and rightType stays empty.
    entry->unary = true;
    entry->code = code;
    entry->leftType = TypeName(operandType);
    entry->resultType = TypeName(resultType);
    entry->unaryAdapter = adapter;
    entry->userData = userData;
    Registry::Instance().AddOperator(record, entry, false);
    Registry::Instance().SetRelease(record, release, userData);
}

void Register_Binary_Operator(void* record, std::size_t recordSize, int code, const char* leftType,
                              const char* rightType, const char* resultType, InspectorBinaryAdapter adapter,
                              void* userData, InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (adapter == nullptr) throw std::invalid_argument("operator without an adapter");
    // The unary flag keeps its default of false, which files the entry under the key {false,
    // code}. One code can thus name both a unary and a binary operator without the two lists
    // mixing.
    auto entry = std::make_shared<OperatorEntry>();
    entry->code = code;
    entry->leftType = TypeName(leftType);
    entry->rightType = TypeName(rightType);
    entry->resultType = TypeName(resultType);
    entry->binaryAdapter = adapter;
    entry->userData = userData;
    Registry::Instance().AddOperator(record, entry, false);
    Registry::Instance().SetRelease(record, release, userData);
}

void Register_Cast(void* record, std::size_t recordSize, const char* castName, const char* sourceType,
                   const char* resultType, InspectorUnaryAdapter adapter, void* userData, InspectorRelease release) {
    CheckRecord(record, recordSize, kRecordSize);
    if (adapter == nullptr) throw std::invalid_argument("cast without an adapter");
    auto entry = std::make_shared<CastEntry>();
    // Cast names get the same canonical form as property phrases, and their word count feeds the
    // same longest-phrase bound in AddCast.
    entry->name = CanonicalPhrase(castName);
    if (entry->name.empty()) throw std::invalid_argument("cast without a name");
    entry->sourceType = TypeName(sourceType);
    entry->resultType = TypeName(resultType);
    entry->adapter = adapter;
    entry->userData = userData;
    Registry::Instance().AddCast(record, entry, false);
    Registry::Instance().SetRelease(record, release, userData);
}

// Remove's result is dropped in these functions, so an unknown record is ignored silently. The
// kind has to match as well: passing a property's record to Unregister_Type removes nothing.
void Unregister_Type(void* record) { Registry::Instance().Remove(record, Registry::Kind::Type); }
void Unregister_Property(void* record) { Registry::Instance().Remove(record, Registry::Kind::Property); }
void Unregister_Unary_Operator(void* record) { Registry::Instance().Remove(record, Registry::Kind::UnaryOperator); }
void Unregister_Binary_Operator(void* record) { Registry::Instance().Remove(record, Registry::Kind::BinaryOperator); }
void Unregister_Cast(void* record) { Registry::Instance().Remove(record, Registry::Kind::Cast); }
void Unregister_Iterated_Property_Find(void* record) { Registry::Instance().Remove(record, Registry::Kind::Find); }

std::size_t Count_Inspector_Registrations() { return Registry::Instance().ExternalCount(); }

// Continues from the hash already in the fingerprinter, so hashing a range in two consecutive
// parts gives the same result as hashing it at once. An empty range changes nothing.
void Fingerprint_Byte_Range(Fingerprinter& fingerprinter, const void* begin, const void* end) {
    const auto* p = static_cast<const unsigned char*>(begin);
    const auto* last = static_cast<const unsigned char*>(end);
    std::uint64_t hash = fingerprinter.hash;
    for (; p < last; ++p) {
        // The byte is mixed in before the multiplication, which makes the result depend on the
        // order of the bytes. The product wraps modulo 2^64, as unsigned arithmetic defines.
        hash ^= *p;
        hash *= 1099511628211ull;
        ++fingerprinter.bytes;
    }
    fingerprinter.hash = hash;
}

// Hashes the bytes of the microseconds as they lie in memory, so the value depends on the
// machine's byte order. Returning the fingerprinter allows chained calls.
Fingerprinter& operator<<(Fingerprinter& fingerprinter, const moment& time) {
    unsigned char bytes[sizeof(time.microseconds)];
    std::memcpy(bytes, &time.microseconds, sizeof(bytes));
    Fingerprint_Byte_Range(fingerprinter, bytes, bytes + sizeof(bytes));
    return fingerprinter;
}
