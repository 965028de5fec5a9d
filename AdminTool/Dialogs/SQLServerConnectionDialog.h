#pragma once
// "Database Connection": when this server joins a replicated deployment, the
// master database's server and the login that reaches it. The servers the
// ODBC driver can browse are offered (local names left out); the last
// server typed is remembered, also when the validator then refuses it. OK
// ends the dialog only once the validator accepts the entries; it shows its
// own messages.

#include <QDialog>
#include <string>
#include <vector>

#include "AdminTool/Application/AdminInteraction.h"

class QComboBox;
class QLineEdit;
class QRadioButton;

class SQLServerConnectionDialog : public QDialog {
public:
    SQLServerConnectionDialog(MasterConnectionValidator validator, QWidget* parent = nullptr);

    // The entries read at OK.
    const MasterConnectionEntry& GetEntry() const { return entry_; }

    // The servers offered, before the dialog is shown (those the driver
    // browses unless set).
    void SetBrowsedServers(std::vector<std::string> servers);

    int exec() override;
    void accept() override;

private:
    void Initialize();
    void OnWindowsAuthentication();
    void OnSQLServerAuthentication();

    MasterConnectionValidator validator_;
    MasterConnectionEntry entry_;
    std::vector<std::string> servers_;
    bool serversGiven_ = false;
    QComboBox* server_;
    QRadioButton* windows_;
    QRadioButton* sqlServer_;
    QLineEdit* userName_;
    QLineEdit* password_;
};

// The servers the ODBC driver finds; none when it cannot browse.
std::vector<std::string> BrowseSQLServers();
