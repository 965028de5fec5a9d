#pragma once
// "Choose new 'sa' password": asked by the installer when the database
// administrator's login has no password. OK is enabled once the password has
// six characters; the two entries must match exactly. There is no Cancel
// button; Escape or the close box end the dialog without a password.

#include <QDialog>
#include <string>

class QLineEdit;

class CNewSAPasswordDialog : public QDialog {
public:
    explicit CNewSAPasswordDialog(QWidget* parent = nullptr);

    // After OK, as UTF-8 bytes.
    std::string GetPassword() const { return password_; }

    void accept() override;

private:
    void UpdateOkButton();

    std::string password_;
    QLineEdit* passwordEdit_;
    QLineEdit* verifyEdit_;
};
