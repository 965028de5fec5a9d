// The installer run: connect, protect the administrator's login, attach an
// archive or open a detached database, create the database, create or
// upgrade its schema and, on a fresh installation, publish the action site
// and have the first administrator made.

#include <filesystem>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Application/DatabaseArchive.h"
#include "AdminTool/Application/ServedActionSite.h"
#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/Utilities/CancelOnlyStatusUpdater.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseMaintenance.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Files/WholeFiles.h"
#include "Sharewell/Log/LogStream.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "Windows/Registry/Registry.h"
#include "Windows/Registry/RegistryKey.h"

namespace {

constexpr int kProbeAttempts = 5;

// Whether the connected login has no password. Only a superuser may read the
// logins' passwords; for any other login nothing is known (false).
bool AdministratorLoginHasNoPassword(DatabaseConnection& connection) {
    try {
        ODBCStatement statement(connection.GetODBCHandle());
        statement.ExecuteDirect(
            "select case when rolpassword is null or rolpassword = '' then 1 else 0 end from pg_catalog.pg_authid "
            "where rolname = current_user");
        ODBCColumnReader columns(statement);
        return columns.Fetch() && columns.Integer() == 1;
    } catch (const ODBCException&) {
        return false;
    }
}

// Opens a detached database of the name to connections again (nothing for
// a database that is open or missing).
void OpenDatabaseToConnections(DatabaseConnection& connection, const std::string& databaseName) {
    try {
        std::string text;
        {
            ODBCStatement statement(connection.GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Text(databaseName);
            statement.ExecuteDirect(
                "select format('ALTER DATABASE %I WITH ALLOW_CONNECTIONS true', datname) from pg_catalog.pg_database "
                "where datname = ? and not datallowconn");
            ODBCColumnReader columns(statement);
            if (!columns.Fetch()) return;
            text = columns.Text();
        }
        ExecuteSQLStatement(connection.GetODBCHandle(), text);
    } catch (const ODBCException&) {
        // A login that may not change the database keeps it as it is.
    }
}

void DropDatabase(DatabaseConnection& connection, const std::string& databaseName) {
    try {
        std::string text;
        {
            ODBCStatement statement(connection.GetODBCHandle());
            ODBCParameters parameters(statement);
            parameters.Text(databaseName);
            statement.ExecuteDirect("select format('DROP DATABASE IF EXISTS %I WITH (FORCE)', ?::text)");
            ODBCColumnReader columns(statement);
            if (!columns.Fetch()) return;
            text = columns.Text();
        }
        ExecuteSQLStatement(connection.GetODBCHandle(), text);
    } catch (const ODBCException&) {}
}

void RenameToBackup(const std::string& path) { std::filesystem::rename(path, path + ".bak"); }

bool DatabaseExists(DatabaseConnection& connection, const std::string& databaseName) {
    ODBCStatement statement(connection.GetODBCHandle());
    ODBCParameters parameters(statement);
    parameters.Text(databaseName);
    statement.ExecuteDirect("select count(*) from pg_catalog.pg_database where datname = ?");
    ODBCColumnReader columns(statement);
    return columns.Fetch() && columns.Integer() > 0;
}

// Lists the server database among the web-reports server's remote databases
// (its login's password is never written there: the server reads it from
// its password file), or brings its entry up to date; the entry's other
// settings (switched off, its web-reports address) are kept. A database not
// listed yet is listed only when `mayAdd` says so. Nothing is listed when no
// web-reports server is set up on this computer, and a list that cannot be
// written leaves the installation as it is, with a warning. Returns the
// sentence that says what was listed, or why nothing was ("" when no
// web-reports server is set up).
std::string RegisterWithWebReports(const DatabaseConnectionSettings& settings, bool mayAdd) {
    const std::string name = settings.Database.empty() ? kDefaultDriverFormDatabase : settings.Database;
    RegistryKey reportsKey;
    if (TryOpenRegistryKey(HKEY_LOCAL_MACHINE, kWebReportsKeyPath, KEY_READ, reportsKey) != SettingsResult::Success) {
        LogStream("debug") << "No web-reports server is set up on this computer; the database " << name
                           << " is not listed among its remote databases.";
        return {};
    }
    try {
        bool exists = false;
        RemoteDatabaseEntry entry(name);
        for (const RemoteDatabaseEntry& listed : ReadRemoteDatabaseList(nullptr)) {
            if (listed.name != name) continue;
            exists = true;
            entry = listed;
        }
        if (!exists && !mayAdd) {
            return "The database " + name +
                   " is not listed among the web-reports server's databases, and stays so; give "
                   "--list-in-web-reports to list it there.";
        }
        if (!exists) {
            CreateRegistryKey(HKEY_LOCAL_MACHINE, RemoteDatabasesKeyPath());
            entry = MakeRemoteDatabaseEntry(name);
        }
        entry.isDSN = settings.UseDSN;
        entry.dsnName = settings.DSN;
        entry.server = settings.Server;
        entry.driver = settings.Driver;
        entry.userName = settings.UID;
        entry.trustedConnection = false;
        entry.database = name;
        if (!WriteRemoteDatabase(entry, exists)) throw ExceptionPL("the registry refused the entry");
        const std::string source = entry.isDSN ? "data source " + entry.dsnName : "server " + entry.server;
        return (exists ? "The entry of the database " + name +
                             " among the web-reports server's databases is "
                             "brought up to date ("
                       : "The database " + name + " is now listed among the web-reports server's databases (") +
               source + ", login " + entry.userName + ").";
    } catch (...) {
        const std::string failure =
            "The database " + name +
            " could not be listed among the web-reports server's databases: " + DescribeCurrentException();
        LogStream("warning") << failure;
        return failure;
    }
}

// RunRefused when another database holds the deployment whose action site
// the masthead names: this root server serves that one. Refused too when
// this installation's root server serves that action site already, whatever
// database holds it or none: a root server is never given a new deployment
// (a renamed database is found among every database of the server).
void RefuseSecondDeploymentOfServedSite(const DatabaseConnectionSettings& login, const std::string& database,
                                        const std::string& mastheadText, bool nothingWritten) {
    const std::string gatherURL = MastheadGatherURL(mastheadText);
    if (const std::optional<std::string> served = FindOtherDeploymentOfActionSite(login, database, gatherURL))
        throw RunRefused(DescribeServedActionSiteRefusal(database, *served, gatherURL, nothingWritten));
    const std::optional<ServedSiteRecord> site = ReadServedActionSite();
    if (!site || gatherURL.empty() || !EqualsIgnoringCase(site->gatherURL, gatherURL)) return;
    std::vector<std::string> holders = FindDeploymentsOfActionSite(login, gatherURL, {});
    std::erase(holders, database);
    throw RunRefused(DescribeServedSiteWithoutDeployment(database, *site, holders, nothingWritten));
}

}  // namespace

void CVNEAdminApp::RefuseSecondDeployment() {
    // The masthead is known here when the command line names it; the windows
    // choose it later, and InitializeActionSite asks again with it.
    std::error_code error;
    if (!settings_.mastheadLocation.IsEmpty() &&
        std::filesystem::is_regular_file(settings_.mastheadLocation.GetSystemPath(), error)) {
        std::string database = settings_.databaseName;
        bool holdsActionSite = false;
        try {
            DatabaseConnection existing(MakeConnectionSettings(true));
            database = CurrentDatabaseName(existing);
            // A database that holds its action site gets no new deployment.
            holdsActionSite = ActionSiteExists(existing);
        } catch (const ODBCException&) {
            // Not there yet, or no schema yet: the installation makes them.
        }
        if (!holdsActionSite) {
            RefuseSecondDeploymentOfServedSite(MakeConnectionSettings(false), database,
                                               ReadFileToString(settings_.mastheadLocation), true);
        }
    }
    if (const std::optional<FileLocation> keys = interaction_.FirstAdministratorKeysFolder()) {
        try {
            CheckOperatorKeyFolder(*keys, "--first-administrator-keys");
        } catch (const OperatorKeyKept& kept) {
            throw RunRefused(kept.GetMessage());
        }
    }
}

void CVNEAdminApp::DoInstallerUI() {
    profile_.WriteInt("LastRunInfo", "Success", 0);
    std::unique_ptr<AdminStatusWindow> window;
    CancelOnlyStatusUpdater silentStatus;
    StatusUpdater* status = &silentStatus;
    if (!settings_.silent) {
        window = interaction_.OpenStatusWindow(AdminStatusKind::DatabaseConfiguration);
        status = &window->GetStatusUpdater();
    }

    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(false, false);
    // Before anything is written: a run that would make a deployment.
    if (!settings_.upgradeOnly && !settings_.silent && !settings_.replicated) RefuseSecondDeployment();
    if (!settings_.silent && AdministratorLoginHasNoPassword(*connection)) {
        const std::optional<std::string> password = interaction_.ChooseNewAdministratorPassword();
        if (!password) throw AdministratorPasswordRefused();
        SetSAPassword(*connection, *password);
    }

    if (!settings_.databaseName.empty()) {
        const std::string& name = settings_.databaseName;
        ConfirmDatabaseCreation(*connection, name);
        std::error_code error;
        const bool attach =
            !settings_.fileToAttach.empty() && std::filesystem::is_regular_file(settings_.fileToAttach, error);
        CreateDatabase(*connection, name);
        OpenDatabaseToConnections(*connection, name);
        bool attached = false;
        if (attach) {
            if (!settings_.silent) {
                AdminMessage message;
                message.text =
                    "The database user information was lost when the Vantrel Veroridira Dezovu was uninstalled. The "
                    "users that previously had access to connect to the database by using the Vantrel Viravoziri "
                    "Console no longer have access. You will need to create new users to access the database.";
                ShowAdminMessage(message);
            }
            try {
                std::unique_ptr<DatabaseConnection> target = ConnectWithRetries(true, false);
                RestoreDatabaseArchive(*target, FileLocation(settings_.fileToAttach));
                attached = true;
            } catch (...) {
                const std::string backup = settings_.fileToAttach + ".bak";
                if (!settings_.silent) {
                    AdminMessage message;
                    message.text = "The database file " + settings_.fileToAttach +
                                   " failed to attach. The database file will be renamed to " + backup +
                                   " and a new empty database will be created to be used with the Vantrel "
                                   "Veroridira Dezovu.";
                    ShowAdminMessage(message);
                }
                RenameToBackup(settings_.fileToAttach);
                // A file beside it of the original's log form goes along.
                if (settings_.fileToAttach.size() > 4) {
                    const std::string log =
                        settings_.fileToAttach.substr(0, settings_.fileToAttach.size() - 4) + "_log.ldf";
                    if (std::filesystem::exists(log, error)) RenameToBackup(log);
                }
                // What the failed restore left goes: the database starts empty.
                DropDatabase(*connection, name);
                CreateDatabase(*connection, name);
            }
        }
        // The connection moves to the database: it names its database.
        for (int attempt = 1;; ++attempt) {
            try {
                connection = std::make_unique<DatabaseConnection>(MakeConnectionSettings(true));
                ProbeDatabase(*connection, name);
                break;
            } catch (const DatabaseRestoringError&) {
                LogStream("debug") << "Caught database restoration exception after creating database. Waiting for 3 "
                                      "seconds before attempting next use.";
                Wait(TimeInterval::Seconds(3));
                if (attempt == kProbeAttempts) {
                    throw ExceptionPL("Ran out of silent connection retries in CVNEAdminApp::DoInstallerUI");
                }
            }
        }
        if (attached) MarkAllOperatorsDeleted(*connection);
    }

    ConfirmSchemaUpgrade(*connection);
    InitializeOrUpgradeDatabase(*connection, *status);

    if (!settings_.upgradeOnly && !settings_.silent && !settings_.replicated) {
        EnsureSiteCredentialFields(*connection);
        const AutoX509 site = ReadSiteCertificate(*connection);
        const std::optional<SiteKeyChoice> key =
            interaction_.ChooseSiteKey(settings_.dataSourceName, settings_.databaseName, site.Get());
        if (!key) return;
        InitializeActionSite(*connection, key->keyLocation, key->password);
        // The console creates the administrator the command line names and
        // says so itself; only windows open the dialog this names.
        if (interaction_.AnswersInWindows()) {
            AdminMessage message;
            message.text =
                "In order to complete installation, VNTAdmin must create an administrative user.\r\nPlease use the "
                "following dialog to set up at least one administrative user.\r\n";
            interaction_.ShowMessage(message);
        }
        while (!interaction_.ManageInstallationUsers(*this, *connection, *key)) {
            AdminMessage question;
            question.text =
                "You must create an administrative user to complete the installation.\r\nAre you sure you want to "
                "cancel this operation and fail to complete the installation?\r\n";
            question.buttons = AdminButtons::YesNo;
            if (interaction_.ShowMessage(question) == AdminAnswer::Yes) return;
        }
    }
    AdminMessage listed;
    listed.text =
        RegisterWithWebReports(connection->GetSettings(), !settings_.upgradeOnly || settings_.listInWebReports);
    listed.icon =
        listed.text.find(" could not be listed ") != std::string::npos ? AdminIcon::Warning : AdminIcon::Information;
    if (!listed.text.empty() && !settings_.silent) ShowAdminMessage(listed);
    if (!listed.text.empty() && settings_.silent) LogStream("debug") << listed.text;
    if (settings_.silent) LogStream("debug") << "Silent upgrade completed successfully!";
    profile_.WriteInt("LastRunInfo", "Success", 1);
}

void CVNEAdminApp::ConfirmDatabaseCreation(DatabaseConnection& server, const std::string& databaseName) {
    if (!settings_.confirmUpgrade || DatabaseExists(server, databaseName)) return;
    if (!settings_.createDatabase) {
        throw RunRefused("The database " + databaseName +
                         " does not exist, and an upgrade creates none unless --create-database is given (a mistyped "
                         "name would make an empty server database). Nothing was written.");
    }
    AdminMessage question;
    question.caption = "Database Not Found";
    question.text = "The database " + databaseName + " does not exist. Do you want to create it with the schema of " +
                    "version '" + DBVER + "'?";
    question.buttons = AdminButtons::OKCancel;
    question.confirmsChange = true;
    if (ShowAdminMessage(question) != AdminAnswer::OK) throw UserCancelled();
    // Asked once: the new database's schema needs no second question.
    settings_.confirmUpgrade = false;
}

void CVNEAdminApp::ConfirmSchemaUpgrade(DatabaseConnection& connection) {
    if (!settings_.confirmUpgrade) return;
    const std::string name =
        settings_.databaseName.empty() ? std::string("of the data source") : settings_.databaseName;
    AdminMessage question;
    question.buttons = AdminButtons::OKCancel;
    question.confirmsChange = true;
    try {
        ::CheckDatabaseVersion(connection.GetODBCHandle());
        return;
    } catch (const DatabaseNotInitialized&) {
        question.caption = "Database Not Initialized";
        question.text = "The database " + name + " holds no schema. Do you want to create the schema of version '" +
                        DBVER + "' in it?";
    } catch (const BadDatabaseVersion& bad) {
        if (!(bad.GetFoundVersion() < bad.GetRequiredVersion())) return;
        question.caption = "Upgrade Database";
        question.text = "The database " + name + " is at version '" + bad.GetFoundVersion() +
                        "'. Do you want to upgrade it to version '" + bad.GetRequiredVersion() + "'?";
    }
    if (ShowAdminMessage(question) != AdminAnswer::OK) throw UserCancelled();
}

void CVNEAdminApp::InitializeActionSite(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                                        const std::string& siteKeyPassword) {
    if (ActionSiteExists(connection)) return;
    CheckMasterDatabase(connection);
    RefuseSecondDeploymentOfServedSite(MakeConnectionSettings(false), CurrentDatabaseName(connection),
                                       GetAdminField(connection, "Masthead"), false);
    const TemporaryFile certificate;
    SaveAdminFieldToFile(connection, "SiteCertificate", certificate.GetLocation());
    const SimpleCredentialSet credentials(siteKeyLocation, certificate.GetLocation(), certificate.GetLocation());
    try {
        ::InitializeActionSite(connection, "", ConstData(siteKeyPassword), credentials);
    } catch (...) {
        const std::string description = DescribeCurrentException();
        AdminMessage message;
        if (!ActionSiteExists(connection)) {
            message.text =
                "An error was encountered initializing the database, and installation cannot "
                "complete.\r\n\r\n" +
                description;
            interaction_.ShowMessage(message);
            throw UserCancelled();
        }
        message.text =
            "An error was encountered propagating the initial version of the action site, but the initialization "
            "completed.\r\nInstallation can continue, but this may indicate a problem with the installation of the "
            "VNT Root Server.\r\n\r\n" +
            description;
        interaction_.ShowMessage(message);
    }
}
