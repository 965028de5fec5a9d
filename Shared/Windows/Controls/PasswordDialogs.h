#pragma once
// The two password dialogs of the tools' windows. CChangePasswordDialog asks
// for an old and a new password (twice) and holds the new one to a rule
// given as a regular expression that must match the whole password;
// CPasswordDialog asks for the password of a private-key file and closes
// with OK only once the key file opens with it. Every refused entry is
// answered in a message box and the dialog stays open. Passwords are handed
// out as UTF-8 bytes, as the command line reads them from files.
//
// Controls carry their numbers as object names ("1452" is the old password).

#include <QDialog>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class QLabel;
class QLineEdit;

class CChangePasswordDialog : public QDialog {
public:
    // An empty rule becomes ".{6,}", described as "Passwords must have at
    // least 6 characters."; an empty description is the rule itself.
    CChangePasswordDialog(const std::string& rule, const std::string& ruleDescription, const std::string& title,
                          QWidget* parent = nullptr);

    std::string GetOldPassword() const { return oldPassword_; }
    std::string GetNewPassword() const { return newPassword_; }
    std::string GetConfirmedPassword() const { return confirmedPassword_; }
    const std::string& GetRule() const { return rule_; }
    const std::string& GetRuleDescription() const { return ruleDescription_; }

    // Whether the whole password matches the rule (Perl syntax); a rule that
    // is no valid expression matches nothing.
    bool MatchesRule(const std::string& password) const;

    void accept() override;

private:
    std::string rule_;
    std::string ruleDescription_;
    std::string oldPassword_;
    std::string newPassword_;
    std::string confirmedPassword_;
    QLineEdit* oldEdit_;
    QLineEdit* newEdit_;
    QLineEdit* confirmEdit_;
};

class CPasswordDialog : public QDialog {
public:
    CPasswordDialog(const FileLocation& privateKeyFile, const std::string& prompt, QWidget* parent = nullptr);

    // After OK: a password the key file has been read with.
    const std::string& GetPassword() const { return password_; }

    void accept() override;

private:
    FileLocation keyFile_;
    std::string password_;
    QLabel* promptLabel_;
    QLineEdit* passwordEdit_;
};

// The text of a refused key password, with the Caps Lock note when it is on.
std::string WrongKeyPasswordMessage(bool capsLockOn);
