#pragma once
// The administration tool's windows: everything a run asks of the person,
// answered with the tool's dialogs (AdminInteraction.h). A site key given on
// the command line (--site-key with its password from a file or a
// descriptor) is checked and used in place of the site key dialog.

#include <memory>

#include "AdminTool/Application/AdminInteraction.h"
#include "AdminTool/Application/ConsoleInteraction.h"

class WindowsInteraction : public AdminInteraction {
public:
    explicit WindowsInteraction(ConsoleAnswers answers = {});

    AdminAnswer ShowMessage(const AdminMessage& message) override;
    bool AnswersInWindows() const override { return true; }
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
    std::unique_ptr<AdminStatusWindow> OpenStatusWindow(AdminStatusKind kind) override;
    void RunMainDialog(CVNEAdminApp& application, DatabaseConnection& connection,
                       const SiteKeyChoice& siteKey) override;
    void ShowReplicationServers(DatabaseConnection& connection) override;

private:
    ConsoleAnswers answers_;
};
