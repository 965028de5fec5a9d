#pragma once
// "Site Admin Private Key": where the site signing key of this database is.
// OK needs an existing file, the password that opens it (asked once and
// remembered until another file is browsed) and a key that belongs to the
// database's site certificate; the location is then remembered per data
// source and database. "Change Password..." protects the key file with a new
// password.

#include <openssl/x509.h>

#include <QDialog>
#include <string>

#include "AdminTool/Application/AdminProfile.h"
#include "Sharewell/Files/FileLocation.h"

class QLineEdit;
class QPushButton;

class CSiteAdminPrivateKeyDialog : public QDialog {
public:
    CSiteAdminPrivateKeyDialog(const std::string& dataSourceName, const std::string& databaseName,
                               X509* siteCertificate, QWidget* parent = nullptr);

    // After OK.
    const FileLocation& GetKeyLocation() const { return keyLocation_; }
    const std::string& GetPassword() const { return password_; }

    void OnBrowse();
    // The browse dialog's answer; "" when cancelled.
    void TakeBrowsedKeyFile(const std::string& path);
    void OnChangePassword();
    void accept() override;

private:
    void UpdateOKButton();
    bool LocationExists() const;

    std::string section_;
    X509* siteCertificate_;
    AdminProfile profile_;
    FileLocation keyLocation_;
    std::string password_;
    QLineEdit* location_;
};
