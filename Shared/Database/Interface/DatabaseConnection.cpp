#include "Database/Interface/DatabaseConnection.h"

#include <sqlext.h>

#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Interface/ServerURLs.h"

namespace {

constexpr TimeInterval kLoginTimeout = TimeInterval::Seconds(15);

}  // namespace

DatabaseConnection::DatabaseConnection(const DatabaseConnectionSettings& settings)
    : settings_(settings),
      environment_(std::make_unique<ODBCEnvironment>(SQL_OV_ODBC2)),
      connection_(std::make_unique<ODBCConnection>(*environment_, BuildConnectionString(), kLoginTimeout)),
      connectionTimeout_(kLoginTimeout) {}

DatabaseConnection::~DatabaseConnection() {
    replicationServerURL_ = Stringy();
    connection_.reset();
    environment_.reset();
}

std::string DatabaseConnection::BuildConnectionString() const { return ::BuildConnectionString(settings_); }

void DatabaseConnection::Reconnect() {
    connection_.reset();
    connection_ = std::make_unique<ODBCConnection>(*environment_, BuildConnectionString(), kLoginTimeout);
}

void DatabaseConnection::SetConnectionTimeout(TimeInterval interval) {
    const std::int64_t milliseconds = interval.GetSeconds() * 1000;
    ExecuteSQLStatement(GetODBCHandle(), "SET statement_timeout = " + std::to_string(milliseconds));
    connectionTimeout_ = interval;
}

SQLHDBC DatabaseConnection::GetODBCHandle() const { return connection_ ? connection_->GetHandle() : SQL_NULL_HDBC; }

ODBCConnection& DatabaseConnection::GetODBCConnection() {
    if (!connection_) throw ODBCException("Not connected to the database.");
    return *connection_;
}

Stringy DatabaseConnection::GetReplicationServerURL() {
    if (replicationServerURL_.IsEmpty()) replicationServerURL_ = QueryReplicationServerURL(GetODBCHandle());
    return replicationServerURL_;
}

std::unique_ptr<DatabaseConnection> CreateDatabaseConnection(const DatabaseConnectionSettings& settings) {
    return std::make_unique<DatabaseConnection>(settings);
}

std::unique_ptr<DatabaseConnection> CreateDatabaseConnection(const DatabaseConnection& connection) {
    return std::make_unique<DatabaseConnection>(connection.GetSettings());
}

std::shared_ptr<DatabaseConnection> MakeDatabaseConnection(const DatabaseConnectionSettings& settings) {
    return std::make_shared<DatabaseConnection>(settings);
}
