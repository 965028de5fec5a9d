#pragma once
// Aggregates over booleans and numbers, and the numeric value of a string.
// Start and add operations end by raising NoSuchObject (no result yet);
// result operations build the aggregate's value.

#include "Inspectors/Frame/InspectorRegistrations.h"

// "conjunction" and "disjunction": the value keeps the identity until the
// first element that differs from it, and then keeps that element.
class TruthAggregateState {
public:
    bool* StartConjunction(bool* result, const NoValue* index, const bool* element);
    bool* StartDisjunction(bool* result, const NoValue* index, const bool* element);
    bool* Add(bool* result, const NoValue* index, const bool* element);
    bool* Result(bool* result, const NoValue* index, const bool* element);

private:
    unsigned char identity_ = 0;
    unsigned char value_ = 0;
};

// "product" of integers; no value once the product left the 64-bit range.
class ProductState {
public:
    integer* Start(integer* result, const NoValue* index, const integer* element);
    integer* Add(integer* result, const NoValue* index, const integer* element);
    integer* Result(integer* result, const NoValue* index, const integer* element);

private:
    integer product_ = 1;
    bool overflow_ = false;
};

// "mean" of floating point numbers or integers.
class MeanState {
public:
    template <typename Element>
    floating_point* Start(floating_point* result, const NoValue* index, const Element* element);
    template <typename Element>
    floating_point* Add(floating_point* result, const NoValue* index, const Element* element);
    template <typename Element>
    floating_point* Result(floating_point* result, const NoValue* index, const Element* element);

private:
    floating_point sum_;
    integer count_ = 0;
};

// "standard deviation" (population form) of floating point numbers or
// integers.
class StandardDeviationState {
public:
    template <typename Element>
    floating_point* Start(floating_point* result, const NoValue* index, const Element* element);
    template <typename Element>
    floating_point* Add(floating_point* result, const NoValue* index, const Element* element);
    template <typename Element>
    floating_point* Result(floating_point* result, const NoValue* index, const Element* element);

private:
    floating_point sumOfSquares_;
    floating_point sum_;
    integer count_ = 0;
};

// "numeric value" of a string: the first run of decimal digits, no sign;
// NoSuchObject without digits or beyond the 64-bit maximum.
integer* NumericValue(integer* result, void* unused, const inspector_string* text);
