/*
 * Compares the database this run was given with the one the settings name, the deployments found
 * on the database server and the action site the root server serves, and throws SetupRefused where
 * going on would conflict with them. The public functions return quietly when their case does not
 * apply. Otherwise they build one sentence for the administrator, with ready-made commands where
 * the settings can be corrected. They need a password that already logs in, since they connect
 * with it to look for deployments.
 */
#include "AdminTool/VNTAdmin/SetupRefusals.h"

#include "AdminTool/Application/ServedActionSite.h"
#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/VNTAdmin/SetupDeployment.h"
#include "AdminTool/VNTAdmin/SetupLogin.h"
#include "AdminTool/VNTAdmin/SetupSettings.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Paths/InstallationRoot.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"

namespace {

const std::string kProductKey = "HKLM\\Software\\Vantrel\\Veroridira Dezovu";

std::string Quoted(const std::string& text) { return "\"" + text + "\""; }

// Builds the text of a vntreg command for the administrator to run; nothing is run here. The key
// is relative to the product key and is quoted because the full path contains a space.
std::string SettingCommand(const std::string& key, const std::string& name, const std::string& value) {
    return InstallationProgramPath("vntreg", "Tools/SettingsTool/vntreg") + " set " + Quoted(kProductKey + "\\" + key) +
           " " + name + " REG_SZ " + value;
}

std::string SpacedWords(const std::vector<std::string>& words) {
    std::string text;
    for (const std::string& word : words) text += (text.empty() ? "" : " ") + word;
    return text;
}

// How to point this server at the database that holds the deployment its
// root server serves, under the name it has now: the server database, and
// the web-reports server's entry of the name the settings gave it, so that
// the web-reports server goes on reporting over it with the reporting
// database it has (its users, reports and activities). Nothing is made.
std::string PointTheSettingsAt(const SetupValues& setup, const std::string& set, const std::string& holder) {
    // The server database setting comes first; commands for the web-reports list are added after
    // it. With set "olddb", holder "newdb" and a list entry "Main" whose database is "olddb", the
    // result is two commands: one for Database\Database and one for the Database value of
    // AggregateIngest\RemoteDatabases\Main.
    std::vector<std::string> commands{SettingCommand("Database", "Database", holder)};
    bool listed = false;
    try {
        for (const RemoteDatabaseEntry& entry : ReadRemoteDatabaseList(nullptr)) {
            // An entry without a database value stands for the database of its own name, so that
            // name is what gets compared.
            const std::string database = entry.database.empty() ? entry.name : entry.database;
            if (database == holder) listed = true;
            // The entry keeps its name and only its Database value is redirected. An empty `set`
            // matches no entry, so a server without that setting never has list entries rewritten.
            if (database != set || set.empty()) continue;
            commands.push_back(SettingCommand("AggregateIngest\\RemoteDatabases\\" + entry.name, "Database", holder));
            listed = true;
        }
    } catch (...) {
        // No web-reports list to read: the commands below list it.
    }
    // Reached with `listed` false when no entry names the holder or the old database, or when
    // reading the list failed before such an entry was seen. The upgrade command then adds the
    // holder to the list.
    if (!listed) {
        commands.push_back(
            SpacedWords({InstallationProgramPath("VNTAdmin", "AdminTool/VNTAdmin/VNTAdmin"), "upgrade",
                         SpacedWords(SetupLogin(setup)), "--database", holder, "--list-in-web-reports", "--yes"}));
    }
    // The reporting database is read only to be mentioned in the text. None of the commands
    // changes it, which is what keeps its users and reports.
    const std::string reporting = ProductSetting("AggregateIngest", "LocalDBDatabase");
    std::string text = "Point this server's settings at " + holder;
    text += reporting.empty() ? ", "
                              : ", keeping the reporting database " + reporting +
                                    " (its web-reports users, reports and activities), ";
    text += "rather than making either afresh: ";
    for (std::size_t i = 0; i < commands.size(); ++i) text += (i == 0 ? "" : "; ") + commands[i];
    return text + "; then run setup again (with --database " + holder + ", or without --database).";
}

// Where the deployment is that the root server serves, and the way on; the
// settings name `set`, which holds none.
std::string WhereTheServedDeploymentIs(const SetupValues& setup, const DatabaseConnectionSettings& login,
                                       const ServedSiteRecord& served, const std::string& set) {
    std::string text = "The root server of this installation serves the action site " + served.gatherURL +
                       " (version " + std::to_string(served.version) +
                       "), and a root server serves one deployment's action site: setup makes no new deployment in " +
                       setup.database +
                       ", which would publish its own, empty action site over it. Setup wrote nothing. ";
    // The search goes by the served site's address, not by database name, so a renamed database
    // can still be found. If several hold the site, the text and the commands use the first one
    // returned.
    std::vector<std::string> holders = FindDeploymentsOfActionSite(login, served.gatherURL, {set, setup.database});
    if (holders.empty()) {
        // With no holder there is no database to point the settings at, so no commands are given.
        // The name to restore is the one in the settings, or this run's database when the settings
        // name none.
        return text + "No database of the database server holds its deployment, and " +
               (set.empty() ? setup.database : set) +
               " that this server is set up for holds none: bring back the database that held it (a renamed or "
               "restored one) under that name; a new deployment belongs on a server of its own.";
    }
    // The part about the settings is left out when they name no database or already name the
    // holder, since "not in" would then be empty or untrue.
    text +=
        "Its deployment is in the database " + holders.front() + " (its masthead names that action site)" +
        (set.empty() || set == holders.front() ? std::string(". ") : ", not in " + set + ", which the settings name. ");
    return text + PointTheSettingsAt(setup, set, holders.front());
}

// A database without a deployment gives an empty address here, which does not match a served
// site's address. Case is ignored in the comparison.
bool HoldsServedDeployment(const DatabaseConnectionSettings& login, const std::string& database,
                           const ServedSiteRecord& served) {
    return EqualsIgnoringCase(DeploymentGatherURL(login, database), served.gatherURL);
}

}  // namespace

// SetUpSettings keeps a Database value that is set already, so without this refusal the run would
// work on one database while the services went on using another.
void RefuseAnotherDatabase(const SetupValues& setup, const std::string& password) {
    const std::string set = ProductSetting("Database", "Database");
    if (set.empty() || set == setup.database) return;
    // The connection goes to PostgreSQL's usual maintenance database, because either of the two
    // databases in question may not exist yet.
    const DatabaseConnectionSettings login = SetupConnectionSettings(setup, password, "postgres");
    std::string text = "--database " + setup.database + ": this server is set up for the server database " + set +
                       " (the setting Database\\Database names it; the root server, the filling service and the "
                       "site loader use it), and a server serves one deployment's action site. Setup wrote nothing. ";
    const std::optional<ServedSiteRecord> served = ReadServedActionSite();
    // The order of the cases matters. A deployment in the configured database settles it, whatever
    // --database holds; next comes a served site found in --database; then one that must be
    // searched for; and last a server that serves nothing yet.
    if (HoldsDeployment(login, set)) {
        text += set + " holds this server's deployment: leave out --database (or give " + set + "). To set up " +
                setup.database +
                ", run setup on a server of its own, where it makes its own certificates, masthead and action site.";
    } else if (served && HoldsServedDeployment(login, setup.database, *served)) {
        // The deployment is there under another name (the database was
        // renamed): recognised, never made afresh.
        text += "The root server of this installation serves the action site " + served->gatherURL + " (version " +
                std::to_string(served->version) + ") of the deployment " + setup.database + " holds, and " + set +
                " holds none. " + PointTheSettingsAt(setup, set, setup.database);
    } else if (served) {
        // This text opens with its own account of the situation, so the one begun above is dropped
        // and the exception is thrown from here.
        throw SetupRefused(WhereTheServedDeploymentIs(setup, login, *served, set));
    } else {
        // Both database settings have to change together, as a later run would keep the old
        // reporting database too. Without an option for it the name is derived: --database "newdb"
        // gives "newdbreports".
        const std::string reporting =
            setup.reportingDatabaseGiven ? setup.reportingDatabase : setup.database + "reports";
        text += set +
                " holds no deployment yet (an earlier run stopped before the installation): leave out "
                "--database to go on with " +
                set + ", or set this server up for " + setup.database +
                " instead: " + SettingCommand("Database", "Database", setup.database) + "; " +
                SettingCommand("AggregateIngest", "LocalDBDatabase", reporting) + "; then run setup again.";
    }
    throw SetupRefused(text);
}

// Covers what RefuseAnotherDatabase lets through: settings that name no database, or the same one
// as this run, while that database holds no deployment. An installation that serves no site passes
// without any connection being made.
void RefuseNewDeploymentOverServedSite(const SetupValues& setup, const std::string& password) {
    const std::optional<ServedSiteRecord> served = ReadServedActionSite();
    if (!served) return;
    const DatabaseConnectionSettings login = SetupConnectionSettings(setup, password, "postgres");
    // A database that holds a deployment is installed already: setup keeps it.
    if (!DeploymentGatherURL(login, setup.database).empty()) return;
    throw SetupRefused(WhereTheServedDeploymentIs(setup, login, *served, ProductSetting("Database", "Database")));
}

void RefuseAdministratorKeysInTheWay(const SetupValues& setup, const std::string& password) {
    // With a deployment present, a key in the folder is expected and is no reason to stop, so the
    // folder is checked only ahead of a new installation.
    if (HoldsDeployment(SetupConnectionSettings(setup, password, "postgres"), setup.database)) return;
    try {
        CheckOperatorKeyFolder(setup.administratorKeys, "--first-administrator-keys");
    } catch (const OperatorKeyKept& kept) {
        // Only the finding that a key is kept there becomes a refusal; other exceptions from the
        // folder check pass through unchanged.
        throw SetupRefused(kept.GetMessage());
    }
}
