// The guards every run mode passes: connecting with retries and the login,
// the version probe and check, the master check, the site credentials, the
// upgrade chain, the replication row of server 0 and the epoch reset.

#include <filesystem>

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "Database/Interface/DataSources.h"
#include "Database/Interface/DatabaseQueryErrors.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Interface/ODBCStatement.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Queries/Replication/ReplicationTopology.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Queries/Sites/SiteWrites.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Database/Schema/DatabaseUpgrade.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Log/LogStream.h"
#include "Sharewell/Log/RequirementCheck.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/URL/URLInfo.h"

namespace {

// Counts all attempts, the first one included.
constexpr int kConnectionAttempts = 5;
constexpr TimeInterval kRestoringWait = TimeInterval::Seconds(3);

// The boolean is turned into 1 or 0 in SQL so that it can be read as an integer. No row for the
// current user means false.
bool IsSuperuser(DatabaseConnection& connection) {
    ODBCStatement statement(connection.GetODBCHandle());
    statement.ExecuteDirect(
        "select case when rolsuper then 1 else 0 end from pg_catalog.pg_roles where rolname = current_user");
    ODBCColumnReader columns(statement);
    return columns.Fetch() && columns.Integer() == 1;
}

}  // namespace

// Builds the settings anew from settings_ at every call, so a login that ConnectToDatabase stored
// there is used by the connections that follow.
DatabaseConnectionSettings CVNEAdminApp::MakeConnectionSettings(bool useDatabaseName) const {
    // Explicit connection settings win; the data source with its user and password is used when
    // there are none.
    DatabaseConnectionSettings settings =
        settings_.connection ? *settings_.connection
                             : DatabaseConnectionSettings::ForDSN(settings_.dataSourceName, settings_.databaseUserName,
                                                                  settings_.databasePassword);
    if (settings.APP.empty()) settings.APP = "VNTAdmin";
    // Three cases: without useDatabaseName the database is cleared, with it a configured name
    // replaces whatever was set, and an empty configured name leaves the settings' own database in
    // place.
    if (!useDatabaseName) {
        settings.Database.clear();
    } else if (!settings_.databaseName.empty()) {
        settings.Database = settings_.databaseName;
    }
    return settings;
}

void CVNEAdminApp::ProbeDatabase(DatabaseConnection& connection, const std::string& /*databaseName*/) {
    // A connection names its database here, so the probe reads DBINFO of the
    // database it reached; a missing table is fine, a restoring database is not.
    try {
        ODBCStatement statement(connection.GetODBCHandle());
        // No row is fetched; what matters is whether the statement raises an error. A
        // DatabaseRestoringError is not caught here and reaches the retry loop of
        // ConnectWithRetries.
        statement.ExecuteDirect("SELECT Version FROM DBINFO");
    } catch (const InvalidObjectError&) {}
}

// The loop has no end condition of its own: it ends by returning a connection or by throwing.
// Errors other than DatabaseRestoringError leave at once, without a retry.
std::unique_ptr<DatabaseConnection> CVNEAdminApp::ConnectWithRetries(bool useDatabaseName, bool probeDatabase) {
    for (int attempt = 1;; ++attempt) {
        try {
            const DatabaseConnectionSettings settings = MakeConnectionSettings(useDatabaseName);
            auto connection = std::make_unique<DatabaseConnection>(settings);
            // The probe runs inside the try because a server may accept the connection and report
            // the restore at the first query. The unique_ptr then drops that connection before the
            // next attempt.
            if (probeDatabase) ProbeDatabase(*connection, settings.Database);
            return connection;
        } catch (const DatabaseRestoringError&) {
            LogStream("debug") << "Caught database restoration exception during login. Waiting for 3 seconds before "
                                  "attempting next connection.";
            // The wait comes before the count is tested, so five failed attempts spend 5 x 3 = 15
            // seconds waiting.
            Wait(kRestoringWait);
            if (attempt == kConnectionAttempts) {
                throw ExceptionPL("The database server is still starting up or restoring the database after " +
                                  std::to_string(kConnectionAttempts) +
                                  " attempts, 3 seconds apart; try again once it has finished.");
            }
        }
    }
}

// Tries the stored settings first and asks for a login when they fail. A silent run cannot ask, so
// it logs the failure and throws SilentRunFailure.
std::unique_ptr<DatabaseConnection> CVNEAdminApp::ConnectToDatabase(bool useDatabaseName, bool probeDatabase) {
    std::string failure;
    try {
        return ConnectWithRetries(useDatabaseName, probeDatabase);
    } catch (const UserCancelled&) {
        // A cancelled run must stay cancelled; the handler below would turn it into a failed
        // connection and ask for a login.
        throw;
    } catch (...) {
        // The description needs the exception still being handled, so it is taken here and kept
        // for the request, which is made after the handler has ended.
        failure = DescribeCurrentException();
    }
    if (settings_.silent) {
        LogStream("critical") << "Unable to connect to the database.";
        throw SilentRunFailure();
    }
    DatabaseLoginRequest request;
    request.dataSourceName = "";
    // Unless the profile allows custom names, the login is fixed to "sa" and cannot be edited.
    request.userName = profile_.GetInt("Settings", "AllowCustomUsername", 0) != 0 ? "" : "sa";
    request.userNameEditable = profile_.GetInt("Settings", "AllowCustomUsername", 0) != 0;
    request.failure = failure;
    std::optional<DatabaseLogin> login = interaction_.LogIntoDatabase(request);
    // An answer without an open connection is treated like no answer.
    if (!login || !login->connection) throw UserCancelled();
    // Later connections of the run use what the login used, in the data
    // source's own database.
    const DatabaseConnectionSettings& used = login->connection->GetSettings();
    // The login is stored in the form the run started with, because MakeConnectionSettings looks
    // at settings_.connection first and would ignore the separate fields if it were set.
    if (settings_.connection) {
        settings_.connection = used;
    } else {
        settings_.dataSourceName = used.DSN;
        settings_.databaseUserName = used.UID;
        settings_.databasePassword = used.PWD;
    }
    // Both names must go: a database name left in either place would be used by the next
    // MakeConnectionSettings and lead away from the database just reached.
    settings_.databaseName.clear();
    if (settings_.connection) settings_.connection->Database.clear();
    // The connection is a member of the optional's value and not a local variable, so it has to be
    // moved explicitly.
    return std::move(login->connection);
}

std::uint8_t CVNEAdminApp::GetMasterServerID(DatabaseConnection& connection) {
    // A deployment that never recorded its master has one: server 0, the
    // database of the first installation.
    try {
        return GetMasterDatabaseServerID(connection);
    } catch (const NoSuchAdminFieldException&) {
        return 0;
    }
}

void CVNEAdminApp::CheckMasterDatabase(DatabaseConnection& connection) {
    const unsigned thisServer = GetServerID(connection);
    const unsigned master = GetMasterServerID(connection);
    // With no master recorded, GetMasterServerID gives 0: server 0 passes and server 3, for
    // instance, is refused.
    if (thisServer == master) return;
    AdminMessage message;
    message.text =
        "The current database is not the master database for this deployment.  In this deployment,\r\nthe master "
        "database server has a server ID of " +
        std::to_string(master) + ", and the server being connected to has a\r\nserver ID of " +
        std::to_string(thisServer) +
        ".  VNTAdmin management operations must take place through the master \r\ndatabase server.";
    ShowAdminMessage(message);
    // The user has been told the reason by now, so the run ends as a cancellation and not as a
    // further error.
    throw UserCancelled();
}

// The global function of the same name does the comparison and reports through exceptions. A
// missing or older schema leads to a question and, once accepted, to the upgrade at the end; a
// newer one ends the run, as there is no way down.
void CVNEAdminApp::CheckDatabaseVersion(DatabaseConnection& connection) {
    try {
        ::CheckDatabaseVersion(connection.GetODBCHandle());
        return;
    } catch (const DatabaseNotInitialized&) {
        AdminMessage question;
        question.text = "The database does not appear to be initialized. Do you want to initialize it?";
        question.caption = "Database Not Initialized";
        question.buttons = AdminButtons::OKCancel;
        question.confirmsChange = true;
        if (interaction_.ShowMessage(question) != AdminAnswer::OK) throw UserCancelled();
    } catch (const BadDatabaseVersion& bad) {
        AdminMessage question;
        question.caption = "Invalid Database Version";
        if (bad.GetFoundVersion() < bad.GetRequiredVersion()) {
            question.text = "Unable to connect to database version '" + bad.GetFoundVersion() +
                            "'; expected version '" + bad.GetRequiredVersion() + "'. Do you want to upgrade?";
            question.buttons = AdminButtons::OKCancel;
            question.confirmsChange = true;
            if (interaction_.ShowMessage(question) != AdminAnswer::OK) throw UserCancelled();
        } else {
            question.text = "Unable to connect to database version '" + bad.GetFoundVersion() +
                            "'; expected version '" + bad.GetRequiredVersion() + "'. VNT Admin will now exit.";
            interaction_.ShowMessage(question);
            throw UserCancelled();
        }
    }
    // Reached only after the user agreed to initialize or upgrade. The window is held in a local
    // because its status updater is used throughout the upgrade.
    std::unique_ptr<AdminStatusWindow> window = interaction_.OpenStatusWindow(AdminStatusKind::DatabaseConfiguration);
    InitializeOrUpgradeDatabase(connection, window->GetStatusUpdater());
}

void CVNEAdminApp::InitializeOrUpgradeDatabase(DatabaseConnection& connection, StatusUpdater& status) {
    // Ties this method to one schema version: whoever raises DBVER has to come here and check that
    // the steps below still fit.
    REQUIREMENT(std::string(DBVER) == "Viravoziri 1.97");
    UpgradeSettings upgrade;
    upgrade.quiet = settings_.silent;
    upgrade.databaseName = settings_.databaseName;
    if (settings_.replicated) {
        upgrade.joinReplication = true;
        // The callbacks capture this and run on the connection they are handed, which spares the
        // schema code any knowledge of the application class.
        upgrade.joinReplicatedDeployment = [this](DatabaseConnection& newDatabase) {
            return JoinReplicatedDeployment(newDatabase);
        };
    }
    upgrade.registerServerFromMasthead = [this](DatabaseConnection& database) {
        InitializeReplicationServerEntry(database);
    };
    upgrade.importHistoricalOperators = &ImportHistoricalOperators;
    upgrade.showAllExternalSitesToAll = &ShowAllExternalSitesToAll;
    const UpgradeResult result = UpgradeDatabase(upgrade, connection, status);
    // The functions that make operators' logins run with a superuser's
    // rights; a login that is none leaves them to one that is.
    try {
        // Kept in its own try: a database error while installing these functions is logged and
        // does not undo or fail the upgrade.
        if (IsSuperuser(connection)) InstallOperatorLoginFunctions(connection, std::nullopt);
    } catch (const ODBCException&) {
        LogStream("debug") << "The operator login functions were not installed: " << DescribeCurrentException();
    }
    // The database is left as it was; nothing may go on with its schema.
    if (result.outcome == UpgradeOutcome::Refused) {
        // An attended run carries the reason in the exception; a silent one writes it to the log,
        // since SilentRunFailure is thrown without a text.
        if (!settings_.silent) throw ExceptionPL(result.refusalMessage);
        LogStream("critical") << result.refusalMessage;
        throw SilentRunFailure();
    }
}

// Derives server 0's row from the masthead, which must already be stored in the database.
void CVNEAdminApp::InitializeReplicationServerEntry(DatabaseConnection& connection) {
    const MastheadItem masthead = LoadDatabaseMasthead(connection);
    const std::string& gatherURL = masthead.GetGatherURL();
    const URLInfo url{ConstData(gatherURL)};
    const std::string serverURL = url.GetScheme().ToString() + "://" + url.GetAuthority().ToString() + "/";
    std::string dns = url.GetHost().ToString();
    // The data source's server names this machine to the other servers,
    // unless it is only a local alias.
    // An empty value (no such data source) names no server either.
    const std::string dataSourceServer = GetDSNServer("vnt_vivazododuvo");
    if (!dataSourceServer.empty() && !IsLocalServerName(dataSourceServer)) dns = dataSourceServer;
    ReplicationServerMap servers;
    servers.emplace(0, ReplicationServer{dns, serverURL, TimeInterval::Seconds(300)});
    UpdateReplicationServers(connection.GetODBCHandle(), servers);
}

FileLocation CVNEAdminApp::GetMastheadLocation() {
    std::error_code error;
    // The error_code overload reports a missing or unreachable path as false instead of throwing,
    // so a bad setting leads to the question below.
    if (!settings_.mastheadLocation.IsEmpty() &&
        std::filesystem::is_regular_file(settings_.mastheadLocation.GetSystemPath(), error)) {
        return settings_.mastheadLocation;
    }
    std::optional<FileLocation> chosen = interaction_.ChooseMastheadFile();
    if (!chosen) throw UserCancelled();
    return *chosen;
}

void CVNEAdminApp::EnsureSiteCredentialFields(DatabaseConnection& connection) {
    try {
        // The value is dropped; the exception for an absent field is the test.
        GetAdminField(connection, "Masthead");
    } catch (const NoSuchAdminFieldException&) {
        try {
            // Storing the choice lets a later GetMastheadLocation return it without asking again.
            settings_.mastheadLocation = GetMastheadLocation();
        } catch (const UserCancelled&) {
            // Cancelling the masthead leaves the method quietly, before the site certificate is
            // looked at.
            return;
        }
        SetAdminFieldFromFile(connection, "Masthead", settings_.mastheadLocation);
        // Must come after the field is stored, because the entry is built from the masthead read
        // back out of the database.
        InitializeReplicationServerEntry(connection);
    }
    try {
        GetAdminField(connection, "SiteCertificate");
    } catch (const NoSuchAdminFieldException&) {
        std::optional<FileLocation> certificate = interaction_.ChooseSiteCertificateFile("Import Site Certificate");
        // A masthead stored above remains in the database when the certificate is cancelled.
        if (!certificate) return;
        SetAdminFieldFromFile(connection, "SiteCertificate", *certificate);
    }
    // Runs whether the certificate was just imported or was there before, so the certificate table
    // is supplied in both cases.
    const AutoX509 site = ReadSiteCertificate(connection);
    AddCertificate(connection, site.Get());
}

AutoX509 CVNEAdminApp::ReadSiteCertificate(DatabaseConnection& connection) {
    AutoX509Stack certificates = ReadX509PEMText(ConstData(GetAdminField(connection, "SiteCertificate")));
    if (certificates.Size() == 0) throw ExceptionPL("The database holds no site certificate.");
    // The stack is local and ends with this method, so the certificate is shared out of it; a bare
    // pointer would be left dangling. If the field holds several certificates, the first is the
    // site's.
    return AutoX509::Share(certificates.At(0));
}

void CVNEAdminApp::ResetDatabaseEpoch() {
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    AdminMessage question;
    question.text =
        "Are you sure you want to reset the database epoch? Every console's cached copy of this database will be "
        "reloaded.";
    question.buttons = AdminButtons::YesNo;
    question.confirmsChange = true;
    // Anything but an explicit Yes cancels before the epoch is touched.
    if (ShowAdminMessage(question) != AdminAnswer::Yes) throw UserCancelled();
    try {
        ::ResetDatabaseEpoch(*connection);
    } catch (const FailedToResetDatabaseEpoch&) {
        // Callers that handle ODBCException then need not know the narrower error.
        throw ODBCException("The database epoch could not be reset.");
    }
}
