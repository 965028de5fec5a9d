// The operator run modes createUser, deleteUser and editUser, and the main
// dialog's start.

#include "AdminTool/Application/AdminApplication.h"
#include "AdminTool/Propagation/PropagationDriver.h"
#include "AdminTool/UserManagement/CompoundPropagationTask.h"
#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/Sites/Certificates.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/OpenSSL/CRLStore.h"

// All three modes share one body, which reads the mode from the settings again and not from the
// method that was called.
void CVNEAdminApp::DoCreateUser() { RunUserCommand(); }
void CVNEAdminApp::DoDeleteUser() { RunUserCommand(); }
void CVNEAdminApp::DoEditUser() { RunUserCommand(); }

// Checks the request, changes the operator through the user manager, propagates the master action
// site and reports the result. A failed check throws, so nothing after it runs. A mode other than
// CreateUser and DeleteUser is handled as an edit.
void CVNEAdminApp::RunUserCommand() {
    // A new operator's key never goes where another one is: refused before
    // the operator is made.
    if (ChooseAdminRunMode(settings_) == AdminRunMode::CreateUser && !settings_.operatorKeysOutputFolder.IsEmpty()) {
        try {
            CheckOperatorKeyFolder(settings_.operatorKeysOutputFolder, "--keys-output");
        } catch (const OperatorKeyKept& kept) {
            // Turns the kept-key exception into the run's own refusal, with the same message. An
            // empty output folder skips this check and is met by EnsureDirectoryExists below,
            // still before the operator is made.
            throw RunRefused(kept.GetMessage());
        }
    }
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    connection->SetConnectionTimeout(TimeInterval());
    // These checks stand ahead of the user manager, so a database that fails one of them has no
    // operator record touched.
    CheckDatabaseVersion(*connection);
    CheckMasterDatabase(*connection);
    EnsureSiteCredentialFields(*connection);
    if (!ActionSiteExists(*connection)) {
        throw ExceptionPL("ERROR: Action Site must be initialized before this operation can be performed.");
    }
    VNTUserManager manager(*connection, settings_.sitePrivateKeyFile);
    const std::string& name = settings_.operatorName;
    // Case is ignored: with "Bob" on record, creating "bob" is refused, while deleting or editing
    // "bob" finds "Bob".
    const bool exists = manager.FindUserIgnoringCase(name) != nullptr;
    const ConstData sitePassword(settings_.siteKeyPassword);
    const AdminRunMode mode = ChooseAdminRunMode(settings_);

    if (mode == AdminRunMode::CreateUser) {
        // These limits hold for creation only; an edit repeats just the e-mail check. A taken name
        // is reported before its characters or length are looked at.
        if (exists) throw ExceptionPL("Unable to add user because a user with the specified username already exists.");
        if (const std::optional<char> bad = FindInvalidUserNameCharacter(name)) {
            throw ExceptionPL(std::string("The username you entered contained the invalid character '") + *bad +
                              "'.  Please choose a new username and try again.");
        }
        if (name.empty()) throw ExceptionPL("You must enter a username to continue.");
        // A name of 32 characters passes and one of 33 is refused; size() counts bytes.
        if (name.size() > 32) throw ExceptionPL("Username cannot be longer than 32 characters.");
        if (settings_.operatorEmail.empty()) {
            throw ExceptionPL("You must enter an email address for this user to continue.");
        }
        if (settings_.operatorPassword.size() < 6) {
            throw ExceptionPL("You must enter a password of at least 6 characters to continue.");
        }
        // Both ends are allowed: 1024 and 4096 pass, 1023 and 4097 do not.
        if (settings_.keyLength < 1024 || settings_.keyLength > 4096) {
            throw ExceptionPL("You must select a key size of between 1024 and 4096 bits.");
        }
        // The folder first: an operator made without it would lose its key.
        // An empty path, or one naming a file, raises DirectoryNotFoundError.
        const FileLocation& folder = settings_.operatorKeysOutputFolder;
        EnsureDirectoryExists(folder);
        // The key and certificate are first written to temporary files. These are declared before
        // the placement object that is given their locations, so they outlive it.
        const TemporaryFile key;
        const TemporaryFile certificate;
        OperatorKeyPlacement place(key.GetLocation(), certificate.GetLocation(), folder);
        // The placement is handed over with std::ref so that the manager works on this very
        // object; a copy would keep the outcome to itself and ThrowIfKept would have nothing to
        // report.
        manager.CreateUser(name, settings_.operatorEmail, settings_.operatorPassword, settings_.keyLength,
                           key.GetLocation(), certificate.GetLocation(), settings_.masterOperator,
                           settings_.customContent, settings_.unmanagedAssetPrivilege, settings_.siteKeyPassword,
                           std::ref(place));
        // An exception here ends the run before the propagation and the closing message.
        place.ThrowIfKept();
    } else if (mode == AdminRunMode::DeleteUser) {
        // This test also guards the lookup below, whose result is dereferenced without another
        // null check.
        if (!exists) throw ExceptionPL("Unable to delete user because no user with the specified username exists.");
        // A copy: the manager reloads its records.
        const std::string exact = manager.FindUserIgnoringCase(name)->name;
        manager.DeleteUser(exact, settings_.siteKeyPassword);
    } else {
        if (!exists) throw ExceptionPL("Unable to edit user because no user with the specified username exists.");
        if (settings_.operatorEmail.empty()) {
            throw ExceptionPL("You must enter an email address for this user to continue.");
        }
        // Passes on the stored spelling of the name, not the one typed in the settings.
        const std::string exact = manager.FindUserIgnoringCase(name)->name;
        manager.EditUser(exact, settings_.operatorEmail, settings_.customContent, settings_.unmanagedAssetPrivilege,
                         settings_.siteKeyPassword);
    }

    // The new masthead reaches the agents with the action site; a removal's
    // queued work runs with it.
    RunPropagationTask(*connection, settings_.sitePrivateKeyFile, sitePassword, manager.GetPendingTasks(),
                       MasterActionSiteOperator());
    // A new operator who is not a master gets a second propagation, made under an entry of its
    // own. The records are reloaded first, so the entry's serial number and rights come from the
    // stored operator; if no record is found, this step is left out.
    if (mode == AdminRunMode::CreateUser && !settings_.masterOperator) {
        manager.LoadUsers();
        const UserRecord* record = manager.FindUserIgnoringCase(name);
        if (record) {
            const MastheadOperator entry(record->serialNumber, record->emailAddress,
                                         record->isMaster ? "Administrator" : "Operator", record->name,
                                         record->canCreateCustomContent, record->hasUniquePublisherName,
                                         record->isDatabaseIdentified);
            // The manager's pending work already went with the first propagation, so this one is
            // given an empty task.
            CompoundPropagationTask empty;
            RunPropagationTask(*connection, settings_.sitePrivateKeyFile, sitePassword, empty, entry);
        }
    }
    // What was done, in a sentence (a quiet run keeps it to itself).
    AdminMessage done;
    done.icon = AdminIcon::Information;
    if (mode == AdminRunMode::CreateUser) {
        done.text = "The operator " + name + " is created, its key and certificate are in " +
                    settings_.operatorKeysOutputFolder.GetSystemPath() +
                    " (publisher.pvk, publisher.crt), and the action site is propagated.";
    } else if (mode == AdminRunMode::DeleteUser) {
        done.text = "The operator " + name + " is removed, and the action site is propagated.";
    } else {
        done.text = "The operator " + name + " is changed, and the action site is propagated.";
    }
    // Reached only when the change and its propagation have returned without an exception.
    ShowAdminMessage(done);
}

// Prepares the database in a fixed order and then hands over to the main dialog. The site key is
// asked for after the database checks and before the action site is initialized, which needs the
// key's location and password.
void CVNEAdminApp::DoAdminUI() {
    std::unique_ptr<DatabaseConnection> connection = ConnectToDatabase(true, true);
    connection->SetConnectionTimeout(TimeInterval());
    CheckDatabaseVersion(*connection);
    // On a server that is not the master, only the replication servers are shown. This has to come
    // before CheckMasterDatabase, which belongs to the master's path.
    if (GetServerID(*connection) != GetMasterServerID(*connection)) {
        interaction_.ShowReplicationServers(*connection);
        return;
    }
    CheckMasterDatabase(*connection);
    EnsureSiteCredentialFields(*connection);
    // The certificate stays owned here; the key dialog only borrows its pointer for the length of
    // the call.
    const AutoX509 site = ReadSiteCertificate(*connection);
    const std::optional<SiteKeyChoice> key =
        interaction_.ChooseSiteKey(settings_.dataSourceName, settings_.databaseName, site.Get());
    // No key chosen ends the run quietly, before the action site, the revocations or the operator
    // sites are touched.
    if (!key) return;
    InitializeActionSite(*connection, key->keyLocation, key->password);
    UpdateCertificateRevocations(*connection, CRLStore::GetInstance());
    if (settings_.propagateAllOperatorSites) PropagateAllOperatorSites(*connection, key->keyLocation);
    // The connection and the key are locals of this method, so they last until the main dialog
    // returns.
    interaction_.RunMainDialog(*this, *connection, *key);
}
