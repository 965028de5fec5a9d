#include "Windows/Registry/RegistryKey.h"

#include "Sharewell/SystemError/Error.h"
#include "Windows/Registry/RegistryFailure.h"
#include "Windows/Registry/RegistryKeyInternal.h"

std::uint32_t TryOpenRegistryKey(HKEY root, std::string_view path, std::uint32_t access, RegistryKey& key) {
    if (!root) return SettingsResult::InvalidHandle;
    std::unique_ptr<SettingsKey> opened;
    const std::uint32_t result = root->Open(path, access, opened);
    if (result == SettingsResult::Success) key = RegistryKey(std::move(opened));
    return result;
}

RegistryKey OpenRegistryKey(HKEY root, std::string_view path, std::uint32_t access) {
    RegistryKey key;
    const std::uint32_t result = TryOpenRegistryKey(root, path, access, key);
    if (result != SettingsResult::Success) throw Windows::Error(result);
    return key;
}

RegistryKey CreateRegistryKeyWithAccess(HKEY root, std::string_view path, std::uint32_t access, bool* created) {
    if (!root) throw Windows::Error(SettingsResult::InvalidHandle);
    std::unique_ptr<SettingsKey> key;
    const std::uint32_t result = root->Create(path, access, key, created);
    if (result != SettingsResult::Success) throw Windows::Error(result);
    return RegistryKey(std::move(key));
}

bool CreateRegistryKey(HKEY root, std::string_view path) {
    if (!root) return RegistryFailed(SettingsResult::InvalidHandle);
    std::unique_ptr<SettingsKey> key;
    const std::uint32_t result = root->Create(path, SettingsAccess::All, key);
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool CreateRegistrySubKey(HKEY root, std::string_view parentPath, std::string_view subKeyName) {
    RegistryKey parent;
    std::uint32_t result = TryOpenRegistryKey(root, parentPath, SettingsAccess::CreateSubKey, parent);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    std::unique_ptr<SettingsKey> key;
    result = parent->Create(subKeyName, SettingsAccess::All, key);
    return result == SettingsResult::Success || RegistryFailed(result);
}

bool DeleteRegistrySubKey(HKEY root, std::string_view parentPath, std::string_view subKeyName) {
    RegistryKey parent;
    std::uint32_t result = TryOpenRegistryKey(root, parentPath, SettingsAccess::All, parent);
    if (result != SettingsResult::Success) return RegistryFailed(result);
    // Deleting the parent itself through an empty name is not what callers mean.
    if (subKeyName.find_first_not_of('\\') == std::string_view::npos)
        return RegistryFailed(SettingsResult::InvalidParameter);
    result = parent->DeleteSubKey(subKeyName);
    return result == SettingsResult::Success || RegistryFailed(result);
}

void EnumerateRegistrySubKeys(std::string_view path, ListPL<StringPL>& names) {
    RegistryKey key;
    if (TryOpenRegistryKey(HKEY_LOCAL_MACHINE, path, SettingsAccess::EnumerateSubKeys, key) != SettingsResult::Success)
        return;
    SettingsSubKey entry;
    for (std::uint32_t index = 0; key->EnumerateSubKey(index, entry) == SettingsResult::Success; ++index)
        names.Append(StringPL(entry.name));
}

bool EnumerateRegistrySubkey(HKEY key, std::uint32_t index, RegistrySubkeyEntry& entry) {
    if (!key) throw Windows::Error(SettingsResult::InvalidHandle);
    SettingsKeyInfo info;
    std::uint32_t result = key->QueryInfo(info);
    if (result != SettingsResult::Success) throw Windows::Error(result);
    SettingsSubKey found;
    result = key->EnumerateSubKey(index, found);
    if (result == SettingsResult::NoMoreItems) return false;
    if (result != SettingsResult::Success) throw Windows::Error(result);
    entry.name = std::move(found.name);
    entry.className = std::move(found.className);
    entry.lastWriteTime = found.lastWriteTime;
    return true;
}

void RegistrySubkeyAt(RegistrySubkeyEntry& entry, HKEY key, std::uint32_t index) {
    entry.Clear();
    if (!EnumerateRegistrySubkey(key, index, entry)) throw Windows::Error(SettingsResult::NoMoreItems);
}

bool FlushRegistryKey(HKEY key) {
    if (!key) return RegistryFailed(SettingsResult::InvalidHandle);
    const std::uint32_t result = key->Flush();
    return result == SettingsResult::Success || RegistryFailed(result);
}
