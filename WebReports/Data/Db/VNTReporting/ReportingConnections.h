#pragma once
// The reporting database's connections: a few open connections that request
// threads lease one at a time, so that pages run their statements side by
// side instead of one after another on one connection.
//
// The object is a lockable: `std::lock_guard lease(connections)` gives the
// calling thread a connection of its own until the guard goes; a thread that
// already holds one (a nested guard, a statement inside a transaction) gets
// the same connection again, so a transaction begun under a lease runs all
// its statements on one connection. A lease takes an idle connection, opens
// a new one while fewer than the limit are open, or waits for one to be given
// back. Without a connection string (never connected, or the version check
// refused the database) a lease holds no connection and `CurrentHandle`
// throws "not connected", as the statements then fail.
//
// `Reset` forgets every connection: idle ones are closed at once, leased ones
// when they are given back (a connection that failed a request may be
// broken, and so may the others of the same database).
//
// Each connection keeps the statements it prepared, by SQL text, so that a
// statement that runs again on it is only executed (one round trip to the
// server instead of three for a statement executed directly). A kept
// statement is lent to one statement object at a time; a statement that
// failed is dropped and prepared afresh when next needed.

#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "Database/Interface/ODBCHandles.h"
#include "Database/Interface/ODBCStatement.h"

// One open connection of the reporting database and the statements prepared on it.
struct ReportingConnection {
    explicit ReportingConnection(std::unique_ptr<ODBCConnection> open) : connection(std::move(open)) {}

    struct Prepared {
        ODBCStatement statement;
        bool lent = false;
    };
    std::unique_ptr<ODBCConnection> connection;
    std::map<std::string, Prepared, std::less<>> prepared;  // freed before the connection
};

// How many prepared statements one connection keeps (the server's statement
// texts are far fewer; texts beyond it run unprepared).
inline constexpr std::size_t kPreparedStatementsPerConnection = 64;

class ReportingConnections {
public:
    ReportingConnections(const ODBCEnvironment& environment, std::size_t limit);
    ReportingConnections(const ReportingConnections&) = delete;
    ReportingConnections& operator=(const ReportingConnections&) = delete;
    ~ReportingConnections();

    // Lockable: lease a connection for the calling thread (re-entrant per
    // thread); opening a new connection may throw the ODBC layer's exceptions,
    // and then nothing is leased.
    void lock();
    void unlock();

    // The calling thread's leased connection; throws DatabaseConnectionError
    // when it holds none (or leases nothing).
    SQLHDBC CurrentHandle() const;

    // A statement for the SQL text on the calling thread's connection: its
    // kept prepared statement (`prepared` true; lent until ReturnStatement),
    // or a new statement that is not kept (`prepared` false: run it
    // directly) when the kept one is lent or the connection keeps enough.
    ODBCStatement LendStatement(const std::string& sql, bool& prepared);
    // Gives a lent statement back, its cursor closed and its parameters
    // dropped; one that failed is dropped.
    void ReturnStatement(const std::string& sql, bool healthy);

    // Makes `connection` (opened and checked by the caller) the first
    // connection of a new set opened with the connection string; connections
    // of the former set are forgotten as by Reset.
    void Install(std::unique_ptr<ODBCConnection> connection, const std::string& connectionString);
    // Forgets every connection (see above); keeps the connection string.
    void Reset();
    // Forgets the connections and the connection string: leases then hold
    // no connection until the next Install.
    void Clear();

    // Open connections of the current set (idle, leased or being opened).
    std::size_t OpenCount() const;
    std::size_t Limit() const { return limit_; }

private:
    // An idle connection, a new one, or nullptr without a connection string;
    // waits while every connection is leased.
    std::unique_ptr<ReportingConnection> TakeConnection(std::uint64_t& generation);
    void GiveBack(std::unique_ptr<ReportingConnection> connection, std::uint64_t generation);
    // Forgets the current set and begins the next with `first` (if any) and,
    // when given, a new connection string.
    void StartNewSet(std::unique_ptr<ODBCConnection> first, const std::string* connectionString);

    const ODBCEnvironment environment_;
    const std::size_t limit_;
    mutable std::mutex mutex_;
    std::condition_variable returned_;
    std::vector<std::unique_ptr<ReportingConnection>> idle_;
    std::size_t open_ = 0;
    std::uint64_t generation_ = 0;
    std::string connectionString_;
};
