#pragma once
// The settings store: the Linux stand-in for the Windows registry. A
// SettingsKey is an open key of one hive, with the access rights it was
// opened with; every operation answers a Win32 result code (SettingsResult).
// The two predefined roots resolve their hive file against the installation
// root at each use, so a process (or a test) that changes VNT_INSTALL_ROOT
// reaches the new files.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "Sharewell/Base/ConstData.h"
#include "Sharewell/SettingsStore/SettingsTypes.h"

class SettingsHiveFile;
struct SettingsKeyId;

class SettingsKey {
public:
    // The predefined roots, with every right. They are constant-initialised,
    // so code that runs before main may use them.
    static const SettingsKey localMachine;
    static const SettingsKey currentUser;
    static const SettingsKey& Root(SettingsHive hive);

    constexpr explicit SettingsKey(SettingsHive hive) : hive_(hive) {}
    SettingsKey(SettingsHive hive, std::shared_ptr<SettingsHiveFile> file, const SettingsKeyId& id, std::string path,
                std::uint32_t access);
    SettingsKey(const SettingsKey&) = default;
    SettingsKey& operator=(const SettingsKey&) = default;
    ~SettingsKey();

    SettingsHive Hive() const { return hive_; }
    bool IsRoot() const { return id_ == 0; }
    // The key's path below its hive root, "" for the root.
    const std::string& Path() const { return path_; }
    // "HKEY_LOCAL_MACHINE\Software\..." for messages and the text form.
    std::string FullName() const;
    std::uint32_t Access() const { return access_; }

    // Opens an existing key at path below this one (an empty path opens this
    // key again with the given rights).
    std::uint32_t Open(std::string_view path, std::uint32_t access, std::unique_ptr<SettingsKey>& key) const;
    // Opens the key at path, creating it and any missing parents first; the
    // class is given to the last key when it is created.
    std::uint32_t Create(std::string_view path, std::uint32_t access, std::unique_ptr<SettingsKey>& key,
                         bool* created = nullptr, std::string_view className = {}) const;
    // Deletes the key at path; AccessDenied when it has subkeys.
    std::uint32_t DeleteSubKey(std::string_view path) const;
    // Deletes the key at path with everything below it; an empty path deletes
    // every subkey and value of this key but keeps the key.
    std::uint32_t DeleteTree(std::string_view path) const;

    // Creates the key at path below this one when it is missing and makes
    // every change of its values at once (SettingsHiveFile::WriteKey).
    std::uint32_t WriteKey(std::string_view path, const std::vector<SettingsValueWrite>& changes) const;

    // Values; the empty name is the key's default value.
    std::uint32_t QueryValue(std::string_view name, SettingsValue& value) const;
    std::uint32_t SetValue(std::string_view name, std::uint32_t type, ConstData data) const;
    std::uint32_t DeleteValue(std::string_view name) const;

    // Enumeration by index; NoMoreItems past the end.
    std::uint32_t EnumerateSubKey(std::uint32_t index, SettingsSubKey& entry) const;
    std::uint32_t EnumerateValue(std::uint32_t index, SettingsValue& value) const;
    std::uint32_t QueryInfo(SettingsKeyInfo& info) const;

    // Writes committed changes through to the hive file.
    std::uint32_t Flush() const;
    // A counter of the key's changes (with subtree: of anything below it too);
    // KeyDeleted once the key is gone. Needs the Notify right.
    std::uint32_t ChangeStamp(bool subtree, std::uint64_t& stamp) const;

private:
    void Locate(std::shared_ptr<SettingsHiveFile>& file, SettingsKeyId& id) const;
    std::uint32_t Require(std::uint32_t right) const;
    std::string ChildPath(std::string_view path) const;

    SettingsHive hive_;
    std::shared_ptr<SettingsHiveFile> file_;
    std::int64_t id_ = 0;  // 0: a predefined root
    std::uint64_t generation_ = 0;
    std::string path_;
    std::uint32_t access_ = SettingsAccess::All;
};
