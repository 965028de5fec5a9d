/*
 * Builds the windows that stay up during long work on the database, and the About box. The wait
 * windows swallow both the close request and Escape, so the person cannot dismiss them that way.
 * The two clearing windows only pass a name and a text to AdminWaitDialog, while the installer's
 * window has a status line that can change as the work goes on.
 */
#include "AdminTool/Dialogs/WaitWindows.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QVBoxLayout>

#include "AdminTool/Dialogs/AdminIcons.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"

CInstallerUIDialog::CInstallerUIDialog(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("133"));
    setWindowTitle(QStringLiteral("Vantrel Viravoziri Database Configuration"));
    setWindowIcon(AdminProgramIcon());
    auto* icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("1129"));
    icon->setPixmap(AdminProgramIcon().pixmap(32, 32));
    auto* text = new QLabel(
        QStringLiteral("Please wait while your database is prepared to support Vantrel Viravoziri.  This process may "
                       "take several minutes to complete..."),
        this);
    text->setWordWrap(true);
    status_ = new QLabel(this);
    status_->setObjectName(QStringLiteral("1068"));
    // Reserves room for the status before the first text arrives, since the label starts empty.
    status_->setMinimumWidth(320);
    auto* layout = new QGridLayout(this);
    layout->addWidget(icon, 0, 0, Qt::AlignTop);
    layout->addWidget(text, 0, 1, 1, 2);
    layout->addWidget(new QLabel(QStringLiteral("Status:"), this), 1, 1);
    layout->addWidget(status_, 1, 2);
}

void CInstallerUIDialog::SetStatusText(const std::string& text) { status_->setText(AnsiToQString(text)); }
std::string CInstallerUIDialog::GetStatusText() const { return QStringToAnsi(status_->text()); }

// An ignored close event makes close() fail from code as well, so the owner has to hide or destroy
// the window.
void CInstallerUIDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void CInstallerUIDialog::keyPressEvent(QKeyEvent* event) {
    // QDialog answers Escape with reject(), which would take the window away while the work goes
    // on; other keys keep their usual handling.
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

// Without a frame there is no title bar and so no close button; templateId only becomes the object
// name.
AdminWaitDialog::AdminWaitDialog(const char* templateId, const std::string& text, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::FramelessWindowHint) {
    setObjectName(QString::fromLatin1(templateId));
    auto* picture = new QLabel(this);
    picture->setPixmap(AdminWaitPicture());
    auto* line = new QLabel(AnsiToQString(text), this);
    line->setObjectName(QStringLiteral("Text"));
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(picture);
    layout->addWidget(line);
}

// The same two guards as in the installer's window, repeated because the two classes share no base
// that has them.
void AdminWaitDialog::closeEvent(QCloseEvent* event) { event->ignore(); }

void AdminWaitDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) return;
    QDialog::keyPressEvent(event);
}

CDeletingAllTablesDialog::CDeletingAllTablesDialog(QWidget* parent)
    : AdminWaitDialog("219", "Please wait while VNTAdmin clears the tables in your VNT database...", parent) {}

CClearingComputerDataDialog::CClearingComputerDataDialog(QWidget* parent)
    : AdminWaitDialog("220", "Please wait while VNTAdmin clears the computer data from your VNT database...", parent) {}

CAboutDlg::CAboutDlg(QWidget* parent) : QDialog(parent) {
    setObjectName(QStringLiteral("100"));
    setWindowTitle(QStringLiteral("About VNTAdmin"));
    auto* icon = new QLabel(this);
    icon->setPixmap(AdminProgramIcon().pixmap(32, 32));
    auto* text = new QLabel(QStringLiteral("VNTAdmin version %1").arg(QString::fromLatin1(kAdminToolVersion)), this);
    text->setObjectName(QStringLiteral("1008"));
    auto* row = new QHBoxLayout;
    row->addWidget(icon);
    row->addWidget(text, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(row);
    layout->addWidget(MakeDialogButtons(*this, false));
}
