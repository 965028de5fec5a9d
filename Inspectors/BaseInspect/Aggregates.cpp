/*
 * Computes aggregates one element at a time, and reads a number out of a string. For each
 * aggregate, a start operation resets the state, an add operation takes in one element, and the
 * result operation writes into the caller's storage and returns that pointer. Start and add change
 * the state before they throw, so the exception is their normal exit and loses nothing. Start
 * operations ignore their element argument; an element counts only through add.
 */
#include "Inspectors/BaseInspect/Aggregates.h"

#include <cfenv>
#include <cmath>
#include <cstdint>
#include <limits>

#include "Sharewell/Base/Numerals.h"

namespace {

// The two overloads let the mean and deviation templates take either element type; integers are
// converted before any arithmetic.
floating_point AsElement(const floating_point& x) { return x; }
floating_point AsElement(integer x) { return asFloatingPoint(x); }

// The engine's flag bits for the processor's floating-point exceptions.
std::uint32_t RaisedExceptionFlags() {
    const int raised = std::fetestexcept(FE_ALL_EXCEPT);
    std::uint32_t flags = 0;
    if (raised & FE_INEXACT) flags |= 0x01;
    if (raised & FE_UNDERFLOW) flags |= 0x02;
    if (raised & FE_OVERFLOW) flags |= 0x04;
    if (raised & FE_DIVBYZERO) flags |= 0x08;
    if (raised & FE_INVALID) flags |= 0x10;
    return flags;
}

}  // namespace

bool* TruthAggregateState::StartConjunction(bool*, const NoValue*, const bool*) {
    // The identity is also the answer without elements: true for a conjunction, and false for a
    // disjunction below.
    identity_ = value_ = 1;
    throw NoSuchObject();
}

bool* TruthAggregateState::StartDisjunction(bool*, const NoValue*, const bool*) {
    identity_ = value_ = 0;
    throw NoSuchObject();
}

bool* TruthAggregateState::Add(bool*, const NoValue*, const bool* element) {
    // Once the value differs from the identity it is final. A conjunction of true, false, true
    // goes 1, 1, 0 and then ignores the last element, so the result is false.
    if (value_ == identity_) value_ = *element ? 1 : 0;
    throw NoSuchObject();
}

bool* TruthAggregateState::Result(bool* result, const NoValue*, const bool*) {
    *result = value_ != 0;
    return result;
}

integer* ProductState::Start(integer*, const NoValue*, const integer*) {
    // 1 is the neutral factor, so a product without elements is 1.
    product_ = 1;
    overflow_ = false;
    throw NoSuchObject();
}

integer* ProductState::Add(integer*, const NoValue*, const integer* element) {
    if (!overflow_) {
        // Checked before multiplying, because signed overflow is undefined in C++. The flag sticks
        // until the next Start: after 4294967296 * 4294967296 even a later factor of 0 brings no
        // value back.
        if (Int64MultiplicationFits(*element, product_)) {
            product_ *= *element;
        } else {
            overflow_ = true;
        }
    }
    throw NoSuchObject();
}

integer* ProductState::Result(integer* result, const NoValue*, const integer*) {
    if (overflow_) throw NoSuchObject();
    *result = product_;
    return result;
}

template <typename Element>
floating_point* MeanState::Start(floating_point*, const NoValue*, const Element*) {
    sum_ = floating_point{};
    count_ = 0;
    throw NoSuchObject();
}

template <typename Element>
floating_point* MeanState::Add(floating_point*, const NoValue*, const Element* element) {
    sum_ = sum_ + AsElement(*element);
    count_ = count_ + 1;
    throw NoSuchObject();
}

template <typename Element>
floating_point* MeanState::Result(floating_point* result, const NoValue*, const Element*) {
    *result = sum_ / count_;
    return result;
}

template <typename Element>
floating_point* StandardDeviationState::Start(floating_point*, const NoValue*, const Element*) {
    sumOfSquares_ = floating_point{};
    sum_ = floating_point{};
    count_ = 0;
    throw NoSuchObject();
}

template <typename Element>
floating_point* StandardDeviationState::Add(floating_point*, const NoValue*, const Element* element) {
    const floating_point x = AsElement(*element);
    // Sums of x and of x * x are enough for the variance, so no elements need to be stored and one
    // pass will do.
    sumOfSquares_ = sumOfSquares_ + x * x;
    sum_ = sum_ + x;
    count_ = count_ + 1;
    throw NoSuchObject();
}

template <typename Element>
floating_point* StandardDeviationState::Result(floating_point* result, const NoValue*, const Element*) {
    const floating_point mean = sum_ / count_;
    const floating_point meanOfSquares = sumOfSquares_ / count_;
    // Cleared so that the flags read below come from the variance expression alone; the flags of
    // the two means are carried in their own fields and merged at the end.
    std::feclearexcept(FE_ALL_EXCEPT);
    // volatile keeps the subtraction between clearing and reading the flags.
    volatile double variance = meanOfSquares.value - mean.value * mean.value;
    const std::uint32_t raised = RaisedExceptionFlags();
    double v = variance;
    // A variance is never negative; a value below zero is rounding error of
    // the two means (equal elements such as 0.1, 0.1, 0.1) and stands for 0.
    if (v < 0) v = 0;
    result->value = std::sqrt(v);
    result->error = mean.error;
    result->flags = mean.flags | meanOfSquares.flags | raised;
    return result;
}

// The template bodies are in this source file, so other files can link only against the element
// types instantiated here. A further type needs its own lines here and an AsElement overload.
template floating_point* MeanState::Start<floating_point>(floating_point*, const NoValue*, const floating_point*);
template floating_point* MeanState::Add<floating_point>(floating_point*, const NoValue*, const floating_point*);
template floating_point* MeanState::Result<floating_point>(floating_point*, const NoValue*, const floating_point*);
template floating_point* MeanState::Start<integer>(floating_point*, const NoValue*, const integer*);
template floating_point* MeanState::Add<integer>(floating_point*, const NoValue*, const integer*);
template floating_point* MeanState::Result<integer>(floating_point*, const NoValue*, const integer*);
template floating_point* StandardDeviationState::Start<floating_point>(floating_point*, const NoValue*,
                                                                       const floating_point*);
template floating_point* StandardDeviationState::Add<floating_point>(floating_point*, const NoValue*,
                                                                     const floating_point*);
template floating_point* StandardDeviationState::Result<floating_point>(floating_point*, const NoValue*,
                                                                        const floating_point*);
template floating_point* StandardDeviationState::Start<integer>(floating_point*, const NoValue*, const integer*);
template floating_point* StandardDeviationState::Add<integer>(floating_point*, const NoValue*, const integer*);
template floating_point* StandardDeviationState::Result<integer>(floating_point*, const NoValue*, const integer*);

// Works within length and needs no terminating zero. "ab-12c34" gives 12: the sign is skipped like
// any other character, and reading stops at the c.
integer* NumericValue(integer* result, void*, const inspector_string* text) {
    const char* position = text->text;
    const char* const end = text->text + text->length;
    while (position != end && (*position < '0' || *position > '9')) ++position;
    // Reached for an empty text as well as for one without digits.
    if (position == end) throw NoSuchObject();
    std::uint64_t value = 0;
    constexpr std::uint64_t kLargest = static_cast<std::uint64_t>(std::numeric_limits<integer>::max());
    for (; position != end && *position >= '0' && *position <= '9'; ++position) {
        const auto digit = static_cast<std::uint64_t>(*position - '0');
        // Tests for overflow without causing it. With 922337203685477580 read so far, a 7 gives
        // the limit 922337203685477580 and is accepted as the exact maximum; an 8 lowers the limit
        // to 922337203685477579 and throws.
        if (value > (kLargest - digit) / 10) throw NoSuchObject();
        value = value * 10 + digit;
    }
    *result = static_cast<integer>(value);
    return result;
}
