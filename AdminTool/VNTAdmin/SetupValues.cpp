#include "AdminTool/VNTAdmin/SetupValues.h"

#include <netdb.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>

#include "AdminTool/Application/ConsoleInteraction.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "Sharewell/DeploymentCertificates/DeploymentCertificates.h"

namespace {

// Texts that go into the data source, password files and settings: plain
// names only, so that none can add a line or a field there.
bool IsPlainName(const std::string& text, const std::string& alsoAllowed) {
    if (text.empty() || text.size() > 255) return false;
    for (char c : text) {
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        if (!letter && alsoAllowed.find(c) == std::string::npos) return false;
    }
    return true;
}

class Values {
public:
    explicit Values(const CommandLine& line) : line_(line), terminal_(::isatty(0) != 0) {}

    // The option's value, else the answer at the terminal (the default when
    // the answer is empty), else the default; UsageError naming the option
    // when there is none.
    std::string Take(const char* option, const std::string& question, const std::string& fallback = {}) const {
        if (const auto given = line_.Get(option)) return *given;
        // A value without a default is asked again (three times at most).
        for (int asked = 0; terminal_ && asked < (fallback.empty() ? 3 : 1); ++asked) {
            const std::string prompt = question + (fallback.empty() ? "" : " [" + fallback + "]") + ": ";
            const std::optional<std::string> answer = ReadAtTerminal(prompt, true);
            if (!answer) break;
            if (!answer->empty()) return *answer;
        }
        if (!fallback.empty()) return fallback;
        throw UsageError(std::string(option) + " is needed: " + question);
    }

    std::optional<unsigned> Port(const char* option) const {
        return line_.Number<unsigned>(option, 1, 65535, std::string(option) + " needs a port number, 1 to 65535");
    }

private:
    const CommandLine& line_;
    bool terminal_;
};

std::string HomeFolder() {
    if (const char* home = std::getenv("HOME"); home && *home) return home;
    if (const passwd* entry = ::getpwuid(::getuid()); entry && entry->pw_dir) return entry->pw_dir;
    return "/root";
}

void RequirePlain(const std::string& option, const std::string& value, const std::string& allowed,
                  const std::string& what) {
    if (!IsPlainName(value, allowed)) throw UsageError(option + ": \"" + value + "\" is not " + what);
}

}  // namespace

std::string FullyQualifiedHostName() {
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0) return "localhost";
    addrinfo hints{};
    hints.ai_flags = AI_CANONNAME;
    addrinfo* found = nullptr;
    std::string result = name;
    if (::getaddrinfo(name, nullptr, &hints, &found) == 0) {
        if (found && found->ai_canonname) result = found->ai_canonname;
        ::freeaddrinfo(found);
    }
    return result;
}

SetupValues ReadSetupValues(const CommandLine& line) {
    const Values values(line);
    SetupValues setup;
    // What an earlier run set is the default of the next one.
    const auto earlier = [](const char* subkey, const char* name, const std::string& fallback) {
        const std::string value = ProductSetting(subkey, name);
        return value.empty() ? fallback : value;
    };
    setup.host = values.Take("--host", "The name agents and browsers reach this server by",
                             earlier("Installer", "Hostname", FullyQualifiedHostName()));
    if (const auto dsn = line.Get("--dsn")) {
        setup.dataSource = *dsn;
        setup.dataSourceGiven = true;
        if (line.Has("--db-host") || line.Has("--db-port")) {
            throw UsageError("--dsn names the database server already: leave out --db-host and --db-port");
        }
        RequirePlain("--dsn", setup.dataSource, "_.- ", "a data source name");
    } else {
        setup.dataSource = "vantrel";
        setup.databaseHostGiven = line.Has("--db-host");
        setup.databasePortGiven = line.Has("--db-port");
        setup.databaseHost = values.Take("--db-host", "The database server's host name or address", "127.0.0.1");
        RequirePlain("--db-host", setup.databaseHost, ".-_:", "a host name or address");
        const std::optional<unsigned> port = values.Port("--db-port");
        setup.databasePort = port ? std::to_string(*port) : "5432";
    }
    setup.databaseUser = values.Take("--db-user", "The database login (a superuser of the database server)",
                                     earlier("Database", "User", ""));
    RequirePlain("--db-user", setup.databaseUser, "_.-", "a login name (letters, digits, _ . -)");
    setup.database =
        values.Take("--database", "The server database's name", earlier("Database", "Database", "vantrel"));
    RequirePlain("--database", setup.database, "_", "a database name (letters, digits, _)");
    // The reporting database an earlier run set holds the web-reports users,
    // reports and activities: a run again keeps it, whatever the server
    // database's name is now.
    setup.reportingDatabaseGiven = line.Has("--reporting-database");
    setup.reportingDatabase = line.Get("--reporting-database")
                                  .value_or(earlier("AggregateIngest", "LocalDBDatabase", setup.database + "reports"));
    RequirePlain("--reporting-database", setup.reportingDatabase, "_", "a database name (letters, digits, _)");
    setup.organization = values.Take("--organization", "The organization the certificates name", "Vantrel");
    setup.email = values.Take("--email", "The e-mail address the certificates carry", "admin@" + setup.host);
    if (setup.email.find('@') == std::string::npos || !IsPlainName(setup.email, "@._+-")) {
        throw UsageError("--email: \"" + setup.email + "\" is not an e-mail address");
    }
    // The host name, organization and address as the certificates take them.
    try {
        (void)ServerDeploymentNames(setup.host, setup.organization, setup.email);
    } catch (const InvalidServerHostName& invalid) {
        throw UsageError("--host: " + std::string(invalid.GetMessage()));
    }
    // The host an earlier run set up stays the whole run's: its certificates,
    // masthead, action site configuration and the gather mirror's address name
    // it, and a run that took the new name for some of them would leave the
    // deployment naming two.
    if (const std::string set = ProductSetting("Installer", "Hostname"); !set.empty() && set != setup.host) {
        setup.warnings.push_back("--host " + setup.host + ": this server is set up as " + set +
                                 " (the setting Installer\\Hostname; its site certificate, masthead, action site "
                                 "configuration and the gather mirror's address name it); kept, and this run uses " +
                                 set + " throughout");
        if (!line.Has("--email") && setup.email == "admin@" + setup.host) setup.email = "admin@" + set;
        setup.host = set;
    }
    setup.firstAdministrator = values.Take("--first-administrator", "The console's first administrator's name");
    RequirePlain("--first-administrator", setup.firstAdministrator, "_", "an operator name (letters, digits, _)");

    const std::string home = HomeFolder();
    setup.certificates = FileLocation(line.Get("--certificates").value_or(home + "/vantrel-pki"));
    setup.administratorKeys =
        FileLocation(line.Get("--first-administrator-keys").value_or(home + "/vantrel-admin-keys"));
    if (const auto file = line.Get("--db-password-file")) {
        setup.toolsPasswordFile = FileLocation(*file);
        setup.passwordFileGiven = true;
    } else {
        setup.toolsPasswordFile = FileLocation(home + "/vantrel-db-password");
    }
    setup.serviceAccount = line.Get("--service-account").value_or("vantrel");
    RequirePlain("--service-account", setup.serviceAccount, "_.-", "an account name");
    if (const auto file = line.Get("--service-password-file")) {
        setup.servicePasswordFile = FileLocation(*file);
    } else {
        const passwd* entry = ::getpwnam(setup.serviceAccount.c_str());
        if (!entry || !entry->pw_dir) {
            throw UsageError("--service-account: there is no account " + setup.serviceAccount +
                             " (the package makes vantrel); name the services' password file with "
                             "--service-password-file");
        }
        setup.servicePasswordFile = FileLocation(std::string(entry->pw_dir) + "/.pgpass");
    }
    setup.rootPort = values.Port("--root-port");
    setup.reportsPort = values.Port("--reports-port");
    setup.gatherPort = values.Port("--gather-port");
    // More than the 15 s the web-reports server's Cache Settings page allows
    // at least; a new deployment's first agents show within a minute.
    setup.refreshSeconds = line.Number<unsigned>("--refresh-seconds", 16, 86400,
                                                 "--refresh-seconds needs a number of seconds, 16 to 86400")
                               .value_or(60);
    setup.startUnits = !line.Has("--no-start");
    return setup;
}
