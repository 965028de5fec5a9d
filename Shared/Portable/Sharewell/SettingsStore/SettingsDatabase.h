#pragma once
// A thin owner of one SQLite connection and its prepared statements, used by
// the hive files of the settings store. SQLite failures surface as
// SettingsDatabaseError carrying the SQLite result code.

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

struct sqlite3;
struct sqlite3_stmt;

class SettingsDatabaseError {
public:
    explicit SettingsDatabaseError(int code) : code_(code) {}
    int Code() const { return code_; }
    // The Win32 code a caller of the store sees for this failure.
    std::uint32_t ToResult() const;

private:
    int code_;
};

// A prepared statement borrowed from the database's cache; reset and cleared
// when the borrower lets it go.
class SettingsStatement {
public:
    explicit SettingsStatement(sqlite3_stmt* statement) : statement_(statement) {}
    SettingsStatement(const SettingsStatement&) = delete;
    SettingsStatement& operator=(const SettingsStatement&) = delete;
    ~SettingsStatement();

    SettingsStatement& Bind(int index, std::int64_t value);
    SettingsStatement& BindText(int index, std::string_view text);
    SettingsStatement& BindBlob(int index, std::string_view bytes);
    SettingsStatement& BindNull(int index);

    // Runs to the next row: true with a row, false when done.
    bool Step();
    // Runs a statement that returns no rows.
    void Run();

    std::int64_t Integer(int column) const;
    std::string Text(int column) const;  // also reads blobs, byte for byte
    bool IsNull(int column) const;

private:
    sqlite3_stmt* statement_;
};

class SettingsDatabase {
public:
    // Opens (creating when asked) the database file; throws SettingsDatabaseError.
    SettingsDatabase(const std::string& path, bool readOnly);
    SettingsDatabase(const SettingsDatabase&) = delete;
    SettingsDatabase& operator=(const SettingsDatabase&) = delete;
    ~SettingsDatabase();

    // Runs one or more statements without results.
    void Execute(const char* sql);
    // A cached prepared statement for an SQL text with static storage.
    SettingsStatement Prepare(const char* sql);
    // Rows changed by the last statement.
    std::int64_t Changes() const;
    // The row id of the last inserted row.
    std::int64_t LastInsertId() const;
    // Abandons the connection without closing it: used in a child process after
    // fork, where closing the parent's connection must not touch its locks.
    void Abandon() {
        database_ = nullptr;
        statements_.clear();
    }

private:
    sqlite3* database_ = nullptr;
    std::unordered_map<const char*, sqlite3_stmt*> statements_;
};
