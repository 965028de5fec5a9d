/*
 * Opens and closes ODBC environments and connections. An environment comes first; its handle goes
 * to Open, which allocates a connection handle, sets the login timeout and connects, one thread at
 * a time. New handles go into shared holders before their return codes are checked, so that a
 * throw frees them. At the end the last copy of a connection disconnects, and the holders then
 * free the handles.
 */
#include "Database/Interface/ODBCHandles.h"

#include <sqlext.h>

#include <array>
#include <mutex>
#include <utility>

#include "Database/Interface/DriverSettings.h"
#include "Database/Interface/ODBCDiagnostics.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/SQLServerList.h"

namespace {

// The PostgreSQL driver sets the process's locale while it connects (to
// learn the client's character set) and sets it back after; setlocale is
// not safe from two threads at once (one thread's call frees the locale
// name the other is reading), so two connects at once could end the
// process. The connects of a process take turns here.
std::mutex& DriverConnectTurn() {
    // A local static is created at the first call, and the language makes that creation
    // thread-safe.
    static std::mutex turn;
    return turn;
}

}  // namespace

AutoODBCEnvironmentHandle::~AutoODBCEnvironmentHandle() {
    if (handle_ != SQL_NULL_HENV) SQLFreeHandle(SQL_HANDLE_ENV, handle_);
}

// ODBC wants an open connection disconnected before its handle is freed; ~ODBCConnection does so
// in its body, before this holder goes.
AutoODBCDatabaseHandle::~AutoODBCDatabaseHandle() {
    if (handle_ != SQL_NULL_HDBC) SQLFreeHandle(SQL_HANDLE_DBC, handle_);
}

ODBCEnvironment::ODBCEnvironment(long odbcVersion) {
    SQLHENV handle = SQL_NULL_HENV;
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &handle);
    // Held before the check, so that a handle allocated with information is freed.
    handle_ = std::make_shared<AutoODBCEnvironmentHandle>(handle);
    CheckODBCReturn(allocated, SQL_NULL_HANDLE, SQL_HANDLE_ENV);
    // Must happen before a connection handle is allocated on the environment. The number itself
    // travels in the pointer argument.
    CheckODBCReturn(
        SQLSetEnvAttr(handle, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(odbcVersion)), 0),
        handle, SQL_HANDLE_ENV);
}

ODBCConnection ODBCEnvironment::Connect(const std::string& connectionString, TimeInterval loginTimeout) const {
    return ODBCConnection(*this, connectionString, loginTimeout);
}

SQLServerList ODBCEnvironment::BrowseSQLServers() const { return SQLServerList(*this); }

// Keeps no share of the environment, so the caller must keep it alive longer than the connection.
ODBCConnection::ODBCConnection(SQLHENV environment, const std::string& connectionString, TimeInterval loginTimeout) {
    Open(environment, connectionString, loginTimeout);
}

ODBCConnection::ODBCConnection(const ODBCEnvironment& environment, const std::string& connectionString,
                               TimeInterval loginTimeout)
    : environment_(environment.handle_) {
    Open(environment.GetHandle(), connectionString, loginTimeout);
}

// A throw here leaves the constructor, so ~ODBCConnection does not run; the members are still
// destroyed, which frees the handle without a disconnect.
void ODBCConnection::Open(SQLHENV environment, const std::string& connectionString, TimeInterval loginTimeout) {
    SQLHDBC handle = SQL_NULL_HDBC;
    const SQLRETURN allocated = SQLAllocHandle(SQL_HANDLE_DBC, environment, &handle);
    if (handle != SQL_NULL_HDBC) handle_ = std::make_shared<AutoODBCDatabaseHandle>(handle);
    CheckODBCReturn(allocated, environment, SQL_HANDLE_ENV);

    // Fractions are cut: 2,500,000 microseconds give 2. Anything below one second gives 0, which
    // in ODBC means no time limit.
    const SQLULEN seconds = static_cast<SQLULEN>(loginTimeout.GetMicroseconds() / 1000000);
    CheckODBCReturn(
        SQLSetConnectAttr(handle, SQL_ATTR_LOGIN_TIMEOUT, reinterpret_cast<SQLPOINTER>(seconds), SQL_IS_UINTEGER),
        handle, SQL_HANDLE_DBC);

    std::string text = WithRequiredDriverSettings(connectionString);
    std::array<SQLCHAR, 4096> completed{};
    SQLSMALLINT completedLength = 0;
    SQLRETURN connected = SQL_ERROR;
    {
        // Held for the connect call alone; the return code is checked after the turn has passed
        // on.
        const std::lock_guard turn(DriverConnectTurn());
        connected =
            SQLDriverConnect(handle, nullptr, reinterpret_cast<SQLCHAR*>(text.data()), SQL_NTS, completed.data(),
                             static_cast<SQLSMALLINT>(completed.size()), &completedLength, SQL_DRIVER_NOPROMPT);
    }
    CheckODBCReturn(connected, handle, SQL_HANDLE_DBC);
}

// The parameter is a copy that takes over the old state in the swaps. Its destructor then releases
// it and disconnects if it was the last, so self-assignment works too.
ODBCConnection& ODBCConnection::operator=(ODBCConnection other) noexcept {
    Swap(other);
    std::swap(environment_, other.environment_);
    std::swap(handle_, other.handle_);
    return *this;
}

ODBCConnection::~ODBCConnection() {
    // The test of handle_ covers an object that was moved from. After this body handle_ is
    // destroyed before environment_, being declared later, so the connection handle is freed
    // before its environment.
    if (ReleaseReference() && handle_) SQLDisconnect(handle_->Get());
}

ODBCStatement ODBCConnection::CreateStatement() const { return ODBCStatement(GetHandle()); }

void ODBCConnection::SetAttribute(SQLINTEGER attribute, SQLINTEGER value) {
    CheckODBCReturn(SQLSetConnectAttr(GetHandle(), attribute, reinterpret_cast<SQLPOINTER>(static_cast<SQLLEN>(value)),
                                      SQL_IS_INTEGER),
                    GetHandle(), SQL_HANDLE_DBC);
}
