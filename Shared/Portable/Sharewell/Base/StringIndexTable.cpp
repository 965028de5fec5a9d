#include "Sharewell/Base/StringIndexTable.h"

namespace {
constexpr std::size_t kInitialBuckets = 100;
}

StringIndexTable::StringIndexTable() : texts_(kInitialBuckets), numbers_(kInitialBuckets) {}

std::int32_t StringIndexTable::Find(std::string_view text) const {
    auto found = numbers_.find(text);
    return found == numbers_.end() ? -1 : found->second;
}

std::int32_t StringIndexTable::Add(std::string_view text) {
    std::int32_t number = count_++;
    texts_.emplace(number, std::string(text));
    numbers_.emplace(std::string(text), number);
    return number;
}

StringPL StringIndexTable::GetText(std::int32_t number) const {
    auto found = texts_.find(number);
    return found == texts_.end() ? StringPL() : StringPL(found->second);
}
