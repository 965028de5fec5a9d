#include "RootServer/Settings/SubsectionStore.h"

SubsectionStore::~SubsectionStore() = default;

std::string SubsectionStore::GetStringOr(const char* name, const char* fallback) const {
    bool found = false;
    std::string text = GetString(name, found);
    if (found) return text;
    return fallback ? fallback : "";
}

std::uint32_t SubsectionStore::GetNumberOr(const char* name, std::uint32_t fallback) const {
    bool found = false;
    const std::uint32_t value = GetNumber(name, found);
    return found ? value : fallback;
}
