/*
 * Edits one name and value pair, either from scratch or starting from a given pair whose name is
 * locked. Both constructors set the stored texts and the lock flag first and then share one build
 * step that reads them. Each change of the name re-evaluates OK, and the same check runs again on
 * confirmation. The stored pair is replaced only then, so after a cancel the getters still return
 * what the constructor was given.
 */
#include "AdminTool/Dialogs/CSetAdvancedOptionDialog.h"

#include <QFormLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

// Inclusive limit. The message in accept() spells out the same number, so the two must change
// together.
constexpr std::size_t kLongestName = 30;

}  // namespace

CSetAdvancedOptionDialog::CSetAdvancedOptionDialog(QWidget* parent) : QDialog(parent), nameFixed_(false) { Build(); }

CSetAdvancedOptionDialog::CSetAdvancedOptionDialog(const std::string& name, const std::string& value, QWidget* parent)
    : QDialog(parent), name_(name), value_(value), nameFixed_(true) {
    Build();
}

void CSetAdvancedOptionDialog::Build() {
    setObjectName(QStringLiteral("163"));
    setWindowTitle(QStringLiteral("Set Advanced Option"));
    nameEdit_ = new QLineEdit(AnsiToQString(name_), this);
    nameEdit_->setObjectName(QStringLiteral("1037"));
    valueEdit_ = new QLineEdit(AnsiToQString(value_), this);
    valueEdit_->setObjectName(QStringLiteral("1072"));
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Name:"), nameEdit_);
    fields->addRow(QStringLiteral("Value:"), valueEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(420);
    connect(nameEdit_, &QLineEdit::textChanged, this, [this] { OnNameChange(); });
    // The initial text was set before the signal was connected, so the first check and the
    // read-only state need this direct call.
    OnNameChange();
    if (nameFixed_) {
        // With the old value selected, typing replaces it.
        valueEdit_->selectAll();
        valueEdit_->setFocus(Qt::OtherFocusReason);
    } else {
        nameEdit_->setFocus(Qt::OtherFocusReason);
    }
}

bool CSetAdvancedOptionDialog::IsNameValid() const {
    // The length is that of the converted string, the form that accept() stores, and not the
    // number of characters in the edit.
    const std::size_t length = QStringToAnsi(nameEdit_->text()).size();
    return length >= 1 && length <= kLongestName;
}

void CSetAdvancedOptionDialog::OnNameChange() {
    FindOkButton(*this)->setEnabled(IsNameValid());
    nameEdit_->setReadOnly(nameFixed_);
}

void CSetAdvancedOptionDialog::accept() {
    // accept() can be called without the OK button, so a disabled button alone does not keep a bad
    // name out.
    if (!IsNameValid()) {
        ShowMessageBox(this, "Please choose a valid name.  Names must be non-empty and no longer than 30 characters.",
                       "Invalid Name");
        return;
    }
    name_ = QStringToAnsi(nameEdit_->text());
    value_ = QStringToAnsi(valueEdit_->text());
    QDialog::accept();
}
