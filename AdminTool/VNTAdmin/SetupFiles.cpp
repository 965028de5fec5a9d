#include "AdminTool/VNTAdmin/SetupFiles.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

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

}  // namespace

// The system data sources, which the services read whatever account they
// run as (a user's own odbc.ini, ODBCINI, is that user's alone): the
// driver manager's folder (ODBCSYSINI, else /etc).
std::string SystemDataSourcesFile() {
    const char* folder = std::getenv("ODBCSYSINI");
    return std::string(folder && *folder ? folder : "/etc") + "/odbc.ini";
}

bool PathExists(const FileLocation& location) {
    struct stat status {};
    return ::lstat(location.GetSystemPath().c_str(), &status) == 0;
}

bool WriteSecretFileOnce(const FileLocation& location, const std::string& content) {
    if (PathExists(location)) return false;
    ReplaceFileContents(location, ConstData(content), 0600);
    return true;
}

void SetUpDataSource(const SetupValues& setup, std::ostream& out) {
    if (setup.dataSourceDefined) return;
    const FileLocation file(SystemDataSourcesFile());
    std::string text;
    mode_t mode = 0644;
    struct stat status {};
    if (::stat(file.GetSystemPath().c_str(), &status) == 0) {
        text = ReadFileToString(file);
        mode = status.st_mode & 07777;
        if (!text.empty() && text.back() != '\n') text += '\n';
        if (!text.empty()) text += '\n';
    }
    text += "[" + setup.dataSource + "]\nDriver = " + kSetupDriver + "\nServername = " + setup.databaseHost +
            "\nPort = " + setup.databasePort + "\nDatabase = postgres\n";
    // A database server elsewhere is reached over TLS only.
    if (!IsLocalServerName(setup.databaseHost)) text += "SSLmode = require\n";
    ReplaceFileContents(file, ConstData(text), mode);
    out << "ODBC data source " << setup.dataSource << ": written to " << file.str() << " (server " << setup.databaseHost
        << ", port " << setup.databasePort << ").\n";
}

void SetUpToolsPassword(const SetupValues& setup, const CheckedPassword& password, std::ostream& out) {
    const FileLocation& file = setup.toolsPasswordFile;
    if (password.writeFile || password.replaceFile) {
        ReplaceFileContents(file, ConstData(password.text + "\n"), 0600);
        out << "Database password for the tools: " << (password.replaceFile ? "written anew to " : "written to ")
            << file.str() << " (readable by its owner only).\n";
        return;
    }
    out << "Database password for the tools: " << file.str()
        << (setup.passwordFileGiven ? " (given)" : " (already there, kept)") << ".\n";
}

void SetUpServicePassword(const SetupValues& setup, const std::string& password, std::ostream& out) {
    const FileLocation& file = setup.servicePasswordFile;
    const std::string host = setup.databaseHost.empty() ? "*" : PasswordFileField(setup.databaseHost);
    const std::string port = setup.databasePort.empty() ? "*" : PasswordFileField(setup.databasePort);
    const std::string line =
        host + ":" + port + ":*:" + PasswordFileField(setup.databaseUser) + ":" + PasswordFileField(password) + "\n";
    const bool present = PathExists(file);
    if (present && PasswordFileLogsIn(setup, file)) {
        out << "Database password for the services: " << file.str() << " is there already and logs in, kept.\n";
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
    out << "Database password for the services: "
        << (present ? "the file held no password that logs in as " + setup.databaseUser + "; written anew to "
                    : std::string("written to "))
        << file.str() << " (readable by " << (entry ? setup.serviceAccount : std::string("its owner")) << " only).\n";
}
