#include "AdminTool/Application/AdminProfile.h"

#include "Windows/Registry/Registry.h"

std::string AdminProfile::SectionPath(std::string_view section) {
    std::string path = kAdminProfileKey;
    if (!section.empty()) path += "\\" + std::string(section);
    return path;
}

std::uint32_t AdminProfile::GetInt(std::string_view section, std::string_view name, std::uint32_t fallback) const {
    return ReadRegistryNumberOr(HKEY_CURRENT_USER, SectionPath(section), name, fallback);
}

std::string AdminProfile::GetString(std::string_view section, std::string_view name, std::string_view fallback) const {
    return ReadRegistryTextOr(HKEY_CURRENT_USER, SectionPath(section), name, fallback);
}

bool AdminProfile::WriteInt(std::string_view section, std::string_view name, std::uint32_t value) {
    const std::string path = SectionPath(section);
    return CreateRegistryKey(HKEY_CURRENT_USER, path) && WriteRegistryNumber(HKEY_CURRENT_USER, path, name, value);
}

bool AdminProfile::WriteString(std::string_view section, std::string_view name, const std::string& value) {
    const std::string path = SectionPath(section);
    return CreateRegistryKey(HKEY_CURRENT_USER, path) &&
           WriteRegistryString(HKEY_CURRENT_USER, StringPL(path), StringPL(std::string(name)), StringPL(value));
}
