#pragma once
// Writes and flag reads of admin fields beside GetAdminField and
// SetAdminField (Database/Schema/DatabaseIdentity.h). Contents are texts as
// stored.

#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"

// The whole file as the field's contents (file errors raise before the
// database is touched).
void SetAdminFieldFromFile(DatabaseConnection& connection, const std::string& fieldName, const FileLocation& file);
// A missing field is no error.
void DeleteAdminField(DatabaseConnection& connection, const std::string& fieldName);
// Set when the contents are exactly "true"; the default when the field is
// missing. Other errors propagate.
bool GetAdminFieldFlag(DatabaseConnection& connection, const std::string& fieldName, bool defaultValue);
bool UsePre70ClientCompatibleMIME(DatabaseConnection& connection);
bool Use701ActionSiteFileNames(DatabaseConnection& connection);
