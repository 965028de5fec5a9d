/*
 * Sends PostgreSQL timeout settings over ODBC connections and native sessions, recognises the
 * errors those limits raise, and cancels running statements from a watcher thread. The limits are
 * plain SET statements, so they stay with the session until changed or reset. The canceller is
 * given the process numbers of the caller's connections, and its thread sleeps until the stop
 * event or its own end event is set.
 */
#include "ReportIngest/Service/DatabaseWaits.h"

#include <poll.h>

#include <algorithm>
#include <array>
#include <string>
#include <utility>

#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"

namespace {

constexpr int kCancelAgainMilliseconds = 1000;

// PostgreSQL reads a bare number here as milliseconds, so 30 seconds becomes "SET lock_timeout =
// 30000". The product is taken in 64 bits because 5000000 seconds would already wrap in 32.
std::string SetSeconds(const char* name, std::uint32_t seconds) {
    return std::string("SET ") + name + " = " + std::to_string(std::uint64_t{seconds} * 1000);
}

}  // namespace

void LimitLockWaits(SQLHDBC connection, std::uint32_t seconds) {
    ExecuteSQLStatement(connection, SetSeconds("lock_timeout", seconds));
}

void LimitLockWaits(PostgreSQLSession& session, std::uint32_t seconds) {
    session.Execute(SetSeconds("lock_timeout", seconds));
}

void LimitStatementTime(PostgreSQLSession& session, std::uint32_t seconds) {
    session.Execute(SetSeconds("statement_timeout", seconds));
}

PassStatementTimeLimit::PassStatementTimeLimit(SQLHDBC connection, std::uint32_t seconds) : connection_(connection) {
    ExecuteSQLStatement(connection_, SetSeconds("statement_timeout", seconds));
}

PassStatementTimeLimit::~PassStatementTimeLimit() {
    // This may run while a failed pass's exception unwinds; a second one leaving the destructor
    // would end the process.
    try {
        ExecuteSQLStatement(connection_, "RESET statement_timeout");
    } catch (...) {
        // A connection that cannot take this fails its next statement too.
    }
}

bool IsDatabaseWaitCutOff() {
    try {
        // Rethrows the exception being handled to sort it by type; outside a handler this would
        // terminate the process.
        throw;
    } catch (const DatabaseConnectionError&) {
        return false;
    } catch (const ODBCException& error) {
        // 55P03: lock_timeout; 57014: statement_timeout or a cancel.
        return error.GetSQLState() == "55P03" || error.GetSQLState() == "57014";
    } catch (...) {
        return false;
    }
}

int BackendProcessID(SQLHDBC connection) {
    ODBCStatement statement(connection);
    statement.ExecuteDirect("SELECT pg_backend_pid()");
    ODBCColumnReader columns(statement);
    if (!columns.Fetch()) throw ODBCException("The server did not name its process.");
    return columns.Integer();
}

int BackendProcessID(PostgreSQLSession& session) { return std::stoi(session.QueryValue("SELECT pg_backend_pid()")); }

StopCancelsDatabaseWaits::StopCancelsDatabaseWaits(PostgreSQLSession::Keywords keywords, std::vector<int> backends,
                                                   const PollableEvent& stop)
    : keywords_(std::move(keywords)), backends_(std::move(backends)), stop_(stop) {
    // The cancel itself must not hang on a server that does not answer.
    for (const auto& [name, value] :
         PostgreSQLSession::Keywords{{"connect_timeout", "5"}, {"options", "-c statement_timeout=5000"}}) {
        // The caller's own value is dropped first, so each keyword appears once. All of a caller's
        // "options" go with it.
        const auto same = [&name](const auto& keyword) { return keyword.first == name; };
        keywords_.erase(std::remove_if(keywords_.begin(), keywords_.end(), same), keywords_.end());
        keywords_.emplace_back(name, value);
    }
    // Started last, once the keywords that the thread reads are final.
    watcher_ = std::thread([this] { Watch(); });
}

StopCancelsDatabaseWaits::~StopCancelsDatabaseWaits() {
    // Must come before the join: the thread polls without a timeout and would otherwise never
    // return.
    ended_.Set();
    watcher_.join();
}

void StopCancelsDatabaseWaits::Watch() {
    try {
        std::array<pollfd, 2> events{};
        events[0].fd = stop_.GetDescriptor();
        events[0].events = POLLIN;
        events[1].fd = ended_.GetDescriptor();
        events[1].events = POLLIN;
        while (!ended_.IsSet() && !stop_.IsSet()) ::poll(events.data(), events.size(), -1);
        // Skipped when the run ended without a stop, so no session is opened then.
        while (!ended_.IsSet()) {
            CancelAll();
            ended_.WaitMilliseconds(kCancelAgainMilliseconds);
        }
    } catch (...) {
        LogStream("critical") << "The watch that cancels the database's work on stopping ended: "
                              << DescribeCurrentException();
    }
}

void StopCancelsDatabaseWaits::CancelAll() {
    std::string list;
    // Backends 101 and 102 give "101,102", so one statement cancels both.
    for (const int backend : backends_) list += (list.empty() ? "" : ",") + std::to_string(backend);
    try {
        // Opened only now: a session kept open for the whole run would cost
        // a server process and its memory for a moment that seldom comes.
        if (!session_ || !session_->IsConnected()) session_ = std::make_unique<PostgreSQLSession>(keywords_);
        session_->Execute("SELECT pg_cancel_backend(pid) FROM unnest('{" + list + "}'::integer[]) AS pid");
    } catch (...) {
        // Only the first failure is logged; the next round tries again regardless.
        if (!cancelFailed_) {
            LogStream("debug") << "Could not cancel the database's work on stopping: " << DescribeCurrentException();
        }
        cancelFailed_ = true;
    }
}
