#pragma once
// The files VNTAdmin setup writes once the database login is checked: the
// ODBC data source, the database password for the tools (a file only its
// owner reads) and the services' PostgreSQL password file (owned by their
// account, which alone reads it). Each step says what it did on `out`.

#include <ostream>
#include <string>

#include "AdminTool/VNTAdmin/SetupLogin.h"
#include "AdminTool/VNTAdmin/SetupValues.h"

// The data source setup.dataSource, after ResolveDataSource
// (SetupLogin.h) and the login's check: unless it is defined, a section for
// the database server is added to the system data sources, which the
// services read (odbc.ini of ODBCSYSINI, else /etc/odbc.ini).
void SetUpDataSource(const SetupValues& setup, std::ostream& out);

// The tools' password file with the checked password (SetupLogin.h): written
// with mode 0600 when the password was asked at the terminal, kept (or
// given) otherwise.
void SetUpToolsPassword(const SetupValues& setup, const CheckedPassword& password, std::ostream& out);

// The services' password file ("host:port:*:user:password"), mode 0600,
// given to the service account when setup runs as root: kept when it gives
// the login a session, written anew (whole) when it does not, so that a
// wrong password an earlier run or a hand left there never stays.
void SetUpServicePassword(const SetupValues& setup, const std::string& password, std::ostream& out);

// The system data sources' file setup writes the data source into (odbc.ini
// of ODBCSYSINI, else /etc/odbc.ini).
std::string SystemDataSourcesFile();

// A new file with the content, mode 0600; false (nothing written) when a
// file or link of that name exists.
bool WriteSecretFileOnce(const FileLocation& location, const std::string& content);
// Whether anything (a file, folder or link) has the name.
bool PathExists(const FileLocation& location);
