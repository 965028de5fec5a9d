#include "Store/Property/CacheBookkeeping.h"

void ExecuteOnce(sqlite3_stmt* statement) {
    struct ResetGuard {
        sqlite3_stmt* statement;
        ~ResetGuard() { sqlite3_reset(statement); }
    } guard{statement};
    SQLite::Cursor(statement).Step();
}

CachedComputersTable::CachedComputersTable(sqlite3* database) : database_(database) {
    SQLite::Execute(database_, "create table if not exists COMPUTERS ( ComputerID INTEGER PRIMARY KEY NOT NULL )");
    insert_ = SQLite::Prepare(database_, "insert or ignore into COMPUTERS ( ComputerID ) values ( ? )");
    delete_ = SQLite::Prepare(database_, "delete from COMPUTERS where ComputerID = ?");
}

bool CachedComputersTable::Insert(std::uint32_t computer) {
    SQLite::BindInt(insert_.get(), 1, static_cast<std::int32_t>(computer));
    ExecuteOnce(insert_.get());
    return SQLite::GetChangedRowCount(database_) > 0;
}

bool CachedComputersTable::Delete(std::uint32_t computer) {
    SQLite::BindInt(delete_.get(), 1, static_cast<std::int32_t>(computer));
    ExecuteOnce(delete_.get());
    return SQLite::GetChangedRowCount(database_) > 0;
}

CacheSequenceTable::CacheSequenceTable(sqlite3* database) : database_(database) {
    SQLite::Execute(database_, "create table if not exists SEQUENCE ( Sequence INTEGER PRIMARY KEY NOT NULL )");
}

std::int64_t CacheSequenceTable::Get() {
    SQLite::StatementHolder select = SQLite::Prepare(database_, "select Sequence from SEQUENCE");
    SQLite::Cursor cursor(select.get());
    if (cursor.Step() != SQLITE_ROW) return 0;
    return SQLite::ColumnInt64(select.get(), 0);
}

void CacheSequenceTable::Set(std::int64_t sequence) {
    // Updating the one row whatever it holds, and inserting only into an empty
    // table, keeps one row also when 0 was stored.
    SQLite::StatementHolder update = SQLite::Prepare(database_, "update SEQUENCE set Sequence = ?");
    SQLite::BindInt64(update.get(), 1, sequence);
    ExecuteOnce(update.get());
    if (SQLite::GetChangedRowCount(database_) > 0) return;
    SQLite::StatementHolder insert = SQLite::Prepare(database_, "insert into SEQUENCE ( Sequence ) values ( ? )");
    SQLite::BindInt64(insert.get(), 1, sequence);
    ExecuteOnce(insert.get());
}
