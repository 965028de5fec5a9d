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
#include <sys/types.h>
#include <vector>

#include "Sharewell/SettingsStore/SettingsTypes.h"

class SettingsDatabase;

// A key of a hive file: its row, and the connection generation in which the
// row was found (0: valid in every generation, for the root). A hive file that
// was replaced on disk is opened again in a new generation, and rows found
// before then no longer name anything.
struct SettingsKeyId {
    std::int64_t row = 0;
    std::uint64_t generation = 0;
};

class SettingsHiveFile {
public:
    static constexpr std::int64_t kRootRow = 1;
    static constexpr SettingsKeyId kRootKey{kRootRow, 0};

    // The file of a hive under the current installation root:
    // var/registry/machine.db, or var/registry/user-<uid>.db for the
    // effective user id; root's is etc/registry/user-0.db, in a folder only
    // root writes (an earlier var/registry/user-0.db is used while nothing
    // but root can have written it). A hive file that is a link is never
    // followed.
    static std::string PathOf(SettingsHive hive);
    // Whether this process may read (and, with `write`, write) a hive's
    // file, or, while there is none, make it in its folder; false only when
    // access is denied (a folder the store would make is fine), as for a
    // user other than root and the service account, who finds no settings.
    static bool MayAccess(SettingsHive hive, bool write);
    // Makes the folder of a hive's file (or of its lock) and the folders
    // above it; root's own folder is made 0700. A SettingsResult code.
    static std::uint32_t MakeFolderFor(const std::string& path);
    // The process's shared object for a hive file (one per path; the
    // connection is opened on first use and again in a child after fork).
    static std::shared_ptr<SettingsHiveFile> For(SettingsHive hive);

    explicit SettingsHiveFile(std::string path);
    SettingsHiveFile(const SettingsHiveFile&) = delete;
    SettingsHiveFile& operator=(const SettingsHiveFile&) = delete;
    ~SettingsHiveFile();

    const std::string& Path() const { return path_; }

    // Every operation answers a SettingsResult code.
    std::uint32_t KeyExists(SettingsKeyId key);
    std::uint32_t OpenKey(SettingsKeyId base, std::string_view path, SettingsKeyId& key);
    std::uint32_t CreateKey(SettingsKeyId base, std::string_view path, std::string_view className, SettingsKeyId& key,
                            bool& created);
    // Deletes the key at path below base; with subtree clear it must have no subkeys.
    std::uint32_t DeleteKey(SettingsKeyId base, std::string_view path, bool subtree);
    // Deletes every subkey and value of a key, keeping the key.
    std::uint32_t ClearKey(SettingsKeyId key);

    // Creates the key at path below base when it is missing (with its
    // parents) and makes every change of its values, all in one write
    // transaction: no reader sees the key with some of them only, and no
    // other change falls between them. Nothing is written when one fails.
    std::uint32_t WriteKey(SettingsKeyId base, std::string_view path, const std::vector<SettingsValueWrite>& changes);

    std::uint32_t QueryValue(SettingsKeyId key, std::string_view name, SettingsValue& value);
    std::uint32_t SetValue(SettingsKeyId key, std::string_view name, std::uint32_t type, std::string_view data);
    std::uint32_t DeleteValue(SettingsKeyId key, std::string_view name);

    std::uint32_t EnumerateSubKey(SettingsKeyId key, std::uint32_t index, SettingsSubKey& entry);
    std::uint32_t EnumerateValue(SettingsKeyId key, std::uint32_t index, SettingsValue& value);
    std::uint32_t QueryInfo(SettingsKeyId key, SettingsKeyInfo& info);

    // A number that grows with every change of the key (its values and its
    // list of subkeys) or, with subtree set, of anything below it.
    std::uint32_t ChangeStamp(SettingsKeyId key, bool subtree, std::uint64_t& stamp);
    // Moves committed changes from the write-ahead log into the main file.
    std::uint32_t Flush();

private:
    // Run work in a read or write transaction, after checking that the key
    // (or base key) given belongs to the current generation.
    template <typename Work>
    std::uint32_t Read(SettingsKeyId key, Work work);
    template <typename Work>
    std::uint32_t Write(SettingsKeyId key, Work work);

    std::uint32_t Connect();
    // Opens the connection; sameFile keeps the keys of the last connection valid.
    void Open(bool sameFile);
    bool Exists(std::int64_t key);
    std::uint32_t Resolve(std::int64_t base, std::string_view path, std::int64_t& key);
    void Touch(std::int64_t key, SettingsFileTime now);

    std::string path_;
    std::mutex mutex_;
    std::unique_ptr<SettingsDatabase> database_;
    pid_t owner_ = 0;   // the process that opened database_
    dev_t device_ = 0;  // the file database_ has open
    ino_t inode_ = 0;
    std::uint64_t generation_ = 0;  // grows each time the file is opened again
};

// The current time as a Win32 file time.
SettingsFileTime CurrentSettingsFileTime();

// Splits a key path at backslashes, skipping empty parts. False when a part
// is longer than a key name may be.
bool SplitSettingsKeyPath(std::string_view path, std::vector<std::string_view>& parts);
