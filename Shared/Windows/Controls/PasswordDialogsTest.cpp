#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/MessageBoxesInternal.h"
#include "Windows/Controls/PasswordDialogs.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;

QLineEdit& Edit(QWidget& dialog, const char* id) {
    auto* edit = dialog.findChild<QLineEdit*>(QString::fromLatin1(id));
    if (edit == nullptr) throw std::runtime_error(std::string("no edit ") + id);
    return *edit;
}

void ClickOk(QWidget& dialog) { dialog.findChild<QPushButton*>(QStringLiteral("1"))->click(); }

std::string Message(const std::string& caption, const std::string& text) {
    return caption + "|" + DisplayedMessageText(text);
}

// Fills the three fields and presses OK.
ModalDriver::Step Enter(const std::string& oldPassword, const std::string& newPassword, const std::string& confirmed,
                        const std::string& grab = "") {
    return [=](QWidget& dialog) {
        Edit(dialog, "1452").setText(QString::fromStdString(oldPassword));
        Edit(dialog, "1453").setText(QString::fromStdString(newPassword));
        Edit(dialog, "1454").setText(QString::fromStdString(confirmed));
        if (!grab.empty()) SaveWindowGrab(dialog, grab);
        ClickOk(dialog);
    };
}

// After a refusal the new and confirmation fields are empty, the new one has
// the focus, and the old one is kept.
void ExpectRefusedEntryCleared(QWidget& dialog) {
    EXPECT_TRUE(Edit(dialog, "1453").text().isEmpty());
    EXPECT_TRUE(Edit(dialog, "1454").text().isEmpty());
    EXPECT_FALSE(Edit(dialog, "1452").text().isEmpty());
    EXPECT_TRUE(Edit(dialog, "1453").hasFocus());
}

const char kRefusedRule[] =
    "The password you chose does not meet the following password complexity requirement:\r\n\r\n";

TEST(ChangePasswordDialog, TheDefaultRuleAsksForSixCharacters) {
    CChangePasswordDialog dialog("", "ignored without a rule", "Change Site Admin Password");
    EXPECT_EQ(dialog.GetRule(), ".{6,}");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Change Site Admin Password");
    ModalDriver driver;
    driver.Then(Enter("old", "five5", "five5", "change-password-dialog"))
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            ExpectRefusedEntryCleared(shown);
            Enter("old", "sixsix", "sixsix")(shown);
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{Message(
                  "Invalid Password", std::string(kRefusedRule) + "Passwords must have at least 6 characters.")}));
    EXPECT_EQ(dialog.GetOldPassword(), "old");
    EXPECT_EQ(dialog.GetNewPassword(), "sixsix");
    EXPECT_EQ(dialog.GetConfirmedPassword(), "sixsix");
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST(ChangePasswordDialog, AMismatchIsReportedBeforeTheRule) {
    CChangePasswordDialog dialog("[0-9]", "", "Change");
    ModalDriver driver;
    driver.Then(Enter("old", "abc", "abd"))
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            ExpectRefusedEntryCleared(shown);
            // The rule must match the whole password: a digit inside is not enough.
            Enter("old", "abc1def", "abc1def")(shown);
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) { Enter("old", "7", "7")(shown); });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  Message("New Password Not Verified",
                          "The passwords you typed do not match. Type the new password in both text boxes."),
                  Message("Invalid Password", std::string(kRefusedRule) + "[0-9]")}));
    EXPECT_EQ(dialog.GetNewPassword(), "7");
}

TEST(ChangePasswordDialog, CancelEndsWithoutAPassword) {
    CChangePasswordDialog dialog("", "", "Change");
    ModalDriver driver;
    driver.Then([](QWidget& shown) { dynamic_cast<QDialog&>(shown).reject(); });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(dialog.GetNewPassword(), "");
    EXPECT_FALSE(dialog.MatchesRule("x"));
    CChangePasswordDialog broken("(", "", "Change");
    EXPECT_FALSE(broken.MatchesRule("(")) << "a rule that is no expression matches nothing";
}

// A private-key file written by the openssl command line.
class PasswordDialogTest : public testing::Test {
protected:
    void SetUp() override {
        keyFile_ = folder_.Path("site.pvk");
        std::string output;
        ASSERT_EQ(RunProgram({"openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                              "-aes-256-cbc", "-pass", "pass:right password", "-out", keyFile_},
                             output),
                  0)
            << output;
    }

    test_support::TemporaryFolder folder_{"password-dialog"};
    std::string keyFile_;
};

ModalDriver::Step Type(const std::string& password, const std::string& grab = "") {
    return [=](QWidget& dialog) {
        EXPECT_TRUE(Edit(dialog, "1191").text().isEmpty());
        EXPECT_TRUE(Edit(dialog, "1191").hasFocus());
        Edit(dialog, "1191").setText(QString::fromStdString(password));
        if (!grab.empty()) SaveWindowGrab(dialog, grab);
        ClickOk(dialog);
    };
}

TEST_F(PasswordDialogTest, ClosesOnlyWithAPasswordThatOpensTheKeyFile) {
    CPasswordDialog dialog(FileLocation(keyFile_), "Site Admin Private Key");
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Site Admin Private Key");
    EXPECT_EQ(dialog.findChild<QLabel*>(QStringLiteral("1000"))->text().toStdString(), "Site Admin Private Key");
    ModalDriver driver;
    driver.Then(Type("wrong password", "password-dialog")).ThenMessage().ThenOnActive(Type("right password"));
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(dialog.GetPassword(), "right password");
    EXPECT_EQ(driver.Messages(), (std::vector<std::string>{Message("VNEAdmin", WrongKeyPasswordMessage(false))}));
}

TEST_F(PasswordDialogTest, AMissingKeyFileIsNamedWhateverThePassword) {
    const std::string missing = folder_.Path("gone.pvk");
    CPasswordDialog dialog(FileLocation(missing), "Site Admin Private Key Password");
    ModalDriver driver;
    driver.Then(Type("right password")).ThenMessage().ThenOnActive([](QWidget& shown) {
        dynamic_cast<QDialog&>(shown).reject();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{Message("VNEAdmin", "Unable to open private key file " + missing + ".")}));
    EXPECT_EQ(dialog.GetPassword(), "");
}

TEST(PasswordDialogs, TheCapsLockNoteFollowsTwoLineBreaks) {
    EXPECT_EQ(WrongKeyPasswordMessage(true),
              "Incorrect password or error reading private key file. Please try again.\r\n\r\nNote: Caps Lock is "
              "enabled.");
    EXPECT_EQ(WrongKeyPasswordMessage(false),
              "Incorrect password or error reading private key file. Please try again.");
}

}  // namespace
