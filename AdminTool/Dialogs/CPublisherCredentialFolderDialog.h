#pragma once
// "Save Publisher Credentials": where a new operator's private key and
// publisher certificate go. The person picks a parent folder (Browse) and
// names a new folder in it; OK creates that folder (readable by its owner
// only, as it will hold a private key) and is refused when the parent does
// not exist or the name does too.

#include <QDialog>
#include <string>

#include "Sharewell/Files/FileLocation.h"

class QLineEdit;

class CPublisherCredentialFolderDialog : public QDialog {
public:
    CPublisherCredentialFolderDialog(const std::string& initialFolderName, const FileLocation& initialParentFolder,
                                     QWidget* parent = nullptr);

    // After OK: the new folder, which exists and is empty.
    const FileLocation& GetChosenFolder() const { return chosenFolder_; }

    void accept() override;

    // The browse button's work, given the chosen folder ("" when the person
    // cancelled).
    void TakeBrowsedFolder(const std::string& folder, bool cancelled);

private:
    void OnBrowse();

    FileLocation chosenFolder_;
    QLineEdit* parentEdit_;
    QLineEdit* nameEdit_;
};
