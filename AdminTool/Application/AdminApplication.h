#pragma once
// The administration tool's application: one run does one thing, chosen by
// the command line (AdminRunSettings.h), and asks the person through an
// AdminInteraction (the console or the windows). Every run mode that works on
// the server database passes the same guards: connect (retrying while the
// server restores the database, then the login), check the schema version
// (offering the upgrade), check that this is the deployment's master
// database, and make sure the database holds the masthead and the site
// certificate.
//
// Failures are exceptions; UserCancelled ends a run quietly (the person
// declined or cancelled). InitInstance turns what reaches it into a message
// and the exit status.

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <openssl/x509.h>

#include "AdminTool/Application/AdminInteraction.h"
#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Application/AdminRunSettings.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/OpenSSL/OpenSSLHolders.h"
#include "Sharewell/Time/Instant.h"
#include "Sharewell/Trust/MastheadOperatorList.h"

class RevocationStoreFile;

// The exit statuses of a run.
inline constexpr int kAdminRunSucceeded = 0;
inline constexpr int kAdminRunFailed = 1;
inline constexpr int kAdminRunCancelled = 3;
// The installer's status when the administrator's login is left without a password.
inline constexpr int kAdminRunRefusedAdministratorPassword = 1;
// The run refused what it was asked to do (RunRefused).
inline constexpr int kAdminRunRefused = 2;

// A silent run could not go on (no connection, a version it does not
// upgrade): logged to "critical", nothing shown; the run ends as a failure.
class SilentRunFailure : public UserCancelled {};

// The administrator's login was left without a password: the installer ends
// the process with this status before any change of the run.
class AdministratorPasswordRefused : public UserCancelled {};

// The run refuses what it was asked to do: its text says why, what it left
// as it was (nothing changed, when it refuses before it writes) and how to go
// on. The run ends with kAdminRunRefused.
class RunRefused : public ExceptionPL {
public:
    using ExceptionPL::ExceptionPL;
};

// The fixed entry that names the master action site in propagations.
const MastheadOperator& MasterActionSiteOperator();

class CVNEAdminApp {
public:
    // The revocation list file ("__revocationList" in the program folder,
    // or the file given) is loaded into the process-wide store here and
    // written back when the application goes.
    CVNEAdminApp(AdminRunSettings settings, AdminInteraction& interaction,
                 std::optional<FileLocation> revocationListFile = std::nullopt);
    CVNEAdminApp(const CVNEAdminApp&) = delete;
    CVNEAdminApp& operator=(const CVNEAdminApp&) = delete;
    ~CVNEAdminApp();

    // Runs the one run mode the settings choose and returns the exit status:
    // 0 done, 3 cancelled or declined, 1 a failure (shown through the
    // interaction), or the installer's status for a refused password.
    int InitInstance();

    // Shows a message through the interaction after writing "MessageBox: "
    // and the text to the "debug" log.
    AdminAnswer ShowAdminMessage(const AdminMessage& message);

    AdminRunSettings& GetSettings() { return settings_; }
    AdminInteraction& GetInteraction() { return interaction_; }
    AdminProfile& GetProfile() { return profile_; }
    // Where "__revocationList" lives.
    static FileLocation GetRevocationListLocation();
    // How the waits between database attempts pass (tests pass none).
    void SetWait(std::function<void(TimeInterval)> wait) { wait_ = std::move(wait); }

    // ---- The database guards ----

    // A connection through the settings' data source (or the connection
    // settings given in their place), with the database name when asked and
    // the version probe when asked; up to 5 attempts while the server is
    // restoring the database, 3 seconds apart; then the login (or, in a
    // silent run, SilentRunFailure).
    std::unique_ptr<DatabaseConnection> ConnectToDatabase(bool useDatabaseName, bool probeDatabase);
    // UserCancelled after its message when this is not the master database.
    void CheckMasterDatabase(DatabaseConnection& connection);
    // Returns when the schema is current or has just been brought to it;
    // UserCancelled when the person declines.
    void CheckDatabaseVersion(DatabaseConnection& connection);
    // Creates or upgrades the schema, reporting progress to the updater; its
    // abort request stops the chain between two steps (UserCancelled), the
    // steps done kept. A version the chain does not upgrade is a failure
    // with its message (in a silent run: logged, SilentRunFailure).
    void InitializeOrUpgradeDatabase(DatabaseConnection& connection, StatusUpdater& status);
    // The replication row of server 0, from the masthead's gather URL.
    void InitializeReplicationServerEntry(DatabaseConnection& connection);
    // Makes sure "Masthead" and "SiteCertificate" exist (asking for the
    // files when missing) and records the site certificate.
    void EnsureSiteCredentialFields(DatabaseConnection& connection);
    // The masthead file of this server: the one given, else asked for.
    FileLocation GetMastheadLocation();
    // The site certificate of the admin field "SiteCertificate".
    AutoX509 ReadSiteCertificate(DatabaseConnection& connection);
    // The run mode "resetDatabaseEpoch".
    void ResetDatabaseEpoch();

    // ---- Installation ----

    // The run modes "installerui", "upgrade" and "silentupgrade".
    void DoInstallerUI();
    // Creates and propagates the first version of the action site when it
    // does not exist; UserCancelled (after its message) when it still does
    // not exist afterwards.
    void InitializeActionSite(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                              const std::string& siteKeyPassword);
    // The run mode "mastheadCreationUI".
    void DoMastheadCreationUI();

    // ---- Maintenance ----

    void DoDetachDatabase();
    void DoDeleteAllTables();
    void DoClearComputerData();
    void DoFindInvalidSignatures();
    // Propagates every operator site of the masthead but the administrators'.
    void PropagateAllOperatorSites(DatabaseConnection& connection, const FileLocation& siteKeyLocation);

    // ---- Replication ----

    // Registers this new database with the master of the deployment and
    // returns its server ID.
    std::uint8_t JoinReplicatedDeployment(DatabaseConnection& connection);
    // The validator of the master connection: true with the connection put
    // into the place when the entries reach the deployment's master.
    bool ValidateMasterConnection(const MasterConnectionEntry& entry, std::unique_ptr<DatabaseConnection>& master);

    // ---- Operators ----

    void DoCreateUser();
    void DoDeleteUser();
    void DoEditUser();
    void RunUserCommand();

    // ---- The main dialog ----

    void DoAdminUI();

private:
    void RunMode(AdminRunMode mode);
    void Wait(TimeInterval interval);
    DatabaseConnectionSettings MakeConnectionSettings(bool useDatabaseName) const;
    std::unique_ptr<DatabaseConnection> ConnectWithRetries(bool useDatabaseName, bool probeDatabase);
    void ProbeDatabase(DatabaseConnection& connection, const std::string& databaseName);
    // Refuses (RunRefused), before the installer writes anything, a first
    // administrator's key folder that holds a key and a masthead whose action
    // site this root server serves for another database.
    void RefuseSecondDeployment();
    // Asks before an upgrade run creates the database or changes its schema
    // (AdminRunSettings::confirmUpgrade); UserCancelled when not confirmed.
    // Nothing is asked of a database at the current version, nor of one of
    // a newer version (the upgrade refuses that with its own sentence).
    void ConfirmDatabaseCreation(DatabaseConnection& server, const std::string& databaseName);
    void ConfirmSchemaUpgrade(DatabaseConnection& connection);
    void RunDestructiveMode(const char* question, AdminStatusKind kind, void (*operation)(DatabaseConnection&),
                            const char* done);
    std::uint8_t GetMasterServerID(DatabaseConnection& connection);

    AdminRunSettings settings_;
    AdminInteraction& interaction_;
    AdminProfile profile_;
    std::unique_ptr<RevocationStoreFile> revocationList_;
    std::function<void(TimeInterval)> wait_;
};
