/*
 * Implements the dialogs that add, edit and repair operators, with VNTUserManager doing the actual
 * changes. Each accept() first checks the fields, then asks for the password of the site admin
 * key, and only then calls the manager. QDialog::accept() comes last, so a refusal, a cancelled
 * prompt or a failed change leaves the dialog open for another try. The manager, and for adding
 * also the database connection, is held by reference and must outlive the dialog. The add and edit
 * dialogs share the group of unmanaged asset choices, which translates between radio buttons and
 * the stored privilege number.
 */
#include "AdminTool/Dialogs/OperatorDialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QVBoxLayout>
#include <boost/regex.hpp>

#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Dialogs/CPublisherCredentialFolderDialog.h"
#include "AdminTool/UserManagement/OperatorKeyFiles.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Files/DirectoryOperations.h"
#include "Sharewell/Files/FileItem.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"
#include "Windows/Controls/ProgressWindow.h"

namespace {

// The rule must match the entire password, so this accepts six characters or more: "secret" passes
// and "short" does not. The description below is shown when the rule in force equals this text, so
// the two have to be changed together.
constexpr char kDefaultRule[] = ".{6,}";
constexpr char kDefaultRuleDescription[] = "Passwords must have at least 6 characters.";
// Compared with the size of the converted name, so it limits bytes rather than letters where a
// character takes more than one byte.
constexpr std::size_t kLongestUserName = 32;
constexpr char kCredentialEntry[] = "New Credential Location";

// The id becomes the object name, by which a control can be found from outside. The parent owns
// the edit, so the raw pointers kept by the dialogs stay valid as long as the dialog does.
QLineEdit* MakeEdit(const char* id, QWidget* parent, bool password = false) {
    auto* edit = new QLineEdit(parent);
    edit->setObjectName(QString::fromLatin1(id));
    if (password) edit->setEchoMode(QLineEdit::Password);
    return edit;
}

QCheckBox* MakeCustomContentBox(QWidget* parent) {
    auto* box = new QCheckBox(QStringLiteral("Give this user the ability to create custom content."), parent);
    box->setObjectName(QStringLiteral("1024"));
    return box;
}

void Say(QWidget* parent, const std::string& text) { ShowMessageBox(parent, text, ApplicationCaption()); }

// Passwords are passed on as UTF-8, while names and email addresses go through QStringToAnsi. A
// password rule therefore sees bytes, and "é" counts as two of them.
std::string PasswordOf(const QLineEdit& edit) { return edit.text().toUtf8().toStdString(); }

}  // namespace

// With a DSN of "VNT_Main" and a database "sales" the section is "Defaults\VNT_Main\sales".
// Without a DSN the server name takes the middle place, so settings are kept apart for each
// database.
std::string DatabaseProfileSection(const ConnectionParameters& connection) {
    return "Defaults\\" + (connection.UseDSN ? connection.DSN : connection.Server) + "\\" + connection.Database;
}

// The three buttons have the group box as their common parent, which makes them exclude one
// another in Qt. The parent passed in owns the group and with it the buttons.
UnmanagedAssetChoices::UnmanagedAssetChoices(QWidget* parent) {
    group_ = new QGroupBox(QStringLiteral("Unmanaged Assets"), parent);
    group_->setObjectName(QStringLiteral("1099"));
    scanPoint = new QRadioButton(QStringLiteral("Only show this user unmanaged assets whose 'Scan Point' is a computer "
                                                "this user administers."),
                                 group_);
    scanPoint->setObjectName(QStringLiteral("1067"));
    all = new QRadioButton(QStringLiteral("Show this user all unmanaged assets."), group_);
    all->setObjectName(QStringLiteral("1065"));
    none = new QRadioButton(QStringLiteral("Do not show this user any unmanaged assets."), group_);
    none->setObjectName(QStringLiteral("1066"));
    auto* layout = new QVBoxLayout(group_);
    layout->addWidget(scanPoint);
    layout->addWidget(all);
    layout->addWidget(none);
}

// 2 selects the scan point choice and 1 selects all. Other numbers fall to none, so an unknown
// privilege shows as the most restrictive choice.
void UnmanagedAssetChoices::Select(std::int32_t privilege) {
    (privilege == 2 ? scanPoint : (privilege == 1 ? all : none))->setChecked(true);
}

// The reverse of Select for 0, 1 and 2. If no button is checked the result is 2, the scan point
// choice.
std::int32_t UnmanagedAssetChoices::Selected() const {
    if (all->isChecked()) return 1;
    if (none->isChecked()) return 0;
    return 2;
}

// Which button is checked does not change here, so Selected() still gives a meaningful answer
// while the group is disabled.
void UnmanagedAssetChoices::SetEnabled(bool enabled) {
    group_->setEnabled(enabled);
    for (QRadioButton* button : {scanPoint, all, none}) button->setEnabled(enabled);
}

CAddUserDialog::CAddUserDialog(VNTUserManager& manager, DatabaseConnection& connection, bool everyOperatorIsMaster,
                               const FileLocation& siteKeyLocation, QWidget* parent)
    : QDialog(parent), manager_(manager), connection_(connection), siteKeyLocation_(siteKeyLocation) {
    setObjectName(QStringLiteral("132"));
    setWindowTitle(QStringLiteral("Add User"));
    name_ = MakeEdit("1006", this);
    email_ = MakeEdit("1035", this);
    password1_ = MakeEdit("1007", this, true);
    password2_ = MakeEdit("1008", this, true);
    keySize_ = new QComboBox(this);
    keySize_->setObjectName(QStringLiteral("1028"));
    // The number of bits is stored as item data, and accept() and CreateOperator() read it from
    // there instead of parsing the text. Index 1, preselected below, is 2048.
    for (const int bits : {1024, 2048, 4096}) keySize_->addItem(QStringLiteral("%1 bits").arg(bits), bits);
    master_ = new QCheckBox(QStringLiteral("Give this user the ability to administer management rights."), this);
    master_->setObjectName(QStringLiteral("1009"));
    customContent_ = MakeCustomContentBox(this);
    assets_ = std::make_unique<UnmanagedAssetChoices>(this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Username:"), name_);
    fields->addRow(QStringLiteral("Email:"), email_);
    fields->addRow(QStringLiteral("Password:"), password1_);
    fields->addRow(QStringLiteral("Confirm password:"), password2_);
    fields->addRow(QStringLiteral("Key size:"), keySize_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(master_);
    layout->addWidget(customContent_);
    layout->addWidget(assets_->Group());
    layout->addWidget(MakeDialogButtons(*this));

    // The order matters: the checkbox is set first and the scan point choice is the default, which
    // the update then replaces with "all" if the box is checked.
    master_->setChecked(everyOperatorIsMaster);
    keySize_->setCurrentIndex(1);
    assets_->scanPoint->setChecked(true);
    UpdateUnmanagedAssetControls();
    // The clicked signal comes from a user's click and not from setChecked, which is why the
    // constructor calls the update itself once.
    connect(master_, &QCheckBox::clicked, this, [this] { UpdateUnmanagedAssetControls(); });
    name_->setFocus(Qt::OtherFocusReason);
    customContent_->setChecked(true);
}

// Unticking the master box enables the choices again but leaves "all" selected; the earlier choice
// is not brought back.
void CAddUserDialog::UpdateUnmanagedAssetControls() {
    assets_->SetEnabled(!master_->isChecked());
    // A master operator always sees every unmanaged asset.
    if (master_->isChecked()) assets_->all->setChecked(true);
}

// Only a missing field leads to the default rule. Other errors from reading the database go on to
// the caller.
std::string CAddUserDialog::GetPasswordComplexityRegex(DatabaseConnection& connection) {
    try {
        return GetAdminField(connection, "Z:passwordComplexityRegex");
    } catch (const NoSuchAdminFieldException&) {
        return kDefaultRule;
    }
}

// Falls back in two steps. Without a stored description the default rule gets its own sentence,
// and another rule is shown as it is: for ".{8,}" the user reads ".{8,}".
std::string CAddUserDialog::GetPasswordComplexityDescription(DatabaseConnection& connection) {
    try {
        return GetAdminField(connection, "Z:passwordComplexityDescription");
    } catch (const NoSuchAdminFieldException&) {
        const std::string rule = GetPasswordComplexityRegex(connection);
        return rule == kDefaultRule ? std::string(kDefaultRuleDescription) : rule;
    }
}

// regex_match has to cover the whole password, not just a part of it. A rule that is not a valid
// expression throws while being compiled and so refuses every password.
bool CAddUserDialog::MeetsPasswordComplexity(const std::string& rule, const std::string& password) {
    try {
        return boost::regex_match(password, boost::regex(rule));
    } catch (const boost::regex_error&) {
        return false;
    }
}

// The message comes first and blocks until it is closed; setting the focus afterwards leaves the
// cursor in the field to correct.
void CAddUserDialog::Refuse(const std::string& text, QLineEdit* focus, bool clearPasswords) {
    Say(this, text);
    if (clearPasswords) {
        password1_->clear();
        password2_->clear();
    }
    focus->setFocus(Qt::OtherFocusReason);
}

// Stops at the first check that fails, so the user sees one message for each OK. Name and email
// are converted first, and the checks work on the converted text that is also used for the user's
// name.
void CAddUserDialog::accept() {
    const std::string name = QStringToAnsi(name_->text());
    const std::string email = QStringToAnsi(email_->text());
    if (const std::optional<char> bad = FindInvalidUserNameCharacter(name)) {
        return Refuse(std::string("The username you entered contained the invalid character '") + *bad +
                          "'.  Please choose a new username and try again.",
                      name_, true);
    }
    // With an operator "alice" present, "Alice" is refused too.
    if (manager_.FindUserIgnoringCase(name) != nullptr) {
        return Refuse("Unable to add user because a user with the specified username already exists.", name_, true);
    }
    if (name.empty()) return Refuse("You must enter a username to continue.", name_, true);
    if (name.size() > kLongestUserName) return Refuse("Username cannot be longer than 32 characters.", name_, true);
    if (email.empty()) return Refuse("You must enter an email address for this user to continue.", email_, true);
    if (password1_->text() != password2_->text()) {
        return Refuse("The passwords you entered do not match.", password1_, true);
    }
    const std::string password = PasswordOf(*password1_);
    // The rule is read from the database at each OK, so a change made while the dialog is open
    // takes effect.
    if (!MeetsPasswordComplexity(GetPasswordComplexityRegex(connection_), password)) {
        return Refuse("The password you chose does not meet the following password complexity requirement:\r\n\r\n" +
                          GetPasswordComplexityDescription(connection_),
                      password1_, true);
    }
    // With no item selected the data converts to 0, which this range check catches. The passwords
    // are not cleared here, since they have already passed.
    const int bits = keySize_->currentData().toInt();
    if (bits < 1024 || bits > 4096) {
        Say(this, "You must select a key size of between 1024 and 4096 bits.");
        return;
    }
    // Stored only after the checks, because CreateOperator takes the name and password from these
    // members.
    userName_ = name;
    password_ = password;
    // The result can be ignored: CreateOperator closes the dialog itself as its last step, so an
    // early return or an exception keeps it open.
    RunGuardedHandler(this, [this] { CreateOperator(); });
}

void CAddUserDialog::CreateOperator() {
    AdminProfile profile;
    const std::string section = DatabaseProfileSection(connection_.GetSettings());
    const std::string remembered = profile.GetString(section, kCredentialEntry, "");
    // The first time for a database the folder dialog starts beside the site key, and later where
    // the previous operator's folder was made.
    const FileLocation startFolder = remembered.empty() ? siteKeyLocation_.GetDirectory() : FileLocation(remembered);
    CPublisherCredentialFolderDialog folderDialog(userName_, startFolder, this);
    if (folderDialog.exec() != QDialog::Accepted) return;
    const FileLocation folder = folderDialog.GetChosenFolder();
    CPasswordDialog keyPassword(siteKeyLocation_, "Site Admin Private Key Password", this);
    if (keyPassword.exec() != QDialog::Accepted) {
        FileItem made;
        // The folder dialog has already made the folder, so giving up at the password prompt
        // removes it again. Looking for it first avoids deleting something that is not there.
        if (made.Find(folder)) DeleteDirectoryTree(folder);
        return;
    }
    // Remembers the parent and not the operator's own folder: after "keys/alice" the next operator
    // starts in "keys".
    profile.WriteString(section, kCredentialEntry, folder.GetDirectory().str());

    // The manager writes key and certificate to these files, and place then brings them to the
    // chosen folder. They have to live until that is done, so they are declared in this scope and
    // before place.
    const TemporaryFile key;
    const TemporaryFile certificate;
    const bool isMaster = master_->isChecked();
    const bool customContent = customContent_->isChecked();
    const std::int32_t privilege = assets_->Selected();
    const std::uint32_t bits = static_cast<std::uint32_t>(keySize_->currentData().toInt());
    const std::string sitePassword = keyPassword.GetPassword();
    // Making a key and publishing the masthead take a while; the operator is
    // made whole or not at all by the store, so there is nothing to stop.
    // The folder is a new one of the folder dialog's; a key that turned up
    // there meanwhile is kept, and the new one goes beside it. The key is
    // there before the operator is stored.
    OperatorKeyPlacement place(key.GetLocation(), certificate.GetLocation(), folder);
    // The function captures local variables by reference, so this relies on the call not returning
    // before the work has ended.
    RunWithProgressWindow(
        this, "Adding User",
        [&](StatusUpdater& status) {
            status.SetStatus("Creating the user " + userName_ + "...");
            // The placing object is passed with std::ref. A copy would keep its outcome to itself,
            // and the check after the progress window would learn nothing.
            manager_.CreateUser(userName_, QStringToAnsi(email_->text()), password_, bits, key.GetLocation(),
                                certificate.GetLocation(), isMaster, customContent, privilege, sitePassword,
                                std::ref(place));
        },
        false);
    // A key that was kept does not count as a failure, for the operator exists by now. The user is
    // told about it and the dialog still closes as accepted.
    try {
        place.ThrowIfKept();
    } catch (const OperatorKeyKept& kept) {
        Say(this, kept.GetMessage());
    }
    QDialog::accept();
}

CEditUserDialog::CEditUserDialog(VNTUserManager& manager, const std::string& name, const FileLocation& siteKeyLocation,
                                 QWidget* parent)
    : QDialog(parent), manager_(manager), name_(name), siteKeyLocation_(siteKeyLocation) {
    setObjectName(QStringLiteral("146"));
    setWindowTitle(QStringLiteral("Edit User"));
    auto* nameField = MakeEdit("1045", this);
    nameField->setReadOnly(true);
    nameField->setText(AnsiToQString(name));
    email_ = MakeEdit("1035", this);
    customContent_ = MakeCustomContentBox(this);
    assets_ = std::make_unique<UnmanagedAssetChoices>(this);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Username:"), nameField);
    fields->addRow(QStringLiteral("Email:"), email_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(customContent_);
    layout->addWidget(assets_->Group());
    layout->addWidget(MakeDialogButtons(*this));

    const auto found = manager.GetUsers().find(name);
    // Works on a copy of the record. If the name is not among the users, a default record fills
    // the fields instead of the end iterator being read.
    const UserRecord record = found != manager.GetUsers().end() ? found->second : UserRecord{};
    email_->setText(AnsiToQString(record.emailAddress));
    customContent_->setChecked(record.canCreateCustomContent);
    assets_->Select(record.unmanagedAssetPrivilege);
    // For a master, or a user who is not in the database, the choice is shown but cannot be
    // changed. accept() still passes the selected value on.
    if (!record.inDatabase || record.isMaster) assets_->SetEnabled(false);
    email_->setFocus(Qt::OtherFocusReason);
}

// The email address only has to be non-empty; its form is not checked. Cancelling the key password
// returns to the dialog with the edits intact.
void CEditUserDialog::accept() {
    const std::string email = QStringToAnsi(email_->text());
    if (email.empty()) {
        Say(this, "You must enter an email address for this user to continue.");
        email_->setFocus(Qt::OtherFocusReason);
        return;
    }
    CPasswordDialog keyPassword(siteKeyLocation_, "Site Admin Private Key", this);
    if (keyPassword.exec() != QDialog::Accepted) return;
    const bool customContent = customContent_->isChecked();
    const std::int32_t privilege = assets_->Selected();
    const std::string sitePassword = keyPassword.GetPassword();
    // An exception from EditUser ends both the progress window and the guarded function, so done
    // stays false and the dialog does not close.
    const bool done = RunGuardedHandler(this, [&] {
        RunWithProgressWindow(
            this, "Editing User",
            [&](StatusUpdater& status) {
                status.SetStatus("Publishing the masthead...");
                manager_.EditUser(name_, email, customContent, privilege, sitePassword);
            },
            false);
    });
    if (done) QDialog::accept();
}

CRepairUserInDatabaseDialog::CRepairUserInDatabaseDialog(VNTUserManager& manager, const std::string& name,
                                                         const FileLocation& siteKeyLocation, QWidget* parent)
    : QDialog(parent), manager_(manager), name_(name), siteKeyLocation_(siteKeyLocation) {
    setObjectName(QStringLiteral("159"));
    setWindowTitle(QStringLiteral("Repair User"));
    auto* text = new QLabel(QStringLiteral("This user exists in the masthead but not in the database.  To repair "
                                           "this user, you will need to supply a password for this user to use for "
                                           "database access.  "),
                            this);
    text->setWordWrap(true);
    auto* nameField = MakeEdit("1045", this);
    nameField->setReadOnly(true);
    nameField->setText(AnsiToQString(name));
    password_ = MakeEdit("1029", this, true);
    verify_ = MakeEdit("1030", this, true);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Username:"), nameField);
    fields->addRow(QStringLiteral("Password:"), password_);
    fields->addRow(QStringLiteral("Verify password:"), verify_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
    // The label wraps its text and so sets no useful width of its own; this keeps it from becoming
    // a narrow, tall column.
    setMinimumWidth(420);
    password_->setFocus(Qt::OtherFocusReason);
}

void CRepairUserInDatabaseDialog::accept() {
    // Empties both fields after the message, so the password has to be typed twice again, starting
    // from the first field.
    const auto refuse = [this](const char* text) {
        Say(this, text);
        password_->clear();
        verify_->clear();
        password_->setFocus(Qt::OtherFocusReason);
    };
    if (password_->text() != verify_->text()) return refuse("The passwords you entered do not match.");
    const std::string password = PasswordOf(*password_);
    // Two empty fields match each other, so it is this check that catches them. The length is
    // taken from the text as Qt holds it, before the conversion to UTF-8.
    if (password_->text().size() < 6) return refuse("You must enter a password of at least 6 characters to continue.");
    CPasswordDialog keyPassword(siteKeyLocation_, "Site Admin Private Key", this);
    if (keyPassword.exec() != QDialog::Accepted) return;
    const std::string sitePassword = keyPassword.GetPassword();
    // Runs without a progress window. The dialog closes only if the repair went through, and
    // otherwise keeps both passwords for another attempt.
    if (RunGuardedHandler(this, [&] { manager_.RepairUserInDatabase(name_, password, sitePassword); })) {
        QDialog::accept();
    }
}
