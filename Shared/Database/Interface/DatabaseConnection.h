#pragma once
// The one object through which a program reaches the server database: the
// settings, the ODBC environment and the current connection, which can be
// dropped and opened again.

#include <sql.h>

#include <memory>
#include <mutex>
#include <string>

#include "Database/Interface/ConnectionString.h"
#include "Database/Interface/ODBCHandles.h"
#include "Sharewell/Base/Stringy.h"
#include "Sharewell/Time/Instant.h"

class DatabaseConnection {
public:
    // Makes an ODBC 2 environment and connects with a login timeout of 15
    // seconds. Failures throw the ODBC exceptions (DatabaseConnectionError for
    // an unreachable server or a refused login).
    explicit DatabaseConnection(const DatabaseConnectionSettings& settings);
    DatabaseConnection(const DatabaseConnection&) = delete;
    DatabaseConnection& operator=(const DatabaseConnection&) = delete;
    // Frees the cached URL, then disconnects, then frees the environment.
    ~DatabaseConnection();

    // The connection string of the settings (ConnectionString.h).
    std::string BuildConnectionString() const;

    // Drops the current connection and opens a new one on the same
    // environment. On failure the object has no connection until a later
    // reconnect succeeds, and the exception propagates.
    void Reconnect();
    bool IsConnected() const { return connection_ != nullptr; }

    // How long one statement may run; 0 means no limit. This driver has no
    // connection timeout attribute, so the server's statement_timeout of the
    // session is set (in whole seconds). A new connection after Reconnect has
    // the server's default until this is called again.
    void SetConnectionTimeout(TimeInterval interval);
    // The interval last set (15 seconds after construction).
    TimeInterval GetConnectionTimeout() const { return connectionTimeout_; }

    // The current connection's handle (null without a connection).
    SQLHDBC GetODBCHandle() const;
    // A connection runs one statement at a time. Threads that share this
    // object hold this lock from a statement's execution until its rows are
    // read. Take it last: whoever holds it must not wait for a lock whose
    // holder may be waiting for this one.
    std::unique_lock<std::mutex> LockForUse() { return std::unique_lock<std::mutex>(useLock_); }
    ODBCConnection& GetODBCConnection();

    const DatabaseConnectionSettings& GetSettings() const { return settings_; }
    const ConnectionParameters& GetConnectionParameters() const { return settings_; }
    const std::string& GetDSN() const { return settings_.DSN; }
    const std::string& GetUserName() const { return settings_.UID; }
    const std::string& GetPassword() const { return settings_.PWD; }

    // This server's replication URL, queried once (QueryReplicationServerURL)
    // and kept for the object's life, also across reconnects. A failed query
    // propagates and leaves the cache empty.
    Stringy GetReplicationServerURL();

private:
    DatabaseConnectionSettings settings_;
    std::unique_ptr<ODBCEnvironment> environment_;
    std::unique_ptr<ODBCConnection> connection_;
    TimeInterval connectionTimeout_;
    Stringy replicationServerURL_;
    std::mutex useLock_;
};

// A new connection with the settings given, or with another connection's.
std::unique_ptr<DatabaseConnection> CreateDatabaseConnection(const DatabaseConnectionSettings& settings);
std::unique_ptr<DatabaseConnection> CreateDatabaseConnection(const DatabaseConnection& connection);
// The same, held for sharing.
std::shared_ptr<DatabaseConnection> MakeDatabaseConnection(const DatabaseConnectionSettings& settings);
