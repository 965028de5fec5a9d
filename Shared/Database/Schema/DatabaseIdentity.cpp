#include "Database/Schema/DatabaseIdentity.h"

#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCStatement.h"
#include "Sharewell/Base/Numerals.h"

namespace {

// The first column of the one row a query returns; false for no row or NULL.
bool QueryOptionalText(DatabaseConnection& connection, const std::string& sql, std::string& text) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(sql);
    if (!statement.Fetch()) {
        return false;
    }
    return statement.GetStringData(1, text) >= 0;
}

std::uint8_t QueryServerNumber(DatabaseConnection& connection, const std::string& sql) {
    std::string text;
    if (!QueryOptionalText(connection, sql, text)) {
        throw NothingReturnedFromQuery();
    }
    return static_cast<std::uint8_t>(std::stoul(text));
}

}  // namespace

std::uint8_t GetServerID(DatabaseConnection& connection) {
    return QueryServerNumber(connection, "select ServerID from DBINFO");
}

void SetDatabaseVersion(DatabaseConnection& connection, const std::string& version) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(version, 64);
    statement.ExecuteDirect("update DBINFO set Version = ?");
    if (statement.GetRowCount() == 0) {
        throw FailedToSetDatabaseVersion();
    }
}

void SetDatabaseVersionAndServerID(DatabaseConnection& connection, const std::string& version, std::uint8_t serverID) {
    {
        ODBCStatement statement(connection.GetODBCHandle());
        ODBCParameters parameters(statement);
        parameters.Text(version, 64);
        parameters.SmallInteger(serverID);
        statement.ExecuteDirect(
            "update DBINFO set Version  = ?,  \n\t\t\t\t\tServerID = ?,  \n\t\t\t\t\t"
            "DatabaseEpoch = localtimestamp \n");
        if (statement.GetRowCount() != 0) {
            return;
        }
    }
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(version, 64);
    parameters.SmallInteger(serverID);
    statement.ExecuteDirect(
        "insert into DBINFO ( Version, ServerID, DatabaseEpoch ) \n"
        "values             ( ? \t , ?,\t\t localtimestamp\t   )   ");
}

void ResetDatabaseEpoch(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("update DBINFO set DatabaseEpoch = localtimestamp");
    if (statement.GetRowCount() == 0) {
        throw FailedToResetDatabaseEpoch();
    }
}

std::uint8_t GetMaxReplicationServerID(DatabaseConnection& connection) {
    return QueryServerNumber(connection, "select max( ServerID ) from REPLICATION_SERVERS");
}

std::string GetAdminField(DatabaseConnection& connection, const std::string& fieldName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(fieldName, 32);
    statement.ExecuteDirect("select FieldContents from ADMINFIELDS where FieldName = ?");
    if (!statement.Fetch()) {
        throw NoSuchAdminFieldException(fieldName);
    }
    std::string contents;
    statement.GetStringData(1, contents);
    return contents;
}

void SetAdminField(DatabaseConnection& connection, const std::string& fieldName, const std::string& contents) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(fieldName, 32);
    parameters.Text(contents);
    statement.ExecuteDirect("{call update_adminfields( ?, ? )}");
}

std::uint8_t GetMasterDatabaseServerID(DatabaseConnection& connection) {
    const std::string text = GetAdminField(connection, "Z:masterDatabaseServerID");
    return static_cast<std::uint8_t>(ParseUInt32Numeral(ConstData(text.data(), text.size())) & 0xff);
}
