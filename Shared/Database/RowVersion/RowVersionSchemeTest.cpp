// The row-version scheme on a real server: stamping, the high-water mark, and
// above all that an incremental reader never misses a row whose transaction
// drew a lower number and committed after the reader read its mark. Each test
// has a database of its own, since counter and registrations are database-wide.

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <ostream>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/RowVersion/RowVersionColumns.h"
#include "Database/RowVersion/RowVersionScheme.h"

namespace {

using Ids = std::vector<int>;

// What a statement that stamps its own rows runs first in its transaction.
const std::string kRegisterOnce =
    "SELECT rowversion_register() WHERE current_setting('vnt_rowversion.registered', true) IS DISTINCT FROM 'on'";

void Execute(DatabaseConnection& connection, const std::string& sql) {
    ExecuteSQLStatement(connection.GetODBCHandle(), sql);
}

std::string QueryText(DatabaseConnection& connection, const std::string& sql) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    if (!statement.Fetch()) throw std::runtime_error("no row from: " + sql);
    std::string text;
    statement.GetStringData(1, text);
    return text;
}

std::int64_t QueryNumber(DatabaseConnection& connection, const std::string& sql) {
    return std::stoll(QueryText(connection, sql));
}

// A store refresh: each pass reads the rows stamped after the last mark up to
// the current one, and keeps the current mark.
class IncrementalReader {
public:
    IncrementalReader(DatabaseConnection& connection, std::string table)
        : connection_(connection), table_(std::move(table)) {}

    Ids Pass() {
        std::uint64_t mark = static_cast<std::uint64_t>(GetDatabaseTimestamp(connection_.GetODBCHandle()));
        if (mark < last_) throw std::runtime_error("the mark went back");
        ODBCStatement statement(connection_.GetODBCHandle());
        statement.Prepare("SELECT id FROM " + table_ + " WHERE Sequence BETWEEN ? AND ? ORDER BY id");
        ODBCParameters parameters(statement);
        BindRowVersionRange(parameters, RowVersionRangeStart(last_), mark);
        statement.Execute();
        ODBCColumnReader columns(statement);
        Ids ids;
        while (columns.Fetch()) ids.push_back(columns.Integer());
        last_ = mark;
        return ids;
    }

    std::uint64_t Last() const { return last_; }

private:
    DatabaseConnection& connection_;
    std::string table_;
    std::uint64_t last_ = 0;
};

class DatabaseRowVersionScheme : public ::testing::Test {
protected:
    void SetUp() override {
        role_ = std::make_unique<TestDatabaseRole>(TestDatabaseRole::OwnDatabase);
        reader_ = role_->Connect();
        InstallRowVersionScheme(reader_->GetODBCHandle());
        CreateTable("items");
    }
    void TearDown() override {
        reader_.reset();
        role_.reset();
    }

    void CreateTable(const std::string& name) {
        Execute(*reader_,
                "CREATE TABLE " + name + " ( id integer PRIMARY KEY, payload text, Sequence bigint NOT NULL )");
        AttachRowVersion(reader_->GetODBCHandle(), name);
    }
    std::int64_t SequenceOf(int id, const std::string& table = "items") {
        return QueryNumber(*reader_, "SELECT Sequence FROM " + table + " WHERE id = " + std::to_string(id));
    }
    std::int64_t Mark() { return GetDatabaseTimestamp(reader_->GetODBCHandle()); }
    std::int64_t CounterValue() { return QueryNumber(*reader_, "SELECT last_value FROM rowversion_counter"); }
    // Registrations of row-version writers that a session holds.
    std::int64_t RegistrationsOf(DatabaseConnection& writer) {
        const std::string pid = QueryText(writer, "SELECT pg_backend_pid()");
        return QueryNumber(*reader_,
                           "SELECT count(*) FROM pg_locks WHERE locktype = 'advisory' AND objsubid = 2 "
                           "AND classid::bigint < 2147483648 AND pid = " +
                               pid);
    }

    std::unique_ptr<TestDatabaseRole> role_;
    std::unique_ptr<DatabaseConnection> reader_;
};

TEST_F(DatabaseRowVersionScheme, InsertsAndUpdatesDrawIncreasingVersions) {
    EXPECT_EQ(Mark(), 0);  // nothing written yet
    Execute(*reader_, "INSERT INTO items (id, payload) VALUES (1, 'a'), (2, 'b')");
    const std::int64_t first = SequenceOf(1);
    EXPECT_GT(SequenceOf(2), first);

    // Every update stamps again, also one that changes nothing, and a value
    // given by the statement is replaced.
    Execute(*reader_, "UPDATE items SET payload = payload WHERE id = 1");
    EXPECT_GT(SequenceOf(1), SequenceOf(2));
    Execute(*reader_, "UPDATE items SET Sequence = 1 WHERE id = 2");
    EXPECT_GT(SequenceOf(2), SequenceOf(1));
    Execute(*reader_, "INSERT INTO items (id, Sequence) VALUES (3, 999999)");
    EXPECT_EQ(SequenceOf(3), SequenceOf(2) + 1);

    // With nothing in flight the mark is the last version drawn.
    EXPECT_EQ(Mark(), SequenceOf(3));
}

TEST_F(DatabaseRowVersionScheme, RowsCopiedWithTheirOldNumbersGetNewOnes) {
    Execute(*reader_, "INSERT INTO items (id, payload) VALUES (1, 'a'), (2, 'b')");
    const std::int64_t before = CounterValue();
    // Rows written from rows of the table, numbers and all, as an upgrade
    // copies a table: none keeps a number below the writer's registration.
    Execute(*reader_, "INSERT INTO items (id, payload, Sequence) SELECT id + 10, payload, Sequence FROM items");
    EXPECT_GT(SequenceOf(11), before);
    EXPECT_GT(SequenceOf(12), before);
    EXPECT_NE(SequenceOf(11), SequenceOf(12));
    // The same in a statement that stamps its own rows and gives old ones.
    Execute(*reader_, "BEGIN");
    Execute(*reader_, "SELECT rowversion_register()");
    Execute(*reader_, "SELECT set_config('vnt_rowversion.stamped', 'on', true)");
    Execute(*reader_,
            "INSERT INTO items (id, payload, Sequence) SELECT id + 20, payload, Sequence FROM items "
            "WHERE id < 10");
    Execute(*reader_, "COMMIT");
    EXPECT_GT(SequenceOf(21), SequenceOf(12));
    EXPECT_GT(SequenceOf(22), SequenceOf(12));
    EXPECT_EQ(Mark(), CounterValue());
}

TEST_F(DatabaseRowVersionScheme, NoRowTriggerBeforeInsertsSoCopyInsertsInBatches) {
    // PostgreSQL's COPY inserts row by row into a table with a row trigger
    // before inserts; the scheme registers once per statement instead and
    // draws each row's number as the column's default.
    EXPECT_EQ(QueryNumber(*reader_,
                          "SELECT count(*) FROM pg_trigger WHERE tgrelid = 'items'::regclass AND NOT tgisinternal "
                          "AND (tgtype & 1) = 1 AND (tgtype & 2) = 2 AND (tgtype & 4) = 4"),
              0);  // FOR EACH ROW, BEFORE, INSERT
    EXPECT_EQ(QueryText(*reader_,
                        "SELECT pg_get_expr(adbin, adrelid) FROM pg_attrdef d JOIN pg_attribute a ON "
                        "a.attrelid = d.adrelid AND a.attnum = d.adnum WHERE d.adrelid = 'items'::regclass AND "
                        "a.attname = 'sequence'"),
              "nextval('rowversion_counter'::regclass)");
}

TEST_F(DatabaseRowVersionScheme, AllTablesShareOneCounter) {
    CreateTable("others");
    Execute(*reader_, "INSERT INTO items (id) VALUES (1)");
    Execute(*reader_, "INSERT INTO others (id) VALUES (1)");
    Execute(*reader_, "INSERT INTO items (id) VALUES (2)");
    EXPECT_EQ(SequenceOf(1, "others"), SequenceOf(1) + 1);
    EXPECT_EQ(SequenceOf(2), SequenceOf(1, "others") + 1);
}

// The race: a slow writer draws a number, a fast writer draws a higher one
// and commits, a reader passes, and only then the slow writer commits. The
// slow writer's row must come in the reader's next pass.
struct SlowWrite {
    const char* name;
    const char* statement;
    int id;
};

void PrintTo(const SlowWrite& write, std::ostream* out) { *out << write.name; }

class DatabaseRowVersionRace : public DatabaseRowVersionScheme, public ::testing::WithParamInterface<SlowWrite> {};

TEST_P(DatabaseRowVersionRace, ReaderNeverMissesAWriterThatCommitsLate) {
    const SlowWrite& slow = GetParam();
    auto slowWriter = role_->Connect();
    auto fastWriter = role_->Connect();
    IncrementalReader reader(*reader_, "items");

    Execute(*reader_, "INSERT INTO items (id, payload) VALUES (1, 'existing')");
    EXPECT_EQ(reader.Pass(), Ids{1});

    std::int64_t slowVersion = 0;
    {
        ODBCTransaction transaction(slowWriter->GetODBCHandle());
        Execute(*slowWriter, slow.statement);
        slowVersion = QueryNumber(*slowWriter, "SELECT Sequence FROM items WHERE id = " + std::to_string(slow.id));
        Execute(*fastWriter, "INSERT INTO items (id, payload) VALUES (3, 'fast')");
        ASSERT_LT(slowVersion, SequenceOf(3));

        // The counter alone has passed the slow row: a mark taken from it
        // would let this pass skip that row for good.
        ASSERT_GE(CounterValue(), SequenceOf(3));
        EXPECT_EQ(reader.Pass(), Ids{});
        EXPECT_LT(reader.Last(), static_cast<std::uint64_t>(slowVersion));
        transaction.Commit();
    }

    Ids expected{slow.id, 3};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(reader.Pass(), expected);
    EXPECT_EQ(reader.Last(), static_cast<std::uint64_t>(SequenceOf(3)));
    EXPECT_EQ(reader.Pass(), Ids{});
}

INSTANTIATE_TEST_SUITE_P(Writes, DatabaseRowVersionRace,
                         ::testing::Values(SlowWrite{"Insert", "INSERT INTO items (id, payload) VALUES (2, 'slow')", 2},
                                           SlowWrite{"Update", "UPDATE items SET payload = 'slow' WHERE id = 1", 1}),
                         [](const ::testing::TestParamInfo<SlowWrite>& write) { return write.param.name; });

TEST_F(DatabaseRowVersionScheme, RolledBackWriterStopsHoldingTheMark) {
    auto writer = role_->Connect();
    {
        ODBCTransaction transaction(writer->GetODBCHandle());
        Execute(*writer, "INSERT INTO items (id) VALUES (1)");
        Execute(*reader_, "INSERT INTO items (id) VALUES (2)");
        EXPECT_LT(Mark(), SequenceOf(2));
        transaction.Rollback();
    }
    EXPECT_EQ(Mark(), SequenceOf(2));
}

TEST_F(DatabaseRowVersionScheme, SavepointRolledBackTakesItsRegistrationAlong) {
    auto writer = role_->Connect();
    ODBCTransaction transaction(writer->GetODBCHandle());
    Execute(*writer, "SAVEPOINT before_insert");
    Execute(*writer, "INSERT INTO items (id) VALUES (1)");
    EXPECT_EQ(RegistrationsOf(*writer), 1);
    Execute(*writer, "ROLLBACK TO SAVEPOINT before_insert");
    EXPECT_EQ(RegistrationsOf(*writer), 0);
    EXPECT_EQ(Mark(), CounterValue());

    // The next draw of the transaction registers again.
    Execute(*writer, "INSERT INTO items (id) VALUES (2)");
    EXPECT_EQ(RegistrationsOf(*writer), 1);
    const std::int64_t drawn = QueryNumber(*writer, "SELECT Sequence FROM items WHERE id = 2");
    EXPECT_LT(Mark(), drawn);
    transaction.Commit();
    EXPECT_EQ(Mark(), drawn);
}

TEST_F(DatabaseRowVersionScheme, ATransactionRegistersOnceForAllItsDraws) {
    CreateTable("others");
    auto writer = role_->Connect();
    ODBCTransaction transaction(writer->GetODBCHandle());
    EXPECT_EQ(RegistrationsOf(*writer), 0);
    Execute(*writer, "INSERT INTO items (id) SELECT generate_series(1, 50)");
    const std::int64_t firstDrawn = QueryNumber(*writer, "SELECT min(Sequence) FROM items");
    Execute(*writer, "INSERT INTO others (id) VALUES (1)");
    Execute(*writer, "UPDATE items SET payload = 'x'");
    EXPECT_EQ(RegistrationsOf(*writer), 1);
    // Others' mark stays below the first number the transaction drew.
    EXPECT_EQ(Mark(), firstDrawn - 1);
    transaction.Commit();
    EXPECT_EQ(RegistrationsOf(*writer), 0);
}

TEST_F(DatabaseRowVersionScheme, AWriterSeesItsOwnRowsBelowItsMark) {
    auto writer = role_->Connect();
    auto other = role_->Connect();
    ODBCTransaction transaction(writer->GetODBCHandle());
    Execute(*writer, "INSERT INTO items (id) VALUES (1)");
    const std::int64_t own = QueryNumber(*writer, "SELECT Sequence FROM items WHERE id = 1");
    // Its own uncommitted rows are visible to itself, so they do not hold
    // back its own mark; others still wait for them.
    EXPECT_EQ(GetDatabaseTimestamp(writer->GetODBCHandle()), own);
    EXPECT_EQ(Mark(), own - 1);

    // Another writer in flight holds back both.
    ODBCTransaction otherTransaction(other->GetODBCHandle());
    Execute(*other, "INSERT INTO items (id) VALUES (2)");
    Execute(*writer, "INSERT INTO items (id) VALUES (3)");
    const std::int64_t others = QueryNumber(*other, "SELECT Sequence FROM items WHERE id = 2");
    EXPECT_EQ(GetDatabaseTimestamp(writer->GetODBCHandle()), others - 1);
    otherTransaction.Commit();
    transaction.Commit();
    EXPECT_EQ(Mark(), SequenceOf(3));
}

TEST_F(DatabaseRowVersionScheme, InstallingAgainKeepsTheCounter) {
    Execute(*reader_, "INSERT INTO items (id) VALUES (1)");
    InstallRowVersionScheme(reader_->GetODBCHandle());
    Execute(*reader_, "INSERT INTO items (id) VALUES (2)");
    EXPECT_EQ(SequenceOf(2), SequenceOf(1) + 1);
    Execute(*reader_, "UPDATE items SET payload = 'once' WHERE id = 1");  // one trigger, one draw
    EXPECT_EQ(SequenceOf(1), SequenceOf(2) + 1);
}

TEST_F(DatabaseRowVersionScheme, AttachRefusesTablesWithoutABigintSequence) {
    Execute(*reader_, "CREATE TABLE no_column ( id integer )");
    Execute(*reader_, "CREATE TABLE narrow ( id integer, Sequence integer )");
    Execute(*reader_, "CREATE TABLE quoted ( id integer, \"Sequence\" bigint )");
    for (const char* table : {"no_column", "narrow", "quoted"}) {
        try {
            AttachRowVersion(reader_->GetODBCHandle(), table);
            ADD_FAILURE() << table;
        } catch (const ODBCException& failure) {
            EXPECT_EQ(failure.GetSQLState(), "42703") << table;
        }
    }
    EXPECT_THROW(AttachRowVersion(reader_->GetODBCHandle(), "missing"), InvalidObjectError);
    // The name is read as a name, never pasted into the statement.
    EXPECT_THROW(AttachRowVersion(reader_->GetODBCHandle(), "items; DROP TABLE items"), ODBCException);
    Execute(*reader_, "INSERT INTO items (id) VALUES (1)");
}

TEST_F(DatabaseRowVersionScheme, WritersAndReadersNeedNoRightsOnTheSchemeBeyondTheCounter) {
    TestDatabaseRole console;
    struct Revoke {
        TestDatabaseRole& owner;
        const std::string& name;
        ~Revoke() { owner.ExecuteAsAdministrator("DROP OWNED BY " + name); }
    } revoke{*role_, console.GetName()};
    Execute(*reader_, "GRANT SELECT, INSERT, UPDATE ON items TO " + console.GetName());
    Execute(*reader_, "GRANT USAGE ON SEQUENCE rowversion_counter TO " + console.GetName());
    DatabaseConnectionSettings settings = console.Settings();
    settings.Database = role_->GetDatabase();
    DatabaseConnection connection(settings);
    ExecuteSQLStatement(connection.GetODBCHandle(), "SET search_path = public");
    ExecuteSQLStatement(connection.GetODBCHandle(), "INSERT INTO items (id) VALUES (1)");
    EXPECT_EQ(GetDatabaseTimestamp(connection.GetODBCHandle()), SequenceOf(1));
}

// A bulk write may stamp its rows itself: its transaction registers, then
// the statement turns the setting on and draws from the counter. The trigger
// keeps the statement's numbers then, and only then: without the
// registration it stamps as always.
TEST_F(DatabaseRowVersionScheme, AStatementStampsItsOwnRowsOnlyOnceItsTransactionRegistered) {
    auto writer = role_->Connect();
    {
        ODBCTransaction transaction(writer->GetODBCHandle());
        Execute(*writer, "SELECT set_config('vnt_rowversion.stamped', 'on', true)");
        Execute(*writer, "INSERT INTO items (id, Sequence) VALUES (1, 999999)");
        EXPECT_EQ(RegistrationsOf(*writer), 1) << "the trigger registered and stamped";
        transaction.Commit();
    }
    EXPECT_EQ(SequenceOf(1), CounterValue());
    {
        ODBCTransaction transaction(writer->GetODBCHandle());
        Execute(*writer, kRegisterOnce);
        Execute(*writer, "SELECT set_config('vnt_rowversion.stamped', 'on', true)");
        Execute(
            *writer,
            "INSERT INTO items (id, Sequence) SELECT g, nextval('rowversion_counter') FROM generate_series(2, 4) g");
        Execute(*writer, "UPDATE items SET payload = 'again', Sequence = nextval('rowversion_counter') WHERE id = 1");
        Execute(*writer, "SELECT set_config('vnt_rowversion.stamped', 'off', true)");
        EXPECT_EQ(RegistrationsOf(*writer), 1);
        transaction.Commit();
    }
    // One draw per row, none by the trigger.
    EXPECT_EQ(CounterValue(), 5);
    EXPECT_EQ(SequenceOf(1), 5);
    EXPECT_EQ(QueryNumber(*reader_, "SELECT count(DISTINCT Sequence) FROM items WHERE id BETWEEN 2 AND 4"), 3);
}

// How the writers of the race below stamp their rows.
enum class Stamping { ByTrigger, ByStatement, Both };

void PrintTo(Stamping stamping, std::ostream* out) {
    *out << (stamping == Stamping::ByTrigger     ? "ByTrigger"
             : stamping == Stamping::ByStatement ? "ByStatement"
                                                 : "Both");
}

class DatabaseRowVersionWriters : public DatabaseRowVersionScheme, public ::testing::WithParamInterface<Stamping> {};

// Many writers with transactions of one or more rows, some rolled back, and a
// reader passing all the time: every committed row is read exactly once, and
// the mark never goes back. So a reader that has passed a number never finds
// a row at or below it later, whether the trigger or the statement stamped.
TEST_P(DatabaseRowVersionWriters, ConcurrentWritersAndAReaderAgree) {
    constexpr int kWriters = 4;
    constexpr int kTransactionsPerWriter = 40;
    std::mutex mutex;
    std::set<int> committed;
    std::atomic<int> writersLeft{kWriters};
    std::vector<std::unique_ptr<DatabaseConnection>> connections;
    for (int w = 0; w < kWriters; ++w) connections.push_back(role_->Connect());

    std::vector<std::thread> writers;
    std::vector<std::string> failures(kWriters);
    for (int w = 0; w < kWriters; ++w) {
        writers.emplace_back([&, w] {
            try {
                std::mt19937 random(static_cast<unsigned>(w));
                DatabaseConnection& connection = *connections[static_cast<std::size_t>(w)];
                for (int t = 0; t < kTransactionsPerWriter; ++t) {
                    const int rows = 1 + static_cast<int>(random() % 3);
                    const bool keep = random() % 4 != 0;
                    const bool byStatement =
                        GetParam() == Stamping::ByStatement || (GetParam() == Stamping::Both && w % 2 == 1);
                    std::vector<int> ids;
                    ODBCTransaction transaction(connection.GetODBCHandle());
                    if (byStatement) Execute(connection, kRegisterOnce);
                    for (int r = 0; r < rows; ++r) {
                        const int id = (w * kTransactionsPerWriter + t) * 10 + r;
                        if (byStatement) {
                            Execute(connection, "SELECT set_config('vnt_rowversion.stamped', 'on', true)");
                            Execute(connection, "INSERT INTO items (id, Sequence) VALUES (" + std::to_string(id) +
                                                    ", nextval('rowversion_counter'))");
                            Execute(connection, "SELECT set_config('vnt_rowversion.stamped', 'off', true)");
                        } else {
                            Execute(connection, "INSERT INTO items (id) VALUES (" + std::to_string(id) + ")");
                        }
                        ids.push_back(id);
                        std::this_thread::yield();
                    }
                    if (keep) {
                        transaction.Commit();
                        std::lock_guard<std::mutex> lock(mutex);
                        committed.insert(ids.begin(), ids.end());
                    } else {
                        transaction.Rollback();
                    }
                }
            } catch (const std::exception& failure) {
                failures[static_cast<std::size_t>(w)] = failure.what();
            }
            --writersLeft;
        });
    }

    IncrementalReader reader(*reader_, "items");
    std::multiset<int> read;
    std::string readerFailure;
    try {
        while (writersLeft > 0) {
            for (const int id : reader.Pass()) read.insert(id);
        }
    } catch (const std::exception& failure) {
        readerFailure = failure.what();
    }
    for (std::thread& writer : writers) writer.join();
    ASSERT_EQ(readerFailure, "");
    for (const std::string& failure : failures) ASSERT_EQ(failure, "");
    for (const int id : reader.Pass()) read.insert(id);

    EXPECT_EQ(std::set<int>(read.begin(), read.end()), committed);
    EXPECT_EQ(read.size(), committed.size());  // no row twice
    EXPECT_EQ(reader.Last(), static_cast<std::uint64_t>(CounterValue()));
}

INSTANTIATE_TEST_SUITE_P(Stampings, DatabaseRowVersionWriters,
                         ::testing::Values(Stamping::ByTrigger, Stamping::ByStatement, Stamping::Both),
                         [](const ::testing::TestParamInfo<Stamping>& stamping) {
                             std::ostringstream name;
                             PrintTo(stamping.param, &name);
                             return name.str();
                         });

}  // namespace
