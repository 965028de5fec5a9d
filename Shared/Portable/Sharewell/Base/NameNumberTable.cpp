#include "Sharewell/Base/NameNumberTable.h"

std::int32_t NameNumberTable::Add(std::string_view name) {
    std::int32_t number = counter_++;
    auto found = numbers_.find(name);
    if (found != numbers_.end()) {
        names_.erase(found->second);
        found->second = number;
    } else {
        numbers_.emplace(std::string(name), number);
    }
    names_.emplace(number, std::string(name));
    return number;
}

std::int32_t NameNumberTable::NumberOf(std::string_view name) const {
    auto found = numbers_.find(name);
    return found == numbers_.end() ? -1 : found->second;
}

StringPL NameNumberTable::NameOf(std::int32_t number) const {
    auto found = names_.find(number);
    return found == names_.end() ? StringPL() : StringPL(found->second);
}

void NameNumberTable::Remove(std::int32_t number) {
    auto found = names_.find(number);
    if (found == names_.end()) return;
    numbers_.erase(found->second);
    names_.erase(found);
}
