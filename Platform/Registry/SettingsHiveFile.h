#pragma once
// One hive of the settings store: an SQLite file under the installation's
// registry folder, shared by every process of the installation. Keys and
// values live in two tables; names compare without regard to ASCII case
// (COLLATE NOCASE). The file runs in WAL mode with a busy timeout, and every
// change is one IMMEDIATE transaction, so several processes may write at once
// without losing each other's writes.
//
// Keys are addressed by their row id, which is never reused, so a handle to a
// key that another process deleted reports KeyDeleted instead of reaching a
// newer key of the same name.

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>
#include <sys/types.h>

#include "Platform/Registry/SettingsTypes.h"

class SettingsDatabase;

class SettingsHiveFile {
public:
    static constexpr std::int64_t kRootKey = 1;

    // The file of a hive under the current installation root:
    // var/registry/machine.db, or var/registry/user-<uid>.db for the
    // effective user id.
    static std::string PathOf(SettingsHive hive);
    // The process's shared object for a hive file (one per path; the
    // connection is opened on first use and again in a child after fork).
    static std::shared_ptr<SettingsHiveFile> For(SettingsHive hive);

    explicit SettingsHiveFile(std::string path);
    SettingsHiveFile(const SettingsHiveFile&) = delete;
    SettingsHiveFile& operator=(const SettingsHiveFile&) = delete;
    ~SettingsHiveFile();

    const std::string& Path() const { return path_; }

    // Every operation answers a SettingsResult code.
    std::uint32_t KeyExists(std::int64_t key);
    std::uint32_t OpenKey(std::int64_t base, std::string_view path, std::int64_t& key);
    std::uint32_t CreateKey(std::int64_t base, std::string_view path, std::string_view className,
                            std::int64_t& key, bool& created);
    // Deletes the key at path below base; with subtree clear it must have no subkeys.
    std::uint32_t DeleteKey(std::int64_t base, std::string_view path, bool subtree);
    // Deletes every subkey and value of a key, keeping the key.
    std::uint32_t ClearKey(std::int64_t key);

    std::uint32_t QueryValue(std::int64_t key, std::string_view name, SettingsValue& value);
    std::uint32_t SetValue(std::int64_t key, std::string_view name, std::uint32_t type, std::string_view data);
    std::uint32_t DeleteValue(std::int64_t key, std::string_view name);

    std::uint32_t EnumerateSubKey(std::int64_t key, std::uint32_t index, SettingsSubKey& entry);
    std::uint32_t EnumerateValue(std::int64_t key, std::uint32_t index, SettingsValue& value);
    std::uint32_t QueryInfo(std::int64_t key, SettingsKeyInfo& info);

    // A number that grows with every change of the key (its values and its
    // list of subkeys) or, with subtree set, of anything below it.
    std::uint32_t ChangeStamp(std::int64_t key, bool subtree, std::uint64_t& stamp);
    // Moves committed changes from the write-ahead log into the main file.
    std::uint32_t Flush();

private:
    template <typename Work>
    std::uint32_t Read(Work work);
    template <typename Work>
    std::uint32_t Write(Work work);

    std::uint32_t Connect();
    void Open();
    bool Exists(std::int64_t key);
    std::uint32_t Resolve(std::int64_t base, std::string_view path, std::int64_t& key);
    void Touch(std::int64_t key, SettingsFileTime now);

    std::string path_;
    std::mutex mutex_;
    std::unique_ptr<SettingsDatabase> database_;
    pid_t owner_ = 0;  // the process that opened database_
};

// The current time as a Win32 file time.
SettingsFileTime CurrentSettingsFileTime();

// Splits a key path at backslashes, skipping empty parts. False when a part
// is longer than a key name may be.
bool SplitSettingsKeyPath(std::string_view path, std::vector<std::string_view>& parts);
