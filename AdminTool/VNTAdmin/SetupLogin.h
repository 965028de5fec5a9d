#pragma once
// The database login VNTAdmin setup is given, checked against the database
// server before setup writes anything: a password that does not log in (or a
// server that cannot be reached) stops the run with nothing written, so no
// later run finds a wrong password to keep. Each step says what it did on
// `out` or `err`.

#include <ostream>
#include <string>

#include "AdminTool/VNTAdmin/SetupValues.h"
#include "Database/Interface/ConnectionString.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"

// The database server refused the login, or could not be reached.
VNT_DECLARE_EXCEPTION(DatabaseLoginRefused, ExceptionPL);

// The ODBC driver setup's data source names and the login is checked with.
inline constexpr const char kSetupDriver[] = "PostgreSQL Unicode";

// The data source every program connects through, before anything is
// written: one --dsn names must be defined (ExceptionPL otherwise); one that
// is defined already gives its server and port. Writes nothing.
// A --db-host or --db-port that a defined data source does not name is
// not applied (the run uses the data source's server throughout), with a
// warning on `err`.
void ResolveDataSource(SetupValues& setup, std::ostream& out, std::ostream& err);

// The database password, checked against the server:
// - --db-password-file: the file's; refused, the run stops naming the file;
// - the tools' password file when it is there: its password; refused, it is
//   asked at the terminal (up to three times) and `replaceFile` set, or
//   without a terminal the run stops naming the file;
// - else asked at the terminal (up to three times), `writeFile` set;
//   UsageError naming --db-password-file without a terminal.
// DatabaseLoginRefused names the login, the server, where the password came
// from and the driver's reason; for a server that was not reached (nothing
// listens, no route, no such host) it names the connection instead, the
// password untried, and nothing is asked again.
struct CheckedPassword {
    std::string text;
    bool writeFile = false;    // asked: the tools' file is new
    bool replaceFile = false;  // asked again: the tools' file held another
};
CheckedPassword TakeCheckedPassword(const SetupValues& setup, std::ostream& err);

// The setup's login in the database, with the checked password, as the
// login's check connects (through the data source when it is defined).
DatabaseConnectionSettings SetupConnectionSettings(const SetupValues& setup, const std::string& password,
                                                   const std::string& database);

// Whether the PostgreSQL password file gives the setup's login a session
// (the driver reads it as it does for the services), with no password of its
// own; false when it is no plain file of one name (a link, a second name).
bool PasswordFileLogsIn(const SetupValues& setup, const FileLocation& file);
