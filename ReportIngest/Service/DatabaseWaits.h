#pragma once
// What bounds the filling service's waits for the database. A fill pass
// writes over several connections at once and commits only when every one
// has written; a second writer doing the same can hold a lock that one of
// them waits for while waiting itself for a lock the other holds, the
// circle closing through the two clients, where the database cannot see it
// as a deadlock. So every statement of the connected run waits for a lock
// for a bounded time (lock_timeout), every statement of a pass runs for a
// bounded time (statement_timeout), and a stop cancels whatever the run's
// connections are waiting for at once, so that the service ends promptly.

#include <sql.h>

#include <cstdint>
#include <memory>
#include <thread>
#include <vector>

#include "Database/Interface/PostgreSQLSession.h"
#include "ReportIngest/Buffer/PollableEvent.h"

// Sets the session's lock_timeout / statement_timeout (whole seconds; 0 is
// no limit).
void LimitLockWaits(SQLHDBC connection, std::uint32_t seconds);
void LimitLockWaits(PostgreSQLSession& session, std::uint32_t seconds);
void LimitStatementTime(PostgreSQLSession& session, std::uint32_t seconds);

// statement_timeout on an ODBC connection that carries other work besides
// the pass (replication, the daily statements): set while the object lives,
// the session's default again afterwards (a failure then is left to the
// connection's next statement to find).
class PassStatementTimeLimit {
public:
    PassStatementTimeLimit(SQLHDBC connection, std::uint32_t seconds);
    PassStatementTimeLimit(const PassStatementTimeLimit&) = delete;
    PassStatementTimeLimit& operator=(const PassStatementTimeLimit&) = delete;
    ~PassStatementTimeLimit();

private:
    SQLHDBC connection_;
};

// Inside a catch handler: true when the database cut a wait off at one of
// these limits (or cancelled it), so that the same work may well go through
// when tried again.
bool IsDatabaseWaitCutOff();

// The server process behind a connection.
int BackendProcessID(SQLHDBC connection);
int BackendProcessID(PostgreSQLSession& session);

// Once the stop event is signalled, cancels the statements the given server
// processes are running, through a session of its own opened then with the
// keywords given, and again every second while it lives (a statement started
// just after a cancel would otherwise wait its full time).
class StopCancelsDatabaseWaits {
public:
    StopCancelsDatabaseWaits(PostgreSQLSession::Keywords keywords, std::vector<int> backends,
                             const PollableEvent& stop);
    StopCancelsDatabaseWaits(const StopCancelsDatabaseWaits&) = delete;
    StopCancelsDatabaseWaits& operator=(const StopCancelsDatabaseWaits&) = delete;
    ~StopCancelsDatabaseWaits();

private:
    void Watch();
    void CancelAll();

    PostgreSQLSession::Keywords keywords_;
    std::unique_ptr<PostgreSQLSession> session_;  // the watcher's own, from the stop on
    std::vector<int> backends_;
    const PollableEvent& stop_;
    PollableEvent ended_;
    bool cancelFailed_ = false;  // the watcher's own
    std::thread watcher_;
};
