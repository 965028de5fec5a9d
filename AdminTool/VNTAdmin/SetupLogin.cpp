/*
 * Settles which database server setup talks to and proves the login's password by opening a real
 * session, before any file is written. ResolveDataSource has to run first: it fills in the server,
 * the port and dataSourceDefined, from which LoginSettings chooses how to connect.
 * TakeCheckedPassword then takes the password from a file or the terminal and returns it with
 * flags that tell SetUpToolsPassword whether to write it. LoginFailure turns the driver's error
 * into a reason and separates a server that was not reached from a refused password, since only
 * the second is worth asking about again.
 */
#include "AdminTool/VNTAdmin/SetupLogin.h"

#include <sys/stat.h>
#include <unistd.h>

#include <optional>

#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/VNTAdmin/SetupFiles.h"
#include "Database/Interface/DataSources.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/CommandLine/CommandLine.h"

namespace {

// Counts all questions, the first included. A password read from a file beforehand is not counted,
// so such a run can try four passwords.
constexpr int kPasswordQuestions = 3;

// Every data source and login setup checks is in database "postgres": the
// server database may not exist yet.
DatabaseConnectionSettings LoginSettings(const SetupValues& setup, const std::string& password) {
    // Without a defined data source the connection goes straight to the driver, because the
    // section is written only after this check. Host and port are joined by a comma there: "db1"
    // and "5432" become "db1,5432".
    DatabaseConnectionSettings settings =
        setup.dataSourceDefined ? DatabaseConnectionSettings::ForDSN(setup.dataSource, setup.databaseUser, password)
                                : DatabaseConnectionSettings::ForDriver(setup.databaseHost + "," + setup.databasePort,
                                                                        kSetupDriver, setup.databaseUser, password);
    settings.Database = "postgres";
    settings.APP = "VNTAdmin setup";
    // As the data source setup writes for a server elsewhere.
    if (!setup.dataSourceDefined && !IsLocalServerName(setup.databaseHost)) settings.SSLMode = "require";
    return settings;
}

std::string DatabaseServerText(const SetupValues& setup) {
    return setup.databaseHost + ":" + setup.databasePort +
           (setup.dataSourceDefined ? " (ODBC data source " + setup.dataSource + ")" : "");
}

// Why no session opened: the driver's reason, and whether it says the
// server was not reached at all (nothing listens, no route, no such host),
// where the password was never tried.
struct LoginFailureReason {
    std::string reason;
    // Stays false for wording that is not recognised, which is then handled as a refused password.
    bool unreachable = false;
};

// Looks for known English phrases, case included, anywhere in the driver's text: "... failed:
// Connection refused" gives true, "password authentication failed" gives false.
bool SaysServerUnreachable(const std::string& reason) {
    for (const char* sign : {"Connection refused", "could not connect", "Is the server running", "timeout expired",
                             "could not translate host name", "Network is unreachable", "No route to host",
                             "Connection timed out", "No such file or directory"}) {
        if (reason.find(sign) != std::string::npos) return true;
    }
    return false;
}

// The driver's reason when no session opened with the settings' login;
// nothing when one did.
std::optional<LoginFailureReason> LoginFailure(const DatabaseConnectionSettings& settings) {
    try {
        // Constructing the connection is the whole test; the session closes again on return.
        // Exceptions other than ODBCException pass through to the caller.
        const DatabaseConnection connection(settings);
        return std::nullopt;
    } catch (const ODBCException& error) {
        std::string reason = error.GetMessage();
        // The reason is placed inside a sentence, so the prefix, the white space at the end and
        // inner line breaks go. "Database Error: no entry\nfor host\n" becomes "no entry for
        // host".
        const std::string prefix = "Database Error: ";
        if (reason.rfind(prefix, 0) == 0) reason.erase(0, prefix.size());
        while (!reason.empty() && (reason.back() == '\n' || reason.back() == ' ' || reason.back() == '\t'))
            reason.pop_back();
        for (std::size_t at = reason.find_first_of("\n\t"); at != std::string::npos;
             at = reason.find_first_of("\n\t", at))
            reason[at] = ' ';
        // The reason must not be empty: AskUntilItLogsIn takes an empty one to mean that no
        // password was tried.
        if (reason.empty()) return LoginFailureReason{"the driver gave no reason", false};
        return LoginFailureReason{reason, SaysServerUnreachable(reason)};
    }
}

std::string RefusalText(const SetupValues& setup, const std::string& source, const std::string& reason) {
    return "The database server " + DatabaseServerText(setup) + " refused the login " + setup.databaseUser +
           " with the password " + source + ": " + reason;
}

// A server that was not reached says nothing of the password: the run stops
// naming the connection, whatever the password's source, and asks nothing
// again (before, it said the password was refused and to correct it).
void RefuseUnreachableServer(const SetupValues& setup, const LoginFailureReason& failure) {
    if (!failure.unreachable) return;
    throw DatabaseLoginRefused("Setup could not reach the database server " + DatabaseServerText(setup) +
                               " to check the login " + setup.databaseUser + ": " + failure.reason +
                               ". The password was not tried. Setup wrote nothing; start the database server (or "
                               "name the one that runs: --db-host, --db-port) and run it again.");
}

// Asks at the terminal until a password logs in; DatabaseLoginRefused after
// the last refusal (the run wrote nothing).
std::string AskUntilItLogsIn(const SetupValues& setup, std::ostream& err) {
    // Empty until a password is refused, which selects between the two messages at the end.
    std::string reason;
    for (int asked = 0; asked < kPasswordQuestions; ++asked) {
        const std::optional<std::string> password =
            ReadAtTerminal("Password of the database login " + setup.databaseUser + ": ", false);
        // No answer or an empty one ends the asking at once. After an earlier refusal, the final
        // message still reports that refusal.
        if (!password || password->empty()) break;
        const std::optional<LoginFailureReason> failure = LoginFailure(LoginSettings(setup, *password));
        if (!failure) return *password;
        RefuseUnreachableServer(setup, *failure);
        reason = failure->reason;
        // True after the first and second refusals (1 < 3, 2 < 3) but not after the third, whose
        // reason goes into the exception instead.
        if (asked + 1 < kPasswordQuestions) {
            err << "VNTAdmin: " << RefusalText(setup, "given", reason) << "; give it again.\n";
        }
    }
    throw DatabaseLoginRefused(reason.empty() ? "No password of the database login " + setup.databaseUser +
                                                    " was given at the terminal; setup wrote nothing."
                                              : RefusalText(setup, "given at the terminal", reason) +
                                                    ". Setup wrote nothing; run it again with the login's password.");
}

// An empty password stops the run here, without a login being tried.
std::string ReadSetupPasswordFile(const FileLocation& file) {
    SecretSource source;
    source.file = file;
    const std::optional<std::string> password = ReadSecret(source);
    if (!password || password->empty()) throw ExceptionPL("The password file " + file.str() + " is empty.");
    return *password;
}

}  // namespace

void ResolveDataSource(SetupValues& setup, std::ostream& out, std::ostream& err) {
    // A data source named by --dsn has to exist already; setup does not create one under that
    // name.
    if (setup.dataSourceGiven) {
        if (!IsDataSourceDefined(setup.dataSource)) {
            throw ExceptionPL("The ODBC data source " + setup.dataSource +
                              " that --dsn names is not defined (odbc.ini); leave out --dsn and give --db-host "
                              "and --db-port, and setup writes one.");
        }
        setup.dataSourceDefined = true;
        setup.databaseHost = GetDSNServer(setup.dataSource);
        setup.databasePort = GetDSNProfileString(setup.dataSource, "Port", "5432");
        out << "ODBC data source " << setup.dataSource << ": given (--dsn), used as it is.\n";
        return;
    }
    // Not defined yet: the host and port in setup stand, and SetUpDataSource writes the section
    // from them once the login is checked.
    if (!IsDataSourceDefined(setup.dataSource)) return;
    // Copied before the data source's own values replace them, so the warning below can compare
    // the two.
    const std::string askedHost = setup.databaseHost;
    const std::string askedPort = setup.databasePort;
    setup.dataSourceDefined = true;
    setup.databaseHost = GetDSNServer(setup.dataSource);
    // A section without a Port leaves the port setup already holds, whereas the --dsn case above
    // falls back to 5432.
    setup.databasePort = GetDSNProfileString(setup.dataSource, "Port", setup.databasePort);
    out << "ODBC data source " << setup.dataSource << ": already defined, kept (its server is " << setup.databaseHost
        << ").\n";
    // The data source is kept whole: its server and port are those of every
    // program, the login's check and the services' password file alike.
    if ((setup.databaseHostGiven && askedHost != setup.databaseHost) ||
        (setup.databasePortGiven && askedPort != setup.databasePort)) {
        // Only a host or port given as an option can cause this warning; a default that differs is
        // replaced silently. With --db-host db2 alone and a data source for db1 port 5432, it says
        // "db1 port 5432 already, not db2 port 5432", so a default is never shown as something
        // that was asked for.
        err << "VNTAdmin: warning: the ODBC data source " << setup.dataSource << " names the database server "
            << setup.databaseHost << " port " << setup.databasePort << " already, not "
            << (setup.databaseHostGiven ? askedHost : setup.databaseHost) << " port "
            << (setup.databasePortGiven ? askedPort : setup.databasePort)
            << "; kept, and this run uses it (its section [" << setup.dataSource << "] in " << SystemDataSourcesFile()
            << " changes it).\n";
    }
}

// The checked login, TLS setting included, pointed at another database. No session is opened here.
DatabaseConnectionSettings SetupConnectionSettings(const SetupValues& setup, const std::string& password,
                                                   const std::string& database) {
    DatabaseConnectionSettings settings = LoginSettings(setup, password);
    settings.Database = database;
    return settings;
}

// A password that logs in from the file comes back without a request to write. One typed at the
// terminal comes back with a flag set, and either flag makes SetUpToolsPassword write the file.
CheckedPassword TakeCheckedPassword(const SetupValues& setup, std::ostream& err) {
    const FileLocation& file = setup.toolsPasswordFile;
    const bool terminal = ::isatty(0) != 0;
    if (setup.passwordFileGiven || PathExists(file)) {
        const std::string password = ReadSetupPasswordFile(file);
        const std::optional<LoginFailureReason> failure = LoginFailure(LoginSettings(setup, password));
        if (!failure) return {password};
        // Comes before the refusal messages below, which would blame a password the server never
        // saw.
        RefuseUnreachableServer(setup, *failure);
        const std::string source = "of " + file.str() + (setup.passwordFileGiven ? " (--db-password-file)" : "");
        // A file given by option is not replaced, even at a terminal: the run stops and leaves its
        // correction to the administrator.
        if (setup.passwordFileGiven) {
            throw DatabaseLoginRefused(RefusalText(setup, source, failure->reason) +
                                       ". Setup wrote nothing; correct the password in that file and run it again.");
        }
        if (!terminal) {
            throw DatabaseLoginRefused(RefusalText(setup, source, failure->reason) +
                                       ". Setup wrote nothing; correct the password in that file (or remove the "
                                       "file and run setup at a terminal, which asks for it) and run it again.");
        }
        err << "VNTAdmin: " << RefusalText(setup, source, failure->reason) << "; give the password again.\n";
        // The file in the default place was refused, so the password typed now is to replace its
        // contents.
        return {AskUntilItLogsIn(setup, err), false, true};
    }
    // With neither a file nor a terminal there is nowhere to take a password from, so waiting for
    // input is ruled out here.
    if (!terminal) {
        throw UsageError(
            "--db-password-file is needed: the database login's password (a file only its owner "
            "reads), or run setup at a terminal to be asked for it");
    }
    return {AskUntilItLogsIn(setup, err), true, false};
}

bool PasswordFileLogsIn(const SetupValues& setup, const FileLocation& file) {
    // A link or a second name is not the services' own file: the account
    // could have made it name a file of root's.
    struct stat status {};
    // lstat describes a link itself, where stat would report the regular file behind it and let
    // the link pass.
    if (::lstat(file.GetSystemPath().c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_nlink != 1)
        return false;
    // The password is left empty and the file is named instead, so that the test rests on what the
    // file holds.
    DatabaseConnectionSettings settings = LoginSettings(setup, "");
    settings.PasswordFile = file.GetSystemPath();
    // An unreachable server gives false just as a refusal does; the caller then writes the file
    // anew.
    return !LoginFailure(settings);
}
