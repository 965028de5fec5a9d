#pragma once
// Reads settings from one key opened for reading. The opening raises
// Windows::Error when the key does not open; each read raises
// RegistryValueIsEmpty for a missing or empty value and WrongRegistryType for
// a value of another type; the ...Or forms give the default instead.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "Windows/Registry/RegistryKey.h"

class RegistryKeyReader {
public:
    RegistryKeyReader(HKEY root, std::string_view path);

    HKEY Key() const { return key_; }

    // A REG_SZ value up to its terminating NUL.
    std::string ReadString(std::string_view name) const;
    // A REG_DWORD value (4 bytes; another size counts as another type).
    std::uint32_t ReadNumber(std::string_view name) const;
    // The texts of a REG_MULTI_SZ value.
    std::vector<std::string> ReadStringList(std::string_view name) const;

    std::string ReadStringOr(std::string_view name, std::string_view fallback) const;
    std::uint32_t ReadNumberOr(std::string_view name, std::uint32_t fallback) const;

private:
    SettingsValue Query(std::string_view name, std::uint32_t type) const;

    RegistryKey key_;
};
