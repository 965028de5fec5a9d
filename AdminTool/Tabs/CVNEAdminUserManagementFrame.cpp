/*
 * Lists the operators held by the VNTUserManager and runs the add, remove, edit and repair dialogs
 * against it. The work of each operation runs inside RunOperation, which turns exceptions into
 * message boxes; it begins with the revocation list warning and, unless it stops early, ends with
 * FillList rebuilding the rows. A selected row leads back to its record through the name in column
 * 0, the key of the manager's map. Additions, removals and accepted edits go through MarkChanged,
 * which sets changed_ and fires ChangeSignal, while a repair does not.
 */
#include "AdminTool/Tabs/CVNEAdminUserManagementFrame.h"

#include <QGridLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdminTool/Dialogs/OperatorDialogs.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Queries/Operators/Operators.h"
#include "Sharewell/Base/TextCompare.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"
#include "Windows/Controls/ProgressWindow.h"

namespace {

constexpr COLORREF kProblemColour = RGB(200, 0, 0);

// Push buttons in a dialog are auto-default in Qt, which lets Enter follow the focus. Turning that
// off leaves Enter to the button named with SetDefaultButton.
QPushButton* MakeButton(const char* text, const char* id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(id));
    button->setAutoDefault(false);
    return button;
}

// Only the first problem found is reported: a record that is missing from the masthead and also
// lacks a unique publisher name shows the masthead text. An empty result means no problem, and
// FillList relies on that to decide the colour.
std::string DetailOf(const UserRecord& record) {
    if (!record.inMasthead) return "This user is not in the masthead.";
    if (!record.inDatabase) return "This user is not in the database.";
    if (!record.hasUniquePublisherName) return "This user does not have a unique publisher certificate name.";
    return {};
}

}  // namespace

CVNEAdminUserManagementFrame::CVNEAdminUserManagementFrame(DatabaseConnection& connection,
                                                           const FileLocation& siteKeyLocation, QWidget* parent)
    : CDialogTab(parent),
      connection_(connection),
      siteKeyLocation_(siteKeyLocation),
      manager_(std::make_unique<VNTUserManager>(connection, siteKeyLocation)) {
    setObjectName(QStringLiteral("145"));
    list_ = new CMyListCtrl(this);
    list_->setObjectName(QStringLiteral("1042"));
    // The handlers look only at the first selected row, which a single selection makes
    // unambiguous.
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    add_ = MakeButton("Add User", "1039", this);
    remove_ = MakeButton("Remove User", "1040", this);
    edit_ = MakeButton("Edit User", "1041", this);
    repair_ = MakeButton("Repair User", "1043", this);
    auto* buttons = new QVBoxLayout;
    for (QPushButton* button : {add_, remove_, edit_, repair_}) buttons->addWidget(button);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(list_, 0, 0);
    layout->addLayout(buttons, 0, 1);
    layout->setColumnStretch(0, 1);
    SetDefaultButton(add_);

    // The order is a contract with the rest of the class: FillList writes by these indexes,
    // SelectedName reads the name from column 0 and OnRemove reads the type from column 1.
    const std::vector<std::pair<const char*, int>> columns = {{"Name", 75},           {"Type", 75},
                                                              {"Custom Content", 80}, {"Unmanaged Assets", 80},
                                                              {"Email Address", 100}, {"Details", 200}};
    for (std::size_t i = 0; i < columns.size(); ++i) {
        list_->InsertColumn(static_cast<int>(i), columns[i].first, Qt::AlignLeft, columns[i].second);
    }
    connect(add_, &QPushButton::clicked, this, [this] { OnAdd(); });
    connect(remove_, &QPushButton::clicked, this, [this] { OnRemove(); });
    connect(edit_, &QPushButton::clicked, this, [this] { OnEdit(); });
    connect(repair_, &QPushButton::clicked, this, [this] { OnRepair(); });
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    list_->ColumnClicked.connect([this](int column) { list_->SortByText(column, false); });
    FillList();
    // The first display is ordered by name; a click on a column header changes the order through
    // the connection above.
    list_->SortByText(0, false);
}

// Defaulted here rather than in the header because destroying the unique_ptr needs the complete
// VNTUserManager type, which the header only declares.
CVNEAdminUserManagementFrame::~CVNEAdminUserManagementFrame() = default;

void CVNEAdminUserManagementFrame::FillList() {
    list_->DeleteAllItems();
    // Counts the records in map order and becomes the item data of each row. SetItemColor below is
    // given this value, not the row number.
    std::uintptr_t index = 0;
    for (const auto& [name, record] : manager_->GetUsers()) {
        const int row = list_->InsertItem(list_->GetItemCount(), name);
        list_->SetItemData(row, index);
        list_->SetItemText(row, 1, record.isMaster ? "Administrator" : "Operator");
        list_->SetItemText(row, 2, record.canCreateCustomContent ? "Enabled" : "Disabled");
        list_->SetItemText(row, 3, UnmanagedAssetPrivilegeName(record.unmanagedAssetPrivilege));
        list_->SetItemText(row, 4, record.emailAddress);
        const std::string detail = DetailOf(record);
        list_->SetItemText(row, 5, detail);
        if (!detail.empty()) list_->SetItemColor(index, kProblemColour);
        ++index;
    }
    list_->Resort();
    list_->FitColumnsToContents();
    // Rebuilding the rows drops the selection they had, so the buttons have to be set again.
    UpdateButtons();
}

// The empty string stands for "nothing selected", and the callers test for it before they use the
// name.
std::string CVNEAdminUserManagementFrame::SelectedName() const {
    const std::vector<int> selected = list_->GetSelectedItems();
    return selected.empty() ? std::string() : list_->GetItemText(selected.front(), 0);
}

void CVNEAdminUserManagementFrame::UpdateButtons() {
    const std::string name = SelectedName();
    remove_->setEnabled(!name.empty());
    if (name.empty()) {
        edit_->setEnabled(false);
        repair_->setEnabled(false);
        return;
    }
    const auto found = manager_->GetUsers().find(name);
    // inMasthead plays no part here: a record missing only from the masthead is coloured as a
    // problem in the list but offered Edit, not Repair. A name the manager no longer knows counts
    // as unhealthy and gets Repair.
    const bool healthy =
        found != manager_->GetUsers().end() && found->second.inDatabase && found->second.hasUniquePublisherName;
    edit_->setEnabled(healthy);
    repair_->setEnabled(!healthy);
}

// This only informs. Once the message is closed, the operation that called it goes on.
void CVNEAdminUserManagementFrame::WarnWhenRevocationListIsOld() {
    if (manager_->IsRevocationListCurrent()) return;
    ShowMessageBox(this,
                   "WARNING: The user credential revocation list stored in the database does not appear to be as "
                   "recent as the version stored in the local revocation cache.  This may indicate that the masthead "
                   "in the database is not up to date, which may indicate a revocation list replay attack.  Contact "
                   "your VNT support representative for help in verifying the integrity of your system.",
                   "SECURITY WARNING", MessageIcon::Error);
}

void CVNEAdminUserManagementFrame::MarkChanged(bool flag) {
    // Set before the signal, so a listener that asks IsChanged already sees true.
    changed_ = true;
    ChangeSignal(flag);
}

// The first matching handler wins, so the specific exceptions stand before std::exception.
// Cancelling ends silently, and an exception with an empty text gets a general sentence. The last
// handler takes whatever is not a std::exception, since nothing may be thrown out of a slot into
// Qt's event loop. The name is used only in the text about a logged-in user.
void CVNEAdminUserManagementFrame::RunOperation(const std::function<void()>& operation, const std::string& name) {
    try {
        operation();
    } catch (const UserCancelled&) {
    } catch (const UnableToDeleteLoggedInUser&) {
        ShowFailureMessage(
            this,
            "Unable to delete user '" + name + "' because that user appears to be currently logged in to the database.",
            "Error", MessageIcon::Warning);
    } catch (const std::exception& failure) {
        const std::string text = failure.what();
        ShowFailureMessage(
            this,
            text.empty() ? "An unhandled exception was encountered while attempting to perform this operation." : text,
            "Error", MessageIcon::Warning);
    } catch (...) {
        ShowFailureMessage(this, "An unhandled exception was encountered while attempting to perform this operation.",
                           "Error", MessageIcon::Warning);
    }
}

void CVNEAdminUserManagementFrame::OnAdd() {
    RunOperation(
        [this] {
            WarnWhenRevocationListIsOld();
            bool everyOperatorIsMaster = true;
            // One operator who is not a master turns the flag false for good: master, operator,
            // master gives false. With no operators at all it stays true.
            for (const auto& [name, record] : manager_->GetUsers()) everyOperatorIsMaster &= record.isMaster;
            CAddUserDialog dialog(*manager_, connection_, everyOperatorIsMaster, siteKeyLocation_, this);
            if (dialog.exec() == QDialog::Accepted) {
                // The dialog yields only a name, so the new record is fetched from the manager. If
                // it is not found, no entry is added to added_, but the change is still marked.
                const auto found = manager_->GetUsers().find(dialog.GetUserName());
                if (found != manager_->GetUsers().end()) {
                    const UserRecord& record = found->second;
                    added_.emplace_back(record.serialNumber, record.emailAddress,
                                        record.isMaster ? "Administrator" : "Operator", record.name,
                                        record.canCreateCustomContent, record.hasUniquePublisherName,
                                        record.isDatabaseIdentified);
                }
                MarkChanged(false);
            }
            // Runs after a cancelled dialog too, so the list shows whatever the manager holds now.
            FillList();
        },
        "");
}

// The lambda may hold the name by reference because RunOperation calls it before this method
// returns.
void CVNEAdminUserManagementFrame::OnRemove() {
    const std::string name = SelectedName();
    RunOperation(
        [this, &name] {
            WarnWhenRevocationListIsOld();
            // Has to stand before selected.front() below, which is undefined for an empty
            // selection.
            if (name.empty()) return;
            const std::vector<int> selected = list_->GetSelectedItems();
            // The type is read back from the list, so this text has to match the one FillList
            // writes in column 1. It is taken before the deletion because MarkChanged needs it
            // when the record is gone.
            const bool isMaster =
                EqualsIgnoringCase(ConstData(list_->GetItemText(selected.front(), 1)), ConstData("Administrator"));
            const std::string question =
                isMaster ? "If you choose to remove this user, all actions and content issued by this user will be "
                           "resigned to an unowned set of credentials and the user's signing credentials will be "
                           "revoked.\r\n\r\nAre you sure you want to remove user '" +
                               name + "'?"
                         : "If you choose to remove this user, all actions issued by this user will be stopped, all "
                           "content authored by this user will be resigned to an unowned set of credentials, and the "
                           "user's signing credentials will be revoked.\r\n\r\nAre you sure you want to remove user '" +
                               name + "'?";
            // The question and the password both come before the first change, so declining either
            // one leaves the operator and the changed mark as they were.
            if (ShowMessageBox(this, question, "Confirm User Removal", MessageIcon::Question, MessageButtons::YesNo) !=
                MessageAnswer::Yes) {
                return;
            }
            CPasswordDialog password(siteKeyLocation_, "Site Admin Private Key", this);
            if (password.exec() != QDialog::Accepted) return;
            const std::string sitePassword = password.GetPassword();
            // The removal signs the operator's content again and has no way
            // back part way, so it runs to its end.
            RunWithProgressWindow(
                this, "Removing User",
                [&](StatusUpdater& status) {
                    status.SetStatus("Removing the user " + name + "...");
                    manager_->DeleteUser(name, sitePassword);
                },
                false);
            // Reached only when DeleteUser returned normally. An exception skips the mark and the
            // refill, and the list keeps its old rows.
            MarkChanged(isMaster);
            FillList();
        },
        name);
}

// Serves both buttons. The record decides which dialog opens: an operator in the database is
// edited, while one missing there or unknown to the manager goes to the repair dialog.
void CVNEAdminUserManagementFrame::OnEdit() {
    const std::string name = SelectedName();
    RunOperation(
        [this, &name] {
            WarnWhenRevocationListIsOld();
            if (name.empty()) return;
            const auto found = manager_->GetUsers().find(name);
            if (found != manager_->GetUsers().end() && found->second.inDatabase) {
                CEditUserDialog dialog(*manager_, name, siteKeyLocation_, this);
                // Only an accepted edit marks a change; after a cancelled one the list is still
                // refilled.
                if (dialog.exec() == QDialog::Accepted) MarkChanged(false);
            } else {
                // A repair changes no masthead: nothing to propagate.
                CRepairUserInDatabaseDialog dialog(*manager_, name, siteKeyLocation_, this);
                dialog.exec();
            }
            FillList();
        },
        name);
}

void CVNEAdminUserManagementFrame::OnRepair() {
    const std::string name = SelectedName();
    remove_->setEnabled(!name.empty());
    if (!name.empty()) {
        const auto found = manager_->GetUsers().find(name);
        // A shared publisher name ends here with an explanation, whether or not the operator is in
        // the database. The other unhealthy cases go on to OnEdit, which opens the repair dialog
        // for them. An empty name also goes on, and OnEdit returns after its revocation check.
        if (found != manager_->GetUsers().end() && !found->second.hasUniquePublisherName) {
            ShowMessageBox(this,
                           "This user was created prior to version 6.0 and shares an operator type and email address "
                           "with another operator also created prior to 6.0.  Users with this sort of identifier "
                           "collision will not be able to assign or receive custom site privileges.\r\n\r\nTo resolve "
                           "this situation, you will need to delete (and if you wish, recreate) all but one of the "
                           "pre-6.0 users that are currently sharing the same email address and type.",
                           "User Identifier Collision", MessageIcon::Information);
            return;
        }
    }
    OnEdit();
}
