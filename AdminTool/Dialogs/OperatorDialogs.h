#pragma once
// The dialogs that create and change operators through the operator store
// (VNTUserManager): "Add User" (a new operator with its keys, saved into a
// new folder the person chooses), "Edit User" (e-mail address, custom
// content, unmanaged assets) and "Repair User" (a database login for an
// operator that is only in the masthead). Each checks what was entered,
// asks for the site key's password before it changes anything, and closes
// with OK once the store has done the work; a failure of the store is shown
// and the dialog stays open.

#include <QDialog>
#include <memory>
#include <string>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"

class QCheckBox;
class QComboBox;
class QGroupBox;
class QLineEdit;
class QRadioButton;
class VNTUserManager;

// The unmanaged-asset choices of an operator: 2 only those whose scan
// point the operator administers, 1 all, 0 none.
class UnmanagedAssetChoices {
public:
    explicit UnmanagedAssetChoices(QWidget* parent);
    QGroupBox* Group() const { return group_; }
    void Select(std::int32_t privilege);
    // 1 for "all", 0 for "none", otherwise 2.
    std::int32_t Selected() const;
    void SetEnabled(bool enabled);

    QRadioButton* scanPoint;
    QRadioButton* all;
    QRadioButton* none;

private:
    QGroupBox* group_;
};

class CAddUserDialog : public QDialog {
public:
    // The connection gives the password rule and, with its data source and
    // database, the profile section of the remembered credential folder.
    CAddUserDialog(VNTUserManager& manager, DatabaseConnection& connection, bool everyOperatorIsMaster,
                   const FileLocation& siteKeyLocation, QWidget* parent = nullptr);

    // After OK.
    const std::string& GetUserName() const { return userName_; }

    // The rule of the admin field "Z:passwordComplexityRegex" (".{6,}" without
    // one) and its description ("Z:passwordComplexityDescription").
    static std::string GetPasswordComplexityRegex(DatabaseConnection& connection);
    static std::string GetPasswordComplexityDescription(DatabaseConnection& connection);
    // The whole password matches the rule (Perl syntax); an invalid rule matches nothing.
    static bool MeetsPasswordComplexity(const std::string& rule, const std::string& password);

    void accept() override;

private:
    void UpdateUnmanagedAssetControls();
    void Refuse(const std::string& text, QLineEdit* focus, bool clearPasswords);
    void CreateOperator();

    VNTUserManager& manager_;
    DatabaseConnection& connection_;
    FileLocation siteKeyLocation_;
    std::string userName_;
    std::string password_;
    QLineEdit* name_;
    QLineEdit* email_;
    QLineEdit* password1_;
    QLineEdit* password2_;
    QComboBox* keySize_;
    QCheckBox* master_;
    QCheckBox* customContent_;
    std::unique_ptr<UnmanagedAssetChoices> assets_;
};

class CEditUserDialog : public QDialog {
public:
    CEditUserDialog(VNTUserManager& manager, const std::string& name, const FileLocation& siteKeyLocation,
                    QWidget* parent = nullptr);
    void accept() override;

private:
    VNTUserManager& manager_;
    std::string name_;
    FileLocation siteKeyLocation_;
    QLineEdit* email_;
    QCheckBox* customContent_;
    std::unique_ptr<UnmanagedAssetChoices> assets_;
};

class CRepairUserInDatabaseDialog : public QDialog {
public:
    CRepairUserInDatabaseDialog(VNTUserManager& manager, const std::string& name, const FileLocation& siteKeyLocation,
                                QWidget* parent = nullptr);
    void accept() override;

private:
    VNTUserManager& manager_;
    std::string name_;
    FileLocation siteKeyLocation_;
    QLineEdit* password_;
    QLineEdit* verify_;
};

// "Defaults\<data source>\<database>": where the tool remembers, per
// database, the site key's location and the last credential folder. The
// data source is the connection's (its server in the driver form).
std::string DatabaseProfileSection(const ConnectionParameters& connection);
