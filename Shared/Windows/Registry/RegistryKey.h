#pragma once
// Opening, creating, enumerating and deleting registry keys.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Sharewell/Base/ListPL.h"
#include "Sharewell/Base/StringPL.h"
#include "Windows/Registry/RegistryTypes.h"

// An owning holder of one open key; closes it when it goes. Converts to the
// HKEY that the registry functions take.
class RegistryKey {
public:
    RegistryKey() = default;
    explicit RegistryKey(std::unique_ptr<SettingsKey> key) : key_(std::move(key)) {}
    RegistryKey(RegistryKey&&) noexcept = default;
    RegistryKey& operator=(RegistryKey&&) noexcept = default;

    HKEY Get() const { return key_.get(); }
    operator HKEY() const { return key_.get(); }  // NOLINT: used where an HKEY is expected
    const SettingsKey* operator->() const { return key_.get(); }
    explicit operator bool() const { return key_ != nullptr; }
    void Close() { key_.reset(); }

private:
    std::unique_ptr<SettingsKey> key_;
};

// Opens an existing key below a root or open key with the given rights;
// Windows::Error with the registry's code (2 for a missing key) on failure.
RegistryKey OpenRegistryKey(HKEY root, std::string_view path, std::uint32_t access);
// The same without raising: the registry's code, 0 on success.
std::uint32_t TryOpenRegistryKey(HKEY root, std::string_view path, std::uint32_t access, RegistryKey& key);

// Creates the key when missing; true when it exists afterwards.
bool CreateRegistryKey(HKEY root, std::string_view path);

// Opens the parent and deletes the named subkey, which must have no subkeys.
bool DeleteRegistrySubKey(HKEY root, std::string_view parentPath, std::string_view subKeyName);
// Appends the name of every subkey of a key under HKEY_LOCAL_MACHINE, in the
// registry's enumeration order; a key that does not open adds nothing.
void EnumerateRegistrySubKeys(std::string_view path, ListPL<StringPL>& names);

// One subkey as enumeration reports it; the time is a Win32 file time.
struct RegistrySubkeyEntry {
    std::string name;
    std::string className;
    SettingsFileTime lastWriteTime = 0;

    void Clear() { *this = RegistrySubkeyEntry(); }
};

// The subkey at an index of an open key: true with the entry filled; false
// past the last subkey (259); Windows::Error for any other failure.
bool EnumerateRegistrySubkey(HKEY key, std::uint32_t index, RegistrySubkeyEntry& entry);
// Clears the entry and fills it as above; Windows::Error 259 past the end.
void RegistrySubkeyAt(RegistrySubkeyEntry& entry, HKEY key, std::uint32_t index);

// Writes the key's committed changes through to its hive file; false on failure.
bool FlushRegistryKey(HKEY key);
