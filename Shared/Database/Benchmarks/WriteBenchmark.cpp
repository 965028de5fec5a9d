// Rows per second written into a stamped table (row-version trigger attached,
// as every replicated table has one) of the private PostgreSQL instance:
// through the ODBC layer row at a time, with parameter arrays, with multi-row
// INSERT statements and with a set-based function taking arrays, and beside
// them through libpq's COPY, all with the same rows in the same run. Each
// iteration writes kRows rows into an empty table; "items_per_second" is the
// figure to compare. README.md has the numbers measured.

#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <sqlext.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "Database/Benchmarks/LibPQReference.h"
#include "Database/Interface/ArrayParameters.h"
#include "Database/Interface/DatabaseTestSupport.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTransaction.h"
#include "Database/RowVersion/RowVersionScheme.h"
#include "Database/SQLite/SQLiteWrapperInternal.h"

namespace {

// A multiple of each batch size registered below, so those runs have no short last batch. The
// loops handle one all the same.
constexpr int kRows = 10000;

// One result row of the kind the fill service writes.
struct Row {
    std::int32_t computerID;
    std::int32_t actionID;
    std::int32_t state;
    std::string text;
};

// Row 100 is computer 100, action 1000 + 3, state 2 and the text result "100" of computer\100. The
// quotes and the backslash make the array and COPY writers escape something in every row. The
// longest text has 30 bytes, well inside the 255 that are bound.
std::vector<Row> MakeRows() {
    std::vector<Row> rows;
    rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const std::string number = std::to_string(i);
        rows.push_back({i, 1000 + i % 97, i % 7, "result \"" + number + "\" of computer\\" + number});
    }
    return rows;
}

// Built once and then read by every method, so they all write identical data.
const std::vector<Row>& Rows() {
    static const std::vector<Row> rows = MakeRows();
    return rows;
}

// A database of the benchmark's own with the table, the scheme and the
// set-based function; one ODBC connection and, when asked, a libpq one.
class BenchmarkDatabase {
public:
    // The row-version scheme has to be installed before rowversion_attach can be called, and the
    // table has to exist before it is attached.
    BenchmarkDatabase() : role_(TestDatabaseRole::OwnDatabase), connection_(role_.Connect()) {
        InstallRowVersionScheme(Handle());
        // Sequence is NOT NULL without a default and no INSERT here names it, so the rows are
        // accepted only because the attached trigger fills it in.
        Execute(
            "CREATE TABLE results ( ComputerID integer NOT NULL, ActionID integer NOT NULL, "
            "State integer NOT NULL, Text text NOT NULL, Sequence bigint NOT NULL )");
        Execute("SELECT rowversion_attach('results')");
        // Has the same columns but no trigger; the default takes its place, so the same column
        // list works for both tables.
        Execute(
            "CREATE TABLE unstamped ( ComputerID integer NOT NULL, ActionID integer NOT NULL, "
            "State integer NOT NULL, Text text NOT NULL, Sequence bigint NOT NULL DEFAULT 0 )");
        // unnest walks the four arrays side by side, one row per position. It would pad a shorter
        // array with nulls, which the NOT NULL columns refuse. The last SELECT is the function's
        // result, the length of the first array.
        Execute(
            "CREATE FUNCTION insert_results(computers integer[], actions integer[], states integer[], "
            "texts text[]) RETURNS integer LANGUAGE sql AS $$ "
            "INSERT INTO results (ComputerID, ActionID, State, Text) "
            "SELECT * FROM unnest(computers, actions, states, texts); "
            "SELECT cardinality(computers) $$");
    }

    SQLHDBC Handle() const { return connection_->GetODBCHandle(); }
    void Execute(const std::string& sql) { ExecuteSQLStatement(Handle(), sql); }
    // TRUNCATE leaves no dead rows behind, so later iterations meet the same empty table as the
    // first.
    void Empty(const char* table) { Execute(std::string("TRUNCATE ") + table); }
    // Returned as text, as the caller compares it with the decimal form of kRows.
    std::string Count(const char* table) {
        ODBCStatement statement(Handle());
        statement.ExecuteDirect(std::string("SELECT count(*) FROM ") + table);
        statement.Fetch();
        std::string count;
        statement.GetStringData(1, count);
        return count;
    }

    PGconn* LibPQ() { return libpq_.Get(); }

private:
    TestDatabaseRole role_;
    std::unique_ptr<DatabaseConnection> connection_;
    // Refers to role_, so it has to stay declared after it. The connection itself is made only
    // when a benchmark asks for LibPQ().
    LibPQReference libpq_{role_};
};

// Runs the benchmark's iterations, each writing all rows into an empty table.
template <typename Write>
void Measure(benchmark::State& state, const char* table, Write write) {
    // Each call gets a new database, created before the loop and so not timed.
    BenchmarkDatabase database;
    for (auto _ : state) {
        // Emptying the table is kept out of the time, which covers the write alone.
        state.PauseTiming();
        database.Empty(table);
        state.ResumeTiming();
        write(database);
    }
    // The table is emptied at the start of each iteration, so what remains is the last one's rows:
    // 10000, however many iterations ran.
    if (database.Count(table) != std::to_string(kRows)) state.SkipWithError("rows were lost");
    state.SetItemsProcessed(state.iterations() * kRows);
}

const char* kInsertOne = "INSERT INTO results (ComputerID, ActionID, State, Text) VALUES (?, ?, ?, ?)";

// The four columns of a row: three integers and a text of at most 255 bytes.
void BindRow(ODBCParameterBinder& parameters, const std::int32_t* computerID, const std::int32_t* actionID,
             const std::int32_t* state, const char* text, SQLLEN textBufferLength, const SQLLEN* textLength) {
    // The order of these calls has to match the question marks of the INSERT. ODBC reads bound
    // variables at execution, not here, so whatever the pointers refer to has to stay in place
    // until then. For parameter arrays they point to the first element.
    parameters.BindInteger(*computerID);
    parameters.BindInteger(*actionID);
    parameters.BindInteger(*state);
    parameters.BindText(text, textBufferLength, 255, textLength);
}

// One prepared INSERT executed once per row.
void WriteRowAtATime(BenchmarkDatabase& database) {
    ODBCStatement statement(database.Handle());
    statement.Prepare(kInsertOne);
    Row current{};
    char text[256];
    SQLLEN textLength = 0;
    ODBCParameterBinder parameters(statement);
    // Bound once, before the loop; each round only overwrites these variables and executes again.
    BindRow(parameters, &current.computerID, &current.actionID, &current.state, text, sizeof text, &textLength);
    for (const Row& row : Rows()) {
        current.computerID = row.computerID;
        current.actionID = row.actionID;
        current.state = row.state;
        // copy adds no terminating null, and bytes of a longer earlier text may remain in the
        // buffer. The length set next tells the driver where the text ends.
        row.text.copy(text, sizeof text - 1);
        textLength = static_cast<SQLLEN>(row.text.size());
        statement.Execute();
    }
}

// With ODBC's default autocommit each of the 10000 inserts is a transaction of its own, so this
// includes the cost of as many commits.
void RowAtATimeAutocommit(benchmark::State& state) { Measure(state, "results", WriteRowAtATime); }

void RowAtATimeInOneTransaction(benchmark::State& state) {
    // The same writes with a single commit at the end; the difference from the autocommit figure
    // is the cost of committing.
    Measure(state, "results", [](BenchmarkDatabase& database) {
        ODBCTransaction transaction(database.Handle());
        WriteRowAtATime(database);
        transaction.Commit();
    });
}

// The same INSERT with column-wise parameter arrays of batch rows.
void ParameterArrays(benchmark::State& state) {
    const auto batch = static_cast<std::size_t>(state.range(0));
    Measure(state, "results", [batch](BenchmarkDatabase& database) {
        constexpr std::size_t kTextWidth = 256;
        // Sized once and never resized, because the statement keeps the addresses of their storage
        // for all batches.
        std::vector<std::int32_t> computers(batch), actions(batch), states(batch);
        // Column-wise arrays need elements of a fixed width, so text i starts at i * 256; the text
        // of row 3 is at byte 768.
        std::vector<char> texts(batch * kTextWidth);
        std::vector<SQLLEN> textLengths(batch);
        ODBCTransaction transaction(database.Handle());
        ODBCStatement statement(database.Handle());
        statement.Prepare(kInsertOne);
        ODBCParameterBinder parameters(statement);
        BindRow(parameters, computers.data(), actions.data(), states.data(), texts.data(), kTextWidth,
                textLengths.data());
        const std::vector<Row>& rows = Rows();
        for (std::size_t first = 0; first < rows.size(); first += batch) {
            // The last batch may be shorter: a batch of 3000 would give 3000, 3000, 3000 and 1000
            // rows.
            const std::size_t count = std::min(batch, rows.size() - first);
            for (std::size_t i = 0; i < count; ++i) {
                const Row& row = rows[first + i];
                computers[i] = row.computerID;
                actions[i] = row.actionID;
                states[i] = row.state;
                row.text.copy(&texts[i * kTextWidth], kTextWidth - 1);
                textLengths[i] = static_cast<SQLLEN>(row.text.size());
            }
            // Set anew for each batch, so a short last one does not send rows left in the arrays
            // from the batch before.
            parameters.SetColumnWiseArray(count);
            statement.Execute();
        }
        transaction.Commit();
    });
}

// INSERT statements of batch rows each ("VALUES (?, ?, ?, ?), (?, ...)"),
// every value a bound parameter.
void MultiRowStatements(benchmark::State& state) {
    const auto batch = static_cast<std::size_t>(state.range(0));
    Measure(state, "results", [batch](BenchmarkDatabase& database) {
        // Prepares an INSERT with one group of placeholders per row; a count of 2 ends in (?, ?,
        // ?, ?), (?, ?, ?, ?). The number of rows is fixed in the text, so each count needs its
        // own statement.
        const auto statementFor = [&database](std::size_t count) {
            std::string sql = "INSERT INTO results (ComputerID, ActionID, State, Text) VALUES ";
            for (std::size_t i = 0; i < count; ++i) sql += i == 0 ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            ODBCStatement statement(database.Handle());
            statement.Prepare(sql);
            return statement;
        };
        // Holds the values of the current batch while they are bound. It keeps its size, so the
        // addresses of the integers and lengths stay valid.
        std::vector<Row> current(batch);
        std::vector<SQLLEN> textLengths(batch);
        std::vector<std::string> texts(batch);
        ODBCTransaction transaction(database.Handle());
        ODBCStatement full = statementFor(batch);
        const std::vector<Row>& rows = Rows();
        for (std::size_t first = 0; first < rows.size(); first += batch) {
            const std::size_t count = std::min(batch, rows.size() - first);
            // Full batches use the statement prepared before the loop; only a shorter last batch
            // pays for preparing another.
            ODBCStatement statement = count == batch ? full : statementFor(count);
            // Bindings are made anew for each batch, since assigning a row may move its string's
            // buffer and the size given for it changes too. A batch of 1000 binds 4000 parameters.
            statement.ResetParameters();
            ODBCParameterBinder parameters(statement);
            for (std::size_t i = 0; i < count; ++i) {
                current[i] = rows[first + i];
                textLengths[i] = static_cast<SQLLEN>(current[i].text.size());
                BindRow(parameters, &current[i].computerID, &current[i].actionID, &current[i].state,
                        current[i].text.data(), static_cast<SQLLEN>(current[i].text.size() + 1), &textLengths[i]);
            }
            statement.Execute();
        }
        transaction.Commit();
    });
}

// insert_results(integer[], integer[], integer[], text[]) with batch rows per
// call, the arrays sent as array literals in four parameters.
void ArrayFunction(benchmark::State& state) {
    const auto batch = static_cast<std::size_t>(state.range(0));
    Measure(state, "results", [batch](BenchmarkDatabase& database) {
        // Declared outside the loop so that the literals bound from them are still there when the
        // statement executes; they are cleared only at the start of the next batch.
        ArrayLiteral arrays[4];
        ODBCTransaction transaction(database.Handle());
        ODBCStatement statement(database.Handle());
        // The parameters go over as text, and the casts turn them into the array types of the
        // function.
        statement.Prepare(
            "SELECT insert_results( CAST( ? AS integer[] ), CAST( ? AS integer[] ), "
            "CAST( ? AS integer[] ), CAST( ? AS text[] ) )");
        ODBCColumnReader columns(statement);
        const std::vector<Row>& rows = Rows();
        for (std::size_t first = 0; first < rows.size(); first += batch) {
            const std::size_t count = std::min(batch, rows.size() - first);
            for (ArrayLiteral& array : arrays) array.Clear();
            for (std::size_t i = 0; i < count; ++i) {
                const Row& row = rows[first + i];
                arrays[0].AddInteger(row.computerID);
                arrays[1].AddInteger(row.actionID);
                arrays[2].AddInteger(row.state);
                arrays[3].AddText(row.text);
            }
            statement.ResetParameters();
            ODBCParameterBinder parameters(statement);
            for (ArrayLiteral& array : arrays) parameters.BindLongText(array.Finish().c_str());
            statement.Execute();
            // The function returns the length of the computers array, so a batch of 1000 has to
            // answer 1000. A mismatch throws before the commit.
            if (!columns.Fetch() || columns.Integer() != static_cast<std::int32_t>(count)) {
                throw std::runtime_error("insert_results lost rows");
            }
            // The call returned a row, and ODBC does not execute a statement again while its
            // cursor is open.
            statement.CloseCursor();
        }
        transaction.Commit();
    });
}

// The rows as COPY text: tab-separated, backslashes escaped.
std::string CopyText() {
    // A tab or newline in a text would need escaping too, but these rows have none. Quotes are
    // ordinary characters in this format. An undoubled backslash would corrupt the data: COPY
    // reads \100 as an octal code and stores an @.
    std::string data;
    for (const Row& row : Rows()) {
        data += std::to_string(row.computerID) + '\t' + std::to_string(row.actionID) + '\t' +
                std::to_string(row.state) + '\t';
        for (const char c : row.text) {
            if (c == '\\') data += '\\';
            data += c;
        }
        data += '\n';
    }
    return data;
}

// Takes ownership of the result and frees it on both paths. The error text belongs to the
// connection, so it can still be read afterwards.
void CheckResult(PGconn* connection, PGresult* result, ExecStatusType expected) {
    const bool ok = PQresultStatus(result) == expected;
    PQclear(result);
    if (!ok) throw std::runtime_error(PQerrorMessage(connection));
}

void Copy(BenchmarkDatabase& database, const char* table) {
    // Built at the first call and shared by both COPY benchmarks.
    static const std::string data = CopyText();
    PGconn* connection = database.LibPQ();
    // The column list leaves out Sequence, which comes from the trigger in one table and from the
    // default in the other.
    const std::string copy = std::string("COPY ") + table + " (ComputerID, ActionID, State, Text) FROM STDIN";
    // Data may be sent only once the server has answered that it is ready to receive it.
    CheckResult(connection, PQexec(connection, copy.c_str()), PGRES_COPY_IN);
    // Sent in chunks of 64 KB, as a program streaming rows would.
    constexpr std::size_t kChunk = 65536;
    // Chunks may end in the middle of a row, as the server treats the data as one stream. Only the
    // last one is shorter than 64 KB.
    for (std::size_t offset = 0; offset < data.size(); offset += kChunk) {
        const std::size_t size = std::min(kChunk, data.size() - offset);
        if (PQputCopyData(connection, data.data() + offset, static_cast<int>(size)) != 1) {
            throw std::runtime_error(PQerrorMessage(connection));
        }
    }
    // The null message ends the data normally; a text here would make the COPY fail on purpose.
    if (PQputCopyEnd(connection, nullptr) != 1) throw std::runtime_error(PQerrorMessage(connection));
    // Errors in the rows themselves are reported only now, in the final result of the command.
    CheckResult(connection, PQgetResult(connection), PGRES_COMMAND_OK);
}

void LibPQCopy(benchmark::State& state) {
    Measure(state, "results", [](BenchmarkDatabase& database) { Copy(database, "results"); });
}

// COPY into the same table without the trigger: what stamping costs.
void LibPQCopyUnstamped(benchmark::State& state) {
    Measure(state, "unstamped", [](BenchmarkDatabase& database) { Copy(database, "unstamped"); });
}

// Rates are taken from the wall clock, because much of the work happens in the server process,
// whose time does not count as CPU time of this one.
BENCHMARK(RowAtATimeAutocommit)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(RowAtATimeInOneTransaction)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(ParameterArrays)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(MultiRowStatements)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// The argument reaches the function as state.range(0); with 10000 all rows go in a single call.
BENCHMARK(ArrayFunction)->Arg(100)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibPQCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LibPQCopyUnstamped)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
