#pragma once
// The parts of RegistryKey that only its own file and its tests use; not for
// other production code.

#include "Windows/Registry/RegistryKey.h"

// Opens the parent with the right to create subkeys and creates (or opens) the
// named subkey; false when the parent does not open or the subkey cannot be made.
bool CreateRegistrySubKey(HKEY root, std::string_view parentPath, std::string_view subKeyName);

// The spellings some callers use.
inline bool CreateRegistrySubkey(HKEY root, std::string_view parentPath, std::string_view subKeyName) {
    return CreateRegistrySubKey(root, parentPath, subKeyName);
}
inline bool DeleteRegistrySubkey(HKEY root, std::string_view parentPath, std::string_view subKeyName) {
    return DeleteRegistrySubKey(root, parentPath, subKeyName);
}
inline void EnumerateRegistrySubkeys(std::string_view path, ListPL<StringPL>& names) {
    EnumerateRegistrySubKeys(path, names);
}

// Opens the key, creating it and its missing parents first; Windows::Error on failure.
RegistryKey CreateRegistryKeyWithAccess(HKEY root, std::string_view path, std::uint32_t access,
                                        bool* created = nullptr);
