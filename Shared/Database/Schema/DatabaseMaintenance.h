#pragma once
// Creating and emptying a server database, and the periodic re-indexing of the
// three large results tables. PostgreSQL has no scheduler of its own, so the
// re-indexing is a routine of the database (ReindexResultsTables) that the
// database-filling service runs in its daily work.

#include <map>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"

// CREATE DATABASE with the name as given (quoted, so that its letter case is
// kept as the connection settings name it); every error is ignored, so an
// existing database is no failure.
void CreateDatabase(DatabaseConnection& connection, const std::string& databaseName);

// Empties the content tables; users, admin fields, presets, DBINFO and the
// replication topology are kept. No statement time limit.
void DeleteAllTables(DatabaseConnection& connection);
// Deletes every result and marks every computer deleted.
void ClearComputerData(DatabaseConnection& connection);

// Installs (or replaces) the re-indexing routine of the results tables. The
// database name is kept for the callers' signature; the routine works on the
// database it is installed in.
void CreateReindexJobs(DatabaseConnection& connection, const std::string& databaseName);
// Runs the re-indexing routine once.
void RunResultsTableMaintenance(DatabaseConnection& connection);
