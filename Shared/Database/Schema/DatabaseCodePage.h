#pragma once
// The check that the database can hold this program's texts. The original
// derived the database's code page from its collation; here the database's
// character encoding gives it. A UTF-8 database holds the characters of every
// code page, so it passes whatever the program's code page is.

#include <string>

#include "Database/Interface/DatabaseConnection.h"

// The code page of the database's encoding: 65001 for UTF8, 1250 to 1258 for
// WIN1250 to WIN1258, 28591 to 28599 and 28605 for LATIN1 to LATIN9 ..., 0 when
// it cannot be told (SQL_ASCII and encodings without a code page number).
unsigned GetDatabaseCodePage(DatabaseConnection& connection);
// The code page named by a PostgreSQL encoding name (as above).
unsigned CodePageOfEncoding(const std::string& encodingName);

// Returns the database's code page, or raises ODBCException with "The code
// page of this application (N) does not match the code page of the database
// (M)." when the database cannot hold the program's texts.
unsigned CheckDatabaseCodePage(DatabaseConnection& connection);
// The same decision, for given code pages.
unsigned CheckCodePages(unsigned clientCodePage, unsigned databaseCodePage);

// The code page of a collation name of the original server, e.g.
// "SQL_Latin1_General_CP1_CI_AS" gives 1252 (kept for reading old settings).
unsigned CodePageFromSQLCollation(const std::string& collation);
