/*
 * Answers override lookups from a map it owns, filled at construction, with null for a key it
 * lacks.
 */
#pragma once
// An override table held in a map, for the tests.

#include <initializer_list>
#include <map>
#include <string>
#include <string_view>
#include <utility>

#include "Sharewell/Format/FormatOverrides.h"

class MapFormatOverrideTable : public FormatOverrideTable {
public:
    using Map = std::map<std::string, std::string, std::less<>>;
    explicit MapFormatOverrideTable(Map entries) : entries_(std::move(entries)) {}
    MapFormatOverrideTable(std::initializer_list<Map::value_type> entries) : entries_(entries) {}
    // The pointer refers to the map's own string, so it must not be used after the table is gone.
    const std::string* Find(std::string_view key) const noexcept override {
        const auto found = entries_.find(key);
        return found == entries_.end() ? nullptr : &found->second;
    }

private:
    Map entries_;
};
