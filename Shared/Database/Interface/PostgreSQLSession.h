#pragma once
// A libpq session to the server database beside an ODBC connection, for what
// ODBC cannot do: COPY ... FROM STDIN. It reaches the same database as the
// same login as the ODBC connection it is opened beside (read from that
// connection: server, port, database, user), with the settings' password,
// password file, TLS mode and application name. Failures raise the exception
// family of the ODBC layer (ODBCErrors.h) from the server's SQLSTATE, so
// callers tell a lost connection, a deadlock or a refused row apart as they
// do for ODBC; a session whose connection is gone raises
// DatabaseConnectionError.
//
// Session temporary tables belong to their session: whatever a transaction
// copies into them must be merged on the same session.

#include <sql.h>
#include <sqltypes.h>

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Interface/ConnectionString.h"

struct pg_conn;
struct pg_result;

class PostgreSQLSession {
public:
    using Keywords = std::vector<std::pair<std::string, std::string>>;
    // One row of a query: NULL as an empty optional.
    using Row = std::vector<std::optional<std::string>>;

    // Connects with the keywords given (libpq's names; client_encoding is
    // always UTF8). DatabaseConnectionError when the server cannot be reached
    // or refuses the login.
    explicit PostgreSQLSession(const Keywords& keywords);
    PostgreSQLSession(const PostgreSQLSession&) = delete;
    PostgreSQLSession& operator=(const PostgreSQLSession&) = delete;
    ~PostgreSQLSession();

    // Runs statements that return no rows (several, separated by ";", when
    // there are no parameters).
    void Execute(const std::string& sql);
    // Runs one statement with text parameters ($1, $2, ...; an empty optional
    // is NULL) and returns its rows as texts.
    std::vector<Row> Query(const std::string& sql, const Row& parameters = {});
    // The first column of the first row of Query, which must be there.
    std::string QueryValue(const std::string& sql, const Row& parameters = {});
    // Sends `data` (rows in the COPY format the statement names) through
    // `COPY ... FROM STDIN`.
    void CopyIn(const std::string& copyStatement, std::string_view data);

    // False once a call found the connection gone.
    bool IsConnected() const;
    pg_conn* Handle() const { return connection_; }

private:
    [[noreturn]] void ThrowFailure(const pg_result* result) const;

    pg_conn* connection_ = nullptr;
};

// A session to the database and as the login of the ODBC connection (which
// was made with the settings): the server's address is the settings' server
// for the driver form, else the driver's server name, else the address the
// server answered on (over a local socket, libpq's default).
std::unique_ptr<PostgreSQLSession> OpenSessionBeside(SQLHDBC connection, const DatabaseConnectionSettings& settings);
// The keywords OpenSessionBeside connects with, for a session opened later
// (from another thread, while the ODBC connection is busy).
PostgreSQLSession::Keywords SessionKeywordsBeside(SQLHDBC connection, const DatabaseConnectionSettings& settings);

// BEGIN on construction; Commit sends COMMIT and raises when the server did
// not commit (a transaction aborted by a failed statement ends in ROLLBACK);
// destruction without a commit rolls back and swallows failures.
class PostgreSQLTransaction {
public:
    explicit PostgreSQLTransaction(PostgreSQLSession& session);
    PostgreSQLTransaction(const PostgreSQLTransaction&) = delete;
    PostgreSQLTransaction& operator=(const PostgreSQLTransaction&) = delete;
    ~PostgreSQLTransaction();

    void Commit();

private:
    PostgreSQLSession& session_;
    bool open_ = true;
};

// Texts in the COPY text format: one row per line, columns separated by tabs,
// "\N" for NULL; a text's backslashes, tabs, line feeds and carriage returns
// escaped, and the text cut at its first NUL byte (as a NUL-terminated
// parameter sends it).
class CopyTextRows {
public:
    void AddInteger(long long value);
    // "YYYY-MM-DD HH:MM:SS", to the second.
    void AddTimestamp(const SQL_TIMESTAMP_STRUCT& value);
    void AddText(std::string_view value);
    void AddNull();
    void EndRow();

    const std::string& Data() const { return data_; }
    std::size_t RowCount() const { return rows_; }
    bool Empty() const { return rows_ == 0; }
    void Clear();

private:
    void Separate();

    std::string data_;
    std::size_t rows_ = 0;
    bool rowStarted_ = false;
};
