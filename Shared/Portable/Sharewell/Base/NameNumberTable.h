#pragma once
// A two-way table of names and numbers. Numbers come from a counter that
// starts at 0 and advances with every Add.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>

#include "Sharewell/Base/StringPL.h"

class NameNumberTable {
public:
    // Gives the name the counter's value and advances the counter. A name that
    // is already present loses its old number, so both directions stay paired.
    std::int32_t Add(std::string_view name);

    // The number of a name, or -1 when the name is unknown.
    std::int32_t NumberOf(std::string_view name) const;

    // The name of a number, or the empty text when the number is unknown.
    StringPL NameOf(std::int32_t number) const;

    // Drops the pair of a number; an unknown number is ignored.
    void Remove(std::int32_t number);

    std::size_t GetCount() const { return names_.size(); }

private:
    std::int32_t counter_ = 0;
    std::map<std::string, std::int32_t, std::less<>> numbers_;
    std::map<std::int32_t, std::string> names_;
};
