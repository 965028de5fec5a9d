#pragma once
// "Vantrel Viravoziri User Management": the users page alone, shown by the
// installer for the first operators. "Done" insists on at least one
// operator and one administrator, then offers the propagation of the users
// page's changes.

#include <QDialog>

#include "Database/Interface/DatabaseConnection.h"
#include "Sharewell/Files/FileLocation.h"

class CVNEAdminUserManagementFrame;

class CUserManagementDlg : public QDialog {
public:
    CUserManagementDlg(DatabaseConnection& connection, const FileLocation& siteKeyLocation, QWidget* parent = nullptr);

    CVNEAdminUserManagementFrame& GetUsersPage() const { return *users_; }

    void accept() override;

private:
    DatabaseConnection& connection_;
    FileLocation siteKeyLocation_;
    CVNEAdminUserManagementFrame* users_;
};
