#pragma once
// The identity row of a server database (DBINFO): schema version, server ID
// and database epoch, and the lookups beside it.

#include <cstdint>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/Exceptions.h"

class FailedToSetDatabaseVersion : public ExceptionPL {
public:
    FailedToSetDatabaseVersion() : ExceptionPL("The database version could not be updated.") {}
};

class FailedToResetDatabaseEpoch : public ExceptionPL {
public:
    FailedToResetDatabaseEpoch() : ExceptionPL("The database epoch could not be reset.") {}
};

// "select ServerID from DBINFO"; NothingReturnedFromQuery without a row.
std::uint8_t GetServerID(DatabaseConnection& connection);
// Sets the version of the existing row; FailedToSetDatabaseVersion without one.
void SetDatabaseVersion(DatabaseConnection& connection, const std::string& version);
// Sets version, server ID and a new epoch, inserting the row when there is none.
void SetDatabaseVersionAndServerID(DatabaseConnection& connection, const std::string& version, std::uint8_t serverID);
// Sets the epoch to now; FailedToResetDatabaseEpoch without a row.
void ResetDatabaseEpoch(DatabaseConnection& connection);
// "select max( ServerID ) from REPLICATION_SERVERS"; NothingReturnedFromQuery
// when there is no server (the maximum is NULL).
std::uint8_t GetMaxReplicationServerID(DatabaseConnection& connection);
// The low 8 bits of the admin field "Z:masterDatabaseServerID";
// NoSuchAdminFieldException when it is missing, the numeral parser's
// exception when it is no number.
std::uint8_t GetMasterDatabaseServerID(DatabaseConnection& connection);

class NoSuchAdminFieldException : public ExceptionPL {
public:
    // The field's name is not part of the text: callers show the text as it is.
    explicit NoSuchAdminFieldException(const std::string& /*fieldName*/ = {})
        : ExceptionPL("The requested AdminField does not exist in the database.") {}
};
// The contents of an admin field; NoSuchAdminFieldException when missing.
std::string GetAdminField(DatabaseConnection& connection, const std::string& fieldName);
// Writes an admin field through update_adminfields.
void SetAdminField(DatabaseConnection& connection, const std::string& fieldName, const std::string& contents);
