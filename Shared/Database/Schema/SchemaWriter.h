#pragma once
// The schema writer: brings a server database to the current schema in one
// run. It creates every table that is missing and leaves existing tables as
// they are, creates or redefines every routine and view, and grants the
// console role what it may use. Running it again on a current database
// creates nothing.

#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Log/StatusUpdater.h"

// One object of the writer's list.
struct DBTableSpecification {
    std::string name;        // as written in the list (case kept)
    std::string createText;  // statements that create it (tables: with indexes, grants, default rows)
    std::string alterText;   // routines and views: the same definition, redefining; empty for tables
    std::string grantText;   // separate grant run after create or alter; may be empty
    bool isView = false;
    bool isFunction = false;
    bool isProcedure = false;
};

// The console operators' group role; every object they may use is granted to it.
inline constexpr const char* kConsoleRoleName = "vnt_console_user";

// The specifications of every object whose definition exists, in list order.
std::vector<DBTableSpecification> BuildSchemaSpecifications();

// Writes the schema; returns 0. Log lines go to status.LogMessage. The first
// failing statement propagates as its ODBC exception; objects before it stay.
int WriteSchema(DatabaseConnection& connection, StatusUpdater& status);

// Tables and views of the connection's current schema (names as stored).
void ListDatabaseTables(DatabaseConnection& connection, std::vector<std::string>& names);
// Procedures and functions of the connection's current schema.
void ListDatabaseRoutines(DatabaseConnection& connection, std::vector<std::string>& names);
// Whether a table or view whose name matches the LIKE pattern (compared
// without regard to case) exists in the current schema.
bool TableExists(DatabaseConnection& connection, const std::string& pattern);
// "exec fixDatabaseIfRestored".
void RunRestoreCheck(DatabaseConnection& connection);
// Creates the console role when missing; errors (no right to create roles,
// a concurrent creation) are ignored, as the role may exist already.
void CreateConsoleRole(DatabaseConnection& connection);
