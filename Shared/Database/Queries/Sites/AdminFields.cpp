/*
 * Adds file input, deletion and true/false reading on top of GetAdminField and SetAdminField. The
 * two named flags go through GetAdminFieldFlag and count as off until their field is stored.
 */
#include "Database/Queries/Sites/AdminFields.h"

#include "Database/Interface/ODBCBinding.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Files/WholeFiles.h"

void SetAdminFieldFromFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file) {
    SetAdminField(connection, fieldName, ReadFileToString(file));
}

void DeleteAdminField(DatabaseConnection& connection, const std::string& fieldName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(fieldName, 32);
    statement.ExecuteDirect("delete from ADMINFIELDS where FieldName = ?");
}

bool GetAdminFieldFlag(DatabaseConnection& connection, const std::string& fieldName, bool defaultValue) {
    try {
        // The comparison is exact, so "True", "1" or "true" with a line break reads as false. The
        // default does not apply to such contents, even when it is true.
        return GetAdminField(connection, fieldName) == "true";
    } catch (const NoSuchAdminFieldException&) {
        return defaultValue;
    }
}

bool UsePre70ClientCompatibleMIME(DatabaseConnection& connection) {
    return GetAdminFieldFlag(connection, "Z:usePre70ClientCompatibleMIME", false);
}

bool Use701ActionSiteFileNames(DatabaseConnection& connection) {
    return GetAdminFieldFlag(connection, "Z:use701ActionSiteFileNames", false);
}
