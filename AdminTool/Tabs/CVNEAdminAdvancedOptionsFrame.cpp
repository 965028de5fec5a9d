/*
 * Builds the list with its three buttons and keeps it in step with the database. FillList reads
 * all options and rebuilds the rows; each handler writes one admin field and then calls FillList,
 * so the list has no state of its own to save. The name in column 0 serves as the key for editing
 * and deleting. The selection decides through UpdateButtons which buttons can be used.
 */
#include "AdminTool/Tabs/CVNEAdminAdvancedOptionsFrame.h"

#include <QGridLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdminTool/Dialogs/CSetAdvancedOptionDialog.h"
#include "Database/Queries/Sites/AdminFields.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/CSortHeaderCtrl.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

// The rows carry names without this prefix, so every write or delete has to put it back: an option
// shown as "Timeout" is stored as "Z:Timeout".
constexpr char kOptionPrefix[] = "Z:";

}  // namespace

CVNEAdminAdvancedOptionsFrame::CVNEAdminAdvancedOptionsFrame(DatabaseConnection& connection, QWidget* parent)
    : CDialogTab(parent), connection_(connection) {
    setObjectName(QStringLiteral("303"));
    auto* text = new QLabel(
        QStringLiteral("Advanced options are special name/value pairs that allow you to customize the behavior of "
                       "your VNT deployment.  Most deployments will not need to set any advanced options.  If any "
                       "advanced options are necessary for your deployment, your VNT Support Technician will advise "
                       "you of the necessary values."),
        this);
    text->setObjectName(QStringLiteral("1070"));
    text->setWordWrap(true);
    list_ = new CMyListCtrl(this);
    list_->setObjectName(QStringLiteral("1069"));
    // Several rows may be selected at once, which is why Edit and Delete go through
    // SingleSelectedRow.
    list_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    add_ = new QPushButton(QStringLiteral("&Add"), this);
    add_->setObjectName(QStringLiteral("1000"));
    edit_ = new QPushButton(QStringLiteral("&Edit"), this);
    edit_->setObjectName(QStringLiteral("1071"));
    delete_ = new QPushButton(QStringLiteral("&Delete"), this);
    delete_->setObjectName(QStringLiteral("1002"));
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(add_);
    buttons->addWidget(edit_);
    buttons->addWidget(delete_);
    buttons->addStretch(1);
    auto* layout = new QGridLayout(this);
    layout->addWidget(text, 0, 0, 1, 2);
    layout->addWidget(list_, 1, 0);
    layout->addLayout(buttons, 1, 1);
    layout->setRowStretch(1, 1);
    layout->setColumnStretch(0, 1);

    // The columns have to exist before FillList, which sets texts in column 1 and resizes it.
    list_->InsertColumn(0, "Name", Qt::AlignLeft, 200);
    list_->InsertColumn(1, "Value", Qt::AlignLeft, 200);
    // The handlers reach the database and may throw, and Qt does not support exceptions that leave
    // a slot; hence the guard. UpdateButtons touches only widgets and is connected directly.
    connect(add_, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnAdd(); }); });
    connect(edit_, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnEdit(); }); });
    connect(delete_, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnDelete(); }); });
    // Bound to the selection model the list has now. Giving the list another model later would
    // bring a new selection model and lose this connection.
    connect(list_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] { UpdateButtons(); });
    connect(list_, &QAbstractItemView::doubleClicked, this, [this] { RunGuardedHandler(this, [this] { OnEdit(); }); });
    FillList();
}

void CVNEAdminAdvancedOptionsFrame::FillList() {
    // Read before the rows are cleared, so that a failing query leaves the old list standing.
    const std::map<std::string, std::string> options = GetPrefixedAdminFields(connection_);
    list_->DeleteAllItems();
    for (const auto& [name, value] : options) {
        // The map delivers the names in sorted order and each is appended. The value goes to the
        // row InsertItem reports, not to an assumed position.
        const int row = list_->InsertItem(list_->GetItemCount(), name);
        list_->SetItemText(row, 1, value);
    }
    // Each column as wide as its heading and texts; the value column takes
    // at least the rest of the list's width.
    list_->FitColumnsToContents();
    CSortHeaderCtrl& header = list_->GetHeader();
    // Uses the widths just fitted, so it must follow the fitting. With a viewport of 500, a name
    // column of 180 and a value column of 120, the value column becomes max(120, 320) = 320. With
    // a name column of 450 it stays at max(120, 50) = 120.
    header.resizeSection(1, std::max(header.sectionSize(1), list_->viewport()->width() - header.sectionSize(0)));
    UpdateButtons();
}

int CVNEAdminAdvancedOptionsFrame::SingleSelectedRow() const {
    const std::vector<int> selected = list_->GetSelectedItems();
    // No selection and a multiple selection both give -1: row 3 alone gives 3, rows 1 and 4 give
    // -1.
    return selected.size() == 1 ? selected.front() : -1;
}

void CVNEAdminAdvancedOptionsFrame::UpdateButtons() {
    const bool one = SingleSelectedRow() >= 0;
    edit_->setEnabled(one);
    delete_->setEnabled(one);
    SetDefaultButton(one ? edit_ : add_);
}

void CVNEAdminAdvancedOptionsFrame::OnAdd() {
    CSetAdvancedOptionDialog dialog(this);
    if (dialog.exec() != QDialog::Accepted) return;
    SetAdminField(connection_, kOptionPrefix + dialog.GetName(), dialog.GetValue());
    FillList();
}

void CVNEAdminAdvancedOptionsFrame::OnEdit() {
    const int row = SingleSelectedRow();
    // Checked here although the button is disabled in that case, because a double click arrives
    // without passing the button.
    if (row < 0) return;
    CSetAdvancedOptionDialog dialog(list_->GetItemText(row, 0), list_->GetItemText(row, 1), this);
    if (dialog.exec() != QDialog::Accepted) return;
    SetAdminField(connection_, kOptionPrefix + dialog.GetName(), dialog.GetValue());
    FillList();
}

void CVNEAdminAdvancedOptionsFrame::OnDelete() {
    const int row = SingleSelectedRow();
    if (row < 0) return;
    // The name must be read from the row before FillList rebuilds the list.
    DeleteAdminField(connection_, kOptionPrefix + list_->GetItemText(row, 0));
    FillList();
}
