#pragma once
// The OK and Cancel buttons of a dialog, named "1" and "2" as their command
// numbers; OK is the default button and runs the dialog's accept, Cancel its
// reject.

#include <QDialogButtonBox>

class QDialog;
class QPushButton;

QDialogButtonBox* MakeDialogButtons(QDialog& dialog, bool withCancel = true);
// The dialog's OK button ("1"); null without one.
QPushButton* FindOkButton(const QDialog& dialog);
