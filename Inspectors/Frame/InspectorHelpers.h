#pragma once
// What evaluators of every inspector library share: engine strings and
// numbers, tuple and set type names, tuple components and the host context.

#include <cstddef>
#include <initializer_list>

#include "Platform/Engine/Engine.h"

// An engine string holding a copy of [begin, end) in memory the evaluation
// owns (no terminating NUL). The empty range gives the empty string without
// an allocation.
inspector_string MakeInspectorString(const char* begin, const char* end);

// An engine floating point: value x, error bound max(|x| * 2^-53, smallest
// normal double), or 2^-53 for 0; no flags.
floating_point MakeFloatingPoint(double x);

// The name of the tuple type of the given component types, as the engine
// writes it: "( " + the names separated by ", " + " )". Kept like SetTypeName.
const char* TupleTypeName(std::initializer_list<const char*> componentTypeNames);

// Component i (from 0) of a tuple value: the value i links down its chain.
const void* TupleComponent(const void* tuple, std::size_t i);

template <typename T>
const T& TupleItem(const void* tuple, std::size_t i) {
    return *static_cast<const T*>(TupleComponent(tuple, i));
}

// The host's context of the running evaluation as the host's own class;
// NoInspectorContext when there is none or it is of another class. Asked
// anew on every call, never cached.
template <typename Context>
Context& GetHostContext() {
    auto* context = dynamic_cast<Context*>(Get_Generic_Inspector_Context());
    if (context == nullptr) throw NoInspectorContext();
    return *context;
}
