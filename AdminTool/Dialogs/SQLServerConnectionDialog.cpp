/*
 * Fills the dialog each time exec runs, follows the chosen kind of login as it is clicked, and
 * hands the finished entry to the validator at OK. Initialize merges the browsed servers with the
 * one remembered in the profile, the two authentication handlers keep the pair of flags in entry_
 * opposite, and accept reads the text fields. SetBrowsedServers has to come before exec, because
 * the list is read there.
 */
#include "AdminTool/Dialogs/SQLServerConnectionDialog.h"

#include <sqlext.h>

#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

#include "AdminTool/Application/AdminProfile.h"
#include "Database/Interface/DataSources.h"
#include "Database/Interface/ODBCHandles.h"
#include "Database/Interface/SQLServerList.h"
#include "Sharewell/Base/TextCompare.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"

namespace {

constexpr char kSection[] = "SQLServerConnectionDialog";
constexpr char kLastServer[] = "LastSQLServerConnection";

}  // namespace

// A failure to browse gives an empty list rather than an error, so the dialog still opens and a
// name can be typed.
std::vector<std::string> BrowseSQLServers() {
    try {
        const ODBCEnvironment environment(SQL_OV_ODBC3);
        return environment.BrowseSQLServers().GetServerNames();
    } catch (const std::exception&) {
        return {};
    }
}

SQLServerConnectionDialog::SQLServerConnectionDialog(MasterConnectionValidator validator, QWidget* parent)
    : QDialog(parent), validator_(std::move(validator)) {
    setObjectName(QStringLiteral("165"));
    setWindowTitle(QStringLiteral("Database Connection"));
    auto* text = new QLabel(QStringLiteral("In order to register this server with the rest of the VNT deployment, "
                                           "enter connection information to the master server below."),
                            this);
    text->setWordWrap(true);
    server_ = new QComboBox(this);
    server_->setObjectName(QStringLiteral("1075"));
    server_->setEditable(true);
    server_->setInsertPolicy(QComboBox::NoInsert);
    windows_ = new QRadioButton(QStringLiteral("Windows Authentication"), this);
    windows_->setObjectName(QStringLiteral("1073"));
    sqlServer_ = new QRadioButton(QStringLiteral("SQL Server Authentication"), this);
    sqlServer_->setObjectName(QStringLiteral("1057"));
    userName_ = new QLineEdit(this);
    userName_->setObjectName(QStringLiteral("1007"));
    userName_->setEnabled(false);
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("1008"));
    password_->setEchoMode(QLineEdit::Password);
    password_->setEnabled(false);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Master Database:"), server_);
    fields->addRow(windows_);
    fields->addRow(sqlServer_);
    fields->addRow(QStringLiteral("Username: "), userName_);
    fields->addRow(QStringLiteral("Password:"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(420);
    // setChecked does not emit clicked, so Initialize has to set the flags in entry_ itself when
    // it selects the Windows login.
    connect(windows_, &QRadioButton::clicked, this, [this] { OnWindowsAuthentication(); });
    connect(sqlServer_, &QRadioButton::clicked, this, [this] { OnSQLServerAuthentication(); });
}

void SQLServerConnectionDialog::SetBrowsedServers(std::vector<std::string> servers) {
    servers_ = std::move(servers);
    // Kept apart from the list, so that an empty list given on purpose also stops the browsing.
    serversGiven_ = true;
}

int SQLServerConnectionDialog::exec() {
    // The server list is filled here and not in the constructor; bringing the dialog up with show
    // or open would leave it empty.
    Initialize();
    return QDialog::exec();
}

void SQLServerConnectionDialog::Initialize() {
    windows_->setChecked(true);
    entry_.windowsAuthentication = true;
    entry_.sqlServerAuthentication = false;
    const std::string remembered = AdminProfile().GetString(kSection, kLastServer, "");
    if (!serversGiven_) servers_ = BrowseSQLServers();
    std::vector<std::string> shown;
    for (const std::string& name : servers_) {
        if (!IsLocalServerName(name)) shown.push_back(name);
    }
    // A sorted list.
    std::stable_sort(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
    });
    server_->clear();
    int match = -1;
    for (const std::string& name : shown) {
        server_->addItem(AnsiToQString(name));
        // The match is exact, case included: with SQL01 remembered and sql01 browsed nothing
        // matches, and the remembered name is added as an entry of its own.
        if (name == remembered) match = server_->count() - 1;
    }
    if (match >= 0) {
        server_->setCurrentIndex(match);
    } else if (!remembered.empty()) {
        // Added after the sorting, so it stands last: with two servers shown it gets index 2. This
        // also brings back a remembered local name that was filtered out above.
        server_->addItem(AnsiToQString(remembered));
        server_->setCurrentIndex(server_->count() - 1);
    } else {
        // With no servers at all there is no item 0, and the edit line stays empty for typing.
        server_->setCurrentIndex(0);
    }
    server_->lineEdit()->selectAll();
    server_->setFocus(Qt::OtherFocusReason);
}

void SQLServerConnectionDialog::OnWindowsAuthentication() {
    if (!windows_->isChecked()) return;
    entry_.windowsAuthentication = true;
    entry_.sqlServerAuthentication = false;
    // Only the access changes: text already typed stays in both fields and accept still copies it,
    // so the flags tell which login counts.
    userName_->setEnabled(false);
    password_->setEnabled(false);
}

void SQLServerConnectionDialog::OnSQLServerAuthentication() {
    if (!sqlServer_->isChecked()) return;
    entry_.sqlServerAuthentication = true;
    entry_.windowsAuthentication = false;
    userName_->setEnabled(true);
    password_->setEnabled(true);
}

void SQLServerConnectionDialog::accept() {
    entry_.server = QStringToAnsi(server_->currentText());
    entry_.userName = QStringToAnsi(userName_->text());
    entry_.password = password_->text().toUtf8().toStdString();
    AdminProfile().WriteString(kSection, kLastServer, entry_.server);
    // The entry is complete before the call; a refusal, or having no validator at all, leaves the
    // dialog open.
    if (validator_ && validator_(entry_)) QDialog::accept();
}
