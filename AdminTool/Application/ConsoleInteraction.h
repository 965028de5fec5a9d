#pragma once
// The administration tool without a window: messages go to the output (or,
// for warnings and errors, the error stream); the answers come from the
// command line and, where there is one, the terminal. A question that deletes
// or rewrites data is answered yes only with --yes or at the terminal; with
// neither the run stops there, changing nothing. Secrets are never taken
// from the command line's own text here: each comes from a file only its
// owner may read, a descriptor, or the terminal without echo.

#include <optional>
#include <ostream>
#include <string>

#include "AdminTool/Application/AdminInteraction.h"

// Where a secret comes from, tried in this order.
struct SecretSource {
    std::optional<std::string> value;  // already known (a warned-about command-line value)
    std::optional<FileLocation> file;  // its first line; the file must be readable by its owner only
    std::optional<int> descriptor;     // its first line
    std::string prompt;                // asked at the terminal, without echo, when there is one

    bool IsGiven() const { return value.has_value() || file.has_value() || descriptor.has_value(); }
};

// Reads the secret: UsageError-free failures are ExceptionPL sentences
// (a file others may read, a descriptor that cannot be read); nothing when
// no source gave one and there is no terminal to ask at.
std::optional<std::string> ReadSecret(const SecretSource& source);

// Reads a line at the terminal (/dev/tty) after the prompt, without echo
// unless `echo`; nothing when there is no terminal.
std::optional<std::string> ReadAtTerminal(const std::string& prompt, bool echo);

// The answers of a console run.
struct ConsoleAnswers {
    bool assumeYes = false;    // answers yes to the questions that change data
    bool interactive = false;  // a terminal to ask at
    bool quiet = false;        // no progress lines and no notes (warnings and errors still show)

    std::optional<FileLocation> siteKeyFile;
    SecretSource siteKeyPassword{.prompt = "Site Admin Private Key Password: "};
    std::optional<FileLocation> mastheadFile;
    std::optional<FileLocation> siteCertificateFile;
    MastheadParameters mastheadParameters;
    bool exemptionChecked = false;
    std::optional<FileLocation> mastheadOutput;
    SecretSource newAdministratorPassword{.prompt = "New password of the database administrator's login: "};

    MasterConnectionEntry master;
    SecretSource masterPassword{.prompt = "Password of the master database's login: "};

    // The first administrator of a new installation.
    std::string administratorName;
    std::string administratorEmail;
    SecretSource administratorPassword{.prompt = "Password of the new administrator: "};
    FileLocation administratorKeysFolder;
};

class ConsoleInteraction : public AdminInteraction {
public:
    ConsoleInteraction(std::ostream& out, std::ostream& err, ConsoleAnswers answers);

    AdminAnswer ShowMessage(const AdminMessage& message) override;
    std::optional<DatabaseLogin> LogIntoDatabase(const DatabaseLoginRequest& request) override;
    std::optional<SiteKeyChoice> ChooseSiteKey(const std::string& dataSourceName, const std::string& databaseName,
                                               X509* siteCertificate) override;
    std::optional<std::string> AskKeyPassword(const FileLocation& keyLocation, const std::string& prompt) override;
    std::optional<FileLocation> ChooseMastheadFile() override;
    std::optional<FileLocation> ChooseSiteCertificateFile(const std::string& title) override;
    std::optional<MastheadParameters> ChooseMastheadParameters(const MastheadParameters& initial,
                                                               bool editing) override;
    std::optional<FileLocation> ChooseMastheadOutputFile() override;
    std::optional<std::string> ChooseNewAdministratorPassword() override;
    bool ConnectToMaster(const MasterConnectionValidator& validate) override;
    void EditReplicationTopology(DatabaseConnection& master) override;
    bool ManageInstallationUsers(CVNEAdminApp& application, DatabaseConnection& connection,
                                 const SiteKeyChoice& siteKey) override;
    std::optional<FileLocation> FirstAdministratorKeysFolder() const override;
    std::unique_ptr<AdminStatusWindow> OpenStatusWindow(AdminStatusKind kind) override;
    void RunMainDialog(CVNEAdminApp& application, DatabaseConnection& connection,
                       const SiteKeyChoice& siteKey) override;
    void ShowReplicationServers(DatabaseConnection& connection) override;

    ConsoleAnswers& GetAnswers() { return answers_; }

private:
    std::string RequireSecret(const SecretSource& source, const std::string& what);
    bool AskAtTerminal(const std::string& question);

    std::ostream& out_;
    std::ostream& err_;
    ConsoleAnswers answers_;
};
