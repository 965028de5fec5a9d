/*
 * Asks for a parent folder and a new folder name, and creates that folder when the person
 * confirms. The parent can be changed only through the browse button, whose result passes through
 * a separate method that tells a cancelled choice from an unusable one. Confirming checks the
 * parent, then the new name, then makes the directory; each failure shows a message and leaves the
 * dialog open for another try. The chosen folder is recorded only after the directory has been
 * made.
 */
#include "AdminTool/Dialogs/CPublisherCredentialFolderDialog.h"

#include <sys/stat.h>

#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "Sharewell/Files/FileItem.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"

CPublisherCredentialFolderDialog::CPublisherCredentialFolderDialog(const std::string& initialFolderName,
                                                                   const FileLocation& initialParentFolder,
                                                                   QWidget* parent)
    : QDialog(parent) {
    setObjectName(QStringLiteral("160"));
    setWindowTitle(QStringLiteral("Save Publisher Credentials"));
    auto* text =
        new QLabel(QStringLiteral("Please choose a location to save the publisher credentials folder to."), this);
    parentEdit_ = new QLineEdit(AnsiToQString(initialParentFolder.str()), this);
    parentEdit_->setObjectName(QStringLiteral("1054"));
    parentEdit_->setReadOnly(true);
    auto* browse = new QPushButton(QStringLiteral("Browse"), this);
    browse->setObjectName(QStringLiteral("1000"));
    // Keeps Enter in the name field for OK; an auto-default button could take it and open the
    // chooser instead.
    browse->setAutoDefault(false);
    nameEdit_ = new QLineEdit(AnsiToQString(initialFolderName), this);
    nameEdit_->setObjectName(QStringLiteral("1055"));
    auto* parentRow = new QHBoxLayout;
    parentRow->addWidget(parentEdit_, 1);
    parentRow->addWidget(browse);
    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Parent Folder:"), parentRow);
    fields->addRow(QStringLiteral("Publisher Folder Name:"), nameEdit_);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(text);
    layout->addLayout(fields);
    layout->addWidget(MakeDialogButtons(*this));
    setMinimumWidth(480);
    connect(browse, &QPushButton::clicked, this, [this] { OnBrowse(); });
}

void CPublisherCredentialFolderDialog::OnBrowse() {
    QFileDialog chooser(this,
                        QStringLiteral("Please select the parent folder in which the publisher credentials "
                                       "folder should be created:"),
                        parentEdit_->text());
    chooser.setFileMode(QFileDialog::Directory);
    chooser.setOption(QFileDialog::ShowDirsOnly);
    chooser.setOption(QFileDialog::DontUseNativeDialog);
    const bool chosen = chooser.exec() == QDialog::Accepted && !chooser.selectedFiles().isEmpty();
    // An empty string alone would be ambiguous, so the cancelled flag goes along with it:
    // cancelling is silent, while an accepted but empty path gets a message.
    TakeBrowsedFolder(chosen ? QStringToAnsi(chooser.selectedFiles().front()) : std::string(), !chosen);
}

void CPublisherCredentialFolderDialog::TakeBrowsedFolder(const std::string& folder, bool cancelled) {
    if (cancelled) return;
    if (folder.empty()) {
        ShowMessageBox(this, "Unable to create path from selected folder!", ApplicationCaption());
        return;
    }
    parentEdit_->setText(AnsiToQString(folder));
}

void CPublisherCredentialFolderDialog::accept() {
    const FileLocation parentFolder(QStringToAnsi(parentEdit_->text()));
    const std::string name = QStringToAnsi(nameEdit_->text());
    FileItem parentItem;
    // Find must come first, since IsDirectory asks about the item that Find has just looked up. A
    // plain file at this path is refused like a missing one.
    if (!parentItem.Find(parentFolder) || !parentItem.IsDirectory()) {
        ShowMessageBox(this, "The parent folder you specified does not exist.  Please choose a valid parent folder.",
                       "Invalid Parent Folder");
        return;
    }
    // The name is appended to the parent, so parent "/home/op" and name "jane" give
    // "/home/op/jane".
    const FileLocation folder(FileLocation::FileLocationJoin(parentFolder, name.c_str()).GetSystemPath());
    FileItem existing;
    // There is no IsDirectory test here: whatever Find reports under this name blocks it, not just
    // a folder.
    if (existing.Find(folder)) {
        ShowMessageBox(this,
                       "The publisher folder name you specified already exists.  Please choose a different publisher "
                       "folder name and try again.",
                       "Publisher Folder Exists");
        return;
    }
    // mkdir makes the last level only, which is why the parent is checked above, and it fails
    // rather than reuse an entry that appeared after that check. The mode is given at creation, so
    // the folder is at no time open to group or others; the process umask can only remove bits
    // from 0700.
    if (::mkdir(folder.GetText(), 0700) != 0) {
        ShowMessageBox(this, "Error encountered trying to create directory '" + folder.str() + "'.",
                       "Error Creating Directory");
        return;
    }
    chosenFolder_ = folder;
    QDialog::accept();
}
