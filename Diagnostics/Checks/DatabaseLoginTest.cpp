/*
 * Tries the logins of two databases in turn, using the stored settings, and keeps a sentence about
 * the first refusal. Run reads both sets of settings, finds one password file for them, and opens
 * a connection for each data source that is set. Its result code says which database refused,
 * while the details stay in refusal_ for ResultText, so Run has to come before ResultText on the
 * same object.
 */
#include "Diagnostics/Checks/DatabaseLoginTest.h"

#include <pwd.h>

#include <cstdlib>
#include <optional>
#include <utility>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCErrors.h"
#include "Diagnostics/Checks/ServiceState.h"
#include "Diagnostics/Checks/ServiceStateInternal.h"
#include "Diagnostics/Checks/SystemTests.h"
#include "Diagnostics/Checks/TestGroups.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

struct ServiceLogin {
    std::string what;  // "the server database"
    std::string dataSource;
    std::string database;
    std::string user;
    std::string password;
};

// The value names differ between the two keys except for "Password", so the caller passes them. A
// value that cannot be read becomes an empty string, which Run takes as "not set" for the data
// source.
ServiceLogin ReadServiceLogin(const char* key, const char* dsn, const char* database, const char* user,
                              std::string what) {
    return {std::move(what), ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, dsn, ""),
            ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, database, ""),
            ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, user, ""),
            ReadRegistryTextOr(HKEY_LOCAL_MACHINE, key, "Password", "")};
}

// Keeps the same precedence as RefusedLogin: the stored password, then the given file, then the
// driver's own choice of PGPASSFILE before ~/.pgpass. Change both together, or the message will
// name the wrong source.
std::string PasswordSourceOf(const ServiceLogin& login, const std::string& file) {
    if (!login.password.empty()) return "the password of the settings";
    if (!file.empty()) return "the password in " + file;
    if (const char* named = std::getenv("PGPASSFILE"); named && *named) return "the password in " + std::string(named);
    return "the password in ~/.pgpass of this account";
}

// The driver's reason when the login is refused; nothing when it logs in.
std::optional<std::string> RefusedLogin(const ServiceLogin& login, const std::string& file) {
    DatabaseConnectionSettings settings =
        DatabaseConnectionSettings::ForDSN(login.dataSource, login.user, login.password);
    settings.Database = login.database;
    settings.APP = "VNTDiagnostics";
    // The file is handed over only when no password is stored; it may be empty too, which leaves
    // the choice to the driver.
    if (login.password.empty()) settings.PasswordFile = file;
    try {
        // Constructing the connection is the whole test; it is closed again on return.
        const DatabaseConnection connection(settings);
        return std::nullopt;
    } catch (const ODBCException& error) {
        return std::string(error.GetMessage());
    }
}

// The PostgreSQL password file of the services: ~/.pgpass of the filling
// service unit's User=; without a unit account, the file the running
// filling service of this installation reads (services started in the
// console are given theirs by PGPASSFILE, as scripts/run does); empty when
// neither is known.
std::string ServicesPasswordFile() {
    const std::string account = GetServiceAccountName(kReportIngestServiceChecked);
    // "SYSTEM" is not looked up as a Unix account. getpwnam returns static storage that a later
    // call may overwrite, so the home directory is copied at once.
    const passwd* entry = account == "SYSTEM" ? nullptr : ::getpwnam(account.c_str());
    if (entry && entry->pw_dir) return std::string(entry->pw_dir) + "/.pgpass";
    return ServiceProcessPasswordFile(kReportIngestServiceChecked).value_or("");
}

}  // namespace

DatabaseLoginTest::DatabaseLoginTest(std::string title, std::string testId, bool failureSeverity)
    : DiagnosticTest(std::move(title), std::move(testId), failureSeverity) {}

std::int32_t DatabaseLoginTest::Run() {
    // Drops the reason of an earlier Run, so that a repeated check cannot show an outdated
    // refusal.
    refusal_.clear();
    const ServiceLogin server =
        ReadServiceLogin(kDatabaseSettingsKeyPath, "DSN", "Database", "User", "the server database");
    if (server.dataSource.empty()) return NotSetUp;
    const ServiceLogin reporting = ReadServiceLogin(kReportingDatabaseSettingsKeyPath, "LocalDBDSN", "LocalDBDatabase",
                                                    "Username", "the reporting database");
    const std::string file = ServicesPasswordFile();
    // The server database goes first and the loop stops at the first refusal, so
    // ReportingDatabaseRefused implies that the server login worked.
    for (const ServiceLogin* login : {&server, &reporting}) {
        // Only the reporting database can be skipped here, as an empty server data source has
        // already returned NotSetUp.
        if (login->dataSource.empty()) continue;
        if (const std::optional<std::string> reason = RefusedLogin(*login, file)) {
            refusal_ = "The services cannot log into " + login->what + " " + login->database + " as " + login->user +
                       " (data source " + login->dataSource + ", " + PasswordSourceOf(*login, file) + "): " + *reason;
            return login == &server ? ServerDatabaseRefused : ReportingDatabaseRefused;
        }
    }
    return Passed;
}

std::string DatabaseLoginTest::ResultText(std::int32_t code) const {
    switch (code) {
        case ServerDatabaseRefused:
        case ReportingDatabaseRefused:
            // The general sentence serves when the code is asked about without a refusal recorded
            // by Run.
            return refusal_.empty() ? "The services cannot log into their database" : refusal_;
        case NotSetUp:
            return std::string("The services' database is not set up: DSN of HKLM\\") + kDatabaseSettingsKeyPath +
                   " is not set";
        default: return DiagnosticTest::ResultText(code);
    }
}
