#pragma once
// A plain pair of two values, as the own list carries them (name and value
// lists of the query and command-line parsers).

#include <utility>

template <typename A, typename B>
struct Pair {
    A first{};
    B second{};

    Pair() = default;
    Pair(A a, B b) : first(std::move(a)), second(std::move(b)) {}

    bool operator==(const Pair&) const = default;
};
