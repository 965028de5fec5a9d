#pragma once
// Where the schema writer hands a new table with a row-version column
// ("Sequence") to the database's row-version scheme, which keeps the column
// from one database-wide counter.

#include <string>

#include "Database/Interface/DatabaseConnection.h"

// Whether the table's Sequence column is a row version (and not a stored
// value such as REPLICATION_SEQUENCES.Sequence).
bool HasRowVersionColumn(const std::string& tableName);

// Attaches the row-version scheme to a table just created.
void AttachRowVersionScheme(DatabaseConnection& connection, const std::string& tableName);
