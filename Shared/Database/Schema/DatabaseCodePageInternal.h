#pragma once
// The parts of DatabaseCodePage that only its own file and its tests use; not for
// other production code.

#include "Database/Schema/DatabaseCodePage.h"

// The code page of the database's encoding: 65001 for UTF8, 1250 to 1258 for
// WIN1250 to WIN1258, 28591 to 28599 and 28605 for LATIN1 to LATIN9 ..., 0 when
// it cannot be told (SQL_ASCII and encodings without a code page number).
unsigned GetDatabaseCodePage(DatabaseConnection& connection);
// The code page named by a PostgreSQL encoding name (as above).
unsigned CodePageOfEncoding(const std::string& encodingName);

// The same decision, for given code pages.
unsigned CheckCodePages(unsigned clientCodePage, unsigned databaseCodePage);

// The code page of a collation name of the original server, e.g.
// "SQL_Latin1_General_CP1_CI_AS" gives 1252 (kept for reading old settings).
unsigned CodePageFromSQLCollation(const std::string& collation);
