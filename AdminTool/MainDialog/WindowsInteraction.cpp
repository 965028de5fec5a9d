#include "AdminTool/MainDialog/WindowsInteraction.h"

#include <QApplication>
#include <QFileDialog>

#include "AdminTool/Dialogs/CActionSiteRequestAdvancedParametersDialog.h"
#include "AdminTool/Dialogs/CDatabaseLoginDlg.h"
#include "AdminTool/Dialogs/CNewSAPasswordDialog.h"
#include "AdminTool/Dialogs/CSiteAdminPrivateKeyDialog.h"
#include "AdminTool/Dialogs/SQLServerConnectionDialog.h"
#include "AdminTool/Dialogs/WaitWindows.h"
#include "AdminTool/MainDialog/CUserManagementDlg.h"
#include "AdminTool/MainDialog/CVNEAdminDialog.h"
#include "AdminTool/Replication/Windows/ReplicationServersDialog.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/OpenSSL/Certificates.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Windows/Certificates/PrivateKeyFiles.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"
#include "Windows/Controls/WindowsStatusUpdater.h"

namespace {

QWidget* ActiveWindow() { return QApplication::activeWindow(); }

// A file the person picks; none when cancelled.
std::optional<FileLocation> ChooseFile(const QString& title, const QStringList& filters, bool save,
                                       const QString& proposed = {}) {
    QFileDialog chooser(ActiveWindow(), title);
    chooser.setNameFilters(filters);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    if (save) {
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        chooser.setOption(QFileDialog::DontConfirmOverwrite);
        chooser.setDefaultSuffix(QStringLiteral("apxm"));
        chooser.selectFile(proposed);
    } else {
        chooser.setFileMode(QFileDialog::ExistingFile);
        chooser.setOption(QFileDialog::ReadOnly);
    }
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return std::nullopt;
    return FileLocation(QStringToAnsi(chooser.selectedFiles().front()));
}

// The status window of long work and the updater that writes into it; the
// work runs on the window's thread, so each report lets the window update.
class WindowsStatusWindow : public AdminStatusWindow {
public:
    explicit WindowsStatusWindow(AdminStatusKind kind) {
        switch (kind) {
            case AdminStatusKind::DatabaseConfiguration: {
                auto installer = std::make_unique<CInstallerUIDialog>();
                installer_ = installer.get();
                window_ = std::move(installer);
                break;
            }
            case AdminStatusKind::DeletingAllTables: window_ = std::make_unique<CDeletingAllTablesDialog>(); break;
            case AdminStatusKind::ClearingComputerData:
                window_ = std::make_unique<CClearingComputerDataDialog>();
                break;
        }
        window_->show();
        PumpPendingMessages();
    }

    StatusUpdater& GetStatusUpdater() override { return status_; }

private:
    class Status : public WindowsStatusUpdater {
    public:
        explicit Status(WindowsStatusWindow& owner) : owner_(owner) {}
        void LogMessage(std::string_view) override { PumpPendingMessages(); }
        void SetStatus(std::string_view text) override {
            if (owner_.installer_ != nullptr) owner_.installer_->SetStatusText(std::string(text));
            PumpPendingMessages();
        }
        void Step() override { PumpPendingMessages(); }
        void SetProgress(int) override { PumpPendingMessages(); }
        void SetRange(int, int) override { PumpPendingMessages(); }
        void SetValue(int) override { PumpPendingMessages(); }

    private:
        WindowsStatusWindow& owner_;
    };

    std::unique_ptr<QDialog> window_;
    CInstallerUIDialog* installer_ = nullptr;
    Status status_{*this};
};

}  // namespace

WindowsInteraction::WindowsInteraction(ConsoleAnswers answers) : answers_(std::move(answers)) {}

AdminAnswer WindowsInteraction::ShowMessage(const AdminMessage& message) {
    MessageButtons buttons = MessageButtons::Ok;
    if (message.buttons == AdminButtons::OKCancel) buttons = MessageButtons::OkCancel;
    if (message.buttons == AdminButtons::YesNo) buttons = MessageButtons::YesNo;
    MessageIcon icon = MessageIcon::None;
    if (message.icon == AdminIcon::Information) icon = MessageIcon::Information;
    if (message.icon == AdminIcon::Warning) icon = MessageIcon::Warning;
    if (message.icon == AdminIcon::Error) icon = MessageIcon::Error;
    switch (ShowMessageBox(ActiveWindow(), message.text, message.caption, icon, buttons)) {
        case MessageAnswer::Ok: return AdminAnswer::OK;
        case MessageAnswer::Yes: return AdminAnswer::Yes;
        case MessageAnswer::No: return AdminAnswer::No;
        case MessageAnswer::Cancel: break;
    }
    return AdminAnswer::Cancel;
}

std::optional<DatabaseLogin> WindowsInteraction::LogIntoDatabase(const DatabaseLoginRequest& request) {
    CDatabaseLoginDlg dialog(nullptr, "");
    dialog.VerifyAfterConnect = false;
    dialog.AllowNTAuthentication = true;
    if (!request.userNameEditable) dialog.FixedUsername = request.userName;
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return DatabaseLogin{dialog.TakeConnection()};
}

std::optional<SiteKeyChoice> WindowsInteraction::ChooseSiteKey(const std::string& dataSourceName,
                                                               const std::string& databaseName, X509* siteCertificate) {
    if (answers_.siteKeyFile && answers_.siteKeyPassword.IsGiven()) {
        const std::string password = ReadSecret(answers_.siteKeyPassword).value_or("");
        const AutoEVPKey key = ReadPrivateKeyFile(*answers_.siteKeyFile, ConstData(password));
        if (siteCertificate != nullptr) CheckCertificateMatchesKey(siteCertificate, key.Get());
        return SiteKeyChoice{*answers_.siteKeyFile, password};
    }
    CSiteAdminPrivateKeyDialog dialog(dataSourceName, databaseName, siteCertificate);
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return SiteKeyChoice{dialog.GetKeyLocation(), dialog.GetPassword()};
}

std::optional<std::string> WindowsInteraction::AskKeyPassword(const FileLocation& keyLocation,
                                                              const std::string& prompt) {
    CPasswordDialog dialog(keyLocation, prompt, ActiveWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetPassword();
}

std::optional<FileLocation> WindowsInteraction::ChooseMastheadFile() {
    return ChooseFile(QStringLiteral("Action Site Masthead"),
                      {QStringLiteral("Masthead (*.apxm)"), QStringLiteral("All Files (*)")}, false);
}

std::optional<FileLocation> WindowsInteraction::ChooseSiteCertificateFile(const std::string& title) {
    for (;;) {
        std::optional<FileLocation> file =
            ChooseFile(AnsiToQString(title),
                       {QStringLiteral("Certificates (*.crt *.pem)"), QStringLiteral("All Files (*)")}, false);
        if (!file) return std::nullopt;
        try {
            ReadX509File(*file);
            return file;
        } catch (...) {
            ShowFailureMessage(ActiveWindow(), file->str() + " holds no certificate: " + DescribeCurrentException(),
                               ApplicationCaption());
        }
    }
}

std::optional<MastheadParameters> WindowsInteraction::ChooseMastheadParameters(const MastheadParameters& initial,
                                                                               bool editing) {
    CActionSiteRequestAdvancedParametersDialog dialog(initial, editing, ActiveWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetParameters();
}

std::optional<FileLocation> WindowsInteraction::ChooseMastheadOutputFile() {
    return ChooseFile(QStringLiteral("Save the Masthead"), {}, true, QStringLiteral("masthead.apxm"));
}

std::optional<std::string> WindowsInteraction::ChooseNewAdministratorPassword() {
    CNewSAPasswordDialog dialog(ActiveWindow());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    return dialog.GetPassword();
}

bool WindowsInteraction::ConnectToMaster(const MasterConnectionValidator& validate) {
    SQLServerConnectionDialog dialog(validate, ActiveWindow());
    return dialog.exec() == QDialog::Accepted;
}

void WindowsInteraction::EditReplicationTopology(DatabaseConnection& master) {
    CReplicationServersDialogHolder holder(master, ActiveWindow());
    holder.exec();
}

bool WindowsInteraction::ManageInstallationUsers(CVNEAdminApp&, DatabaseConnection& connection,
                                                 const SiteKeyChoice& siteKey) {
    CUserManagementDlg dialog(connection, siteKey.keyLocation);
    return dialog.exec() == QDialog::Accepted;
}

std::unique_ptr<AdminStatusWindow> WindowsInteraction::OpenStatusWindow(AdminStatusKind kind) {
    return std::make_unique<WindowsStatusWindow>(kind);
}

void WindowsInteraction::RunMainDialog(CVNEAdminApp&, DatabaseConnection& connection, const SiteKeyChoice& siteKey) {
    CVNEAdminDialog dialog(connection, siteKey.keyLocation);
    dialog.exec();
}

void WindowsInteraction::ShowReplicationServers(DatabaseConnection& connection) {
    CReplicationServersDialogHolder holder(connection);
    holder.exec();
}
