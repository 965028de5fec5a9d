/*
 * Keeps a hive as a tree of keys and values in an SQLite file, with one object per file path in
 * the process. Operations on keys and values go through Read or Write, which lock the mutex, let
 * Connect open or verify the connection, compare the handle's generation and run a lambda in one
 * transaction. Exists, Resolve and Touch use database_ directly and so belong inside such a
 * lambda. Touch raises the counters that ChangeStamp answers, and Write signals the process's
 * watchers after a commit. SQLite errors leave as result codes.
 */
#include "Sharewell/SettingsStore/SettingsHiveFile.h"

#include <cerrno>
#include <chrono>
#include <map>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

#include <sqlite3.h>
#include <vector>

#include "Sharewell/Paths/InstallationRoot.h"
#include "Sharewell/SettingsStore/SettingsChangeSignal.h"
#include "Sharewell/SettingsStore/SettingsDatabase.h"

namespace {

// Extra attempts when SQLite answers "busy" without waiting (it does so when
// a wait could deadlock, e.g. while another connection recovers the log).
constexpr int kBusyAttempts = 50;

// AUTOINCREMENT keeps SQLite from reusing the id of a deleted key, so an old handle cannot come to
// mean a newer key. NOCASE makes names equal regardless of ASCII case, and the unique indexes are
// what the ON CONFLICT clauses of the value writes refer to. changes counts changes of the key
// itself, tree_changes those of the key and what lies below it.
const char* const kSchema = R"sql(
CREATE TABLE IF NOT EXISTS keys(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    parent INTEGER REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    class TEXT NOT NULL DEFAULT '',
    last_write INTEGER NOT NULL,
    changes INTEGER NOT NULL DEFAULT 0,
    tree_changes INTEGER NOT NULL DEFAULT 0);
CREATE UNIQUE INDEX IF NOT EXISTS keys_by_parent ON keys(parent, name);
CREATE TABLE IF NOT EXISTS vals(
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    key INTEGER NOT NULL REFERENCES keys(id) ON DELETE CASCADE,
    name TEXT NOT NULL COLLATE NOCASE,
    type INTEGER NOT NULL,
    data BLOB NOT NULL);
CREATE UNIQUE INDEX IF NOT EXISTS vals_by_key ON vals(key, name);
PRAGMA user_version = 1;
)sql";

// Win32 file times count 100 ns ticks from 1601; Unix time starts 11644473600 s later.
constexpr std::uint64_t kFileTimeOfUnixEpoch = 116444736000000000ULL;

// An extended SQLite code carries the primary code in its low byte: 517 (SQLITE_BUSY_SNAPSHOT) &
// 0xFF is 5, which is SQLITE_BUSY.
bool IsBusy(const SettingsDatabaseError& error) {
    const int primary = error.Code() & 0xFF;
    return primary == SQLITE_BUSY || primary == SQLITE_LOCKED;
}

// Creates a folder and its missing parents, the folder itself with the mode
// given; answers a SettingsResult code.
std::uint32_t MakeFolders(const std::string& folder, mode_t mode) {
    std::string partial;
    std::size_t position = 0;
    // For "/a/b" the prefixes are "", "/a" and "/a/b". The empty one, from the leading slash, is
    // skipped, "/a" is made with 0755 and "/a/b" with the mode given.
    while (position <= folder.size()) {
        const std::size_t slash = folder.find('/', position);
        const std::size_t end = slash == std::string::npos ? folder.size() : slash;
        partial = folder.substr(0, end);
        position = end + 1;
        if (partial.empty()) continue;
        // EEXIST counts as success, so a folder that another process makes at the same moment does
        // no harm. An existing folder keeps its mode.
        if (mkdir(partial.c_str(), end == folder.size() ? mode : 0755) != 0 && errno != EEXIST)
            return errno == EACCES || errno == EROFS || errno == EPERM ? SettingsResult::AccessDenied
                                                                       : SettingsResult::PathNotFound;
    }
    return SettingsResult::Success;
}

// Whether nobody but root can have written what lies at the path: root owns
// it, no group or other may write it, and it is no link (a file has no other
// name either). Something missing counts as written by nobody.
bool OnlyRootWrites(const std::string& path, bool folder) {
    struct stat status {};
    // An error other than ENOENT answers false: what cannot be examined is not taken to be root's.
    if (lstat(path.c_str(), &status) != 0) return errno == ENOENT;
    if (status.st_uid != 0 || (status.st_mode & (S_IWGRP | S_IWOTH)) != 0) return false;
    return folder ? S_ISDIR(status.st_mode) : S_ISREG(status.st_mode) && status.st_nlink == 1;
}

// Root's own hive. The registry folder is the service account's, which could
// put a hive of its own there for root's tools to read, so root's lies in a
// folder only root writes. A hive that an earlier version left in the
// registry folder is still used where it is while nothing but root can have
// written it or its log: every folder from the installation root down is
// root's alone (a tree that only root runs, as a developer's).
std::string RootUserHivePath() {
    const std::string name = "/user-0.db";
    const std::string current = RootRegistryDirectory() + name;
    struct stat status {};
    // lstat sees a link itself, so even a dangling link counts as present. An error other than
    // ENOENT also settles on the current place.
    if (lstat(current.c_str(), &status) == 0 || errno != ENOENT) return current;
    const std::string earlier = RegistryDirectory() + name;
    if (lstat(earlier.c_str(), &status) != 0) return current;
    const std::string root = InstallationRoot();
    // The installation root is examined with stat, so it may be reached through a link; the
    // folders below it go through OnlyRootWrites, which accepts no link.
    bool trusted = stat(root.c_str(), &status) == 0 && status.st_uid == 0 &&
                   (status.st_mode & (S_IWGRP | S_IWOTH)) == 0 && OnlyRootWrites(InstallationPath("var"), true) &&
                   OnlyRootWrites(RegistryDirectory(), true);
    // SQLite can hold committed data in the "-wal" file, with "-shm" as its index, so both count
    // as part of the hive. A missing one passes.
    for (const char* suffix : {"", "-wal", "-shm"}) trusted = trusted && OnlyRootWrites(earlier + suffix, false);
    return trusted ? earlier : current;
}

// Prepare caches by the address of the text, not by its characters, so these shared constants let
// several methods use one prepared statement. Two borrowers of one text must not be active
// together, since the first to end resets the statement for both.
const char* const kFindChild = "SELECT id FROM keys WHERE parent = ?1 AND name = ?2";
const char* const kKeyExists = "SELECT 1 FROM keys WHERE id = ?1";

}  // namespace

SettingsFileTime CurrentSettingsFileTime() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    // Nanoseconds divided by 100 give the ticks. One second after the Unix epoch is 10000000
    // ticks, so the result is 116444736010000000.
    const auto ticks = std::chrono::duration_cast<std::chrono::nanoseconds>(sinceEpoch).count() / 100;
    return kFileTimeOfUnixEpoch + static_cast<std::uint64_t>(ticks);
}

// Empty parts are dropped, so "A\\B\" with a doubled and a trailing backslash gives A and B, and
// an empty path gives no parts, which callers take as the base key itself. The parts are views
// into path and last no longer than its characters. After false, parts may hold the names that
// came before the bad one.
bool SplitSettingsKeyPath(std::string_view path, std::vector<std::string_view>& parts) {
    parts.clear();
    while (!path.empty()) {
        const std::size_t slash = path.find('\\');
        const std::string_view part = path.substr(0, slash);
        if (part.size() > kMaxSettingsKeyNameLength || part.find('\0') != std::string_view::npos) return false;
        if (!part.empty()) parts.push_back(part);
        if (slash == std::string_view::npos) break;
        path.remove_prefix(slash + 1);
    }
    return true;
}

std::string SettingsHiveFile::PathOf(SettingsHive hive) {
    if (hive == SettingsHive::LocalMachine) return RegistryDirectory() + "/machine.db";
    // The effective user picks the file: user 1000 gets "/user-1000.db" in the registry folder,
    // while root's place is worked out separately.
    const uid_t user = geteuid();
    if (user == 0) return RootUserHivePath();
    return RegistryDirectory() + "/user-" + std::to_string(user) + ".db";
}

bool SettingsHiveFile::MayAccess(SettingsHive hive, bool write) {
    const std::string file = PathOf(hive);
    const std::string folder = file.substr(0, file.rfind('/'));
    struct stat status {};
    // An existing file decides by its own permissions. The folder is asked when there is no file
    // yet.
    if (::stat(file.c_str(), &status) == 0) return ::access(file.c_str(), write ? R_OK | W_OK : R_OK) == 0;
    if (errno == EACCES) return false;
    // To write, the file would first have to be created, which takes write and search permission
    // on the folder. To read, being able to search it is enough.
    if (::stat(folder.c_str(), &status) == 0) return ::access(folder.c_str(), write ? W_OK | X_OK : X_OK) == 0;
    // With the folder missing too, the answer is yes unless the way to it is barred.
    return errno != EACCES;
}

std::uint32_t SettingsHiveFile::MakeFolderFor(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    // A bare file name, or a file directly under "/", needs no folder made.
    if (slash == std::string::npos || slash == 0) return SettingsResult::Success;
    // Root's own folder is root's alone; the others are shared.
    const std::string folder = path.substr(0, slash);
    return MakeFolders(folder, folder == RootRegistryDirectory() ? 0700 : 0755);
}

std::shared_ptr<SettingsHiveFile> SettingsHiveFile::For(SettingsHive hive) {
    // Never destroyed: handles may outlive static destruction at exit.
    static auto* mutex = new std::mutex;
    static auto* files = new std::map<std::string, std::shared_ptr<SettingsHiveFile>>;
    // The path is worked out on each call, so when it changes the caller gets another object,
    // while holders of the former one keep it.
    const std::string path = PathOf(hive);
    std::lock_guard lock(*mutex);
    std::shared_ptr<SettingsHiveFile>& file = (*files)[path];
    // This opens nothing; the database is opened by Connect on first use.
    if (!file) file = std::make_shared<SettingsHiveFile>(path);
    return file;
}

SettingsHiveFile::SettingsHiveFile(std::string path) : path_(std::move(path)) {}

SettingsHiveFile::~SettingsHiveFile() {
    // A connection inherited across fork belongs to the parent; leave it be.
    if (database_ && owner_ != getpid()) {
        // Abandon forgets the connection and its statements, so the database_ destructor that runs
        // next has nothing to close.
        database_->Abandon();
    }
}

// Opens the file, notes its identity for Connect and, if it is writable, makes sure that the
// schema and the root key exist. sameFile tells whether keys handed out earlier still belong to
// this file. It throws on failure, and Connect then discards the half-opened connection.
void SettingsHiveFile::Open(bool sameFile) {
    database_.reset();
    bool readOnly = false;
    try {
        database_ = std::make_unique<SettingsDatabase>(path_, false);
    } catch (const SettingsDatabaseError& error) {
        // A hive that exists but may not be written (another account's
        // installation) can still be read.
        if (access(path_.c_str(), F_OK) != 0) throw;
        database_ = std::make_unique<SettingsDatabase>(path_, true);
        readOnly = true;
    }
    owner_ = getpid();
    // A new generation makes Read and Write answer KeyDeleted for handles to the former file,
    // whose row ids could mean other keys here.
    if (!sameFile) ++generation_;
    struct stat status;
    if (stat(path_.c_str(), &status) == 0) {
        device_ = status.st_dev;
        inode_ = status.st_ino;
    }
    SettingsDatabase& database = *database_;
    // SQLite keeps this setting per connection and ignores it inside a transaction, so it must
    // come before BEGIN. Without it, deleting a key would leave its subkeys and values behind.
    database.Execute("PRAGMA foreign_keys = ON");
    // The steps below change the file, which a read-only connection cannot do.
    if (readOnly) return;
    // Up to 50 retries with 20 ms between them add about one second of sleep, besides the waiting
    // done by the connection's busy handler.
    for (int attempt = 0;; ++attempt) {
        try {
            database.Execute("PRAGMA journal_mode = WAL");
            database.Execute("PRAGMA synchronous = NORMAL");
            // Taking the write lock before looking at user_version lets one process create the
            // schema; another one waits and then finds it done.
            database.Execute("BEGIN IMMEDIATE");
            break;
        } catch (const SettingsDatabaseError& error) {
            if (!IsBusy(error) || attempt >= kBusyAttempts) throw;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }
    try {
        SettingsStatement version = database.Prepare("PRAGMA user_version");
        // SQLite reports user_version 0 for a new file, and the schema sets it to 1 in the same
        // transaction, so a half-made schema is not taken for a finished one.
        const bool fresh = version.Step() && version.Integer(0) == 0;
        if (fresh) {
            database.Execute(kSchema);
            // The root key has row id 1, an empty name and no parent. That NULL parent is what
            // ends the walk in Touch.
            SettingsStatement root =
                database.Prepare("INSERT OR IGNORE INTO keys(id, parent, name, last_write) VALUES(1, NULL, '', ?1)");
            root.Bind(1, static_cast<std::int64_t>(CurrentSettingsFileTime())).Run();
        }
        database.Execute("COMMIT");
    } catch (...) {
        try {
            // A failing rollback is ignored so that the first error is the one that reaches the
            // caller.
            database.Execute("ROLLBACK");
        } catch (const SettingsDatabaseError&) {}
        throw;
    }
}

// Leaves database_ usable by this process or answers why not. The caller must hold mutex_. There
// are three cases: a connection of this process whose file is still in place is kept, one whose
// file was replaced is dropped, and one inherited across fork is abandoned. The last two, like a
// first use, go on to open the file.
std::uint32_t SettingsHiveFile::Connect() {
    if (database_ && owner_ == getpid()) {
        // A hive file deleted or replaced behind the process's back (by an
        // administrator, or a test that removed its installation root) is
        // opened afresh rather than written to where nobody will look.
        struct stat status;
        // Device and inode together identify the file, so a new file put at the same path is
        // noticed although the name is unchanged.
        if (stat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_)
            return SettingsResult::Success;
        database_.reset();
    }
    bool sameFile = false;
    if (database_) {
        // Inherited across fork: the child needs a connection of its own. The
        // abandoned connection keeps its file open, so an unchanged inode at
        // the path is still the same file and its keys stay valid.
        struct stat status;
        sameFile = stat(path_.c_str(), &status) == 0 && status.st_dev == device_ && status.st_ino == inode_;
        database_->Abandon();
        // The object is deliberately leaked after Abandon has cleared it. Open would otherwise
        // destroy it through database_.reset().
        database_.release();  // NOLINT: the parent's connection must never be closed here
    }
    const std::uint32_t made = MakeFolderFor(path_);
    if (made != SettingsResult::Success) return made;
    try {
        Open(sameFile);
        return SettingsResult::Success;
    } catch (const SettingsDatabaseError& error) {
        // Clearing the pointer makes the next operation try to connect again instead of using a
        // connection that was not fully set up.
        database_.reset();
        return error.ToResult();
    }
}

// Runs work on one consistent state of the hive: a plain BEGIN takes its snapshot at the first
// read, and later statements see the same one. The mutex is held throughout, since the connection
// and its cached statements are shared by the process's threads.
template <typename Work>
std::uint32_t SettingsHiveFile::Read(SettingsKeyId key, Work work) {
    std::lock_guard lock(mutex_);
    const std::uint32_t connected = Connect();
    if (connected != SettingsResult::Success) return connected;
    // Generation 0 skips this check; another handle must come from the file that is open now. The
    // check has to follow Connect, which may have raised generation_.
    if (key.generation != 0 && key.generation != generation_) return SettingsResult::KeyDeleted;
    SettingsDatabase& database = *database_;
    try {
        database.Execute("BEGIN");
        std::uint32_t result = work(database);
        // The transaction is ended with COMMIT whatever work answered, since nothing was changed.
        database.Execute("COMMIT");
        return result;
    } catch (const SettingsDatabaseError& error) {
        try {
            database.Execute("ROLLBACK");
        } catch (const SettingsDatabaseError&) {}
        return error.ToResult();
    }
}

// Runs work as one step that takes effect entirely or not at all. A work that answers anything but
// Success is rolled back, so it may give up halfway without undoing its own changes.
template <typename Work>
std::uint32_t SettingsHiveFile::Write(SettingsKeyId key, Work work) {
    std::uint32_t result = SettingsResult::Success;
    {
        std::lock_guard lock(mutex_);
        const std::uint32_t connected = Connect();
        if (connected != SettingsResult::Success) return connected;
        if (key.generation != 0 && key.generation != generation_) return SettingsResult::KeyDeleted;
        SettingsDatabase& database = *database_;
        for (int attempt = 0;; ++attempt) {
            try {
                // IMMEDIATE takes the write lock at once. With a plain BEGIN, work could read
                // first and then fail when turning its read into a write because another
                // connection wrote in between.
                database.Execute("BEGIN IMMEDIATE");
                break;
            } catch (const SettingsDatabaseError& error) {
                if (!IsBusy(error) || attempt >= kBusyAttempts) return error.ToResult();
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
        }
        try {
            result = work(database);
            database.Execute(result == SettingsResult::Success ? "COMMIT" : "ROLLBACK");
        } catch (const SettingsDatabaseError& error) {
            try {
                // This also covers a COMMIT that failed and left the transaction open, which would
                // make the next BEGIN fail. If SQLite has already rolled back, the error from here
                // is ignored.
                database.Execute("ROLLBACK");
            } catch (const SettingsDatabaseError&) {}
            return error.ToResult();
        }
    }
    // Signalled after the commit and outside the mutex, so a woken watcher finds the new state and
    // need not wait for this thread to release the lock.
    if (result == SettingsResult::Success) SignalSettingsChange();
    return result;
}

bool SettingsHiveFile::Exists(std::int64_t key) {
    SettingsStatement statement = database_->Prepare(kKeyExists);
    return statement.Bind(1, key).Step();
}

// Walks down one name at a time: with base 1 and "A\B", the lookup of A under 1 may give 2, and
// that of B under 2 gives 3. An empty path answers base. key is set on success alone.
std::uint32_t SettingsHiveFile::Resolve(std::int64_t base, std::string_view path, std::int64_t& key) {
    std::vector<std::string_view> parts;
    if (!SplitSettingsKeyPath(path, parts)) return SettingsResult::InvalidParameter;
    // Checked first so that a deleted base answers KeyDeleted; the lookups below would report it
    // as NotFound.
    if (!Exists(base)) return SettingsResult::KeyDeleted;
    std::int64_t current = base;
    for (std::string_view part : parts) {
        // Declared inside the loop, so the shared statement is reset before the next part borrows
        // it.
        SettingsStatement find = database_->Prepare(kFindChild);
        if (!find.Bind(1, current).BindText(2, part).Step()) return SettingsResult::NotFound;
        current = find.Integer(0);
    }
    key = current;
    return SettingsResult::Success;
}

// Records a change at key. In a chain of rows 1, 2 and 3, touching 3 raises changes and last_write
// of row 3 alone, but tree_changes of 3, 2 and 1. It has to run in the transaction of the change
// it records, so that counters and data agree.
void SettingsHiveFile::Touch(std::int64_t key, SettingsFileTime now) {
    database_->Prepare("UPDATE keys SET last_write = ?2, changes = changes + 1 WHERE id = ?1")
        .Bind(1, key)
        .Bind(2, static_cast<std::int64_t>(now))
        .Run();
    // The key and each of its ancestors count a change below them. Walked
    // here rather than in one recursive query, whose temporary tables cost
    // more than the few statements of a key's depth.
    for (std::int64_t current = key;;) {
        database_->Prepare("UPDATE keys SET tree_changes = tree_changes + 1 WHERE id = ?1").Bind(1, current).Run();
        SettingsStatement parent = database_->Prepare("SELECT parent FROM keys WHERE id = ?1");
        // The walk ends at the root, whose parent is NULL, or at a row that does not exist.
        if (!parent.Bind(1, current).Step() || parent.IsNull(0)) break;
        current = parent.Integer(0);
    }
}

std::uint32_t SettingsHiveFile::KeyExists(SettingsKeyId id) {
    const std::int64_t key = id.row;
    return Read(id,
                [&](SettingsDatabase&) { return Exists(key) ? SettingsResult::Success : SettingsResult::KeyDeleted; });
}

std::uint32_t SettingsHiveFile::OpenKey(SettingsKeyId baseId, std::string_view path, SettingsKeyId& key) {
    const std::int64_t base = baseId.row;
    return Read(baseId, [&](SettingsDatabase&) {
        std::int64_t row = 0;
        const std::uint32_t result = Resolve(base, path, row);
        // The handle carries the generation of the open file, which later calls compare.
        if (result == SettingsResult::Success) key = SettingsKeyId{row, generation_};
        return result;
    });
}

// Opens the path and adds the keys that are missing. created tells about the last part alone: if A
// exists and B does not, "A\B" makes B and answers true, while an empty path answers the base key
// and false. className goes to the last key if it is new; keys made on the way get an empty class,
// and an existing key keeps its own.
std::uint32_t SettingsHiveFile::CreateKey(SettingsKeyId baseId, std::string_view path, std::string_view className,
                                          SettingsKeyId& key, bool& created) {
    const std::int64_t base = baseId.row;
    created = false;
    std::vector<std::string_view> parts;
    // Split before Write, so a bad path is refused without connecting or taking a lock.
    if (!SplitSettingsKeyPath(path, parts)) return SettingsResult::InvalidParameter;
    bool createdLast = false;
    const std::uint32_t result = Write(baseId, [&](SettingsDatabase& database) {
        if (!Exists(base)) return SettingsResult::KeyDeleted;
        const SettingsFileTime now = CurrentSettingsFileTime();
        std::int64_t current = base;
        for (std::size_t i = 0; i < parts.size(); ++i) {
            SettingsStatement find = database.Prepare(kFindChild);
            // The lookup ignores ASCII case, so an existing key is found under another spelling
            // and keeps the name it was created with.
            if (find.Bind(1, current).BindText(2, parts[i]).Step()) {
                current = find.Integer(0);
                createdLast = false;
                continue;
            }
            const bool last = i + 1 == parts.size();
            database.Prepare("INSERT INTO keys(parent, name, class, last_write) VALUES(?1, ?2, ?3, ?4)")
                .Bind(1, current)
                .BindText(2, parts[i])
                .BindText(3, last ? className : std::string_view())
                .Bind(4, static_cast<std::int64_t>(now))
                .Run();
            const std::int64_t child = database.LastInsertId();
            // The parent is the key that changed, by gaining a subkey. The new key starts with its
            // counters at 0.
            Touch(current, now);
            current = child;
            createdLast = true;
        }
        key = SettingsKeyId{current, generation_};
        return SettingsResult::Success;
    });
    // Reported after Write has answered, because a failed commit takes the new keys back.
    if (result == SettingsResult::Success) created = createdLast;
    return result;
}

// Creates the missing keys of the path and applies the whole list in one transaction, so no reader
// sees half of it. The list is applied in order, so of two entries with the same name the later
// one decides.
std::uint32_t SettingsHiveFile::WriteKey(SettingsKeyId baseId, std::string_view path,
                                         const std::vector<SettingsValueWrite>& changes) {
    const std::int64_t base = baseId.row;
    std::vector<std::string_view> parts;
    if (!SplitSettingsKeyPath(path, parts)) return SettingsResult::InvalidParameter;
    // The whole list is checked before the transaction begins; one bad name refuses every change
    // in it.
    for (const SettingsValueWrite& change : changes) {
        if (change.name.size() > kMaxSettingsValueNameLength || change.name.find('\0') != std::string::npos)
            return SettingsResult::InvalidParameter;
    }
    return Write(baseId, [&](SettingsDatabase& database) {
        if (!Exists(base)) return SettingsResult::KeyDeleted;
        const SettingsFileTime now = CurrentSettingsFileTime();
        std::int64_t current = base;
        for (const std::string_view part : parts) {
            SettingsStatement find = database.Prepare(kFindChild);
            if (find.Bind(1, current).BindText(2, part).Step()) {
                current = find.Integer(0);
                continue;
            }
            database.Prepare("INSERT INTO keys(parent, name, class, last_write) VALUES(?1, ?2, '', ?3)")
                .Bind(1, current)
                .BindText(2, part)
                .Bind(3, static_cast<std::int64_t>(now))
                .Run();
            const std::int64_t child = database.LastInsertId();
            Touch(current, now);
            current = child;
        }
        for (const SettingsValueWrite& change : changes) {
            if (change.deleted) {
                // Deleting a value that is not there is no error here, unlike in DeleteValue, so
                // the rest of the list still takes effect.
                database.Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2")
                    .Bind(1, current)
                    .BindText(2, change.name)
                    .Run();
                continue;
            }
            database
                .Prepare(
                    "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                    " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data")
                .Bind(1, current)
                .BindText(2, change.name)
                .Bind(3, change.type)
                .BindBlob(4, change.data)
                .Run();
        }
        // One touch covers the list, however long it is. An empty list counts as a change too.
        Touch(current, now);
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::DeleteKey(SettingsKeyId baseId, std::string_view path, bool subtree) {
    const std::int64_t base = baseId.row;
    return Write(baseId, [&](SettingsDatabase& database) {
        std::int64_t key = 0;
        const std::uint32_t found = Resolve(base, path, key);
        if (found != SettingsResult::Success) return found;
        // An empty path on a root handle leads here. The root key has to stay, as other keys
        // descend from it.
        if (key == kRootRow) return SettingsResult::AccessDenied;
        // Without subtree, a key that has subkeys is refused; its values alone do not prevent the
        // deletion.
        if (!subtree) {
            SettingsStatement children = database.Prepare("SELECT 1 FROM keys WHERE parent = ?1 LIMIT 1");
            if (children.Bind(1, key).Step()) return SettingsResult::AccessDenied;
        }
        std::int64_t parent = kRootRow;
        {
            // The parent has to be read before the DELETE, which removes the row that names it.
            SettingsStatement parentOf = database.Prepare("SELECT parent FROM keys WHERE id = ?1");
            if (parentOf.Bind(1, key).Step()) parent = parentOf.Integer(0);
        }
        // The foreign keys cascade, so this one statement also removes the values, the subkeys at
        // any depth and their values.
        database.Prepare("DELETE FROM keys WHERE id = ?1").Bind(1, key).Run();
        // The deleted key's counters went with its row, so the change is recorded at the parent,
        // from where it counts up to the root.
        Touch(parent, CurrentSettingsFileTime());
        return SettingsResult::Success;
    });
}

// Removes the subkeys, with what lies below them, and the values, but keeps the key's own row.
// Handles to the key therefore stay valid, and the root can be emptied this way although DeleteKey
// refuses it.
std::uint32_t SettingsHiveFile::ClearKey(SettingsKeyId id) {
    const std::int64_t key = id.row;
    return Write(id, [&](SettingsDatabase& database) {
        if (!Exists(key)) return SettingsResult::KeyDeleted;
        database.Prepare("DELETE FROM keys WHERE parent = ?1").Bind(1, key).Run();
        database.Prepare("DELETE FROM vals WHERE key = ?1").Bind(1, key).Run();
        Touch(key, CurrentSettingsFileTime());
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::QueryValue(SettingsKeyId id, std::string_view name, SettingsValue& value) {
    const std::int64_t key = id.row;
    return Read(id, [&](SettingsDatabase& database) {
        SettingsStatement find = database.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 AND name = ?2");
        // The key's existence is looked up after a miss alone, which saves a query when the value
        // is found. value is untouched on a miss.
        if (!find.Bind(1, key).BindText(2, name).Step())
            return Exists(key) ? SettingsResult::NotFound : SettingsResult::KeyDeleted;
        // The stored spelling is answered, which can differ in case from the name asked for.
        value.name = find.Text(0);
        value.type = static_cast<std::uint32_t>(find.Integer(1));
        value.data = find.Text(2);
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::SetValue(SettingsKeyId id, std::string_view name, std::uint32_t type,
                                         std::string_view data) {
    const std::int64_t key = id.row;
    if (name.size() > kMaxSettingsValueNameLength || name.find('\0') != std::string_view::npos)
        return SettingsResult::InvalidParameter;
    return Write(id, [&](SettingsDatabase& database) {
        // Looked up first, so that a deleted key answers KeyDeleted instead of failing on the
        // foreign key of vals.
        if (!Exists(key)) return SettingsResult::KeyDeleted;
        // An existing value keeps its place in the enumeration and the case of its name.
        database
            .Prepare(
                "INSERT INTO vals(key, name, type, data) VALUES(?1, ?2, ?3, ?4)"
                " ON CONFLICT(key, name) DO UPDATE SET type = excluded.type, data = excluded.data")
            .Bind(1, key)
            .BindText(2, name)
            .Bind(3, type)
            .BindBlob(4, data)
            .Run();
        Touch(key, CurrentSettingsFileTime());
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::DeleteValue(SettingsKeyId id, std::string_view name) {
    const std::int64_t key = id.row;
    return Write(id, [&](SettingsDatabase& database) {
        if (!Exists(key)) return SettingsResult::KeyDeleted;
        database.Prepare("DELETE FROM vals WHERE key = ?1 AND name = ?2").Bind(1, key).BindText(2, name).Run();
        // The count must be read before Touch, whose updates would replace it. With NotFound the
        // transaction is rolled back and no change is signalled.
        if (database.Changes() == 0) return SettingsResult::NotFound;
        Touch(key, CurrentSettingsFileTime());
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::EnumerateSubKey(SettingsKeyId id, std::uint32_t index, SettingsSubKey& entry) {
    const std::int64_t key = id.row;
    return Read(id, [&](SettingsDatabase& database) {
        // Subkeys come in the order of their upper-cased names, as on Windows.
        SettingsStatement find = database.Prepare(
            "SELECT name, class, last_write FROM keys WHERE parent = ?1 ORDER BY upper(name) LIMIT 1 OFFSET ?2");
        // The index is an offset into the present order, and each call is a transaction of its
        // own. If the first subkey is deleted between two calls, the one that had index 1 has
        // index 0, so a caller that counts upwards would pass over it.
        if (!find.Bind(1, key).Bind(2, index).Step())
            return Exists(key) ? SettingsResult::NoMoreItems : SettingsResult::KeyDeleted;
        entry.name = find.Text(0);
        entry.className = find.Text(1);
        entry.lastWriteTime = static_cast<SettingsFileTime>(find.Integer(2));
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::EnumerateValue(SettingsKeyId id, std::uint32_t index, SettingsValue& value) {
    const std::int64_t key = id.row;
    return Read(id, [&](SettingsDatabase& database) {
        // Values come in the order they were first set.
        SettingsStatement find =
            database.Prepare("SELECT name, type, data FROM vals WHERE key = ?1 ORDER BY id LIMIT 1 OFFSET ?2");
        // Ids grow with each new row, so a value that is deleted and set again moves to the end.
        if (!find.Bind(1, key).Bind(2, index).Step())
            return Exists(key) ? SettingsResult::NoMoreItems : SettingsResult::KeyDeleted;
        value.name = find.Text(0);
        value.type = static_cast<std::uint32_t>(find.Integer(1));
        value.data = find.Text(2);
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::QueryInfo(SettingsKeyId id, SettingsKeyInfo& info) {
    const std::int64_t key = id.row;
    return Read(id, [&](SettingsDatabase& database) {
        SettingsStatement self = database.Prepare("SELECT class, last_write FROM keys WHERE id = ?1");
        if (!self.Bind(1, key).Step()) return SettingsResult::KeyDeleted;
        info.className = self.Text(0);
        info.lastWriteTime = static_cast<SettingsFileTime>(self.Integer(1));
        // length() counts characters for a text and bytes for a blob, so the CAST gives byte
        // lengths: a two-byte UTF-8 letter counts as 2. max over no rows is NULL, which ifnull
        // turns into 0.
        SettingsStatement subKeys = database.Prepare(
            "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0), ifnull(max(length(CAST(class AS BLOB))), 0)"
            " FROM keys WHERE parent = ?1");
        // An aggregate without GROUP BY answers exactly one row even for a key without subkeys, so
        // the result of Step needs no check.
        subKeys.Bind(1, key).Step();
        info.subKeyCount = static_cast<std::uint32_t>(subKeys.Integer(0));
        info.maxSubKeyNameLength = static_cast<std::uint32_t>(subKeys.Integer(1));
        info.maxClassLength = static_cast<std::uint32_t>(subKeys.Integer(2));
        SettingsStatement values = database.Prepare(
            "SELECT count(*), ifnull(max(length(CAST(name AS BLOB))), 0), ifnull(max(length(data)), 0)"
            " FROM vals WHERE key = ?1");
        values.Bind(1, key).Step();
        info.valueCount = static_cast<std::uint32_t>(values.Integer(0));
        info.maxValueNameLength = static_cast<std::uint32_t>(values.Integer(1));
        info.maxValueDataLength = static_cast<std::uint32_t>(values.Integer(2));
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::ChangeStamp(SettingsKeyId id, bool subtree, std::uint64_t& stamp) {
    const std::int64_t key = id.row;
    return Read(id, [&](SettingsDatabase& database) {
        SettingsStatement find = database.Prepare("SELECT changes, tree_changes FROM keys WHERE id = ?1");
        if (!find.Bind(1, key).Step()) return SettingsResult::KeyDeleted;
        // A stamp has meaning when compared with an earlier one of the same key and the same
        // subtree choice. Setting a value in a subkey raises this key's tree_changes but not its
        // changes.
        stamp = static_cast<std::uint64_t>(find.Integer(subtree ? 1 : 0));
        return SettingsResult::Success;
    });
}

std::uint32_t SettingsHiveFile::Flush() {
    std::lock_guard lock(mutex_);
    const std::uint32_t connected = Connect();
    if (connected != SettingsResult::Success) return connected;
    try {
        // Moves committed data from the log into the database file. PASSIVE does not wait for
        // readers or writers, so part of the log may remain. It runs outside Read and Write
        // because SQLite cannot checkpoint within a write transaction.
        database_->Execute("PRAGMA wal_checkpoint(PASSIVE)");
        return SettingsResult::Success;
    } catch (const SettingsDatabaseError& error) {
        return error.ToResult();
    }
}
