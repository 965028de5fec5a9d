/*
 * Builds a dialog's button row and finds its OK button again later; the two functions are tied
 * together by the object name "1".
 */
#include "Windows/Controls/DialogButtons.h"

#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>

// The box is a child of the dialog, which deletes it. It is not placed in a layout here; that is
// left to the caller.
QDialogButtonBox* MakeDialogButtons(QDialog& dialog, bool withCancel) {
    auto* buttons = new QDialogButtonBox(withCancel ? QDialogButtonBox::Ok | QDialogButtonBox::Cancel
                                                    : QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok),
                                         &dialog);
    QPushButton* ok = buttons->button(QDialogButtonBox::Ok);
    ok->setObjectName(QStringLiteral("1"));
    ok->setDefault(true);
    if (withCancel) buttons->button(QDialogButtonBox::Cancel)->setObjectName(QStringLiteral("2"));
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    return buttons;
}

// Searches the whole tree below the dialog, so no other push button in it should be named "1".
QPushButton* FindOkButton(const QDialog& dialog) { return dialog.findChild<QPushButton*>(QStringLiteral("1")); }
