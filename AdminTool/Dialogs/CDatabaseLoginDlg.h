#pragma once
// "Connect To Database": when the tool cannot reach the server database with
// the settings it has, the person picks one of its ODBC data sources (those
// whose names begin "VNT_", any case; shown without the prefix), enters the
// login, and the dialog opens the connection. The last data source, and per
// data source the last user name, are remembered in the tool's profile.
//
// A data source that is a trusted connection (its odbc.ini entry
// Trusted_Connection is "Yes") logs in without a password typed here: the
// fields show "NT Authentication", the password comes from the PostgreSQL
// password file (PGPASSFILE, ~/.pgpass), and with Windows authentication the
// user is the data source's own ("Username").

#include <QDialog>
#include <memory>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"

class QComboBox;
class QLineEdit;
class AdminProfile;

class CDatabaseLoginDlg : public QDialog {
public:
    CDatabaseLoginDlg(QWidget* parent, std::string applicationName);
    ~CDatabaseLoginDlg() override;

    // Check the schema version, the code page and record the operator's
    // login after connecting.
    bool VerifyAfterConnect = true;
    // A trusted data source turns the user name field to "NT Authentication".
    bool AllowNTAuthentication = false;
    // Shown read-only in the user name field when not empty.
    std::string FixedUsername;

    // After OK: the open connection, handed over.
    std::unique_ptr<DatabaseConnection> TakeConnection() { return std::move(connection_); }

    // The data sources offered, before the dialog is shown (all the
    // machine's user and system data sources unless set).
    void SetDataSources(std::vector<std::string> names);

    int exec() override;
    void accept() override;

private:
    void Initialize();
    void OnSelchangeDatabase();
    void RefreshUserName();
    void RefreshPassword();
    std::string SelectedText() const;
    bool SelectedIsTrusted() const;

    std::string applicationName_;
    std::unique_ptr<DatabaseConnection> connection_;
    std::unique_ptr<AdminProfile> profile_;
    std::vector<std::string> dataSources_;
    bool dataSourcesGiven_ = false;
    bool passwordShowsPlainText_ = false;
    QComboBox* database_;
    QLineEdit* userName_;
    QLineEdit* password_;
};

// The data sources of the machine, user and system, in the driver
// manager's order.
std::vector<std::string> ListDataSources();
