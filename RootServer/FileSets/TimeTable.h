#pragma once
// File names with their last-write times as time text: the source of the
// member times of a file set.

#include <optional>
#include <string>
#include <vector>

#include "Sharewell/Base/ConstData.h"

// Lookups compare names without regard to ASCII case and find the pair
// added last; adding never removes an older pair of the same name.
class TimeTable {
public:
    void Add(std::string name, std::string timeText);
    std::optional<std::string> Lookup(ConstData name) const;
    void Clear() { pairs_.clear(); }
    std::size_t GetCount() const { return pairs_.size(); }

private:
    // In the order added; lookups walk from the back.
    std::vector<std::pair<std::string, std::string>> pairs_;
};
