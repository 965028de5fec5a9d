/*
 * Runs statements, parameterised queries and COPY uploads over one libpq connection and turns
 * failed results into the ODBC layer's exceptions. SessionKeywordsBeside asks a live ODBC
 * connection where it is, and the keywords it returns are what a session connects with, at once or
 * later. CopyTextRows builds the text that CopyIn streams to the server, and PostgreSQLTransaction
 * puts BEGIN and COMMIT or ROLLBACK around such work on the same session. The calls block until
 * libpq has handed over the results, so one session does one thing at a time.
 */
#include "Database/Interface/PostgreSQLSession.h"

#include <libpq-fe.h>
#include <sqlext.h>

#include <algorithm>
#include <array>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ODBCTimeStamp.h"

namespace {

// Clears the result on every way out, also when a throw unwinds. PQclear accepts the null that
// libpq returns when it cannot allocate a result. A copy would clear the same result twice, so
// copying is ruled out.
struct ResultHolder {
    explicit ResultHolder(PGresult* r) : result(r) {}
    ~ResultHolder() { PQclear(result); }
    ResultHolder(const ResultHolder&) = delete;
    ResultHolder& operator=(const ResultHolder&) = delete;
    PGresult* result;
};

// Accepts null, which PQconnectdbParams returns when it has no memory for a connection. The
// message is copied out of libpq's buffer, so it outlives the PQfinish that the constructor calls
// before it throws.
ODBCDiagnostic ConnectionDiagnostic(PGconn* connection) {
    ODBCDiagnostic diagnostic;
    diagnostic.sqlState = "08001";
    diagnostic.message = connection ? PQerrorMessage(connection) : "out of memory";
    while (!diagnostic.message.empty() && diagnostic.message.back() == '\n') diagnostic.message.pop_back();
    return diagnostic;
}

// COPY data goes in pieces of this size.
constexpr std::size_t kCopyPiece = 1u << 20;

}  // namespace

PostgreSQLSession::PostgreSQLSession(const Keywords& keywords) {
    std::vector<const char*> names;
    std::vector<const char*> values;
    // The arrays borrow the characters of the caller's strings, so the loop must bind by
    // reference: pointers into a copied pair would dangle after each round.
    for (const auto& [name, value] : keywords) {
        if (name == "client_encoding") continue;
        names.push_back(name.c_str());
        values.push_back(value.c_str());
    }
    names.push_back("client_encoding");
    values.push_back("UTF8");
    // libpq reads both arrays up to the first null name.
    names.push_back(nullptr);
    values.push_back(nullptr);
    // The last argument 0 makes libpq take dbname literally, never as a connection string to be
    // expanded.
    connection_ = PQconnectdbParams(names.data(), values.data(), 0);
    // A refused login still yields a connection object, which has to be finished here: the
    // destructor does not run for a constructor that throws.
    if (connection_ == nullptr || PQstatus(connection_) != CONNECTION_OK) {
        const ODBCDiagnostic diagnostic = ConnectionDiagnostic(connection_);
        PQfinish(connection_);
        connection_ = nullptr;
        throw DatabaseConnectionError(diagnostic);
    }
    // Notices (a temporary table that is there already) are not failures;
    // libpq would print them to the standard error.
    PQsetNoticeProcessor(
        connection_, [](void*, const char*) {}, nullptr);
}

PostgreSQLSession::~PostgreSQLSession() { PQfinish(connection_); }

// PQstatus only reads what libpq last noticed and sends nothing, so an idle session whose server
// has gone still counts as connected.
bool PostgreSQLSession::IsConnected() const { return PQstatus(connection_) == CONNECTION_OK; }

void PostgreSQLSession::ThrowFailure(const PGresult* result) const {
    // The connection is looked at first, because a session ended by the server may also leave a
    // result with its own SQLSTATE, and callers must see the loss rather than that state.
    if (PQstatus(connection_) != CONNECTION_OK) throw DatabaseConnectionError(ConnectionDiagnostic(connection_));
    ODBCDiagnostic diagnostic;
    const char* state = result ? PQresultErrorField(result, PG_DIAG_SQLSTATE) : nullptr;
    // Errors that libpq raises by itself carry no SQLSTATE; they get the general error HY000.
    diagnostic.sqlState = state ? state : "HY000";
    diagnostic.message = result ? PQresultErrorMessage(result) : PQerrorMessage(connection_);
    while (!diagnostic.message.empty() && diagnostic.message.back() == '\n') diagnostic.message.pop_back();
    ThrowODBCDiagnostic(diagnostic);
}

void PostgreSQLSession::Execute(const std::string& sql) {
    // PQexec returns the last result of several statements; an earlier one
    // that failed ends the string there with its error.
    ResultHolder holder(PQexec(connection_, sql.c_str()));
    const ExecStatusType status = holder.result ? PQresultStatus(holder.result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFailure(holder.result);
}

std::vector<PostgreSQLSession::Row> PostgreSQLSession::Query(const std::string& sql, const Row& parameters) {
    std::vector<const char*> values;
    values.reserve(parameters.size());
    for (const std::optional<std::string>& parameter : parameters) {
        // A null pointer is sent as NULL, while an empty text points at its terminator and stays
        // an empty text.
        values.push_back(parameter ? parameter->c_str() : nullptr);
    }
    // Without a type array the server infers the parameter types, so a statement may need a cast
    // such as $1::integer. The final 0 asks for the results as text.
    ResultHolder holder(PQexecParams(connection_, sql.c_str(), static_cast<int>(values.size()), nullptr, values.data(),
                                     nullptr, nullptr, 0));
    const ExecStatusType status = holder.result ? PQresultStatus(holder.result) : PGRES_FATAL_ERROR;
    if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ThrowFailure(holder.result);
    std::vector<Row> rows(static_cast<std::size_t>(PQntuples(holder.result)));
    const int columns = PQnfields(holder.result);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (int column = 0; column < columns; ++column) {
            const int row = static_cast<int>(i);
            // PQgetvalue gives an empty string for NULL too, so only this test keeps the two
            // apart.
            if (PQgetisnull(holder.result, row, column)) {
                rows[i].emplace_back();
            } else {
                rows[i].emplace_back(std::string(PQgetvalue(holder.result, row, column),
                                                 static_cast<std::size_t>(PQgetlength(holder.result, row, column))));
            }
        }
    }
    return rows;
}

std::string PostgreSQLSession::QueryValue(const std::string& sql, const Row& parameters) {
    const std::vector<Row> rows = Query(sql, parameters);
    if (rows.empty() || rows.front().empty()) throw ODBCException("The query returned nothing: " + sql);
    // A NULL comes back as an empty text; a caller who must tell them apart needs Query.
    return rows.front().front().value_or(std::string());
}

void PostgreSQLSession::CopyIn(const std::string& copyStatement, std::string_view data) {
    {
        ResultHolder start(PQexec(connection_, copyStatement.c_str()));
        if (!start.result || PQresultStatus(start.result) != PGRES_COPY_IN) ThrowFailure(start.result);
    }
    bool sent = true;
    // Pieces may end in the middle of a row, since the server joins the stream again. With 2621440
    // bytes the loop sends 1048576, 1048576 and 524288; empty data sends nothing and copies no
    // rows. Each length is at most kCopyPiece, so it fits an int.
    for (std::size_t offset = 0; offset < data.size() && sent; offset += kCopyPiece) {
        const std::size_t length = std::min(kCopyPiece, data.size() - offset);
        sent = PQputCopyData(connection_, data.data() + offset, static_cast<int>(length)) == 1;
    }
    // Ends the copy also after a failed send, so that the session leaves the
    // copy state and the failure below is the server's.
    PQputCopyEnd(connection_, sent ? nullptr : "the data could not be sent");
    std::optional<ResultHolder> failure;
    // libpq takes no new command until PQgetResult has returned null, so the loop runs to the end
    // even after a failure. The first failed result is kept for the exception and the others are
    // cleared.
    while (PGresult* result = PQgetResult(connection_)) {
        if (PQresultStatus(result) != PGRES_COMMAND_OK && !failure) {
            failure.emplace(result);
        } else {
            PQclear(result);
        }
    }
    if (failure) ThrowFailure(failure->result);
    // Reached when the send failed but no result reported it; the text then comes from the
    // connection.
    if (!sent) ThrowFailure(nullptr);
}

std::unique_ptr<PostgreSQLSession> OpenSessionBeside(SQLHDBC connection, const DatabaseConnectionSettings& settings) {
    return std::make_unique<PostgreSQLSession>(SessionKeywordsBeside(connection, settings));
}

PostgreSQLSession::Keywords SessionKeywordsBeside(SQLHDBC connection, const DatabaseConnectionSettings& settings) {
    ODBCStatement statement(connection);
    // Over a local socket both inet functions give NULL: the address becomes an empty text and the
    // port comes from the server's setting.
    statement.ExecuteDirect(
        "SELECT current_database(), session_user, coalesce(host(inet_server_addr()), ''), "
        "coalesce(inet_server_port(), current_setting('port')::integer)");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw ODBCException("The server did not say where it is.");
    // The reader hands out the columns in turn, so these calls must keep the order of the SELECT
    // list.
    const std::string database = columns.Text();
    const std::string user = columns.Text();
    const std::string address = columns.Text();
    const std::int32_t port = columns.Integer();
    statement.CloseCursor();

    std::string host;
    if (!settings.UseDSN && !settings.Server.empty()) {
        // Keeps what stands before a comma: "dbhost,5433" gives "dbhost", and without a comma the
        // whole text stays. The port is the one the server reported.
        host = settings.Server.substr(0, settings.Server.find(','));
    } else {
        std::array<char, 512> name{};
        SQLSMALLINT length = 0;
        const SQLRETURN code =
            SQLGetInfo(connection, SQL_SERVER_NAME, name.data(), static_cast<SQLSMALLINT>(name.size()), &length);
        if (SQL_SUCCEEDED(code)) host = name.data();
    }
    if (host.empty()) host = address;

    PostgreSQLSession::Keywords keywords{
        {"port", std::to_string(port)}, {"dbname", database}, {"user", user}, {"connect_timeout", "15"}};
    // Over a local socket the server gives no address: libpq's own choice
    // (PGHOST, the default socket folder) then holds.
    if (!host.empty()) keywords.emplace_back("host", host);
    // An empty setting adds no keyword, which leaves the choice to libpq's environment variables
    // and defaults.
    if (!settings.PWD.empty()) keywords.emplace_back("password", settings.PWD);
    if (!settings.PasswordFile.empty()) keywords.emplace_back("passfile", settings.PasswordFile);
    if (!settings.SSLMode.empty()) keywords.emplace_back("sslmode", settings.SSLMode);
    if (!settings.APP.empty()) keywords.emplace_back("application_name", settings.APP);
    return keywords;
}

// If BEGIN fails the constructor throws, and no ROLLBACK follows because the destructor does not
// run.
PostgreSQLTransaction::PostgreSQLTransaction(PostgreSQLSession& session) : session_(session) {
    session_.Execute("BEGIN");
}

PostgreSQLTransaction::~PostgreSQLTransaction() {
    if (!open_) return;
    try {
        session_.Execute("ROLLBACK");
    } catch (...) {
        // A lost connection has rolled the transaction back already.
    }
}

void PostgreSQLTransaction::Commit() {
    // Cleared before sending, so the destructor sends no ROLLBACK after a COMMIT that failed.
    open_ = false;
    PGconn* connection = session_.Handle();
    // Sent directly rather than through Execute, which would drop the command tag: a COMMIT
    // answered with ROLLBACK also has the status PGRES_COMMAND_OK, and only the tag shows the
    // difference.
    ResultHolder holder(PQexec(connection, "COMMIT"));
    if (!holder.result || PQresultStatus(holder.result) != PGRES_COMMAND_OK) {
        if (PQstatus(connection) != CONNECTION_OK) throw DatabaseConnectionError(ConnectionDiagnostic(connection));
        ODBCDiagnostic diagnostic;
        const char* state = holder.result ? PQresultErrorField(holder.result, PG_DIAG_SQLSTATE) : nullptr;
        diagnostic.sqlState = state ? state : "HY000";
        diagnostic.message = holder.result ? PQresultErrorMessage(holder.result) : PQerrorMessage(connection);
        ThrowODBCDiagnostic(diagnostic);
    }
    // The server answers COMMIT of an aborted transaction with ROLLBACK.
    if (std::string_view(PQcmdStatus(holder.result)) != "COMMIT") throw ODBCTransactionRolledBack();
}

// Puts the tab before every column but the first. AddInteger(7), AddText("a"), AddNull() and
// EndRow() write 7, tab, a, tab, \N, line feed.
void CopyTextRows::Separate() {
    if (rowStarted_) data_ += '\t';
    rowStarted_ = true;
}

void CopyTextRows::AddInteger(long long value) {
    Separate();
    data_ += std::to_string(value);
}

void CopyTextRows::AddTimestamp(const SQL_TIMESTAMP_STRUCT& value) {
    Separate();
    data_ += FormatSQLTimeStampToSecond(value);
}

void CopyTextRows::AddText(std::string_view value) {
    Separate();
    const std::size_t end = value.find('\0');
    if (end != std::string_view::npos) value = value.substr(0, end);
    // Escaping the backslash keeps the two-character text \N from being read as NULL: it is
    // written as \\N. The bytes of multi-byte UTF-8 characters are all above 0x7F, so they match
    // no case and pass unchanged.
    for (const char c : value) {
        switch (c) {
            case '\\': data_ += "\\\\"; break;
            case '\t': data_ += "\\t"; break;
            case '\n': data_ += "\\n"; break;
            case '\r': data_ += "\\r"; break;
            default: data_ += c;
        }
    }
}

void CopyTextRows::AddNull() {
    Separate();
    // Written directly, since AddText would double the backslash and turn the NULL into a text.
    data_ += "\\N";
}

void CopyTextRows::EndRow() {
    data_ += '\n';
    // The next row must not begin with a tab. Rows count only once ended, so Empty() stays true
    // while the first row is being built.
    rowStarted_ = false;
    ++rows_;
}

void CopyTextRows::Clear() {
    data_.clear();
    rows_ = 0;
    rowStarted_ = false;
}
