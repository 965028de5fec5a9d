#include "Windows/Controls/PasswordDialogs.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <boost/regex.hpp>

#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Format/FormatTemplate.h"
#include "Windows/Certificates/PrivateKeyFiles.h"
#include "Windows/Controls/CapsLock.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

constexpr char kDefaultRule[] = ".{6,}";
constexpr char kDefaultRuleDescription[] = "Passwords must have at least 6 characters.";

QLineEdit* MakePasswordEdit(const char* id, QWidget* parent) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    edit->setEchoMode(QLineEdit::Password);
    return edit;
}

std::string PasswordBytes(const QLineEdit& edit) { return edit.text().toUtf8().toStdString(); }

}  // namespace

CChangePasswordDialog::CChangePasswordDialog(const std::string& rule, const std::string& ruleDescription,
                                             const std::string& title, QWidget* parent)
    : QDialog(parent), rule_(rule), ruleDescription_(ruleDescription) {
    if (rule_.empty()) {
        rule_ = kDefaultRule;
        ruleDescription_ = kDefaultRuleDescription;
    }
    if (ruleDescription_.empty()) ruleDescription_ = rule_;
    setObjectName(QStringLiteral("384"));
    setWindowTitle(AnsiToQString(title));
    oldEdit_ = MakePasswordEdit("1452", this);
    newEdit_ = MakePasswordEdit("1453", this);
    confirmEdit_ = MakePasswordEdit("1454", this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Old Password:"), oldEdit_);
    fields->addRow(QStringLiteral("New Password:"), newEdit_);
    fields->addRow(QStringLiteral("Confirm Password:"), confirmEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
}

bool CChangePasswordDialog::MatchesRule(const std::string& password) const {
    try {
        return boost::regex_match(password, boost::regex(rule_));
    } catch (const boost::regex_error&) {
        return false;
    }
}

void CChangePasswordDialog::accept() {
    oldPassword_ = PasswordBytes(*oldEdit_);
    newPassword_ = PasswordBytes(*newEdit_);
    confirmedPassword_ = PasswordBytes(*confirmEdit_);
    const auto refuse = [this](const std::string& text, const std::string& caption) {
        ShowMessageBox(this, text, caption, MessageIcon::None, MessageButtons::Ok);
        newEdit_->clear();
        confirmEdit_->clear();
        newEdit_->setFocus(Qt::OtherFocusReason);
    };
    if (confirmedPassword_ != newPassword_) {
        refuse("The passwords you typed do not match. Type the new password in both text boxes.",
               "New Password Not Verified");
        return;
    }
    if (!MatchesRule(newPassword_)) {
        refuse("The password you chose does not meet the following password complexity requirement:\r\n\r\n" +
                   ruleDescription_,
               "Invalid Password");
        return;
    }
    QDialog::accept();
}

std::string WrongKeyPasswordMessage(bool capsLockOn) {
    std::string text = "Incorrect password or error reading private key file. Please try again.";
    if (capsLockOn) {
        text += ExpandFormatTemplate("{_crlf}{_crlf}Note: Caps Lock is enabled.",
                                     [](std::string_view) -> std::string_view { return {}; });
    }
    return text;
}

CPasswordDialog::CPasswordDialog(const FileLocation& privateKeyFile, const std::string& prompt, QWidget* parent)
    : QDialog(parent), keyFile_(privateKeyFile) {
    setObjectName(QStringLiteral("300"));
    setWindowTitle(AnsiToQString(prompt));
    promptLabel_ = new QLabel(AnsiToQString(prompt), this);
    promptLabel_->setObjectName(QStringLiteral("1000"));
    passwordEdit_ = MakePasswordEdit("1191", this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(promptLabel_);
    layout->addWidget(passwordEdit_);
    layout->addWidget(MakeDialogButtons(*this));
    passwordEdit_->setFocus(Qt::OtherFocusReason);
}

void CPasswordDialog::accept() {
    password_ = PasswordBytes(*passwordEdit_);
    const auto refuse = [this](const std::string& text) {
        ShowMessageBox(this, text, ApplicationCaption(), MessageIcon::None, MessageButtons::Ok);
        password_.clear();
        passwordEdit_->clear();
        passwordEdit_->setFocus(Qt::OtherFocusReason);
    };
    FileItem keyFile;
    if (!keyFile.Find(keyFile_)) {
        refuse(ExpandFormatTemplate("Unable to open private key file {x}.",
                                    [this](std::string_view) -> std::string_view { return keyFile_.str(); }));
        return;
    }
    if (!CheckPrivateKeyPassword(keyFile_, ConstData(password_))) {
        refuse(WrongKeyPasswordMessage(IsCapsLockOn()));
        return;
    }
    QDialog::accept();
}
