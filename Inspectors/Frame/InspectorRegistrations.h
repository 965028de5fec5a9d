#pragma once
// The registration records of an inspector library and the adapters between
// the engine's callbacks and the library's evaluators.
//
// Each registration is one object, normally static: its constructor hands its
// record to the engine's Register call (the record's address is also the user
// data), then stores the evaluator (or the Start and Next steps, or the six
// aggregate operations) in the record; its destructor makes the matching
// Unregister call. Static registrations of one source file are therefore
// undone in the reverse order of their registration when the library is
// unloaded. A group of related registrations is a class whose members are
// registrations: they register in member order and unregister in reverse.
//
// Evaluator shapes. An evaluator builds one value into the storage it is given
// and returns a pointer to it; it throws NoSuchObject when there is no value.
// Its arguments follow the property's shape (NoValue marks an absent index or
// object):
//   index and object   R* (R* result, const I* index, void* unused, const O* object)
//   object only        R* (R* result, void* unused, const O* object)
//   index only         R* (R* result, const I* index)
//   neither            R* (R* result)
// Iteration steps (and the steps of a find, which takes its key as index)
// are member functions of the iteration state with the same
// shapes; a step ends its walk by throwing NoSuchObject or, more cheaply, by
// returning null; aggregate operations are member functions of the aggregation state
// shaped R* (R* result, const I* index, const E* element).
//
// Results. The adapter lets the evaluator build the value in a temporary, then
// copy-constructs it into the engine's storage and destroys the temporary, so
// a value type that holds references (copy takes one, destruction gives one
// back) stays balanced. An adapter given no storage calls nothing.

#include <cstddef>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/Engine/Engine.h"

// Marks the absence of an index, an object or an element.
struct NoValue {};

// The release routine given with registrations: the library frees nothing.
void NothingToRelease(void* userData);
// The destroy routine of value types that own nothing.
void DestroyNothing(void* value);

// The destroy routine of a value type with a destructor.
template <typename T>
void DestroyValue(void* value) {
    static_cast<T*>(value)->~T();
}

namespace InspectorAdapters {

template <typename T>
inline constexpr bool kPresent = !std::is_same_v<T, NoValue>;

template <typename R, typename I, typename O>
struct EvaluatorOf {
    using type = R* (*)(R*, const I*, void*, const O*);
};
template <typename R, typename O>
struct EvaluatorOf<R, NoValue, O> {
    using type = R* (*)(R*, void*, const O*);
};
template <typename R, typename I>
struct EvaluatorOf<R, I, NoValue> {
    using type = R* (*)(R*, const I*);
};
template <typename R>
struct EvaluatorOf<R, NoValue, NoValue> {
    using type = R* (*)(R*);
};

template <typename S, typename R, typename I, typename O>
struct StepOf {
    using type = R* (S::*)(R*, const I*, void*, const O*);
};
template <typename S, typename R, typename O>
struct StepOf<S, R, NoValue, O> {
    using type = R* (S::*)(R*, void*, const O*);
};
template <typename S, typename R, typename I>
struct StepOf<S, R, I, NoValue> {
    using type = R* (S::*)(R*, const I*);
};
template <typename S, typename R>
struct StepOf<S, R, NoValue, NoValue> {
    using type = R* (S::*)(R*);
};

// Calls an evaluator (or a bound step) in the shape of its property.
template <typename I, typename O, typename R, typename Function>
R* CallInShape(Function&& function, R* result, const void* index, const void* object) {
    if constexpr (!kPresent<I> && !kPresent<O>) {
        return function(result);
    } else if constexpr (!kPresent<O>) {
        return function(result, static_cast<const I*>(index));
    } else if constexpr (!kPresent<I>) {
        return function(result, nullptr, static_cast<const O*>(object));
    } else {
        return function(result, static_cast<const I*>(index), nullptr, static_cast<const O*>(object));
    }
}

// Lets build make the value in a temporary, then copies it into the storage.
template <typename R, typename Build>
void* PlaceResult(void* storage, Build&& build) {
    R temporary{};
    build(&temporary);
    return new (storage) R(std::as_const(temporary));
}

template <std::size_t AreaSize, typename Payload>
struct Record {
    alignas(std::max_align_t) unsigned char engineArea[AreaSize] = {};
    Payload payload{};
};

template <typename Function>
using EvaluatorRecord = Record<kRecordSize, Function>;

template <typename R, typename I, typename O>
void* PropertyAdapter(void* result, const void* index, const void* object, void*, void* userData) {
    if (result == nullptr) return nullptr;
    const auto& record = *static_cast<const EvaluatorRecord<typename EvaluatorOf<R, I, O>::type>*>(userData);
    return PlaceResult<R>(result, [&](R* temporary) { CallInShape<I, O>(record.payload, temporary, index, object); });
}

template <typename R, typename O>
void* UnaryAdapter(void* result, const void* operand, void* userData) {
    if (result == nullptr) return nullptr;
    const auto& record = *static_cast<const EvaluatorRecord<R* (*)(R*, const O*)>*>(userData);
    return PlaceResult<R>(result, [&](R* temporary) { record.payload(temporary, static_cast<const O*>(operand)); });
}

template <typename R, typename L, typename Rt>
void* BinaryAdapter(void* result, const void* left, const void* right, void* userData) {
    if (result == nullptr) return nullptr;
    const auto& record = *static_cast<const EvaluatorRecord<R* (*)(R*, const L*, const Rt*)>*>(userData);
    return PlaceResult<R>(result, [&](R* temporary) {
        record.payload(temporary, static_cast<const L*>(left), static_cast<const Rt*>(right));
    });
}

template <typename S>
void ConstructState(void* state) {
    if (state != nullptr) new (state) S();
}

template <typename S>
void DestroyState(void* state) {
    if (state != nullptr) static_cast<S*>(state)->~S();
}

template <typename S, typename R, typename I, typename O>
struct Steps {
    typename StepOf<S, R, I, O>::type start = nullptr;
    typename StepOf<S, R, I, O>::type next = nullptr;
};

// The first adapter (First true) calls Start, the next adapter calls Next.
template <typename S, typename R, typename I, typename O, bool First>
void* IterationAdapter(void* result, const void* index, const void* object, void* state, void* userData) {
    if (result == nullptr) return nullptr;
    const auto& record = *static_cast<const EvaluatorRecord<Steps<S, R, I, O>>*>(userData);
    auto step = First ? record.payload.start : record.payload.next;
    S& self = *static_cast<S*>(state);
    R temporary{};
    if (CallInShape<I, O>([&](auto... arguments) { return (self.*step)(arguments...); }, &temporary, index, object) ==
        nullptr)
        return nullptr;  // the end of the walk
    return new (result) R(std::as_const(temporary));
}

template <typename S, typename R, typename I, typename E>
using AggregateOperation = R* (S::*)(R*, const I*, const E*);

template <typename S, typename R, typename I, typename E>
struct AggregateOperations {
    AggregateOperation<S, R, I, E> operations[6] = {};
};

// Calls operation Position of the record's table; an empty entry only raises
// NoSuchObject.
template <typename S, typename R, typename I, typename E, int Position>
void* AggregateAdapter(void* result, const void* index, const void* element, void* state, void* userData) {
    if (result == nullptr) return nullptr;
    const auto& record = *static_cast<const EvaluatorRecord<AggregateOperations<S, R, I, E>>*>(userData);
    AggregateOperation<S, R, I, E> operation = record.payload.operations[Position];
    if (operation == nullptr) throw NoSuchObject();
    S& self = *static_cast<S*>(state);
    return PlaceResult<R>(result, [&](R* temporary) {
        (self.*operation)(temporary, static_cast<const I*>(index), static_cast<const E*>(element));
    });
}

}  // namespace InspectorAdapters

// Registrations are tied to their record's address: never copied or moved.
class InspectorRegistration {
public:
    InspectorRegistration() = default;
    InspectorRegistration(const InspectorRegistration&) = delete;
    InspectorRegistration& operator=(const InspectorRegistration&) = delete;
};

class TypeRegistration : InspectorRegistration {
public:
    // baseType and fingerprint may be null.
    TypeRegistration(const char* name, std::size_t valueSize, InspectorDestroyValue destroy,
                     const char* baseType = nullptr, InspectorFingerprintValue fingerprint = nullptr);
    ~TypeRegistration();

private:
    alignas(std::max_align_t) unsigned char record_[kTypeRecordSize] = {};
};

// A plain property of result R with index I and object O.
template <typename R, typename I = NoValue, typename O = NoValue>
class PropertyRegistration : InspectorRegistration {
public:
    using Evaluator = typename InspectorAdapters::EvaluatorOf<R, I, O>::type;

    PropertyRegistration(const char* singular, const char* plural, const char* indexType, const char* objectType,
                         const char* resultType, Evaluator evaluator, InspectorRelease release = NothingToRelease) {
        Register_Property(record_.engineArea, kRecordSize, singular, plural, indexType, objectType, resultType,
                          &InspectorAdapters::PropertyAdapter<R, I, O>, &record_, release);
        record_.payload = evaluator;
    }
    ~PropertyRegistration() { Unregister_Property(record_.engineArea); }

    // The record the engine knows the registration by (a find names its key so).
    const void* Record() const { return record_.engineArea; }

private:
    InspectorAdapters::EvaluatorRecord<Evaluator> record_;
};

// An iterated property whose state S has the steps Start and Next.
template <typename S, typename R, typename I = NoValue, typename O = NoValue>
class IteratedPropertyRegistration : InspectorRegistration {
public:
    using Step = typename InspectorAdapters::StepOf<S, R, I, O>::type;

    IteratedPropertyRegistration(const char* singular, const char* plural, const char* indexType,
                                 const char* objectType, const char* resultType, Step start, Step next,
                                 InspectorRelease release = NothingToRelease) {
        using namespace InspectorAdapters;
        Register_Iterated_Property(record_.engineArea, kRecordSize, singular, plural, indexType, objectType, resultType,
                                   sizeof(S), &ConstructState<S>, &DestroyState<S>, &IterationAdapter<S, R, I, O, true>,
                                   &IterationAdapter<S, R, I, O, false>, &record_, release);
        record_.payload.start = start;
        record_.payload.next = next;
    }
    ~IteratedPropertyRegistration() { Unregister_Property(record_.engineArea); }

    // The record the engine knows the registration by (a find names its walk so).
    const void* Record() const { return record_.engineArea; }

private:
    InspectorAdapters::EvaluatorRecord<InspectorAdapters::Steps<S, R, I, O>> record_;
};

// The find that an iterated property of values R offers by a key property
// of them, of result K (EngineInterface.h, Register_Iterated_Property_Find):
// the steps of state S, shaped R* (R* result, const K* key), walk the values
// whose key equals the one they are given, in the iterated property's order.
// Both registrations are made before this one and undone after it.
template <typename S, typename R, typename K>
class IteratedPropertyFindRegistration : InspectorRegistration {
public:
    using Step = typename InspectorAdapters::StepOf<S, R, K, NoValue>::type;

    IteratedPropertyFindRegistration(const void* iteratedRecord, const void* keyRecord, Step start, Step next,
                                     InspectorRelease release = NothingToRelease) {
        using namespace InspectorAdapters;
        Register_Iterated_Property_Find(record_.engineArea, kRecordSize, iteratedRecord, keyRecord, sizeof(S),
                                        &ConstructState<S>, &DestroyState<S>, &IterationAdapter<S, R, K, NoValue, true>,
                                        &IterationAdapter<S, R, K, NoValue, false>, &record_, release);
        record_.payload.start = start;
        record_.payload.next = next;
    }
    ~IteratedPropertyFindRegistration() { Unregister_Iterated_Property_Find(record_.engineArea); }

private:
    InspectorAdapters::EvaluatorRecord<InspectorAdapters::Steps<S, R, K, NoValue>> record_;
};

// An aggregate over elements E whose state S has up to six operations: start,
// start in indexed form, add, add in second form, result, result in indexed
// form. A null operation only raises NoSuchObject.
template <typename S, typename R, typename I, typename E>
class AggregatePropertyRegistration : InspectorRegistration {
public:
    using Operation = InspectorAdapters::AggregateOperation<S, R, I, E>;

    AggregatePropertyRegistration(const char* singular, const char* plural, const char* indexType,
                                  const char* elementType, const char* resultType, Operation start,
                                  Operation startIndexed, Operation add, Operation addSecond, Operation result,
                                  Operation resultIndexed, InspectorRelease release = NothingToRelease) {
        using namespace InspectorAdapters;
        Register_Aggregate_Property(
            record_.engineArea, kRecordSize, singular, plural, indexType, elementType, resultType, sizeof(S),
            &ConstructState<S>, &DestroyState<S>, &AggregateAdapter<S, R, I, E, 0>, &AggregateAdapter<S, R, I, E, 1>,
            &AggregateAdapter<S, R, I, E, 2>, &AggregateAdapter<S, R, I, E, 3>, &AggregateAdapter<S, R, I, E, 4>,
            &AggregateAdapter<S, R, I, E, 5>, &record_, release);
        record_.payload = {{start, startIndexed, add, addSecond, result, resultIndexed}};
    }
    ~AggregatePropertyRegistration() { Unregister_Property(record_.engineArea); }

private:
    InspectorAdapters::EvaluatorRecord<InspectorAdapters::AggregateOperations<S, R, I, E>> record_;
};

template <typename R, typename O>
class UnaryOperatorRegistration : InspectorRegistration {
public:
    using Evaluator = R* (*)(R*, const O*);

    UnaryOperatorRegistration(int code, const char* operandType, const char* resultType, Evaluator evaluator,
                              InspectorRelease release = NothingToRelease) {
        Register_Unary_Operator(record_.engineArea, kRecordSize, code, operandType, resultType,
                                &InspectorAdapters::UnaryAdapter<R, O>, &record_, release);
        record_.payload = evaluator;
    }
    ~UnaryOperatorRegistration() { Unregister_Unary_Operator(record_.engineArea); }

private:
    InspectorAdapters::EvaluatorRecord<Evaluator> record_;
};

template <typename R, typename L, typename Rt>
class BinaryOperatorRegistration : InspectorRegistration {
public:
    using Evaluator = R* (*)(R*, const L*, const Rt*);

    BinaryOperatorRegistration(int code, const char* leftType, const char* rightType, const char* resultType,
                               Evaluator evaluator, InspectorRelease release = NothingToRelease) {
        Register_Binary_Operator(record_.engineArea, kRecordSize, code, leftType, rightType, resultType,
                                 &InspectorAdapters::BinaryAdapter<R, L, Rt>, &record_, release);
        record_.payload = evaluator;
    }
    ~BinaryOperatorRegistration() { Unregister_Binary_Operator(record_.engineArea); }

private:
    InspectorAdapters::EvaluatorRecord<Evaluator> record_;
};

// A cast "as castName" from sourceType to resultType.
template <typename R, typename O>
class CastRegistration : InspectorRegistration {
public:
    using Evaluator = R* (*)(R*, const O*);

    CastRegistration(const char* castName, const char* sourceType, const char* resultType, Evaluator evaluator,
                     InspectorRelease release = NothingToRelease) {
        Register_Cast(record_.engineArea, kRecordSize, castName, sourceType, resultType,
                      &InspectorAdapters::UnaryAdapter<R, O>, &record_, release);
        record_.payload = evaluator;
    }
    ~CastRegistration() { Unregister_Cast(record_.engineArea); }

private:
    InspectorAdapters::EvaluatorRecord<Evaluator> record_;
};
