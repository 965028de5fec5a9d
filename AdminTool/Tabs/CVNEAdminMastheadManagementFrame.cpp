/*
 * Offers two operations on the masthead stored in the database. Editing loads it, asks for new
 * parameters and the site key password, has it issued again and then tells the surrounding window
 * that a propagation is due. Exporting copies it to a file and changes nothing in the database.
 * Both fetch the masthead through a temporary file, and both turn exceptions into message boxes
 * here, so the button connections need no guard of their own.
 */
#include "AdminTool/Tabs/CVNEAdminMastheadManagementFrame.h"

#include <QFileDialog>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

#include "AdminTool/ActionCreators/ActionSiteSetup.h"
#include "AdminTool/Dialogs/CActionSiteRequestAdvancedParametersDialog.h"
#include "AdminTool/Masthead/MastheadParameters.h"
#include "AdminTool/Propagation/ActionSiteEntryPoints.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Files/FileOperations.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/Trust/MastheadItem.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/PasswordDialogs.h"

namespace {

constexpr char kMastheadField[] = "Masthead";

}  // namespace

CVNEAdminMastheadManagementFrame::CVNEAdminMastheadManagementFrame(const FileLocation& siteKeyLocation,
                                                                   DatabaseConnection& connection, QWidget* parent)
    : CDialogTab(parent), siteKeyLocation_(siteKeyLocation), connection_(connection) {
    setObjectName(QStringLiteral("226"));
    auto* edit = new QPushButton(QStringLiteral("Edit Masthead"), this);
    edit->setObjectName(QStringLiteral("1045"));
    auto* editText = new QLabel(QStringLiteral("Click here to change your Action Site Masthead parameters."), this);
    editText->setObjectName(QStringLiteral("1077"));
    auto* exportButton = new QPushButton(QStringLiteral("Export Masthead"), this);
    exportButton->setObjectName(QStringLiteral("1046"));
    auto* exportText =
        new QLabel(QStringLiteral("Click here to save the Action Site Masthead in your database to disk."), this);
    exportText->setObjectName(QStringLiteral("1078"));
    // Nothing moves or stretches when the page is resized.
    auto* layout = new QGridLayout(this);
    layout->addWidget(edit, 0, 0);
    layout->addWidget(editText, 0, 1);
    layout->addWidget(exportButton, 1, 0);
    layout->addWidget(exportText, 1, 1);
    // The unused third column and third row take up all spare space, which keeps the buttons and
    // labels at their natural size in the corner.
    layout->setColumnStretch(2, 1);
    layout->setRowStretch(2, 1);
    connect(edit, &QPushButton::clicked, this, [this] { EditMasthead(); });
    connect(exportButton, &QPushButton::clicked, this, [this] { ExportMasthead(); });
}

// Gives false when either dialog is cancelled and true once the new masthead is issued; failures
// leave as exceptions. Nothing is stored before both dialogs have been accepted.
bool CVNEAdminMastheadManagementFrame::ReissueWithNewParameters() {
    const TemporaryFile mastheadFile;
    // The masthead item is loaded from a file location, so the database field is written to a file
    // first.
    SaveAdminFieldToFile(connection_, kMastheadField, mastheadFile.GetLocation());
    ActionSiteMastheadItem masthead;
    masthead.Load(mastheadFile.GetLocation());
    UserRecordMap records;
    // The operators come from the current masthead itself. They are turned into records here and
    // back into an operator list below, so changing the parameters does not change who is an
    // operator.
    UserRecordsFromMasthead(records, masthead.GetOperatorList());
    // Starts from the values of the current masthead, so whatever the user leaves alone is carried
    // over.
    CActionSiteRequestAdvancedParametersDialog parameters(MastheadParametersFromMasthead(masthead), true, this);
    if (parameters.exec() != QDialog::Accepted) return false;
    CPasswordDialog password(siteKeyLocation_, "Site Admin Private Key", this);
    if (password.exec() != QDialog::Accepted) return false;
    setCursor(Qt::WaitCursor);
    // The same operators, in name order, under the new parameters; the
    // action site's subscription is made anew for the new masthead (its
    // digest changes), so that the next version of the action site carries
    // it to the agents.
    const std::string siteKeyPassword = password.GetPassword();
    ReissueMasthead(connection_, parameters.GetParameters(), OperatorListFromUserRecords(records), siteKeyLocation_,
                    ConstData(siteKeyPassword),
                    MakeActionSiteSubscriptionMaker(connection_, siteKeyLocation_, ConstData(siteKeyPassword)));
    // Reached only on success. When the reissue throws, EditMasthead restores the cursor.
    unsetCursor();
    return true;
}

void CVNEAdminMastheadManagementFrame::EditMasthead() {
    try {
        // A cancelled edit has stored nothing, so it leaves before the propagation flag is set.
        if (!ReissueWithNewParameters()) return;
    } catch (const std::exception& failure) {
        // Restores the cursor before the message appears; otherwise the wait cursor would stay on
        // while the user reads it. It does no harm when the failure came before the cursor was
        // changed.
        unsetCursor();
        ShowFailureMessage(this, failure.what(), "Error");
    } catch (...) {
        unsetCursor();
        ShowFailureMessage(this, "Unhandled exception while attempting to edit masthead parameters.", "Error");
    }
    // Also after a failure: what was already stored may need the propagation.
    propagationRequired_ = true;
    ChangeNotification();
}

void CVNEAdminMastheadManagementFrame::ExportMasthead() {
    // The chooser is passed as a function so that Export can open it after the masthead has been
    // fetched. A database failure is then reported before the user has picked a file.
    Export([this]() -> std::string {
        QFileDialog chooser(this);
        chooser.setAcceptMode(QFileDialog::AcceptSave);
        // Completes a name typed without an extension: "site" becomes "site.apxm".
        chooser.setDefaultSuffix(QStringLiteral("apxm"));
        chooser.selectFile(QStringLiteral("masthead.apxm"));
        // The dialog does not ask about an existing file; Export replaces it.
        chooser.setOption(QFileDialog::DontConfirmOverwrite);
        chooser.setOption(QFileDialog::DontUseNativeDialog);
        // The empty string is the sign for "cancelled" that Export looks for.
        if (chooser.exec() != QDialog::Accepted || chooser.selectedFiles().isEmpty()) return {};
        return QStringToAnsi(chooser.selectedFiles().front());
    });
}

void CVNEAdminMastheadManagementFrame::ExportMastheadTo(const std::string& path) {
    // Same path as the button but without a dialog. The path is captured by value, and an empty
    // one writes nothing.
    Export([path] { return path; });
}

void CVNEAdminMastheadManagementFrame::Export(const std::function<std::string()>& choosePath) {
    try {
        const TemporaryFile mastheadFile;
        SaveAdminFieldToFile(connection_, kMastheadField, mastheadFile.GetLocation());
        const std::string path = choosePath();
        // Cancelling ends quietly, without an error message.
        if (path.empty()) return;
        // The chosen file is touched only here, after the masthead has been fetched completely, so
        // a failed read leaves an existing export as it was.
        CopyFileReplacing(mastheadFile.GetLocation(), FileLocation(path));
    } catch (...) {
        ShowFailureMessage(this, "Failed to export masthead.", "Error");
    }
}
