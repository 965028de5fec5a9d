#pragma once
// Holders of the ODBC environment and connection handles. Every call's return
// code is checked right after it (ODBCDiagnostics.h).

#include <sql.h>

#include <memory>
#include <string>

#include "Sharewell/Base/ReferenceCounterPL.h"
#include "Sharewell/Time/Instant.h"

class ODBCConnection;
class ODBCStatement;
class SQLServerList;

// Owns one environment handle; frees it when destroyed (a null handle is not freed).
class AutoODBCEnvironmentHandle {
public:
    explicit AutoODBCEnvironmentHandle(SQLHENV handle = SQL_NULL_HENV) : handle_(handle) {}
    AutoODBCEnvironmentHandle(const AutoODBCEnvironmentHandle&) = delete;
    AutoODBCEnvironmentHandle& operator=(const AutoODBCEnvironmentHandle&) = delete;
    ~AutoODBCEnvironmentHandle();

    SQLHENV Get() const { return handle_; }

private:
    SQLHENV handle_;
};

// Owns one connection handle; frees it when destroyed (a null handle is not freed).
class AutoODBCDatabaseHandle {
public:
    explicit AutoODBCDatabaseHandle(SQLHDBC handle = SQL_NULL_HDBC) : handle_(handle) {}
    AutoODBCDatabaseHandle(const AutoODBCDatabaseHandle&) = delete;
    AutoODBCDatabaseHandle& operator=(const AutoODBCDatabaseHandle&) = delete;
    ~AutoODBCDatabaseHandle();

    SQLHDBC Get() const { return handle_; }

private:
    SQLHDBC handle_;
};

// An ODBC environment. Copies share the handle, which is freed with the last.
class ODBCEnvironment {
public:
    // Allocates the handle and sets SQL_ATTR_ODBC_VERSION to the version
    // (SQL_OV_ODBC2 or SQL_OV_ODBC3).
    explicit ODBCEnvironment(long odbcVersion);

    SQLHENV GetHandle() const { return handle_->Get(); }

    // Opens a connection on this environment; the connection keeps the
    // environment alive.
    ODBCConnection Connect(const std::string& connectionString, TimeInterval loginTimeout) const;

    // The servers the driver can find (SQLServerList.h).
    SQLServerList BrowseSQLServers() const;

private:
    friend class ODBCConnection;
    std::shared_ptr<AutoODBCEnvironmentHandle> handle_;
};

// An open ODBC connection. Copies share one count; the last copy to go
// disconnects, and the handle is freed when no holder is left.
class ODBCConnection : public ReferenceCounterPL {
public:
    // Allocates a connection handle on the environment, sets the login timeout
    // (whole seconds) and connects with SQLDriverConnect without prompting. The
    // driver settings of DriverSettings.h are appended to the string. A failure
    // throws the mapped exception and frees what was allocated. The connects
    // of a process run one at a time: the driver changes the process's
    // locale while it connects.
    ODBCConnection(SQLHENV environment, const std::string& connectionString, TimeInterval loginTimeout);
    // The same, keeping the environment alive as long as the connection.
    ODBCConnection(const ODBCEnvironment& environment, const std::string& connectionString, TimeInterval loginTimeout);

    ODBCConnection(const ODBCConnection& other) = default;
    ODBCConnection(ODBCConnection&& other) noexcept = default;
    ODBCConnection& operator=(ODBCConnection other) noexcept;
    ~ODBCConnection();

    SQLHDBC GetHandle() const { return handle_ ? handle_->Get() : SQL_NULL_HDBC; }

    // A new statement on this connection.
    ODBCStatement CreateStatement() const;

    // SQLSetConnectAttr with an integer value, checked.
    void SetAttribute(SQLINTEGER attribute, SQLINTEGER value);

private:
    void Open(SQLHENV environment, const std::string& connectionString, TimeInterval loginTimeout);

    std::shared_ptr<AutoODBCEnvironmentHandle> environment_;
    std::shared_ptr<AutoODBCDatabaseHandle> handle_;
};
