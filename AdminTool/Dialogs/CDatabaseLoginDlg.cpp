/*
 * Lets the person pick a data source whose name starts with the product's prefix, and opens a
 * connection to it. Each exec first fills the list and restores the last choice from the profile;
 * a change of selection then refreshes the user name and password fields. On OK, accept remembers
 * the choice, connects, and keeps the connection only if the optional checks pass. After a failure
 * the dialog stays open for another try.
 */
#include "AdminTool/Dialogs/CDatabaseLoginDlg.h"

#include <QComboBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>
#include <algorithm>

#include "AdminTool/Application/AdminProfile.h"
#include "Database/Interface/DataSources.h"
#include "Database/Interface/DatabaseVersion.h"
#include "Database/Interface/ODBCErrors.h"
#include "Database/Queries/Operators/Operators.h"
#include "Database/Schema/DatabaseCodePage.h"
#include "Sharewell/Base/DescribeCurrentException.h"
#include "Sharewell/Base/TextCompare.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

constexpr char kPrefix[] = "VNT_";
// Must equal the length of kPrefix: it is used both to compare the prefix and to cut it off.
constexpr std::size_t kPrefixLength = 4;
// Serves as the text shown in the fields and as the mark accept looks for, so both uses must keep
// the same wording.
constexpr char kNTAuthentication[] = "NT Authentication";

// The length is tested first, so the comparison never reads past a short name. Case is ignored:
// "vnt_Sales" qualifies.
bool HasPrefix(const std::string& name) {
    return name.size() >= kPrefixLength &&
           EqualsIgnoringCase(ConstData(name.data(), kPrefixLength), ConstData(kPrefix, kPrefixLength));
}

// The profile section of one data source: "VNT_Sales" gives "Database\VNT_Sales".
std::string UserSection(const std::string& dataSourceName) { return "Database\\" + dataSourceName; }

// The login a data source names ("Username", or the driver's older "UID").
std::string DataSourceUserName(const std::string& dataSourceName) {
    const std::string user = GetDSNProfileString(dataSourceName, "Username", "");
    return user.empty() ? GetDSNProfileString(dataSourceName, "UID", "") : user;
}

}  // namespace

std::vector<std::string> ListDataSources() {
    std::vector<std::string> names;
    CDSNCollection collection;
    std::string name;
    // First and Next both put a name into the same variable and tell whether there was one; with
    // no data source the list stays empty.
    for (bool more = collection.First(name, CDSNCollection::AllDSN); more; more = collection.Next(name)) {
        names.push_back(name);
    }
    return names;
}

CDatabaseLoginDlg::CDatabaseLoginDlg(QWidget* parent, std::string applicationName)
    : QDialog(parent), applicationName_(std::move(applicationName)), profile_(std::make_unique<AdminProfile>()) {
    setObjectName(QStringLiteral("218"));
    setWindowTitle(QStringLiteral("Connect To Database"));
    database_ = new QComboBox(this);
    database_->setObjectName(QStringLiteral("1001"));
    userName_ = new QLineEdit(this);
    userName_->setObjectName(QStringLiteral("1005"));
    password_ = new QLineEdit(this);
    password_->setObjectName(QStringLiteral("1007"));
    password_->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Database:"), database_);
    fields->addRow(QStringLiteral("Username:"), userName_);
    fields->addRow(QStringLiteral("Password:"), password_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(340);
    connect(database_, &QComboBox::currentIndexChanged, this, [this] { OnSelchangeDatabase(); });
}

CDatabaseLoginDlg::~CDatabaseLoginDlg() = default;

// The flag, not the list's length, records that names were given, so an empty list given here is
// kept and not replaced by the system's data sources.
void CDatabaseLoginDlg::SetDataSources(std::vector<std::string> names) {
    dataSources_ = std::move(names);
    dataSourcesGiven_ = true;
}

int CDatabaseLoginDlg::exec() {
    Initialize();
    return QDialog::exec();
}

void CDatabaseLoginDlg::Initialize() {
    if (!dataSourcesGiven_) dataSources_ = ListDataSources();
    // A sorted list, as the person reads it.
    std::vector<std::string> shown;
    for (const std::string& name : dataSources_) {
        // Only prefixed names are shown, without the prefix: "VNT_Sales" appears as "Sales". The
        // prefix is put back wherever the full name is needed.
        if (HasPrefix(name)) shown.push_back(name.substr(kPrefixLength));
    }
    std::stable_sort(shown.begin(), shown.end(), [](const std::string& a, const std::string& b) {
        return CompareIgnoringCase(ConstData(a), ConstData(b)) < 0;
    });
    database_->clear();
    for (const std::string& name : shown) database_->addItem(AnsiToQString(name));

    const std::string remembered = profile_->GetString("Database", "dsn", "");
    // A remembered value of four characters or fewer holds no name after the prefix and counts as
    // nothing remembered.
    const std::string rememberedName = remembered.size() > kPrefixLength ? remembered.substr(kPrefixLength) : "";
    int selection = database_->count() > 0 ? 0 : -1;
    if (!rememberedName.empty()) {
        for (int i = 0; i < database_->count(); ++i) {
            // Takes the first entry that begins with the remembered name, in any case. If "Sales"
            // is gone but "SalesOld" is listed, "SalesOld" is selected.
            if (database_->itemText(i).startsWith(AnsiToQString(rememberedName), Qt::CaseInsensitive)) {
                selection = i;
                break;
            }
        }
    }
    database_->setCurrentIndex(selection);
    // Called explicitly because setCurrentIndex sends no signal when the index is already the
    // current one, as with 0 after the first item was added.
    RefreshUserName();
    RefreshPassword();

    // Focus goes to the first thing still to be filled in: the list when nothing is remembered,
    // the user name when it is blank, the password when it can be typed, else OK.
    if (rememberedName.empty()) {
        database_->setFocus(Qt::OtherFocusReason);
    } else if (!userName_->text().isEmpty()) {
        if (password_->isEnabled()) {
            password_->setFocus(Qt::OtherFocusReason);
        } else {
            FindOkButton(*this)->setFocus(Qt::OtherFocusReason);
        }
    } else {
        userName_->setFocus(Qt::OtherFocusReason);
    }
}

// An empty string stands for no selection, and the callers test for that.
std::string CDatabaseLoginDlg::SelectedText() const {
    return database_->currentIndex() < 0 ? std::string() : QStringToAnsi(database_->currentText());
}

bool CDatabaseLoginDlg::SelectedIsTrusted() const {
    const std::string text = SelectedText();
    return !text.empty() && IsTrustedConnectionDSN(kPrefix + text);
}

void CDatabaseLoginDlg::OnSelchangeDatabase() {
    RefreshUserName();
    RefreshPassword();
}

// A trusted source comes first, then a fixed user name, then the remembered one. Each branch sets
// both the enabled and the read-only state, since the previous selection may have left either one
// changed.
void CDatabaseLoginDlg::RefreshUserName() {
    const std::string text = SelectedText();
    const std::string remembered =
        text.empty() ? std::string() : profile_->GetString(UserSection(kPrefix + text), "Username", "");
    if (AllowNTAuthentication && SelectedIsTrusted()) {
        userName_->setEnabled(false);
        userName_->setReadOnly(false);
        userName_->setText(QString::fromLatin1(kNTAuthentication));
    } else if (!FixedUsername.empty()) {
        userName_->setEnabled(true);
        userName_->setReadOnly(true);
        userName_->setText(AnsiToQString(FixedUsername));
    } else {
        userName_->setText(AnsiToQString(remembered));
        userName_->setEnabled(true);
        userName_->setReadOnly(false);
    }
}

// For a trusted source the field shows words instead of a password, so the echo mode turns to
// plain text and the flag records it.
void CDatabaseLoginDlg::RefreshPassword() {
    if (SelectedIsTrusted()) {
        password_->setEnabled(false);
        password_->setEchoMode(QLineEdit::Normal);
        password_->setText(QString::fromLatin1(kNTAuthentication));
        passwordShowsPlainText_ = true;
    } else {
        if (passwordShowsPlainText_) {
            // Clears the words before the field is masked again, so they cannot be sent as a
            // password. A password typed for one ordinary source stays when another ordinary one
            // is picked.
            password_->clear();
            password_->setEchoMode(QLineEdit::Password);
            passwordShowsPlainText_ = false;
        }
        password_->setEnabled(true);
    }
}

// Checks the entries, saves them and connects. Returning without QDialog::accept keeps the dialog
// open.
void CDatabaseLoginDlg::accept() {
    const std::string text = SelectedText();
    if (text.empty()) {
        ShowMessageBox(this, "Please select a database.", ApplicationCaption(), MessageIcon::Warning);
        return;
    }
    const std::string dataSourceName = kPrefix + text;
    const std::string userName = QStringToAnsi(userName_->text());
    if (userName.empty()) {
        ShowMessageBox(this, "Please enter a username.", ApplicationCaption(), MessageIcon::Warning);
        return;
    }
    const std::string password = password_->text().toUtf8().toStdString();
    // Saved before the connection is tried, so the choice is also remembered after a failed login.
    profile_->WriteString("Database", "dsn", dataSourceName);
    profile_->WriteString(UserSection(dataSourceName), "Username", userName);

    const bool trusted = SelectedIsTrusted();
    setCursor(Qt::WaitCursor);
    try {
        // A trusted data source logs in without a password of the dialog's:
        // the PostgreSQL password file has it, and with Windows
        // authentication the user is the data source's own.
        const bool ownLogin = trusted && userName == kNTAuthentication;
        // The data source's own login is used only when it is trusted and the field holds the
        // fixed text; any other user name is used as it stands. The password is left empty for
        // every trusted source.
        const std::string loginName = ownLogin ? DataSourceUserName(dataSourceName) : userName;
        DatabaseConnectionSettings settings =
            DatabaseConnectionSettings::ForDSN(dataSourceName, loginName, trusted ? "" : password);
        settings.APP = applicationName_;
        auto connection = std::make_unique<DatabaseConnection>(settings);
        // The checks work on the local connection. If one throws, that connection is closed on the
        // way out and connection_ is left as it was.
        if (VerifyAfterConnect) {
            CheckDatabaseVersion(connection->GetODBCHandle());
            CheckDatabaseCodePage(*connection);
            RecordOperatorLogin(*connection, userName);
        }
        connection_ = std::move(connection);
        unsetCursor();
        QDialog::accept();
        return;
    } catch (const DatabaseConnectionError&) {
        unsetCursor();
        ShowFailureMessage(this,
                           "A connection to the \"" + dataSourceName +
                               "\" database could not be established. This probably means that either your network "
                               "connection or that of the database server is down, or the database server is not "
                               "running.",
                           ApplicationCaption());
    } catch (...) {
        unsetCursor();
        // The description is taken inside the handler, while the exception is still the current
        // one.
        ShowFailureMessage(
            this, "An error occurred while attempting to connect to the database: " + DescribeCurrentException(),
            ApplicationCaption());
    }
    // Reached only after a failure. The password is cleared only for an ordinary source; for a
    // trusted one the field holds the fixed words, which have to stay.
    if (trusted) {
        userName_->setFocus(Qt::OtherFocusReason);
    } else {
        password_->clear();
        password_->setFocus(Qt::OtherFocusReason);
    }
}
