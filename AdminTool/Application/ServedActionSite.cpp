#include "AdminTool/Application/ServedActionSite.h"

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
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/RegistryValues.h"

namespace {

constexpr const char* kServerDatabaseKey = "Software\\Vantrel\\Veroridira Dezovu\\Database";
constexpr const char* kGatherURLField = "x-patchel-site-gather-url:";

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
    add(ReadRegistryTextOr(HKEY_LOCAL_MACHINE, kServerDatabaseKey, "Database", ""));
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
        return {};
    }
}

}  // namespace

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

std::optional<std::string> FindOtherDeploymentOfActionSite(const DatabaseConnectionSettings& login,
                                                           const std::string& database, const std::string& gatherURL) {
    if (gatherURL.empty()) return std::nullopt;
    for (const std::string& candidate : CandidateDatabases()) {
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
