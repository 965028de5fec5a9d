/*
 * Shows a masthead's parameters in a dialog and writes them back into its own copy when OK is
 * pressed. Both constructors end in Build, which makes the controls, fills them from that copy and
 * only then connects the signals. UpdateControls keeps the dependent fields enabled or disabled as
 * the choices change. On OK, accept reads and checks the fields in steps, and the dialog closes
 * only when no step refuses.
 */
#include "AdminTool/Dialogs/CActionSiteRequestAdvancedParametersDialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>

#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Application/MastheadParameterCheck.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

// The order of the items matters: accept stores the chosen index itself as the parameter's value,
// so reordering a list would change what is saved. The parent widget owns the list.
QComboBox* MakeList(const char* id, const std::vector<const char*>& items, QWidget* parent) {
    auto* list = new QComboBox(parent);
    list->setObjectName(QString::fromLatin1(id));
    for (const char* item : items) list->addItem(QString::fromLatin1(item));
    return list;
}

// Folds every value but 0 and 1 into entry 2, "Nobody": 1 gives "Client", while 7 or -1 gives
// "Nobody".
int ControllerIndex(std::int32_t controller) { return controller == 0 || controller == 1 ? controller : 2; }

}  // namespace

CActionSiteRequestAdvancedParametersDialog::CActionSiteRequestAdvancedParametersDialog(QWidget* parent)
    : QDialog(parent), editing_(false) {
    Build();
}

CActionSiteRequestAdvancedParametersDialog::CActionSiteRequestAdvancedParametersDialog(
    const MastheadParameters& parameters, bool editing, QWidget* parent)
    : QDialog(parent), parameters_(parameters), editing_(editing) {
    Build();
}

void CActionSiteRequestAdvancedParametersDialog::Build() {
    setObjectName(QStringLiteral("225"));
    setWindowTitle(QStringLiteral("Action Site Request Advanced Parameters"));
    auto* intro = new QLabel(
        QStringLiteral("The default values for these parameters should be suitable for most VNT deployments.  For "
                       "further information about the implications of these parameters, please contact a Vantrel "
                       "support technician."),
        this);
    intro->setWordWrap(true);
    port_ = new QLineEdit(this);
    port_->setObjectName(QStringLiteral("1020"));
    interval_ = MakeList(
        "1040", std::vector<const char*>(kGatheringIntervalNames.begin(), kGatheringIntervalNames.end()), this);
    initialLock_ = MakeList("1038", {"Locked", "Lock Duration", "Unlocked"}, this);
    duration_ = new QLineEdit(this);
    duration_->setObjectName(QStringLiteral("1039"));
    // Allows digits only, and also an empty field; the size of the number is left to the check in
    // accept.
    duration_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), duration_));
    minutes_ = new QLabel(QStringLiteral("Minutes"), this);
    minutes_->setObjectName(QStringLiteral("1047"));
    controller_ = MakeList("1036", {"Console", "Client", "Nobody"}, this);
    exempt_ = new QCheckBox(QStringLiteral("Exempt the following site URL from action locking:"), this);
    exempt_->setObjectName(QStringLiteral("1058"));
    exemptionURL_ = new QLineEdit(this);
    exemptionURL_->setObjectName(QStringLiteral("1059"));
    exemptionURL_->setEnabled(false);

    auto* durationRow = new QHBoxLayout;
    durationRow->addWidget(duration_);
    durationRow->addWidget(minutes_);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("VNT Server Port Number:"), port_);
    fields->addRow(QStringLiteral("Gathering Interval:"), interval_);
    fields->addRow(QStringLiteral("Initial Action Lock:"), initialLock_);
    fields->addRow(QString(), durationRow);
    fields->addRow(QStringLiteral("Action Lock Controller:"), controller_);
    auto* exemptions = new QLabel(QStringLiteral("Action lock exemptions:\n(these are fairly unusual) "), this);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(intro);
    layout->addLayout(fields);
    layout->addWidget(exemptions);
    layout->addWidget(exempt_);
    layout->addWidget(exemptionURL_);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(460);

    port_->setText(QString::number(parameters_.serverPort));
    // Shown as unsigned because the field takes digits only: a stored -1 appears as 4294967295,
    // and accept casts the number back.
    duration_->setText(QString::number(static_cast<std::uint32_t>(parameters_.lockDuration)));
    interval_->setCurrentIndex(static_cast<int>(parameters_.gatheringInterval));
    initialLock_->setCurrentIndex(parameters_.initialActionLock);
    controller_->setCurrentIndex(ControllerIndex(parameters_.actionLockController));
    if (!parameters_.exemptionURL.empty()) {
        exempt_->setChecked(true);
        exemptionURL_->setEnabled(true);
        exemptionURL_->setText(AnsiToQString(parameters_.exemptionURL));
    }
    // Only an existing masthead's port is locked, and a missing profile entry counts as 0, which
    // locks it. The field stays readable, so accept still takes the port from it.
    if (editing_ && AdminProfile().GetInt("Settings", "AllowMastheadPortEditing", 0) == 0) port_->setReadOnly(true);
    connect(initialLock_, &QComboBox::currentIndexChanged, this, [this] { UpdateControls(); });
    // clicked fires for the person's own clicks, not for setChecked, so the state set above needs
    // the explicit UpdateControls call below.
    connect(exempt_, &QCheckBox::clicked, this, [this] { UpdateControls(); });
    UpdateControls();
}

// Index 1 is "Lock Duration", the one choice that opens the minutes field. A disabled field keeps
// its text, and accept reads the duration whatever the lock choice.
void CActionSiteRequestAdvancedParametersDialog::UpdateControls() {
    const bool duration = initialLock_->currentIndex() == 1;
    duration_->setEnabled(duration);
    minutes_->setEnabled(duration);
    exemptionURL_->setEnabled(exempt_->isChecked());
}

// Each refusal shows its message and returns without reaching QDialog::accept, so the dialog stays
// open with the person's entries.
void CActionSiteRequestAdvancedParametersDialog::accept() {
    const std::uint32_t minimumPort = AdminProfile().GetInt("Settings", "MinimumPortNumber", 1024);
    const auto refused = [this](const MastheadParameterRefusal& refusal) {
        ShowMessageBox(this, refusal.text, refusal.caption);
    };
    // Each value is read and checked in turn, so that the record keeps what
    // was read before a refusal.
    parameters_.serverPort = ParseMastheadNumberField(QStringToAnsi(port_->text()));
    // The first check runs on a copy whose duration is 0, so it cannot refuse a duration that has
    // not been read from its field yet, such as one left by an earlier refused OK.
    MastheadParameters probe = parameters_;
    probe.lockDuration = 0;
    if (const auto refusal = CheckMastheadParameters(probe, minimumPort, false)) return refused(*refusal);
    parameters_.lockDuration = static_cast<std::int32_t>(ParseMastheadNumberField(QStringToAnsi(duration_->text())));
    if (const auto refusal = CheckMastheadParameters(parameters_, minimumPort, false)) return refused(*refusal);
    parameters_.gatheringInterval = static_cast<std::uint32_t>(interval_->currentIndex());
    parameters_.initialActionLock = initialLock_->currentIndex();
    // The index replaces the loaded value: a controller of 7, shown as "Nobody", is saved as 2
    // after OK.
    parameters_.actionLockController = controller_->currentIndex();
    if (exempt_->isChecked()) {
        // The URL is tried on a copy, so a refused one never enters the record and the previous
        // URL stays.
        probe = parameters_;
        probe.exemptionURL = QStringToAnsi(exemptionURL_->text());
        if (const auto refusal = CheckMastheadParameters(probe, minimumPort, true)) return refused(*refusal);
        parameters_.exemptionURL = probe.exemptionURL;
    } else {
        // Clearing the check box drops the exemption even though the disabled field may still show
        // a URL.
        parameters_.exemptionURL.clear();
    }
    QDialog::accept();
}
