#pragma once
// The passwords of the remote databases, kept out of the settings store: one
// PostgreSQL password file per database (libpq's format, "*:*:*:*:password"
// with ":" and "\" escaped), in a folder and file that only the server's
// own account may read (modes 700 and 600), written to a temporary name,
// flushed and renamed. The file is named by the hexadecimal digits of the
// database name in lower case, so that any registered name (they compare
// without regard to case) gives one safe file name. A connection to the
// database names its file; libpq reads the password from it.

#include <optional>
#include <string>

// <data folder>/VNTReports/RemoteDatabasePasswords/<name in hex>.pgpass
std::string RemoteDatabasePasswordFile(const std::string& databaseName);
bool HasRemoteDatabasePassword(const std::string& databaseName);
// Replaces the database's password file; ExceptionPL when it cannot be
// written (a password with a line break or NUL is refused so).
void StoreRemoteDatabasePassword(const std::string& databaseName, const std::string& password);
// The password the file holds, when there is one (for comparing a submitted
// password with the stored one; never shown).
std::optional<std::string> ReadRemoteDatabasePassword(const std::string& databaseName);
// Removes the file when there is one.
void DeleteRemoteDatabasePassword(const std::string& databaseName);
