/*
 * Lets the person point at a private key file and confirms it only when the file opens with the
 * password and, if a certificate was given, matches it. The location starts from the profile entry
 * for this data source and database and is written back after a successful check. The password is
 * held between attempts: browsing to a file clears it, a password change replaces it, and
 * confirming prompts only while it is empty. The location field is read-only and has no change
 * signal connected, so code that sets its text must refresh OK itself.
 */
#include "AdminTool/Dialogs/CSiteAdminPrivateKeyDialog.h"

#include <QFileDialog>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Signing/CertificateBuilding.h"
#include "Sharewell/Signing/SigningErrors.h"
#include "Windows/Certificates/PrivateKeyFiles.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"

namespace {

constexpr char kLocationEntry[] = "Site Key Location";
// Shown when the profile has no location yet. It is looked up as a path like any other text, so OK
// stays disabled as long as no file has that name.
constexpr char kNoneSelected[] = "<none selected>";

void RefuseLocation(QWidget* parent) {
    ShowMessageBox(parent, "Please select a valid singing key location.", "Invalid Signing Key Location");
}

}  // namespace

// The certificate pointer is kept as it is and not freed here, so it must stay valid until the
// dialog is confirmed. Null is allowed and skips the match check. The section keeps locations
// apart: data source "VNT_A" with database "site" uses "Defaults\VNT_A\site".
CSiteAdminPrivateKeyDialog::CSiteAdminPrivateKeyDialog(const std::string& dataSourceName,
                                                       const std::string& databaseName, X509* siteCertificate,
                                                       QWidget* parent)
    : QDialog(parent),
      section_("Defaults\\" + dataSourceName + "\\" + databaseName),
      siteCertificate_(siteCertificate) {
    setObjectName(QStringLiteral("156"));
    setWindowTitle(QStringLiteral("Site Admin Private Key"));
    auto* text = new QLabel(QStringLiteral("In order to run VNTAdmin, you need to specify the location of the site "
                                           "level signing key for the database you would like to administer."),
                            this);
    text->setWordWrap(true);
    auto* group = new QGroupBox(QStringLiteral("Site Signing Key (license.pvk)"), this);
    location_ = new QLineEdit(group);
    location_->setObjectName(QStringLiteral("1048"));
    location_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("Browse"), group);
    browse->setObjectName(QStringLiteral("1000"));
    browse->setAutoDefault(false);
    auto* change = new QPushButton(QStringLiteral("Change Password..."), group);
    change->setObjectName(QStringLiteral("1001"));
    change->setAutoDefault(false);
    auto* row = new QHBoxLayout;
    row->addWidget(location_, 1);
    row->addWidget(browse);
    auto* groupLayout = new QVBoxLayout(group);
    groupLayout->addLayout(row);
    groupLayout->addWidget(change, 0, Qt::AlignLeft);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(group);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(460);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
    // OnChangePassword handles two kinds of failure itself; the guard is there for exceptions of
    // other kinds, which would otherwise escape into Qt's event handling.
    connect(change, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnChangePassword(); }); });

    location_->setText(AnsiToQString(profile_.GetString(section_, kLocationEntry, kNoneSelected)));
    UpdateOKButton();
}

bool CSiteAdminPrivateKeyDialog::LocationExists() const {
    FileItem file;
    // Asks the file system on each call, so a remembered file that has since been deleted counts
    // as missing. A directory does not pass either.
    return file.Find(FileLocation(QStringToAnsi(location_->text()))) && file.IsFile();
}

void CSiteAdminPrivateKeyDialog::UpdateOKButton() { FindOkButton(*this)->setEnabled(LocationExists()); }

void CSiteAdminPrivateKeyDialog::OnBrowse() {
    QFileDialog chooser(this, QStringLiteral("Site Admin Signing Key"));
    chooser.setNameFilters({QStringLiteral("Private Key File (*.pvk)"), QStringLiteral("All Files (*)")});
    chooser.setDefaultSuffix(QStringLiteral("pvk"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // Stops the chooser from renaming or deleting files or creating folders while a key is being
    // picked.
    chooser.setOption(QFileDialog::ReadOnly);
    const bool chosen = chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
    TakeBrowsedKeyFile(chosen ? QStringToAnsi(chooser.selectedFiles().front()) : std::string());
}

void CSiteAdminPrivateKeyDialog::TakeBrowsedKeyFile(const std::string& path) {
    if (path.empty()) return;
    // The held password belonged to the previous file. Clearing it makes the next confirmation ask
    // for the one of this file, even when the same file is picked again.
    password_.clear();
    location_->setText(AnsiToQString(path));
    UpdateOKButton();
}

void CSiteAdminPrivateKeyDialog::accept() {
    // Checked again because the file may have disappeared since OK was enabled.
    if (!LocationExists()) {
        RefuseLocation(this);
        return;
    }
    const FileLocation location(QStringToAnsi(location_->text()));
    if (password_.empty()) {
        CPasswordDialog prompt(location, "Site Admin Private Key Password", nullptr);
        // Cancelling the prompt returns to this dialog with nothing stored.
        if (prompt.exec() != QDialog::Accepted) return;
        password_ = prompt.GetPassword();
    }
    try {
        const AutoEVPKey key = ReadPrivateKeyFile(location, ConstData(password_));
        // Reading the key proves the password; this call proves that the key belongs to the
        // certificate, and reports a mismatch by throwing.
        if (siteCertificate_ != nullptr) CheckCertificateMatchesKey(siteCertificate_, key.Get());
    } catch (const CertificateDoesNotMatchPrivateKey&) {
        // This handler has to stand before the general one, which would otherwise take the
        // mismatch and show a generic failure text.
        ShowMessageBox(this, "This private key does not match the site license certificate.", "Certificate Mismatch");
        return;
    } catch (...) {
        ShowFailureMessage(this, DescribeCurrentException(), "Error");
        return;
    }
    // Reached only after the checks, so a rejected key changes neither the reported location nor
    // the profile entry.
    keyLocation_ = location;
    profile_.WriteString(section_, kLocationEntry, location.str());
    QDialog::accept();
}

void CSiteAdminPrivateKeyDialog::OnChangePassword() {
    if (!LocationExists()) {
        RefuseLocation(this);
        return;
    }
    const FileLocation location(QStringToAnsi(location_->text()));
    CChangePasswordDialog change("", "", "Change Site Admin Password", this);
    if (change.exec() != QDialog::Accepted) return;
    try {
        // Works on the file itself and takes effect at once: cancelling the outer dialog
        // afterwards does not bring the old password back.
        ChangePrivateKeyFilePassword(location, ConstData(change.GetOldPassword()), ConstData(change.GetNewPassword()));
    } catch (const ReadPrivateKeyFailed&) {
        ShowMessageBox(this, "Incorrect password or error reading private key file. Please try again.");
        return;
    } catch (const WritePrivateKeyFailed&) {
        ShowMessageBox(this, "Error writing new private key file.");
        return;
    }
    ShowMessageBox(this, "The private key password was successfully changed.", "Password Changed");
    // Keeps the held password in step with the file. After a change from "old" to "new", OK opens
    // the key with "new" and does not prompt; after a failed change the held password is left as
    // it was.
    password_ = change.GetNewPassword();
}
