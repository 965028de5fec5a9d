#include "WebReports/Pages/SettingsPages/RemoteDatabaseForm.h"

#include <string_view>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Context/WebReportsGlobalState.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"

namespace {

// The numbers the running server gave its databases.
DatabaseNumberLookup DatabaseNumbers(WebReportsDataContext& context) {
    WebReportsGlobalState& global = context.GetGlobalState();
    return [&global](const std::string& name) { return global.GetDatabaseID(name); };
}

// The ODBC driver a connection without data source goes through.
constexpr const char* kRemoteDatabaseDriver = "PostgreSQL Unicode";
constexpr std::size_t kLongestDatabaseName = 255;

bool IsLetterOrDigit(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'); }

std::string KeepAllowedCharacters(std::string_view text, std::string_view extra) {
    std::string kept;
    for (const char c : text)
        if (IsLetterOrDigit(c) || extra.find(c) != std::string_view::npos) kept += c;
    return kept;
}

bool ContainsNoneOf(std::string_view text, std::string_view characters) {
    return text.find_first_of(characters) == std::string_view::npos;
}

// Digits and dots, optionally followed by "," and a port.
bool IsServerAddress(std::string_view text) {
    const std::size_t comma = text.find(',');
    const std::string_view address = text.substr(0, comma);
    for (const char c : address)
        if ((c < '0' || c > '9') && c != '.') return false;
    if (comma == std::string_view::npos) return true;
    const std::string_view port = text.substr(comma + 1);
    if (port.empty() || port.size() > 5) return false;
    for (const char c : port)
        if (c < '0' || c > '9') return false;
    return true;
}

bool IsFlagOn(const URLParameters& parameters, std::string_view name) {
    const std::string value = parameters.GetValueOrEmpty(name);
    return !value.empty() && value != "0";
}

}  // namespace

void ReadRemoteDatabaseForm(WebReportsDataContext& context, const URLParameters& parameters,
                            RemoteDatabaseEntry& entry) {
    entry.name = parameters.GetValueOrEmpty("AddDB");
    const std::string dsn = parameters.GetValueOrEmpty("DBDSN");
    entry.trustedConnection = IsFlagOn(parameters, "Trusted");
    entry.disabled = IsFlagOn(parameters, "Disable");
    entry.webReportsURL = parameters.GetValueOrEmpty("webReportsURL");
    entry.database = parameters.GetValueOrEmpty("DBDatabase");
    const std::int32_t id = context.GetDatabaseID(entry.name);
    if (id != -1) entry.databaseID = id;
    entry.isDSN = !dsn.empty();
    if (entry.isDSN) {
        entry.dsnName = dsn;
    } else {
        // The port comes in a field of its own; a server text that names one
        // after a comma keeps working.
        entry.server = parameters.GetValueOrEmpty("DBIP");
        const std::string port = parameters.GetValueOrEmpty("DBPort");
        if (!port.empty()) entry.server = entry.server.substr(0, entry.server.find(',')) + "," + port;
        entry.driver = kRemoteDatabaseDriver;
    }
    if (!entry.trustedConnection) {
        entry.userName = parameters.GetValueOrEmpty("DBUsername");
        entry.password = parameters.GetValueOrEmpty("DBPassword");
    }
    entry.connectionStatus = -1;
}

std::string ValidateRemoteDatabase(WebReportsDataContext& context, const RemoteDatabaseEntry& entry) {
    if (KeepAllowedCharacters(entry.name, " ._-") != entry.name)
        return LocalizeText("Database name must contain only alphanumeric characters, '.', '_', and '-'!");
    if (entry.name.size() > kLongestDatabaseName) return "Database name must be less than 255 characters.";
    if (entry.name.empty()) return LocalizeText("Database to include must have a name!");
    if (!entry.trustedConnection && entry.userName.empty())
        return LocalizeText("Database to include must either have a username or a trusted connection!");
    if (entry.isDSN) {
        if (!ContainsNoneOf(entry.dsnName, ";\\!@*()={}[]?"))
            return LocalizeText("Invalid DSN.  Please try using a different DSN name.");
    } else if (!IsServerAddress(entry.server)) {
        return LocalizeText("Invalid IP address.  Please enter a valid IP.");
    }
    // What the connection string cannot carry safely.
    if (!ContainsNoneOf(entry.userName, ";{}")) return LocalizeText("Invalid username.");
    if (KeepAllowedCharacters(entry.database, "._-") != entry.database) return LocalizeText("Invalid database name.");
    if (entry.password.find_first_of(std::string("\r\n\0", 3)) != std::string::npos)
        return LocalizeText("A password cannot hold a line break.");
    if (CheckExistingRemoteDatabases(context, entry).sameTarget)
        return LocalizeText(
            "Same connection properties already belong to a different database.  Select a different DSN or IP to "
            "connect to.");
    return std::string();
}

ExistingRemoteDatabase CheckExistingRemoteDatabases(WebReportsDataContext& context, const RemoteDatabaseEntry& entry) {
    ExistingRemoteDatabase result;
    for (const RemoteDatabaseEntry& registered : ReadRemoteDatabaseList(DatabaseNumbers(context))) {
        if (EqualsIgnoringCase(ConstData(registered.name), ConstData(entry.name))) {
            result.nameExists = true;
            result.registered = registered;
        } else if (!registered.disabled && !entry.disabled && registered.isDSN == entry.isDSN) {
            // A server reaches one database per connection: the data source's
            // or server's other databases are other targets.
            const bool same = (entry.isDSN ? EqualsIgnoringCase(ConstData(registered.dsnName), ConstData(entry.dsnName))
                                           : registered.server == entry.server) &&
                              registered.database == entry.database;
            if (same) result.sameTarget = true;
        }
    }
    return result;
}

bool FindRemoteDatabase(WebReportsDataContext& context, const std::string& name, RemoteDatabaseEntry& entry) {
    for (const RemoteDatabaseEntry& registered : ReadRemoteDatabaseList(DatabaseNumbers(context))) {
        if (registered.name == name) {
            entry = registered;
            return true;
        }
    }
    return false;
}

bool HaveConnectionSettingsChanged(bool nameExists, const RemoteDatabaseEntry& registered,
                                   const RemoteDatabaseEntry& submitted) {
    if (!nameExists) return true;
    if (registered.isDSN != submitted.isDSN) return true;
    if (submitted.isDSN ? registered.dsnName != submitted.dsnName : registered.server != submitted.server) return true;
    if (registered.database != submitted.database) return true;
    if (registered.trustedConnection != submitted.trustedConnection) return true;
    if (!submitted.trustedConnection) {
        if (registered.userName != submitted.userName) return true;
        if (!submitted.password.empty()) {
            const std::optional<std::string> stored = ReadRemoteDatabasePassword(registered.name);
            if (submitted.password != (stored ? *stored : registered.password)) return true;
        }
    }
    return registered.disabled != submitted.disabled;
}

std::string MakeConnectionTypeScript() {
    return "function DSNClicked() {\n  document.DBForm.DBIP.disabled = 1;\n  document.DBForm.DBDSN.disabled = 0;\n  "
           "ChangeDisplay('dsnBox', '');\n  ChangeDisplay('dsnBox2', '');\n  ChangeDisplay('IPBox', 'none');\n  "
           "ChangeDisplay('IPBox2', 'none');\n  document.DBForm.DBPort.disabled = 1;\n}\nfunction DSNLessClicked() {\n "
           " "
           "document.DBForm.DBIP.disabled = 0;\n  document.DBForm.DBPort.disabled = 0;\n  "
           "document.DBForm.DBDSN.disabled = 1;\n  ChangeDisplay('dsnBox', 'none');\n  ChangeDisplay('dsnBox2', "
           "'none');\n  ChangeDisplay('IPBox', '');\n  ChangeDisplay('IPBox2', '');\n}\n";
}

std::string MakeAuthenticationTypeScript() {
    return "function NTClicked() {\ndocument.DBForm.DBPassword.disabled = document.DBForm.DBUsername.disabled = "
           "1;\nChangeDisplay('usernameRow', 'none');\nChangeDisplay('passwordRow', 'none');\n}\nfunction SQLClicked() "
           "{\ndocument.DBForm.DBPassword.disabled = document.DBForm.DBUsername.disabled = 0;\nChangeDisplay('"
           "usernameRow', '');\nChangeDisplay('passwordRow', '');\n}\n";
}

std::string MakeJavaScriptIdentifier(std::string_view text) {
    static const char hex[] = "0123456789abcdef";
    std::string identifier;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsLetterOrDigit(c)) {
            identifier += c;
        } else {
            identifier += '_';
            identifier += hex[byte >> 4];
            identifier += hex[byte & 15];
        }
    }
    if (identifier.empty() || (identifier[0] >= '0' && identifier[0] <= '9')) identifier.insert(0, "_");
    return identifier;
}
