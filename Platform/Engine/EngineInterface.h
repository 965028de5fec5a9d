#pragma once
// The engine's interface towards inspector libraries: registration of types,
// properties, operators and casts; the callbacks the engine makes; the host
// context, engine-owned memory and fingerprints.
//
// Registration. Each Register call takes first a record: storage of the
// library whose first kTypeRecordSize (types) or kRecordSize (everything
// else) bytes belong to the engine from the Register call until the matching
// Unregister call, which takes only the record. The second argument is that
// size; a smaller one is refused with std::invalid_argument. Type names are
// NUL-terminated texts; "" (or null) means no index or no object. A name may
// name a type that is registered only later. Registrations are process-wide;
// they are meant to happen while no expression is being parsed or evaluated
// (at library load and unload).
//
// Callbacks. The engine hands each callback storage for the result ("result",
// at least the registered size of the result type, aligned for any scalar)
// and the user data given at registration. A callback builds the value in the
// result storage; its return value is ignored (but see iteration). A callback that throws
// NoSuchObject yields no value (no such object, end of iteration, no aggregate
// result yet); any other exception ends the evaluation and reaches the caller
// of the engine unchanged. Values of a type registered with a destroy function
// are destroyed by the engine exactly once, when the evaluation that made them
// no longer needs them (at the latest when the expression is reset or
// deleted). Operand values passed to callbacks live until the evaluation ends,
// so results may point into them.
//
//   property adapter      (result, index, object, unused, user data)
//   iteration first/next  (result, index, object, state, user data)
//   aggregate operations  (result, index, element, state, user data)
//   unary and cast        (result, operand, user data)
//   binary                (result, left, right, user data)
//
// Index and object are null where the property has none. Iteration: the
// engine allocates a state of the registered size, calls construct, then
// first, then next until NoSuchObject, then destroy (also when the evaluation
// fails in between). A first or next step may also end the iteration by
// returning null without building a value: the same end without the cost
// of an exception, which matters where a walk ends once per item of an
// outer walk. Aggregation: construct; start (operation 1); add
// (operation 3) once for each element of the plural object, in order; result
// (operation 5); destroy. Each of the three gets the index value when the
// property has an index (null otherwise). Operations 2, 4 and 6 (the indexed
// and second forms) are accepted at registration and never called.
// NoSuchObject from start or add is the normal answer; NoSuchObject from
// result means the aggregate has no value. The engine
// also calls the release function, when given, with the user data once the
// registration is undone.
//
// Operator codes: unary 0 "-"; binary 0 "+", 1 "-", 2 "*", 3 "/", 4 "mod",
// 5 "&", 6 "=", 7 "<", 8 "<=", 9 "starts with", 10 "ends with", 11 "contains".
// "!=" is the negation of "=", "a > b" is "b < a", "a >= b" is "b <= a".

#include <cstddef>
#include <cstdint>

#include "Platform/Engine/EngineExport.h"
#include "Platform/Engine/EngineValues.h"

// What these headers declare is the engine's interface: it keeps default
// visibility while the engine's own internals stay hidden.
#pragma GCC visibility push(default)

// The host's context for one evaluation. The engine knows contexts only by
// this class; inspector libraries reach the host's own class by dynamic_cast.
class InspectorContext {
public:
    InspectorContext() = default;
    InspectorContext(const InspectorContext&) = default;
    InspectorContext& operator=(const InspectorContext&) = default;
    virtual ~InspectorContext() = default;
};

// Accumulates a 64-bit fingerprint of the bytes fed to it (FNV-1a).
struct Fingerprinter {
    std::uint64_t hash = 14695981039346656037ull;
    std::uint64_t bytes = 0;

    bool operator==(const Fingerprinter&) const = default;
};

inline constexpr std::size_t kTypeRecordSize = 512;
inline constexpr std::size_t kRecordSize = 128;

enum InspectorUnaryOperatorCode : int {
    kUnaryMinus = 0,
};

enum InspectorBinaryOperatorCode : int {
    kBinaryPlus = 0,
    kBinaryMinus = 1,
    kBinaryTimes = 2,
    kBinaryDivide = 3,
    kBinaryModulo = 4,
    kBinaryConcatenate = 5,
    kBinaryEqual = 6,
    kBinaryLess = 7,
    kBinaryLessOrEqual = 8,
    kBinaryStartsWith = 9,
    kBinaryEndsWith = 10,
    kBinaryContains = 11,
};

using InspectorDestroyValue = void (*)(void* value);
using InspectorFingerprintValue = void (*)(Fingerprinter& fingerprinter, const void* value);
using InspectorPropertyAdapter = void* (*)(void* result, const void* index, const void* object, void* unused,
                                           void* userData);
using InspectorIterationAdapter = void* (*)(void* result, const void* index, const void* object, void* state,
                                            void* userData);
using InspectorAggregateOperation = InspectorIterationAdapter;
using InspectorStateConstruct = void (*)(void* state);
using InspectorStateDestroy = void (*)(void* state);
using InspectorUnaryAdapter = void* (*)(void* result, const void* operand, void* userData);
using InspectorBinaryAdapter = void* (*)(void* result, const void* left, const void* right, void* userData);
using InspectorRelease = void (*)(void* userData);

extern "C" {

// A type. baseType: a type whose properties, operators and casts also apply
// to this one (the value is passed as is), or null. destroy and fingerprint
// may be null.
VNT_ENGINE_API void Register_Type(void* record, std::size_t recordSize, const char* name, std::size_t valueSize,
                                  InspectorDestroyValue destroy, const char* baseType,
                                  InspectorFingerprintValue fingerprint);

VNT_ENGINE_API void Register_Property(void* record, std::size_t recordSize, const char* singular, const char* plural,
                                      const char* indexType, const char* objectType, const char* resultType,
                                      InspectorPropertyAdapter adapter, void* userData, InspectorRelease release);

VNT_ENGINE_API void Register_Iterated_Property(void* record, std::size_t recordSize, const char* singular,
                                               const char* plural, const char* indexType, const char* objectType,
                                               const char* resultType, std::size_t stateSize,
                                               InspectorStateConstruct construct, InspectorStateDestroy destroy,
                                               InspectorIterationAdapter first, InspectorIterationAdapter next,
                                               void* userData, InspectorRelease release);

// A find that an iterated property without index and object (registered
// with iteratedRecord) offers by one of its values' properties, the key (a
// plain property without index registered with keyRecord, whose object type
// is the iterated property's result type). first and next walk, as the
// steps of an iterated property do, the values whose key equals the value
// they get as their index (of the key's result type), in the order the
// iterated property gives them; the key never fails but with NoSuchObject.
// Where a whose clause over the iterated property is exactly
// "<key> of it = <value>", with the engine's own "=" of the key's type and
// "it" nowhere else in the clause, the engine evaluates the value once and
// walks the find instead of every value (and falls back to the walk when the
// value fails). Both records must be registered first; std::invalid_argument
// otherwise. Undone by Unregister_Iterated_Property_Find (undoing either
// property leaves the find unused).
VNT_ENGINE_API void Register_Iterated_Property_Find(void* record, std::size_t recordSize, const void* iteratedRecord,
                                                    const void* keyRecord, std::size_t stateSize,
                                                    InspectorStateConstruct construct, InspectorStateDestroy destroy,
                                                    InspectorIterationAdapter first, InspectorIterationAdapter next,
                                                    void* userData, InspectorRelease release);

// elementType: the type of the elements of the plural object the aggregate
// folds (for example "boolean" for "conjunction of (true; false)").
VNT_ENGINE_API void Register_Aggregate_Property(
    void* record, std::size_t recordSize, const char* singular, const char* plural, const char* indexType,
    const char* elementType, const char* resultType, std::size_t stateSize, InspectorStateConstruct construct,
    InspectorStateDestroy destroy, InspectorAggregateOperation start, InspectorAggregateOperation startIndexed,
    InspectorAggregateOperation add, InspectorAggregateOperation addIndexed, InspectorAggregateOperation result,
    InspectorAggregateOperation resultIndexed, void* userData, InspectorRelease release);

VNT_ENGINE_API void Register_Unary_Operator(void* record, std::size_t recordSize, int code, const char* operandType,
                                            const char* resultType, InspectorUnaryAdapter adapter, void* userData,
                                            InspectorRelease release);

VNT_ENGINE_API void Register_Binary_Operator(void* record, std::size_t recordSize, int code, const char* leftType,
                                             const char* rightType, const char* resultType,
                                             InspectorBinaryAdapter adapter, void* userData, InspectorRelease release);

// A cast "as castName" from sourceType to resultType.
VNT_ENGINE_API void Register_Cast(void* record, std::size_t recordSize, const char* castName, const char* sourceType,
                                  const char* resultType, InspectorUnaryAdapter adapter, void* userData,
                                  InspectorRelease release);

// Undo a registration; a record that is not registered is ignored.
VNT_ENGINE_API void Unregister_Type(void* record);
VNT_ENGINE_API void Unregister_Property(void* record);  // plain, iterated and aggregate
VNT_ENGINE_API void Unregister_Unary_Operator(void* record);
VNT_ENGINE_API void Unregister_Binary_Operator(void* record);
VNT_ENGINE_API void Unregister_Cast(void* record);
VNT_ENGINE_API void Unregister_Iterated_Property_Find(void* record);

// The context of the evaluation running on the calling thread, or null.
VNT_ENGINE_API InspectorContext* Get_Generic_Inspector_Context();

// n bytes owned by the evaluation running on the calling thread, aligned for
// any scalar, freed when that evaluation's values are freed. std::bad_alloc
// when memory runs out; CannotEvaluateNow when no evaluation runs here.
VNT_ENGINE_API void* Allocate_Inspector_Memory(std::size_t n);

VNT_ENGINE_API void Fingerprint_Byte_Range(Fingerprinter& fingerprinter, const void* begin, const void* end);

// Number of registrations (types, properties, operators, casts, finds) in force;
// lets tests and hosts see that unloading left nothing behind.
VNT_ENGINE_API std::size_t Count_Inspector_Registrations();

}  // extern "C"

VNT_ENGINE_API Fingerprinter& operator<<(Fingerprinter& fingerprinter, const moment& time);

#pragma GCC visibility pop
