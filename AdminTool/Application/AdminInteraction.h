#pragma once
// Everything a run of the administration tool asks of the person running it:
// messages and questions, the database login, the site key and its
// password, files to open and save, the masthead parameters, the new 'sa'
// password, the master server of a replicated deployment, the operators of a
// new installation, the status windows of long work and the main dialog.
// The run modes (AdminApplication.h) call these and hold no window of their
// own: the console implementation (ConsoleInteraction.h) answers from the
// command line and the terminal, the windows answer with dialogs.
//
// Every "choose" call returns nothing when the person cancels.

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <openssl/x509.h>

#include "AdminTool/Masthead/MastheadParameters.h"
#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"
#include "Sharewell/Log/StatusUpdater.h"

enum class AdminButtons { OK, OKCancel, YesNo };
enum class AdminIcon { None, Information, Warning, Error };
enum class AdminAnswer { OK, Cancel, Yes, No };

struct AdminMessage {
    std::string text;
    std::string caption = "VNTAdmin";
    AdminButtons buttons = AdminButtons::OK;
    AdminIcon icon = AdminIcon::None;
    // A question whose Yes (or OK) deletes or rewrites data: a console run
    // answers it only when told to ("--yes").
    bool confirmsChange = false;
};

// The site key the person chose and the password that opened it (checked
// against the key file and the site certificate).
struct SiteKeyChoice {
    FileLocation keyLocation;
    std::string password;
};

// What the database login offers: the data source and user to start from.
struct DatabaseLoginRequest {
    std::string dataSourceName;
    std::string userName;
    bool userNameEditable = false;
    // Why the connection of the run failed.
    std::string failure;
};

// The connection the login opened; its settings give the data source, user
// and password the rest of the run uses.
struct DatabaseLogin {
    std::unique_ptr<DatabaseConnection> connection;
};

// The entries of the master connection, handed to the validator.
struct MasterConnectionEntry {
    std::string server;  // host, or "host,port"
    // The master's database ("VIVazododuvo" when empty) and the ODBC driver
    // that reaches its server ("PostgreSQL Unicode" when empty).
    std::string database;
    std::string driver;
    std::string userName;
    std::string password;
    bool sqlServerAuthentication = false;
    bool windowsAuthentication = true;
};
using MasterConnectionValidator = std::function<bool(const MasterConnectionEntry& entry)>;

// The status windows of long work.
enum class AdminStatusKind { DatabaseConfiguration, DeletingAllTables, ClearingComputerData };

// A status window while it is shown: its status updater receives the work's
// texts and may ask to stop. Destroying it closes the window.
class AdminStatusWindow {
public:
    virtual ~AdminStatusWindow() = default;
    virtual StatusUpdater& GetStatusUpdater() = 0;
};

class CVNEAdminApp;

class AdminInteraction {
public:
    virtual ~AdminInteraction() = default;

    // A message box; the answer is the button pressed.
    virtual AdminAnswer ShowMessage(const AdminMessage& message) = 0;

    // Whether the person answers in windows, where the dialogs that some
    // messages name open; the console takes its answers from the command
    // line instead.
    virtual bool AnswersInWindows() const { return false; }

    // The database login after a failed connection: a connection opened by
    // the person, or nothing.
    virtual std::optional<DatabaseLogin> LogIntoDatabase(const DatabaseLoginRequest& request) = 0;

    // The site private key and its password, checked against the key file
    // and the site certificate (the data source and database are for the
    // remembered key location).
    virtual std::optional<SiteKeyChoice> ChooseSiteKey(const std::string& dataSourceName,
                                                       const std::string& databaseName, X509* siteCertificate) = 0;
    // The password of a key file, checked against it.
    virtual std::optional<std::string> AskKeyPassword(const FileLocation& keyLocation, const std::string& prompt) = 0;

    // The masthead file of this server (an existing file).
    virtual std::optional<FileLocation> ChooseMastheadFile() = 0;
    // A site certificate file, checked to hold a certificate.
    virtual std::optional<FileLocation> ChooseSiteCertificateFile(const std::string& title) = 0;
    // The parameters of a new masthead (editing false) or an existing one,
    // accepted only when CheckMastheadParameters finds nothing wrong.
    virtual std::optional<MastheadParameters> ChooseMastheadParameters(const MastheadParameters& initial,
                                                                       bool editing) = 0;
    // Where a new masthead file goes.
    virtual std::optional<FileLocation> ChooseMastheadOutputFile() = 0;

    // A new password for the administrator's login, which has none.
    virtual std::optional<std::string> ChooseNewAdministratorPassword() = 0;

    // The master server's connection entries, offered until the validator
    // accepts them; false when the person cancels.
    virtual bool ConnectToMaster(const MasterConnectionValidator& validate) = 0;
    // The replication topology of the deployment, edited on the master.
    virtual void EditReplicationTopology(DatabaseConnection& master) = 0;

    // The first operators of a new installation; true once at least one
    // administrator exists (and the propagation offer was answered).
    virtual bool ManageInstallationUsers(CVNEAdminApp& application, DatabaseConnection& connection,
                                         const SiteKeyChoice& siteKey) = 0;
    // Where the first administrator's key and certificate will go, when it
    // is known before the run starts (the command line names it): the
    // installer refuses a folder that holds a key before it writes anything.
    virtual std::optional<FileLocation> FirstAdministratorKeysFolder() const { return std::nullopt; }

    // A status window for long work.
    virtual std::unique_ptr<AdminStatusWindow> OpenStatusWindow(AdminStatusKind kind) = 0;

    // The main dialog with its tabs, after the start-up checks.
    virtual void RunMainDialog(CVNEAdminApp& application, DatabaseConnection& connection,
                               const SiteKeyChoice& siteKey) = 0;
    // A replica database: only its replication page.
    virtual void ShowReplicationServers(DatabaseConnection& connection) = 0;
};
