#include "Sharewell/SettingsStore/SettingsDatabase.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "Sharewell/Base/DescriptorHandle.h"
#include "Sharewell/SettingsStore/SettingsTypes.h"

std::uint32_t SettingsDatabaseError::ToResult() const {
    switch (code_ & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: return SettingsResult::Busy;
        case SQLITE_FULL: return SettingsResult::DiskFull;
        case SQLITE_READONLY:
        case SQLITE_PERM:
        case SQLITE_AUTH:
        case SQLITE_CANTOPEN: return SettingsResult::AccessDenied;
        case SQLITE_NOMEM: return SettingsResult::OutOfMemory;
        case SQLITE_NOTADB: return SettingsResult::BadDatabase;
        case SQLITE_CORRUPT: return SettingsResult::RegistryCorrupt;
        default: return SettingsResult::RegistryIOFailed;
    }
}

namespace {

// How long one process waits for another's write transaction, in polls of
// kBusyPollMicroseconds. Write transactions are short, so a short poll keeps
// several writers moving where SQLite's own timeout sleeps coarsely.
constexpr int kBusyPollMicroseconds = 500;
constexpr int kBusyPolls = 30 * 1000 * 1000 / kBusyPollMicroseconds;  // 30 seconds

int WaitWhileBusy(void*, int polls) {
    if (polls >= kBusyPolls) return 0;
    std::this_thread::sleep_for(
        std::chrono::microseconds(polls < 20 ? kBusyPollMicroseconds / 5 : kBusyPollMicroseconds));
    return 1;
}

void Check(int code) {
    if (code != SQLITE_OK) throw SettingsDatabaseError(code);
}

}  // namespace

SettingsStatement::~SettingsStatement() {
    sqlite3_reset(statement_);
    sqlite3_clear_bindings(statement_);
}

SettingsStatement& SettingsStatement::Bind(int index, std::int64_t value) {
    Check(sqlite3_bind_int64(statement_, index, value));
    return *this;
}

SettingsStatement& SettingsStatement::BindText(int index, std::string_view text) {
    // An empty text must still be a text, not NULL.
    Check(sqlite3_bind_text(statement_, index, text.empty() ? "" : text.data(), static_cast<int>(text.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

SettingsStatement& SettingsStatement::BindBlob(int index, std::string_view bytes) {
    // A zero-length blob must still be a blob, not NULL.
    Check(sqlite3_bind_blob(statement_, index, bytes.empty() ? "" : bytes.data(), static_cast<int>(bytes.size()),
                            SQLITE_TRANSIENT));
    return *this;
}

SettingsStatement& SettingsStatement::BindNull(int index) {
    Check(sqlite3_bind_null(statement_, index));
    return *this;
}

bool SettingsStatement::Step() {
    const int code = sqlite3_step(statement_);
    if (code == SQLITE_ROW) return true;
    if (code == SQLITE_DONE) return false;
    // The extended code of a failed step is on the statement's connection.
    const int extended = sqlite3_extended_errcode(sqlite3_db_handle(statement_));
    throw SettingsDatabaseError(extended ? extended : code);
}

void SettingsStatement::Run() {
    while (Step()) {}
}

std::int64_t SettingsStatement::Integer(int column) const { return sqlite3_column_int64(statement_, column); }

std::string SettingsStatement::Text(int column) const {
    const void* bytes = sqlite3_column_blob(statement_, column);
    const int size = sqlite3_column_bytes(statement_, column);
    if (!bytes || size <= 0) return {};
    return std::string(static_cast<const char*>(bytes), static_cast<std::size_t>(size));
}

bool SettingsStatement::IsNull(int column) const { return sqlite3_column_type(statement_, column) == SQLITE_NULL; }

namespace {

// Settings may hold secrets, so a hive is the owner's alone: created with
// mode 600 before SQLite opens it (its journal files take the same mode), and
// an older hive that others could read is closed to them. A link at the
// hive's place is not followed (another account may own the folder and point
// it at any file): the mode changes on the file opened without following.
void KeepHiveToItsOwner(const std::string& path) {
    if (DescriptorHandle(::open(path.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600)).IsOpen())
        return;
    const DescriptorHandle file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY));
    struct stat status {};
    if (file.IsOpen() && ::fstat(file.Get(), &status) == 0 && S_ISREG(status.st_mode) && status.st_uid == ::geteuid() &&
        (status.st_mode & (S_IRWXG | S_IRWXO)) != 0)
        ::fchmod(file.Get(), status.st_mode & S_IRWXU);
}

}  // namespace

SettingsDatabase::SettingsDatabase(const std::string& path, bool readOnly) {
    if (!readOnly) KeepHiveToItsOwner(path);
    const int flags = (readOnly ? SQLITE_OPEN_READONLY : SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE) |
                      SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_NOFOLLOW;
    const int code = sqlite3_open_v2(path.c_str(), &database_, flags, nullptr);
    if (code != SQLITE_OK) {
        const int extended = database_ ? sqlite3_extended_errcode(database_) : code;
        sqlite3_close_v2(database_);
        database_ = nullptr;
        throw SettingsDatabaseError(extended);
    }
    sqlite3_extended_result_codes(database_, 1);
    // Another process's write transaction is waited for, not reported.
    sqlite3_busy_handler(database_, &WaitWhileBusy, nullptr);
}

SettingsDatabase::~SettingsDatabase() {
    for (auto& entry : statements_) sqlite3_finalize(entry.second);
    if (database_) sqlite3_close_v2(database_);
}

void SettingsDatabase::Execute(const char* sql) {
    const int code = sqlite3_exec(database_, sql, nullptr, nullptr, nullptr);
    if (code != SQLITE_OK) throw SettingsDatabaseError(sqlite3_extended_errcode(database_));
}

SettingsStatement SettingsDatabase::Prepare(const char* sql) {
    auto found = statements_.find(sql);
    if (found != statements_.end()) return SettingsStatement(found->second);
    sqlite3_stmt* statement = nullptr;
    const int code = sqlite3_prepare_v3(database_, sql, -1, SQLITE_PREPARE_PERSISTENT, &statement, nullptr);
    if (code != SQLITE_OK) throw SettingsDatabaseError(sqlite3_extended_errcode(database_));
    statements_.emplace(sql, statement);
    return SettingsStatement(statement);
}

std::int64_t SettingsDatabase::Changes() const { return sqlite3_changes64(database_); }

std::int64_t SettingsDatabase::LastInsertId() const { return sqlite3_last_insert_rowid(database_); }
