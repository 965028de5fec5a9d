#pragma once
// The building blocks of the schema migrations: every statement is run on
// its own (no enclosing transaction) and written to the "debug" log first.

#include <string>

#include "Database/Interface/DatabaseConnection.h"

// Writes "ExecuteSQL: " and the text to the "debug" log when it is enabled,
// then executes the text.
void ExecuteSQLLogged(const std::string& text, DatabaseConnection& connection);

// Drops every constraint defined on the table (keys, unique, check and its
// own foreign keys), in one statement; nothing is sent for a table without
// constraints.
void DropAllConstraints(DatabaseConnection& connection, const std::string& table);
