/*
 * Builds a page of three option groups and carries values between its widgets and the database.
 * Load runs once, from the constructor, and keeps what it showed in storedRefreshText_ and
 * storedHidden_. IsModified compares the widgets with that pair, and Apply checks the interval,
 * writes both fields and then renews the pair. The icon handlers work apart from this: they change
 * a file of the action site directly, set iconChanged_ and fire IconNotification, so IsModified
 * stays unaffected by them.
 */
#include "AdminTool/Tabs/CVNEAdminOptionsFrame.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpressionValidator>
#include <QVBoxLayout>
#include <limits>

#include "Database/Objects/SiteNames.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Files/FileItem.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxes.h"

namespace {

constexpr char kClientUIIconName[] = "_clientui.ico";
constexpr char kRefreshField[] = "MinimumRefreshSeconds";
constexpr char kVisibilityField[] = "DefaultPatchelVisibility";
// The refusal message in Apply spells this number out as text, so the two have to change together.
constexpr std::uint32_t kShortestRefresh = 5;

QLabel* WrappedText(const char* text, QWidget* parent) {
    auto* label = new QLabel(QString::fromLatin1(text), parent);
    label->setWordWrap(true);
    return label;
}

}  // namespace

CVNEAdminOptionsFrame::CVNEAdminOptionsFrame(DatabaseConnection& connection, QWidget* parent)
    : CDialogTab(parent), connection_(connection) {
    setObjectName(QStringLiteral("302"));
    auto* refreshGroup = new QGroupBox(QStringLiteral("Minimum Refresh Interval"), this);
    refreshGroup->setObjectName(QStringLiteral("1082"));
    refresh_ = new QLineEdit(refreshGroup);
    refresh_->setObjectName(QStringLiteral("1083"));
    // The pattern also accepts an empty text and a digit string of any length, and it filters
    // typing but not setText. Apply therefore does its own range check.
    refresh_->setValidator(new QRegularExpressionValidator(QRegularExpression(QStringLiteral("[0-9]*")), refresh_));
    refresh_->setMaximumWidth(100);
    auto* refreshRow = new QHBoxLayout;
    refreshRow->addWidget(refresh_);
    refreshRow->addWidget(new QLabel(QStringLiteral("seconds"), refreshGroup));
    refreshRow->addStretch(1);
    auto* refreshLayout = new QVBoxLayout(refreshGroup);
    refreshLayout->addLayout(refreshRow);
    refreshLayout->addWidget(WrappedText(
        "Console operators will not be allowed to set their automatic refresh interval to less than this value.  "
        "Increasing this number will reduce the database load created by automatic console refreshes.",
        refreshGroup));

    auto* visibilityGroup = new QGroupBox(QStringLiteral("Default Patchel Visibility"), this);
    visibilityGroup->setObjectName(QStringLiteral("1086"));
    // Both radio buttons have the group box as parent, so Qt makes them exclusive: checking one
    // clears the other. That is why reading hidden_ alone is enough to know the choice.
    visible_ = new QRadioButton(
        QStringLiteral("Patchels, Tasks, and Analyses gathered from external sites are globally visible by default."),
        visibilityGroup);
    visible_->setObjectName(QStringLiteral("1056"));
    hidden_ = new QRadioButton(
        QStringLiteral("Patchels, Tasks, and Analyses gathered from external sites are globally hidden by default.  "
                       "They will not be accessible to non-master operators until a master operator marks them as "
                       "globally visible."),
        visibilityGroup);
    hidden_->setObjectName(QStringLiteral("1057"));
    auto* visibilityLayout = new QVBoxLayout(visibilityGroup);
    visibilityLayout->addWidget(visible_);
    visibilityLayout->addWidget(hidden_);

    auto* iconGroup = new QGroupBox(QStringLiteral("Client UI Icon"), this);
    iconGroup->setObjectName(QStringLiteral("1087"));
    changeIcon_ = new QPushButton(QStringLiteral("Change Icon"), iconGroup);
    changeIcon_->setObjectName(QStringLiteral("1000"));
    removeIcon_ = new QPushButton(QStringLiteral("Remove Icon"), iconGroup);
    removeIcon_->setObjectName(QStringLiteral("1060"));
    auto* iconLayout = new QGridLayout(iconGroup);
    iconLayout->addWidget(changeIcon_, 0, 0);
    iconLayout->addWidget(WrappedText("Click here to select an icon file to be displayed when Client UI is presented "
                                      "to the user.",
                                      iconGroup),
                          0, 1);
    iconLayout->addWidget(removeIcon_, 1, 0);
    iconLayout->addWidget(WrappedText("Click here to clear your current icon selection.", iconGroup), 1, 1);
    iconLayout->setColumnStretch(1, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(refreshGroup);
    layout->addWidget(visibilityGroup);
    layout->addWidget(iconGroup);
    layout->addStretch(1);

    // Load comes before the connections below, so filling in the stored values does not report a
    // modification.
    Load();
    connect(refresh_, &QLineEdit::textChanged, this, [this] { NotifyModified(); });
    // The clicked signal comes from a user's click and not from setChecked, so choosing a button
    // in code sends no notification.
    connect(visible_, &QRadioButton::clicked, this, [this] { NotifyModified(); });
    connect(hidden_, &QRadioButton::clicked, this, [this] { NotifyModified(); });
    connect(changeIcon_, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnChangeIcon(); }); });
    connect(removeIcon_, &QPushButton::clicked, this, [this] { RunGuardedHandler(this, [this] { OnRemoveIcon(); }); });
}

// The two fields treat failure differently. For the interval only a missing field is replaced by a
// default, and another exception leaves the constructor; for the visibility any standard exception
// means visible.
void CVNEAdminOptionsFrame::Load() {
    try {
        storedRefreshText_ = GetAdminField(connection_, kRefreshField);
    } catch (const NoSuchAdminFieldException&) {
        // The default goes into the comparison value but not into the database, so an untouched
        // page counts as unmodified and the field first appears with Apply.
        storedRefreshText_ = "15";
    }
    refresh_->setText(AnsiToQString(storedRefreshText_));
    // setText leaves the caret at the end. Moved to the start, a typed 0 turns "15" into "015".
    refresh_->setCursorPosition(0);
    storedHidden_ = false;
    try {
        // Case does not matter, so "hidden" selects the hidden choice; any other text selects the
        // visible one.
        storedHidden_ =
            EqualsIgnoringCase(ConstData(GetAdminField(connection_, kVisibilityField)), ConstData("Hidden"));
    } catch (const std::exception&) {
        storedHidden_ = false;
    }
    (storedHidden_ ? hidden_ : visible_)->setChecked(true);
    UpdateIconButtons();
}

// The interval is compared as text, not as a number: "015" against a stored "15" counts as
// modified although both mean 15 seconds.
bool CVNEAdminOptionsFrame::IsModified() const {
    return QStringToAnsi(refresh_->text()) != storedRefreshText_ || hidden_->isChecked() != storedHidden_;
}

// The interval is checked before the first write, so a refusal leaves both fields and both
// comparison values as they were.
bool CVNEAdminOptionsFrame::Apply() {
    const std::string text = QStringToAnsi(refresh_->text());
    // Only digits can be typed; an empty text is no number of seconds.
    std::uint64_t seconds = 0;
    bool tooLarge = false;
    for (const char digit : text) {
        // Stopping at the first value above the 32-bit limit keeps the 64-bit sum from wrapping:
        // it can reach at most 4294967295 * 10 + 9 = 42949672959. The subtraction relies on the
        // text holding digits only.
        seconds = seconds * 10 + static_cast<std::uint64_t>(digit - '0');
        if (seconds > std::numeric_limits<std::uint32_t>::max()) {
            tooLarge = true;
            break;
        }
    }
    if (tooLarge) {
        ShowMessageBox(this, "Minimum refresh interval must be at most 4294967295 seconds.",
                       "Invalid minimumRefreshInterval");
        return false;
    }
    if (text.empty() || seconds < kShortestRefresh) {
        ShowMessageBox(this, "Minimum refresh interval must be at least 5 seconds.", "Invalid minimumRefreshInterval");
        return false;
    }
    // Going through the number drops leading zeros: "0007" is stored and shown as "7".
    const std::string stored = std::to_string(seconds);
    SetAdminField(connection_, kRefreshField, stored);
    {
        // Without the blocker, rewriting "0007" as "7" would fire ModifiedNotification while
        // storedRefreshText_ still holds the old value.
        const QSignalBlocker quiet(refresh_);
        refresh_->setText(AnsiToQString(stored));
    }
    storedRefreshText_ = stored;
    // This compares with the previous choice, so it has to come before storedHidden_ is renewed
    // below; applying again without a change shows no message.
    if (hidden_->isChecked() != storedHidden_) {
        ShowMessageBox(this,
                       "You have changed the default global content visibility.  Any open consoles will have to be "
                       "restarted in order for this change to take effect.",
                       "Default Global Visibility Changed");
    }
    SetAdminField(connection_, kVisibilityField, visible_->isChecked() ? "Visible" : "Hidden");
    storedHidden_ = hidden_->isChecked();
    // Fired last, when both comparison values are renewed, so a listener that asks IsModified gets
    // false.
    ModifiedNotification();
    return true;
}

void CVNEAdminOptionsFrame::ClearIconChangedFlag() {
    iconChanged_ = false;
    IconNotification();
}

bool CVNEAdminOptionsFrame::HasClientUIIcon() {
    return FindSiteFile(connection_, kActionSiteName, kClientUIIconName).has_value();
}

// One database lookup decides both buttons. StoreClientUIIcon and RemoveClientUIIcon do not call
// this themselves; the button handlers do so afterwards.
void CVNEAdminOptionsFrame::UpdateIconButtons() {
    const bool hasIcon = HasClientUIIcon();
    changeIcon_->setText(hasIcon ? QStringLiteral("Change Icon") : QStringLiteral("Add Icon"));
    removeIcon_->setEnabled(hasIcon);
}

void CVNEAdminOptionsFrame::StoreClientUIIcon(const FileLocation& file) {
    if (const std::optional<DatabaseObject> existing = FindSiteFile(connection_, kActionSiteName, kClientUIIconName)) {
        // The search result supplies only the ID, and the check-in works on the object loaded by
        // it. Storing a second file thus leaves one object ID with two versions instead of two
        // icons.
        DatabaseObject icon = LoadObject(connection_, kActionSiteName, existing->ID, false);
        CheckInObject(connection_, icon, file);
    } else {
        CreateSiteFile(connection_, kActionSiteName, kClientUIIconName, file);
    }
    // Set after the database calls, so an exception from them leaves the flag and the listeners
    // untouched.
    iconChanged_ = true;
    IconNotification();
}

void CVNEAdminOptionsFrame::RemoveClientUIIcon() {
    const std::optional<DatabaseObject> existing = FindSiteFile(connection_, kActionSiteName, kClientUIIconName);
    // With no icon there is nothing to propagate, so the flag stays as it is and no notification
    // goes out.
    if (!existing) return;
    DatabaseObject icon = LoadObject(connection_, kActionSiteName, existing->ID, false);
    MoveObjectToTrash(connection_, icon);
    iconChanged_ = true;
    IconNotification();
}

void CVNEAdminOptionsFrame::OnChangeIcon() {
    QFileDialog chooser(this);
    chooser.setNameFilter(QStringLiteral("Icon File (*.ico)"));
    chooser.setFileMode(QFileDialog::ExistingFile);
    chooser.setAcceptMode(QFileDialog::AcceptOpen);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    // Read-only keeps the person from renaming or deleting files inside Qt's own dialog.
    chooser.setOption(QFileDialog::ReadOnly);
    if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return;
    TakeChosenIconFile(QStringToAnsi(chooser.selectedFiles().front()));
}

// Separate from the dialog so that a path can be handed in directly. A folder or a file that
// cannot be found ends with a message before the database is touched.
void CVNEAdminOptionsFrame::TakeChosenIconFile(const std::string& path) {
    FileItem chosen;
    if (!chosen.Find(FileLocation(path)) || !chosen.IsFile()) {
        ShowMessageBox(this, "Failed to open the selected file.", "Error opening file.");
        return;
    }
    StoreClientUIIcon(FileLocation(path));
    UpdateIconButtons();
}

void CVNEAdminOptionsFrame::OnRemoveIcon() {
    RemoveClientUIIcon();
    UpdateIconButtons();
}
