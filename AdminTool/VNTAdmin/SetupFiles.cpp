#include "AdminTool/VNTAdmin/SetupFiles.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "AdminTool/Application/ConsoleInteraction.h"
#include "Database/Interface/DataSources.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/ReplacementFile.h"
#include "Sharewell/Files/WholeFiles.h"

namespace {

// A field of a PostgreSQL password file: ":" and "\" escaped.
std::string PasswordFileField(const std::string& text) {
    std::string field;
    for (char c : text) {
        if (c == ':' || c == '\\') field += '\\';
        field += c;
    }
    return field;
}

std::string OdbcIniPath() {
    const char* file = std::getenv("ODBCINI");
    return file && *file ? file : "/etc/odbc.ini";
}

}  // namespace

bool PathExists(const FileLocation& location) {
    struct stat status {};
    return ::lstat(location.GetSystemPath().c_str(), &status) == 0;
}

bool WriteSecretFileOnce(const FileLocation& location, const std::string& content) {
    if (PathExists(location)) return false;
    ReplaceFileContents(location, ConstData(content), 0600);
    return true;
}

void SetUpDataSource(SetupValues& setup, std::ostream& out) {
    if (setup.dataSourceGiven) {
        if (!IsDataSourceDefined(setup.dataSource)) {
            throw ExceptionPL("The ODBC data source " + setup.dataSource +
                              " that --dsn names is not defined (odbc.ini); leave out --dsn and give --db-host "
                              "and --db-port, and setup writes one.");
        }
        setup.databaseHost = GetDSNServer(setup.dataSource);
        setup.databasePort = GetDSNProfileString(setup.dataSource, "Port", "5432");
        out << "ODBC data source " << setup.dataSource << ": given (--dsn), used as it is.\n";
        return;
    }
    if (IsDataSourceDefined(setup.dataSource)) {
        out << "ODBC data source " << setup.dataSource << ": already defined, kept (its server is "
            << GetDSNServer(setup.dataSource) << ").\n";
        setup.databaseHost = GetDSNServer(setup.dataSource);
        setup.databasePort = GetDSNProfileString(setup.dataSource, "Port", setup.databasePort);
        return;
    }
    const FileLocation file(OdbcIniPath());
    std::string text;
    mode_t mode = 0644;
    struct stat status {};
    if (::stat(file.GetSystemPath().c_str(), &status) == 0) {
        text = ReadFileToString(file);
        mode = status.st_mode & 07777;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!text.empty()) text += '\n';
    }
    text += "[" + setup.dataSource + "]\nDriver = PostgreSQL Unicode\nServername = " + setup.databaseHost +
            "\nPort = " + setup.databasePort + "\nDatabase = postgres\n";
    // A database server elsewhere is reached over TLS only.
    if (!IsLocalServerName(setup.databaseHost)) text += "SSLmode = require\n";
    ReplaceFileContents(file, ConstData(text), mode);
    out << "ODBC data source " << setup.dataSource << ": written to " << file.str() << " (server " << setup.databaseHost
        << ", port " << setup.databasePort << ").\n";
}

std::string SetUpToolsPassword(const SetupValues& setup, std::ostream& out) {
    const FileLocation& file = setup.toolsPasswordFile;
    if (setup.passwordFileGiven || PathExists(file)) {
        SecretSource source;
        source.file = file;
        const std::optional<std::string> password = ReadSecret(source);
        if (!password || password->empty()) throw ExceptionPL("The password file " + file.str() + " is empty.");
        out << "Database password for the tools: " << file.str()
            << (setup.passwordFileGiven ? " (given)" : " (already there, kept)") << ".\n";
        return *password;
    }
    std::optional<std::string> password;
    if (::isatty(0) != 0) {
        password = ReadAtTerminal("Password of the database login " + setup.databaseUser + ": ", false);
    }
    if (!password || password->empty()) {
        throw UsageError(
            "--db-password-file is needed: the database login's password (a file only its owner "
            "reads), or run setup at a terminal to be asked for it");
    }
    WriteSecretFileOnce(file, *password + "\n");
    out << "Database password for the tools: written to " << file.str() << " (readable by its owner only).\n";
    return *password;
}

void SetUpServicePassword(const SetupValues& setup, const std::string& password, std::ostream& out) {
    const FileLocation& file = setup.servicePasswordFile;
    const std::string host = setup.databaseHost.empty() ? "*" : PasswordFileField(setup.databaseHost);
    const std::string port = setup.databasePort.empty() ? "*" : PasswordFileField(setup.databasePort);
    const std::string line =
        host + ":" + port + ":*:" + PasswordFileField(setup.databaseUser) + ":" + PasswordFileField(password) + "\n";
    if (PathExists(file)) {
        out << "Database password for the services: " << file.str() << " is there already, kept.\n";
        return;
    }
    // Root gives the file to the services' account (when there is one: a
    // file named by --service-password-file may be for the caller itself)
    // before it takes its name, so that a failure or a crash never leaves one
    // the account cannot read for the next run to keep.
    const passwd* entry = ::geteuid() == 0 ? ::getpwnam(setup.serviceAccount.c_str()) : nullptr;
    ReplacementFile replacement(file, ReplacementFile::Options{.mode = 0600});
    if (entry && ::fchown(replacement.GetFile().GetHandle(), entry->pw_uid, entry->pw_gid) != 0) {
        throw ExceptionPL("Cannot give " + file.str() + " to " + setup.serviceAccount + ": " + std::strerror(errno) +
                          ".");
    }
    replacement.GetFile().WriteAt(0, ConstData(line));
    replacement.Commit();
    out << "Database password for the services: written to " << file.str() << " (readable by "
        << (entry ? setup.serviceAccount : std::string("its owner")) << " only).\n";
}
