/*
 * Builds a two-field password form that holds back OK until the first field is long enough and
 * leaves the comparison of the two fields to the confirmation. Edits in either field run the same
 * length check. A mismatch empties both fields and keeps the dialog open. The password is copied
 * out of the edits only when a confirmation succeeds, so the stored one stays empty until then.
 */
#include "AdminTool/Dialogs/CNewSAPasswordDialog.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

CNewSAPasswordDialog::CNewSAPasswordDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("136"));
    setWindowTitle(QStringLiteral("Choose new 'sa' password"));
    auto* explanation = new QLabel(
        QStringLiteral("The 'sa' account for this database does not currently have any password set. The 'sa' account "
                       "has full administrative privileges, and it is important that it be protected.  Please choose a "
                       "password of at least six characters to protect this account with.  You will need to remember "
                       "this password for future administrative activities."),
        this);
    explanation->setObjectName(QStringLiteral("1008"));
    explanation->setWordWrap(true);
    passwordEdit_ = new QLineEdit(this);
    passwordEdit_->setObjectName(QStringLiteral("1006"));
    passwordEdit_->setEchoMode(QLineEdit::Password);
    verifyEdit_ = new QLineEdit(this);
    verifyEdit_->setObjectName(QStringLiteral("1007"));
    verifyEdit_->setEchoMode(QLineEdit::Password);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Enter password:"), passwordEdit_);
    fields->addRow(QStringLiteral("Verify password:"), verifyEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(explanation);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this, false));
    setMinimumWidth(420);
    connect(passwordEdit_, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    connect(verifyEdit_, &QLineEdit::textChanged, this, [this] { UpdateOkButton(); });
    // Sets the starting state, as no textChanged has fired yet. The buttons must already exist,
    // because the check looks OK up in the dialog.
    UpdateOkButton();
    passwordEdit_->setFocus(Qt::OtherFocusReason);
}

// Counts the UTF-16 units of the first field only: "five5" has 5 and keeps OK disabled, "five56"
// has 6 and enables it.
void CNewSAPasswordDialog::UpdateOkButton() { FindOkButton(*this)->setEnabled(passwordEdit_->text().size() > 5); }

void CNewSAPasswordDialog::accept() {
    if (passwordEdit_->text() != verifyEdit_->text()) {
        ShowMessageBox(this, "The passwords entered did not match.", ApplicationCaption());
        // Clearing this field also fires textChanged, which disables OK until a long enough
        // password is typed again.
        passwordEdit_->clear();
        verifyEdit_->clear();
        passwordEdit_->setFocus(Qt::OtherFocusReason);
        return;
    }
    password_ = passwordEdit_->text().toUtf8().toStdString();
    QDialog::accept();
}
