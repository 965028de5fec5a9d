/*
 * Tells which action site this installation's root server serves and which databases hold a
 * deployment with that site, and words the refusals for a second deployment. The common key is the
 * gather URL: it is read from the masthead file for the served site, and from the stored masthead
 * for a database. Databases are asked over short connections made from the caller's login with
 * only the database name changed. One that raises an ODBC error is logged and passed over, so a
 * search that finds nothing does not prove that no such database exists.
 */
#include "AdminTool/Application/ServedActionSite.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

constexpr const char* kServerDatabaseKey = "Software\\Vantrel\\Veroridira Dezovu\\Database";
constexpr const char* kPropagationServerKey = "Software\\Vantrel\\Veroridira Dezovu\\PropServer";
constexpr const char* kSiteDirectoryKey = "Software\\Vantrel\\Vantrel Server\\VNGather";
// Must stay in lower case, because MastheadGatherURL compares it with the lowered start of each
// line.
constexpr const char* kGatherURLField = "x-patchel-site-gather-url:";

// Takes blanks off both ends and carriage returns off the back, which std::getline leaves on lines
// ending in CR LF. A text of blanks alone becomes empty.
std::string Trimmed(std::string text) {
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t')) text.pop_back();
    std::size_t start = 0;
    while (start < text.size() && (text[start] == ' ' || text[start] == '\t')) ++start;
    return text.substr(start);
}

// The databases that may hold the deployment this root server serves, in
// the order they are asked, each once.
std::vector<std::string> CandidateDatabases() {
    std::vector<std::string> names;
    const auto add = [&](const std::string& name) {
        if (name.empty()) return;
        for (const std::string& known : names)
            if (known == name) return;
        names.push_back(name);
    };
    // The root server's configured database goes first, so it is also the first to be reported
    // when several match.
    add(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kServerDatabaseKey, "Database", ""));
    // If the list cannot be read, the names gathered so far still count, so the configured
    // database is asked in any case.
    try {
        for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr))
            add(entry.database.empty() ? entry.name : entry.database);
    } catch (...) {
        LogStream("debug") << "The web-reports server's databases could not be read: " << DescribeCurrentException();
    }
    return names;
}

// The masthead the database holds, "" when it holds none (no schema, no
// deployment).
std::string StoredMasthead(DatabaseConnection& connection) {
    // The table is looked for in the catalog first, because selecting from a missing table is an
    // error in PostgreSQL. An empty database thus gives an empty masthead rather than an
    // exception.
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select count(*) from pg_catalog.pg_tables where schemaname = current_schema() and lower(tablename) = "
        "'adminfields'");
    {
        ODBCColumnReader columns(statement);
        if (!columns.Fetch() || columns.Integer() == 0) return {};
    }
    try {
        return GetAdminField(connection, "Masthead");
    } catch (const NoSuchAdminFieldException&) {
        // A schema without a masthead is treated like no schema. Other exceptions pass to the
        // callers, which catch the ODBC ones.
        return {};
    }
}

// The first line of a file as a version number; 0 when there is none.
std::uint32_t RecordedVersion(const std::string& path) {
    // A file that is missing or cannot be opened needs no check of its own: reading its first line
    // fails, which gives 0.
    std::ifstream record(path);
    std::string line;
    if (!std::getline(record, line)) return 0;
    line = Trimmed(line);
    // At most nine digits are taken, so the largest value is 999999999, which fits in 32 bits; a
    // tenth digit could overflow. With only digits left, std::stoul cannot throw. "12\r" gives 12,
    // while "12a" and "-1" give 0.
    if (line.empty() || line.size() > 9 || line.find_first_not_of("0123456789") != std::string::npos) return 0;
    return static_cast<std::uint32_t>(std::stoul(line));
}

// The databases of the server the login reaches, by name; none when the
// server cannot be asked.
std::vector<std::string> ServerDatabases(const DatabaseConnectionSettings& login) {
    std::vector<std::string> names;
    DatabaseConnectionSettings settings = login;
    // A connection needs some database to start from, and the list of databases is the same from
    // each one on the server.
    settings.Database = "postgres";
    try {
        DatabaseConnection connection(settings);
        ODBCStatement statement(connection.GetODBCHandle());
        // Templates and databases closed to connections are left out. A database detached by
        // CloseDatabaseToConnections is therefore not listed either.
        statement.ExecuteDirect(
            "select datname from pg_catalog.pg_database where datallowconn and not datistemplate order by datname");
        ODBCColumnReader columns(statement);
        while (columns.Fetch()) names.push_back(columns.Text());
    } catch (const ODBCException& error) {
        LogStream("debug") << "The databases of the server were not listed: " << error.GetMessage();
    }
    return names;
}

}  // namespace

// Asks the server rather than the settings, so the answer is the database the connection has
// really reached.
std::string CurrentDatabaseName(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect("select current_database()");
    ODBCColumnReader columns(statement);
    return columns.Fetch() ? columns.Text() : std::string();
}

std::string MastheadGatherURL(const std::string& mastheadText) {
    std::istringstream lines(mastheadText);
    std::string line;
    while (std::getline(lines, line)) {
        if (line.size() >= std::char_traits<char>::length(kGatherURLField) &&
            AsciiLowerCased(line.substr(0, std::char_traits<char>::length(kGatherURLField))) == kGatherURLField) {
            return Trimmed(line.substr(std::char_traits<char>::length(kGatherURLField)));
        }
    }
    return {};
}

// Returns the first candidate other than the given database whose masthead names the same gather
// URL. Its candidates are the configured databases, not all those on the server;
// FindDeploymentsOfActionSite searches the server.
std::optional<std::string> FindOtherDeploymentOfActionSite(const DatabaseConnectionSettings& login,
                                                           const std::string& database, const std::string& gatherURL) {
    // A database without a masthead yields an empty URL, so an empty one to look for would match
    // each of those.
    if (gatherURL.empty()) return std::nullopt;
    for (const std::string& candidate : CandidateDatabases()) {
        // Leaves out the database being set up by its name, before the cost of a connection. The
        // check after connecting catches it under another name.
        if (candidate == database) continue;
        DatabaseConnectionSettings settings = login;
        settings.Database = candidate;
        try {
            DatabaseConnection connection(settings);
            // A data source's own database may be the one being set up.
            if (CurrentDatabaseName(connection) == database) continue;
            if (EqualsIgnoringCase(MastheadGatherURL(StoredMasthead(connection)), gatherURL)) return candidate;
        } catch (const ODBCException& error) {
            LogStream("debug") << "The database " << candidate
                               << " was not asked for its deployment: " << error.GetMessage();
        }
    }
    return std::nullopt;
}

// Only words the refusal. The caller tells through nothingWritten how far the run had come, and
// that picks the sentence on what was left undone.
std::string DescribeServedActionSiteRefusal(const std::string& database, const std::string& served,
                                            const std::string& gatherURL, bool nothingWritten) {
    return "The root server of this installation serves the action site " + gatherURL +
           " of the deployment in the database " + served +
           " already, and a root server serves one deployment's action site: a deployment in " + database +
           " with that masthead would publish its own action site over it, and the agents would gather that one. " +
           (nothingWritten ? std::string("Nothing was written.")
                           : "Its action site was not published, and no administrator was made.") +
           " To set up " + database +
           ", run the install guide's setup on a server of its own (there VNTAdmin setup --database " + database +
           " makes its own certificates, masthead and action site; Packaging/INSTALL.md); to have the " +
           "web-reports server list " + database + " no longer, remove it on its Database Settings page.";
}

// A site counts as served only when both halves are there: a version above 0 in the site directory
// and a masthead with a gather URL. Either one missing gives nullopt, so a returned record has
// neither a zero version nor an empty URL.
std::optional<ServedSiteRecord> ReadServedActionSite() {
    const std::string propagation = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kPropagationServerKey, "ConfigDirectoryPath",
                                                       InstallationPath("PropServer"));
    // The two files lie in different directories, each taken from the registry if set there and
    // from the installation's default otherwise.
    const std::string directory = ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kSiteDirectoryKey, "VNGather Location",
                                                     InstallationPath("vantrelserver/vnconfig"));
    ServedSiteRecord served;
    served.version = RecordedVersion(directory + "/actionsite.vng");
    if (served.version == 0) return std::nullopt;
    // A masthead file that cannot be opened leaves the text empty, which ends in the check for an
    // empty URL below.
    std::ifstream masthead(propagation + "/actionsite.apxm", std::ios::binary);
    std::ostringstream text;
    text << masthead.rdbuf();
    served.gatherURL = MastheadGatherURL(text.str());
    if (served.gatherURL.empty()) return std::nullopt;
    return served;
}

// Gives "" alike for a database that cannot be reached, one that turns out to be another, and one
// without a masthead. Callers cannot tell these apart, except by the debug log for the ODBC
// errors.
std::string DeploymentGatherURL(const DatabaseConnectionSettings& login, const std::string& database) {
    DatabaseConnectionSettings settings = login;
    settings.Database = database;
    try {
        DatabaseConnection connection(settings);
        // A data source's own database may be another one than the name.
        if (CurrentDatabaseName(connection) != database) return {};
        return MastheadGatherURL(StoredMasthead(connection));
    } catch (const ODBCException& error) {
        LogStream("debug") << "The database " << database
                           << " was not asked for its deployment: " << error.GetMessage();
        return {};
    }
}

// Returns all matching databases, those in first ahead of the others on the server. gatherURL must
// not be empty, because DeploymentGatherURL answers "" for databases without a deployment and
// these would match; a record from ReadServedActionSite meets this.
std::vector<std::string> FindDeploymentsOfActionSite(const DatabaseConnectionSettings& login,
                                                     const std::string& gatherURL,
                                                     const std::vector<std::string>& first) {
    std::vector<std::string> order, holders;
    const auto add = [&](const std::string& name) {
        // Keeps the first place of a name given twice, so a database in both lists is connected to
        // once and keeps its earlier rank.
        if (!name.empty() && std::find(order.begin(), order.end(), name) == order.end()) order.push_back(name);
    };
    for (const std::string& name : first) add(name);
    for (const std::string& name : ServerDatabases(login)) add(name);
    for (const std::string& name : order) {
        if (EqualsIgnoringCase(DeploymentGatherURL(login, name), gatherURL)) holders.push_back(name);
    }
    return holders;
}

// Words the refusal for a new deployment on a server that already serves a site, with advice that
// depends on whether the site's own database was found.
std::string DescribeServedSiteWithoutDeployment(const std::string& database, const ServedSiteRecord& served,
                                                const std::vector<std::string>& holders, bool nothingWritten) {
    std::string text = "The root server of this installation serves the action site " + served.gatherURL +
                       " already (version " + std::to_string(served.version) +
                       "), and a root server serves one deployment's action site: a new deployment in " + database +
                       " would publish its own, empty action site over it, and the agents would gather that one. " +
                       (nothingWritten ? std::string("Nothing was written.")
                                       : "Its action site was not published, and no administrator was made.");
    // Only the first holder is named, so the order that FindDeploymentsOfActionSite gives decides
    // which database the person is told to use.
    if (!holders.empty()) {
        text += " Its deployment is in the database " + holders.front() +
                " (its masthead names that action site): use that database, under the name it has now, for this "
                "server's settings rather than making another.";
    } else {
        text +=
            " No database of the database server holds its deployment: bring back the database that held it "
            "(a renamed or restored one), under the name the settings give; a new deployment belongs on a server "
            "of its own (the install guide's VNTAdmin setup there).";
    }
    return text;
}
