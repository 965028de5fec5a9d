#pragma once
// The check that the database can hold this program's texts. The original
// derived the database's code page from its collation; here the database's
// character encoding gives it. A UTF-8 database holds the characters of every
// code page, so it passes whatever the program's code page is.

#include <string>

#include "Database/Interface/DatabaseConnection.h"

// Returns the database's code page, or raises ODBCException with "The code
// page of this application (N) does not match the code page of the database
// (M)." when the database cannot hold the program's texts.
unsigned CheckDatabaseCodePage(DatabaseConnection& connection);
