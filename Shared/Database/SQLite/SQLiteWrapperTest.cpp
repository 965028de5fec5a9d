// The SQLite wrapper on real database files: writing and reading through the
// holders, the error texts, transactions and their rollback, closing.

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "Database/SQLite/SQLiteWrapper.h"
#include "Database/SQLite/SQLiteWrapperInternal.h"
#include "Sharewell/Files/TestFolder.h"

namespace {

std::string ErrorText(const std::function<void()>& action) {
    try {
        action();
    } catch (const SQLite::Error& failure) {
        return failure.what();
    }
    return "no error";
}

class DatabaseSQLiteTest : public TestFolder {
protected:
    void SetUp() override {
        TestFolder::SetUp();
        database_ = SQLite::OpenDatabase(Path("cache.db"));
        SQLite::Execute(database_.get(), "create table results (id integer primary key, sequence integer, text text)");
    }
    void TearDown() override {
        database_.reset();
        TestFolder::TearDown();
    }

    std::int64_t Count() { return SQLite::QueryScalarInt64(database_.get(), "select count(*) from results"); }

    SQLite::DatabaseHolder database_;
};

TEST_F(DatabaseSQLiteTest, WritesInATransactionAndReadsBack) {
    SQLite::StatementHolder insert = SQLite::Prepare(database_.get(), "insert into results values (?, ?, ?)");
    const std::vector<std::string> texts = {"plain",
                                            "Gr\xC3\xBC\xC3\x9F"
                                            "e",
                                            std::string(100000, 'x')};
    {
        SQLite::Transaction transaction(database_.get());
        SQLite::Cursor cursor(insert.get());
        for (int i = 0; i < 3; ++i) {
            SQLite::BindInt(insert.get(), 1, i + 1);
            SQLite::BindInt64(insert.get(), 2, 5000000000LL + i);
            SQLite::BindText(insert.get(), 3, texts[i]);
            EXPECT_EQ(cursor.Step(), SQLITE_DONE);
            EXPECT_EQ(SQLite::GetChangedRowCount(database_.get()), 1);
            cursor.Reset();
        }
        transaction.Commit();
        EXPECT_FALSE(transaction.IsOpen());
    }
    SQLite::StatementHolder select =
        SQLite::Prepare(database_.get(), "select id, sequence, text from results where id >= ? order by id");
    SQLite::BindInt(select.get(), 1, 1);
    SQLite::Cursor cursor(select.get());
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(cursor.Step(), SQLITE_ROW);
        EXPECT_EQ(SQLite::ColumnInt(select.get(), 0), i + 1);
        EXPECT_EQ(SQLite::ColumnInt64(select.get(), 1), 5000000000LL + i);
        EXPECT_EQ(SQLite::ColumnText(select.get(), 2), texts[i]);
    }
    EXPECT_EQ(cursor.Step(), SQLITE_DONE);
    EXPECT_EQ(cursor.GetLastResult(), SQLITE_DONE);
    cursor.Reset();
    EXPECT_EQ(cursor.Step(), SQLITE_ROW);  // runs again after the reset

    SQLite::Execute(database_.get(), "update results set text = null where id > 1");
    EXPECT_EQ(SQLite::GetChangedRowCount(database_.get()), 2);
}

TEST_F(DatabaseSQLiteTest, ExecuteCallsBackForEachRow) {
    SQLite::Execute(database_.get(),
                    "insert into results values (1, 10, 'a'); insert into results values (2, 20, 'b')");
    std::vector<std::string> seen;
    SQLite::Execute(
        database_.get(), "select text from results order by id",
        [](void* argument, int, char** values, char**) {
            static_cast<std::vector<std::string>*>(argument)->push_back(values[0]);
            return 0;
        },
        &seen);
    EXPECT_EQ(seen, (std::vector<std::string>{"a", "b"}));
}

TEST_F(DatabaseSQLiteTest, TransactionRollsBackUnlessCommitted) {
    {
        SQLite::Transaction transaction(database_.get());
        SQLite::Execute(database_.get(), "insert into results values (1, 1, 'x')");
    }
    EXPECT_EQ(Count(), 0);
    // A commit the database refuses leaves the transaction open; its end rolls back.
    SQLite::Execute(database_.get(), "pragma foreign_keys = on");
    SQLite::Execute(database_.get(),
                    "create table refs (id integer references results(id) deferrable initially deferred)");
    {
        SQLite::Transaction transaction(database_.get());
        SQLite::Execute(database_.get(), "insert into results values (2, 2, 'y')");
        SQLite::Execute(database_.get(), "insert into refs values (99)");
        EXPECT_EQ(ErrorText([&] { transaction.Commit(); }), "FOREIGN KEY constraint failed (SQLite error 3-19)");
        EXPECT_TRUE(transaction.IsOpen());
    }
    EXPECT_EQ(Count(), 0);
    EXPECT_EQ(SQLite::QueryScalarInt64(database_.get(), "select count(*) from refs"), 0);
}

TEST_F(DatabaseSQLiteTest, ErrorTexts) {
    EXPECT_EQ(ErrorText([&] { SQLite::Prepare(database_.get(), "selec 1"); }),
              "near \"selec\": syntax error (SQLite error 0-1)");
    SQLite::Execute(database_.get(), "insert into results values (1, 1, 'x')");
    EXPECT_EQ(ErrorText([&] { SQLite::Execute(database_.get(), "insert into results values (1, 1, 'x')"); }),
              "UNIQUE constraint failed: results.id (SQLite error 6-19)");
    EXPECT_EQ(ErrorText([&] { SQLite::OpenDatabase(Path("missing/folder/cache.db")); }),
              "unable to open database file (SQLite error 0-14)");
    // Codes as SQLite defines them: busy, and the extended read error 266.
    EXPECT_STREQ(SQLite::Error(SQLITE_BUSY, "database is locked").what(), "database is locked (SQLite error 0-5)");
    EXPECT_STREQ(SQLite::Error(SQLITE_IOERR_READ, "disk I/O error").what(), "disk I/O error (SQLite error 1-10)");
    EXPECT_EQ(SQLite::Error(SQLITE_IOERR_READ, nullptr).GetResultCode(), 266);
    EXPECT_STREQ(SQLite::Error(SQLITE_IOERR_READ, nullptr).what(), " (SQLite error 1-10)");
    EXPECT_NO_THROW(SQLite::CheckResult(SQLITE_OK, nullptr));
}

TEST_F(DatabaseSQLiteTest, BusyDatabaseAndBusyTimeout) {
    SQLite::DatabaseHolder other = SQLite::OpenDatabase(Path("cache.db"));
    SQLite::Execute(database_.get(), "begin exclusive transaction");
    EXPECT_EQ(ErrorText([&] { SQLite::Execute(other.get(), "insert into results values (1, 1, 'x')"); }),
              "database is locked (SQLite error 0-5)");

    // With a time-out the writer waits for the lock instead.
    SQLite::SetBusyTimeout(other.get(), TimeInterval::Days(365 * 100));  // more than int milliseconds
    std::atomic<bool> written{false};
    std::thread writer([&] {
        SQLite::Execute(other.get(), "insert into results values (1, 1, 'x')");
        written = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    SQLite::Execute(database_.get(), "commit");
    writer.join();
    EXPECT_TRUE(written);
    EXPECT_EQ(Count(), 1);
}

TEST_F(DatabaseSQLiteTest, PrepareTakesTheFirstStatementOnly) {
    SQLite::StatementHolder statement = SQLite::Prepare(
        database_.get(), "insert into results values (1, 1, 'x'); insert into results values (2, 2, 'y')");
    SQLite::Cursor(statement.get()).Step();
    EXPECT_EQ(Count(), 1);
    const std::string text = "select 7; garbage";
    SQLite::StatementHolder counted = SQLite::Prepare(database_.get(), text.c_str(), 8);
    SQLite::Cursor cursor(counted.get());
    EXPECT_EQ(cursor.Step(), SQLITE_ROW);
    EXPECT_EQ(SQLite::ColumnInt(counted.get(), 0), 7);
}

TEST_F(DatabaseSQLiteTest, ScalarQueries) {
    EXPECT_EQ(Count(), 0);
    EXPECT_THROW(SQLite::QueryScalarInt64(database_.get(), "select id from results"), SQLite::ScalarResultExpected);
    SQLite::Execute(database_.get(), "insert into results values (1, 1, 'x'); insert into results values (2, 2, 'y')");
    EXPECT_THROW(SQLite::QueryScalarInt64(database_.get(), "select id from results"), SQLite::ScalarResultExpected);
    EXPECT_EQ(SQLite::QueryScalarInt64(database_.get(), "select max(sequence) from results"), 2);
}

TEST_F(DatabaseSQLiteTest, ClosingWithPreparedStatements) {
    SQLite::CloseDatabase(nullptr);
    sqlite3* raw = SQLite::OpenDatabase(Path("other.db")).release();
    sqlite3_stmt* statement = SQLite::Prepare(raw, "select 1").release();
    EXPECT_EQ(ErrorText([&] { SQLite::CloseDatabase(raw); }),
              "unable to close due to unfinalized statements or unfinished backups (SQLite error 0-5)");
    SQLite::FinalizeStatement(statement);
    SQLite::FinalizeStatement(nullptr);
    EXPECT_NO_THROW(SQLite::CloseDatabase(raw));

    // A holder whose close is refused leaves the database to close with its
    // last statement.
    SQLite::StatementHolder kept;
    {
        SQLite::DatabaseHolder held = SQLite::OpenDatabase(Path("third.db"));
        kept = SQLite::Prepare(held.get(), "select 1");
    }
    SQLite::Cursor cursor(kept.get());
    EXPECT_EQ(cursor.Step(), SQLITE_ROW);
}

}  // namespace
