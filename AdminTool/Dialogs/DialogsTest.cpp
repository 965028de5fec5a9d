/*
 * Runs the dialogs for real and checks what they show, refuse and return. Since exec() blocks
 * until a dialog ends, each test first queues its steps on a driver, which carries them out on the
 * windows as they appear and records the message boxes. After exec() returns, the test compares
 * the result, the getters and the recorded messages. Controls are found by the object names the
 * dialogs give them, so renaming one there breaks the lookups here. The wait windows are shown
 * without blocking and need no driver.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <filesystem>

#include "AdminTool/Dialogs/CNewSAPasswordDialog.h"
#include "AdminTool/Dialogs/CPublisherCredentialFolderDialog.h"
#include "AdminTool/Dialogs/CSetAdvancedOptionDialog.h"
#include "AdminTool/Dialogs/WaitWindows.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/MessageBoxesInternal.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;

// Throws with the id in its text when the edit is missing, so a wrong object name gives a readable
// failure instead of a null dereference.
QLineEdit& Edit(QWidget& dialog, const char* id) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
    if (edit == nullptr) throw std::runtime_error(std::string("no edit ") + id);
    return *edit;
}

// The cast to a reference throws std::bad_cast when the active window is not a dialog.
QPushButton& Ok(QWidget& dialog) { return *FindOkButton(dynamic_cast<QDialog&>(dialog)); }

// Builds the "caption|text" form in which the driver's recorded messages are compared. The text
// goes through DisplayedMessageText so that the expectation has the same form as the text on
// display.
std::string Message(const std::string& caption, const std::string& text) {
    return caption + "|" + DisplayedMessageText(text);
}

// Covers both sides of the length limit: 0 and 31 characters are refused, 30 are accepted.
TEST(SetAdvancedOptionDialog, NamesOfOneTo30CharactersAndAnyValue) {
    CSetAdvancedOptionDialog dialog;
    ModalDriver driver;
    driver
        .Then([](QWidget& shown) {
            EXPECT_TRUE(Edit(shown, "1037").hasFocus());
            EXPECT_FALSE(Ok(shown).isEnabled()) << "an empty name";
            Edit(shown, "1037").setText(QString(31, QChar('n')));
            EXPECT_FALSE(Ok(shown).isEnabled());
            // A confirmation that still comes with such a name is refused.
            dynamic_cast<QDialog&>(shown).accept();
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            // The refused attempt left the dialog open, so the same run goes on with a name of
            // exactly the permitted length.
            Edit(shown, "1037").setText(QString(30, QChar('n')));
            EXPECT_TRUE(Ok(shown).isEnabled());
            SaveWindowGrab(shown, "set-advanced-option-dialog");
            Ok(shown).click();
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), std::string(30, 'n'));
    EXPECT_EQ(dialog.GetValue(), "") << "an empty value is accepted";
    // Comparing the whole list also proves that the accepted name raised no further message.
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  Message("Invalid Name",
                          "Please choose a valid name.  Names must be non-empty and no longer than 30 characters.")}));
}

// Covers the constructor that takes a pair: the name is locked, and focus and selection are on the
// value. The second half shows that edited text reaches the getters only through accept().
TEST(SetAdvancedOptionDialog, AnExistingOptionKeepsItsNameAndCancelStoresNothing) {
    CSetAdvancedOptionDialog dialog("passwordComplexityRegex", ".{8,}");
    ModalDriver driver;
    driver.Then([](QWidget& shown) {
        EXPECT_TRUE(Edit(shown, "1037").isReadOnly());
        EXPECT_TRUE(Edit(shown, "1072").hasFocus());
        EXPECT_EQ(Edit(shown, "1072").selectedText().toStdString(), ".{8,}");
        Edit(shown, "1072").setText(QStringLiteral(".{10,}"));
        Ok(shown).click();
    });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetName(), "passwordComplexityRegex");
    EXPECT_EQ(dialog.GetValue(), ".{10,}");

    CSetAdvancedOptionDialog cancelled("name", "value");
    // The driver has used up its earlier step by now, so it can be given a new one for the second
    // dialog.
    driver.Then([](QWidget& shown) {
        Edit(shown, "1072").setText(QStringLiteral("changed"));
        dynamic_cast<QDialog&>(shown).reject();
    });
    EXPECT_EQ(cancelled.exec(), QDialog::Rejected);
    EXPECT_EQ(cancelled.GetValue(), "value");
}

TEST(NewSAPasswordDialog, SixCharactersEnableOkAndTheEntriesMustMatchExactly) {
    CNewSAPasswordDialog dialog;
    ModalDriver driver;
    driver
        .Then([](QWidget& shown) {
            EXPECT_FALSE(shown.findChild<QPushButton*>(QStringLiteral("2"))) << "no Cancel button";
            // Goes around the limit one key at a time: 5 characters, then 6 ("five56"), then 5
            // again after the backspace.
            controls_test::TypeText(Edit(shown, "1006"), "five5");
            EXPECT_FALSE(Ok(shown).isEnabled());
            controls_test::TypeText(Edit(shown, "1006"), "6");
            EXPECT_TRUE(Ok(shown).isEnabled());
            Edit(shown, "1006").backspace();
            EXPECT_FALSE(Ok(shown).isEnabled()) << "deleting disables it again";
            Edit(shown, "1006").setText(QStringLiteral("Secret1"));
            // Differs from the first entry only in the case of one letter. Both have 7 characters,
            // so OK is enabled and the refusal has to come from the comparison.
            Edit(shown, "1007").setText(QStringLiteral("secret1"));
            SaveWindowGrab(shown, "new-sa-password-dialog");
            Ok(shown).click();
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            // After a mismatch both entries start again from empty, with the focus on the first.
            EXPECT_TRUE(Edit(shown, "1006").text().isEmpty());
            EXPECT_TRUE(Edit(shown, "1007").text().isEmpty());
            EXPECT_TRUE(Edit(shown, "1006").hasFocus());
            Edit(shown, "1006").setText(QStringLiteral("Secret1"));
            Edit(shown, "1007").setText(QStringLiteral("Secret1"));
            Ok(shown).click();
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPassword(), "Secret1");
    // The dialog passes ApplicationCaption() for this message, which is where the expected caption
    // comes from.
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{Message("VNEAdmin", "The passwords entered did not match.")}));
}

class PublisherFolderTest : public testing::Test {
protected:
    // The framework builds a new fixture for each test, so folders made by one test are not seen
    // by the other.
    test_support::TemporaryFolder folder_{"publisher-folder"};
};

// One dialog run passes through both refusals before it succeeds: first a missing parent, then a
// valid parent with the name "taken" already in it, then the free name "jane".
TEST_F(PublisherFolderTest, CreatesOneNewFolderInAnExistingParent) {
    std::filesystem::create_directory(folder_.Path("taken"));
    CPublisherCredentialFolderDialog dialog("taken", FileLocation(folder_.Path("missing")));
    ModalDriver driver;
    driver.Then([](QWidget& shown) { Ok(shown).click(); })
        .ThenMessage()
        .ThenOnActive([this, &dialog](QWidget& shown) {
            dialog.TakeBrowsedFolder("", true);  // a cancelled browse changes nothing
            EXPECT_EQ(Edit(shown, "1054").text().toStdString(), folder_.Path("missing"));
            // Replaces the missing parent with an existing one but leaves the name, so the next OK
            // gets past the parent check and fails on the name.
            dialog.TakeBrowsedFolder(folder_.Path(), false);
            EXPECT_EQ(Edit(shown, "1054").text().toStdString(), folder_.Path());
            Ok(shown).click();
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            Edit(shown, "1055").setText(QStringLiteral("jane"));
            SaveWindowGrab(shown, "publisher-credential-folder-dialog");
            Ok(shown).click();
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  Message("Invalid Parent Folder",
                          "The parent folder you specified does not exist.  Please choose a valid parent folder."),
                  Message("Publisher Folder Exists",
                          "The publisher folder name you specified already exists.  Please choose a different "
                          "publisher folder name and try again.")}));
    EXPECT_EQ(dialog.GetChosenFolder().str(), folder_.Path("jane"));
    struct stat info {};
    // An assertion that ends the test, because the mode checks below mean nothing if stat did not
    // fill in the structure.
    ASSERT_EQ(::stat(folder_.Path("jane").c_str(), &info), 0);
    EXPECT_TRUE(S_ISDIR(info.st_mode));
    // The mask drops the file type bits, leaving the permissions to compare.
    EXPECT_EQ(info.st_mode & 0777, 0700U) << "it will hold a private key";
    // Counts direct entries only: "taken", made by the test, and "jane", made by the dialog.
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(folder_.Path()), {}), 2) << "nothing else made";
}

// Drives the real chooser from the browse button, then calls the method behind it with an accepted
// but empty path, which must give a message.
TEST_F(PublisherFolderTest, BrowseOffersTheFoldersAndAnEmptyChoiceIsRefused) {
    std::filesystem::create_directory(folder_.Path("parent"));
    CPublisherCredentialFolderDialog dialog("jane", FileLocation(folder_.Path()));
    ModalDriver driver;
    // The click does not return until the chooser is closed, because OnBrowse runs it modally; the
    // next step therefore acts while this one is still in progress.
    driver.Then([](QWidget& shown) { shown.findChild<QPushButton*>(QStringLiteral("1000"))->click(); })
        .Then([this](QWidget& chooser) {
            auto& files = dynamic_cast<QFileDialog&>(chooser);
            EXPECT_EQ(files.windowTitle().toStdString(),
                      "Please select the parent folder in which the publisher credentials folder should be created:");
            files.setDirectory(QString::fromStdString(folder_.Path("parent")));
            // QFileDialog::accept is protected, so it is called by name as a slot. With no folder
            // selected, the directory being shown becomes the choice.
            QMetaObject::invokeMethod(&files, "accept");
        })
        .ThenOnActive([this, &dialog](QWidget& shown) {
            EXPECT_EQ(Edit(shown, "1054").text().toStdString(), folder_.Path("parent"));
            // Empty but not cancelled, unlike the silent case in the test above.
            dialog.TakeBrowsedFolder("", false);
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) { dynamic_cast<QDialog&>(shown).reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.LastMessage(), Message("VNEAdmin", "Unable to create path from selected folder!"));
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST(WaitWindows, ShowTheirTextsAndDoNotCloseThemselves) {
    CInstallerUIDialog installer;
    installer.show();
    installer.SetStatusText("Creating table ACTIONS...");
    EXPECT_EQ(installer.GetStatusText(), "Creating table ACTIONS...");
    EXPECT_EQ(installer.windowTitle().toStdString(), "Vantrel Viravoziri Database Configuration");
    // A request to close must be ignored, so the window has to be still visible afterwards.
    installer.close();
    EXPECT_TRUE(installer.isVisible()) << "only its owner closes it";
    SaveWindowGrab(installer, "installer-status-window");

    CClearingComputerDataDialog clearing;
    clearing.show();
    EXPECT_EQ(clearing.findChild<QLabel*>(QStringLiteral("Text"))->text().toStdString(),
              "Please wait while VNTAdmin clears the computer data from your VNT database...");
    EXPECT_TRUE(clearing.windowTitle().isEmpty());
    SaveWindowGrab(clearing, "clearing-computer-data-window");
    CDeletingAllTablesDialog deleting;
    // The text is set on construction, so it can be read without showing the window.
    EXPECT_EQ(deleting.findChild<QLabel*>(QStringLiteral("Text"))->text().toStdString(),
              "Please wait while VNTAdmin clears the tables in your VNT database...");

    CAboutDlg about;
    EXPECT_EQ(about.findChild<QLabel*>(QStringLiteral("1008"))->text().toStdString(), "VNTAdmin version 7.0.9.110");
    EXPECT_EQ(about.windowTitle().toStdString(), "About VNTAdmin");
}

}  // namespace
