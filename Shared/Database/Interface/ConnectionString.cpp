#include "Database/Interface/ConnectionString.h"

#include <algorithm>
#include <iterator>

#include "Database/Interface/ODBCErrors.h"

namespace {

bool IsDecimal(std::string_view text) {
    if (text.empty() || text.size() > 5) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// A value in the single quotes of a libpq option: backslash and quote escaped.
std::string LibpqQuoted(std::string_view value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\\' || c == '\'') quoted += '\\';
        quoted += c;
    }
    quoted += '\'';
    return quoted;
}

}  // namespace

DatabaseConnectionSettings DatabaseConnectionSettings::ForDriver(const std::string& server, const std::string& driver,
                                                                 const std::string& user, const std::string& password) {
    DatabaseConnectionSettings settings;
    settings.Server = server;
    settings.Driver = driver;
    settings.UID = user;
    settings.PWD = password;
    settings.UseDSN = false;
    return settings;
}

DatabaseConnectionSettings DatabaseConnectionSettings::ForDSN(const std::string& dsn, const std::string& user,
                                                              const std::string& password) {
    DatabaseConnectionSettings settings;
    settings.DSN = dsn;
    settings.UID = user;
    settings.PWD = password;
    settings.UseDSN = true;
    return settings;
}

std::string QuoteConnectionValue(std::string_view name, std::string_view value) {
    std::string quoted = "{";
    for (char c : value) {
        if (c == '\0') throw InvalidConnectionSetting(std::string(name));
        quoted += c;
        if (c == '}') quoted += '}';
    }
    quoted += '}';
    return quoted;
}

std::string_view CheckPlainConnectionValue(std::string_view name, std::string_view value) {
    if (value.find_first_of(std::string_view(";{}\0", 4)) != std::string_view::npos) {
        throw InvalidConnectionSetting(std::string(name));
    }
    return value;
}

std::string BuildConnectionString(const DatabaseConnectionSettings& settings) {
    std::string text;
    if (settings.UseDSN) {
        text += "DSN=";
        text += CheckPlainConnectionValue("DSN", settings.DSN);
        if (!settings.Database.empty()) {
            text += ";Database=";
            text += CheckPlainConnectionValue("Database", settings.Database);
        }
    } else {
        // The driver manager reads the braces of the driver name but not a
        // doubled brace, so braces inside the name are refused.
        text += "Driver={";
        text += CheckPlainConnectionValue("Driver", settings.Driver);
        text += "}";
        std::string_view host = settings.Server;
        std::string_view port;
        const std::size_t comma = host.rfind(',');
        if (comma != std::string_view::npos) {
            port = host.substr(comma + 1);
            host = host.substr(0, comma);
            if (!IsDecimal(port)) throw InvalidConnectionSetting("Server");
        }
        text += ";Server=";
        text += CheckPlainConnectionValue("Server", host);
        if (!port.empty()) {
            text += ";Port=";
            text += port;
        }
        text += ";Database=";
        text += settings.Database.empty() ? std::string_view(kDefaultDriverFormDatabase)
                                          : CheckPlainConnectionValue("Database", settings.Database);
    }
    text += ";UID=";
    text += CheckPlainConnectionValue("UID", settings.UID);
    text += ";PWD=";
    text += QuoteConnectionValue("PWD", settings.PWD);
    if (!settings.SSLMode.empty()) {
        static const char* const modes[] = {"disable", "allow", "prefer", "require", "verify-ca", "verify-full"};
        if (std::find(std::begin(modes), std::end(modes), settings.SSLMode) == std::end(modes)) {
            throw InvalidConnectionSetting("SSLmode");
        }
        text += ";SSLmode=";
        text += settings.SSLMode;
    }
    std::string options;
    if (!settings.APP.empty()) options += "application_name=" + LibpqQuoted(settings.APP);
    if (!settings.PasswordFile.empty()) {
        if (!options.empty()) options += ' ';
        options += "passfile=" + LibpqQuoted(settings.PasswordFile);
    }
    if (!options.empty()) {
        text += ";pqopt=";
        text += QuoteConnectionValue("pqopt", options);
    }
    return text;
}
