/*
 * Builds the tabbed main dialog and ties its pages to the Apply button and to the propagation
 * offer. Signals from the pages lead to UpdateApplyButton, and for the masthead and the icon also
 * to OfferPropagation, which asks on behalf of all three pages that can wait for one. OK and Apply
 * take the same path before they save the options; OK then runs the save functions collected from
 * the registered pages. Handlers that touch the database run through Guarded. The window's
 * placement is kept in the profile between runs.
 */
#include "AdminTool/MainDialog/CVNEAdminDialog.h"

#include <QByteArray>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Dialogs/AdminIcons.h"
#include "AdminTool/Dialogs/WaitWindows.h"
#include "AdminTool/MainDialog/AdminDialogPages.h"
#include "AdminTool/Tabs/CVNEAdminAdvancedOptionsFrame.h"
#include "AdminTool/Tabs/CVNEAdminMastheadManagementFrame.h"
#include "AdminTool/Tabs/CVNEAdminOptionsFrame.h"
#include "AdminTool/Tabs/CVNEAdminUserManagementFrame.h"
#include "Windows/Controls/CUsefulTabCtrl.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

constexpr char kPlacementSection[] = "VNTAdminDialog";
constexpr char kPlacementEntry[] = "Placement";

QPushButton* MakeButton(const char* text, const char* id, QWidget* parent) {
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    button->setObjectName(QString::fromLatin1(id));
    return button;
}

}  // namespace

CVNEAdminDialog::CVNEAdminDialog(DatabaseConnection& connection, const FileLocation& siteKeyLocation, QWidget* parent)
    : QDialog(parent), connection_(connection), siteKeyLocation_(siteKeyLocation) {
    setObjectName(QStringLiteral("102"));
    setWindowTitle(QStringLiteral("VNT Admin"));
    setWindowIcon(AdminProgramIcon());
    setSizeGripEnabled(true);
    tabs_ = new CUsefulTabCtrl(this);
    tabs_->setObjectName(QStringLiteral("1014"));
    users_ = new CVNEAdminUserManagementFrame(connection_, siteKeyLocation_);
    masthead_ = new CVNEAdminMastheadManagementFrame(siteKeyLocation_, connection_);
    options_ = new CVNEAdminOptionsFrame(connection_);
    advanced_ = new CVNEAdminAdvancedOptionsFrame(connection_);
    tabs_->AddPage("User Management", users_);
    tabs_->AddPage("Masthead Management", masthead_);
    tabs_->AddPage("System Options", options_);
    tabs_->AddPage("Advanced Options", advanced_);
    // Registered pages follow the four built-in ones, so the first of them gets tab index 4.
    for (const AdminDialogPageMaker& make : GetRegisteredAdminDialogPages()) {
        AdminDialogPage page = make(connection_, this);
        // A maker can decline by returning no page; its save function is then dropped too, so OK
        // never runs a save for a tab that is not shown.
        if (page.page == nullptr) continue;
        tabs_->AddPage(page.title, page.page);
        if (page.validateAndSave) savers_.push_back(std::move(page.validateAndSave));
    }
    tabs_->SelectPage(0);

    // The about box has no system menu to live in here: a button of its own.
    auto* about = MakeButton("&About VNTAdmin...", "16", this);
    about->setAutoDefault(false);
    auto* ok = MakeButton("OK", "1012", this);
    ok->setDefault(true);
    auto* cancel = MakeButton("Cancel", "1013", this);
    cancel->setAutoDefault(false);
    apply_ = MakeButton("Apply", "1015", this);
    apply_->setAutoDefault(false);
    apply_->setEnabled(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(about);
    buttons->addStretch(1);
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    buttons->addWidget(apply_);
    buttons->addStretch(1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);
    resize(720, 520);

    connect(about, &QPushButton::clicked, this, [this] {
        CAboutDlg box(this);
        box.exec();
    });
    connect(ok, &QPushButton::clicked, this, [this] { Guarded([this] { OnBnClickedOk(); }); });
    connect(cancel, &QPushButton::clicked, this, [this] { reject(); });
    connect(apply_, &QPushButton::clicked, this, [this] { Guarded([this] { OnBnClickedApply(); }); });
    connections_[0] = users_->ChangeSignal.connect([this](bool) { UpdateApplyButton(); });
    // The button is updated before the question, so it is right even if the offer throws.
    connections_[1] = masthead_->ChangeNotification.connect([this] {
        UpdateApplyButton();
        Guarded([this] { OfferPropagation(); });
    });
    connections_[2] = options_->ModifiedNotification.connect([this] { UpdateApplyButton(); });
    connections_[3] = options_->IconNotification.connect([this] {
        UpdateApplyButton();
        Guarded([this] { OfferPropagation(); });
    });
}

CVNEAdminDialog::~CVNEAdminDialog() {
    // Cut first, while the members the handlers use still exist; the pages are child widgets and
    // are deleted later, by the base class.
    for (ScopedSignalConnection& connection : connections_) connection.disconnect();
}

PropagationPages CVNEAdminDialog::Pages() const { return PropagationPages{users_, masthead_, options_}; }

void CVNEAdminDialog::Guarded(const std::function<void()>& handler) { RunGuardedHandler(this, handler); }

void CVNEAdminDialog::UpdateApplyButton() {
    apply_->setEnabled(Pages().PropagationRequired() || options_->IsModified());
}

bool CVNEAdminDialog::OfferPropagation() {
    const bool offered = OfferActionSitePropagation(this, connection_, siteKeyLocation_, Pages());
    UpdateApplyButton();
    return offered;
}

void CVNEAdminDialog::OnBnClickedOk() {
    // The answer does not decide whether OK goes on. If the offer throws, Guarded shows the error
    // and nothing below runs.
    OfferPropagation();
    if (options_->IsModified() && !options_->Apply()) return;
    // Runs in registration order and stops at the first refusal. Pages before it have saved by
    // then, and their functions run again at the next OK.
    for (const std::function<bool()>& save : savers_) {
        if (!save()) return;
    }
    accept();
}

void CVNEAdminDialog::OnBnClickedApply() {
    OfferPropagation();
    if (options_->IsModified()) options_->Apply();
    UpdateApplyButton();
}

void CVNEAdminDialog::showEvent(QShowEvent* event) {
    // Only the first showing restores the placement; a dialog hidden and shown again stays where
    // the user put it.
    if (!placementRestored_) {
        placementRestored_ = true;
        const std::string saved = AdminProfile().GetString(kPlacementSection, kPlacementEntry, "");
        if (!saved.empty()) restoreGeometry(QByteArray::fromBase64(QByteArray::fromStdString(saved)));
    }
    QDialog::showEvent(event);
}

void CVNEAdminDialog::done(int result) {
    // QDialog's accept() and reject() both end here, so the placement is saved on Cancel as well,
    // and it is read before the base class hides the window.
    AdminProfile().WriteString(kPlacementSection, kPlacementEntry, saveGeometry().toBase64().toStdString());
    QDialog::done(result);
}
