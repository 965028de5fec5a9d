/*
 * Shows the users page by itself with a text above and a Done button below. Done goes through the
 * overridden accept(), which reads the page's user map, refuses with a message while a condition
 * is unmet, and reaches QDialog::accept() only at the end. The page and the propagation offer
 * share the dialog's connection and its own copy of the key location.
 */
#include "AdminTool/MainDialog/CUserManagementDlg.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdminTool/Dialogs/AdminIcons.h"
#include "AdminTool/MainDialog/ActionSitePropagation.h"
#include "AdminTool/Tabs/CVNEAdminUserManagementFrame.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Windows/Controls/MessageBoxes.h"

CUserManagementDlg::CUserManagementDlg(DatabaseConnection& connection, const FileLocation& siteKeyLocation,
                                       QWidget* parent)
    : QDialog(parent), connection_(connection), siteKeyLocation_(siteKeyLocation) {
    setObjectName(QStringLiteral("131"));
    setWindowTitle(QStringLiteral("Vantrel Viravoziri User Management"));
    setWindowIcon(AdminProgramIcon());
    setSizeGripEnabled(true);
    auto* text = new QLabel(QStringLiteral("Viravoziri usernames and passwords are needed to log in to the console. "
                                           "You can add or delete users in the future by running the 'VNTAdmin' "
                                           "program in your console installation directory."),
                            this);
    text->setObjectName(QStringLiteral("1135"));
    text->setWordWrap(true);
    users_ = new CVNEAdminUserManagementFrame(connection_, siteKeyLocation_, this);
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    done->setObjectName(QStringLiteral("1"));
    done->setAutoDefault(false);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addWidget(users_, 1);
    layout->addWidget(done, 0, Qt::AlignHCenter);
    resize(680, 460);
    connect(done, &QPushButton::clicked, this, [this] { accept(); });
}

// Each early return leaves the dialog open, so the user can correct the list and press Done again;
// leaving without meeting the conditions is still possible through reject().
void CUserManagementDlg::accept() {
    const UserRecordMap& users = users_->GetManager().GetUsers();
    if (users.empty()) {
        ShowMessageBox(this, "You must create at least one database user in order to use the console.", "Error",
                       MessageIcon::Error);
        return;
    }
    bool anyMaster = false;
    // One master is enough: admin (true) and jane (false) give true, jane alone gives false and
    // the warning.
    for (const auto& [name, record] : users) anyMaster |= record.isMaster;
    if (!anyMaster) {
        ShowMessageBox(this,
                       "Please make at least one database user an administrator.  Non-administrative accounts will "
                       "not be able to effectively use the console until an administrative account grants them "
                       "privileges on a set of clients.",
                       "Administrative Account Required", MessageIcon::Warning);
        return;
    }
    // The result tells how the guarded handler ended, not what was answered, since the lambda
    // drops the answer. The two null pages are the masthead and options pages, which this dialog
    // does not have.
    const bool offered = RunGuardedHandler(this, [this] {
        OfferActionSitePropagation(this, connection_, siteKeyLocation_, PropagationPages{users_, nullptr, nullptr});
    });
    if (offered) QDialog::accept();
}
