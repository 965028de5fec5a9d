#pragma once
// A table that numbers texts in the order they are added: a running count
// from 0 with a lookup in each direction.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

#include "Sharewell/Base/StringPL.h"

class StringIndexTable {
public:
    StringIndexTable();

    // The number of a text, or -1 when it was never added.
    std::int32_t Find(std::string_view text) const;

    // Stores the text under the current count, returns that number and
    // advances the count. It does not look for an existing entry: callers
    // Find first. For a text added twice, Find keeps the first number.
    std::int32_t Add(std::string_view text);

    // The text of a number, or the empty text when the number is unknown.
    StringPL GetText(std::int32_t number) const;

    std::int32_t GetCount() const { return count_; }

private:
    struct TextHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };

    std::int32_t count_ = 0;
    std::unordered_map<std::int32_t, std::string> texts_;
    std::unordered_map<std::string, std::int32_t, TextHash, std::equal_to<>> numbers_;
};
