#pragma once
// The files VNTAdmin setup writes once and never over an existing one: the
// ODBC data source, the database password for the tools (a file only its
// owner reads) and the services' PostgreSQL password file (owned by their
// account, which alone reads it). Each step says what it did on `out`.

#include <ostream>
#include <string>

#include "AdminTool/VNTAdmin/SetupValues.h"

// The data source setup.dataSource: one that --dsn named must be defined;
// otherwise a section for the database server is added to the driver
// manager's odbc.ini (ODBCINI, else /etc/odbc.ini) unless it is there.
void SetUpDataSource(SetupValues& setup, std::ostream& out);

// The database password: read from the tools' password file when there (or
// --db-password-file), else asked at the terminal without echo and written
// there with mode 0600. UsageError naming --db-password-file without a
// terminal.
std::string SetUpToolsPassword(const SetupValues& setup, std::ostream& out);

// The services' password file ("host:port:*:user:password"), mode 0600,
// given to the service account when setup runs as root; kept when there.
void SetUpServicePassword(const SetupValues& setup, const std::string& password, std::ostream& out);

// A new file with the content, mode 0600; false (nothing written) when a
// file or link of that name exists.
bool WriteSecretFileOnce(const FileLocation& location, const std::string& content);
// Whether anything (a file, folder or link) has the name.
bool PathExists(const FileLocation& location);
