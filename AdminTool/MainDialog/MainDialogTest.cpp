// The administration tool's pages and main dialog, driven as a person would,
// on a deployment in the private PostgreSQL, with the propagations going to
// a root server in the test.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <filesystem>
#include <memory>

#include "AdminTool/Dialogs/WaitWindows.h"
#include "AdminTool/MainDialog/AdminDialogPages.h"
#include "AdminTool/MainDialog/AdminDialogPagesInternal.h"
#include "AdminTool/MainDialog/CUserManagementDlg.h"
#include "AdminTool/MainDialog/CVNEAdminDialog.h"
#include "AdminTool/MainDialog/WindowsInteraction.h"
#include "AdminTool/Propagation/DeploymentTestSupport.h"
#include "AdminTool/Propagation/PublishingRootServer.h"
#include "AdminTool/Tabs/CVNEAdminMastheadManagementFrame.h"
#include "AdminTool/Tabs/CVNEAdminOptionsFrame.h"
#include "AdminTool/Tabs/CVNEAdminUserManagementFrame.h"
#include "AdminTool/UserManagement/VNTUserManager.h"
#include "Database/Queries/Operators/OperatorTestSupport.h"
#include "Database/Queries/Sites/SiteReads.h"
#include "Sharewell/Files/TemporaryFiles.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/CUsefulTabCtrl.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/MessageBoxesInternal.h"
#include "Windows/Controls/Testing/ListColumns.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;
using deployment_test::kSiteKeyPassword;
using deployment_test::PublishingRootServer;
using deployment_test::ReadText;

// Finds a control by its object name, a number, anywhere below the window. The numbers are unique
// only within one window: "1045" is the name field of Repair User and also the edit button of the
// masthead page. A missing control, or one of another type, throws with the number instead of
// handing a null to the test.
template <typename Control = QLineEdit>
Control& Find(QWidget& window, const char* id) {
    auto* control = window.findChild<Control*>(QString::fromLatin1(id));
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + id);
    return *control;
}

// The reference cast throws when the shown window is no dialog, so a step that meets the wrong
// window fails there.
void ClickOk(QWidget& dialog) { FindOkButton(dynamic_cast<QDialog&>(dialog))->click(); }
void Cancel(QWidget& dialog) { dynamic_cast<QDialog&>(dialog).reject(); }

// Builds the form in which the driver records a message box, caption and text with a bar between.
// The text goes through DisplayedMessageText, so expectations can be written with the text as the
// code passes it.
std::string Message(const std::string& caption, const std::string& text) {
    return caption + "|" + DisplayedMessageText(text);
}

// Answers the prompt for the site key's password. The password is copied into the step, because
// the step runs later, when the prompt comes up, and the argument may be gone by then.
ModalDriver::Step TypeKeyPassword(const std::string& password = kSiteKeyPassword) {
    return [password](QWidget& shown) {
        Find(shown, "1191").setText(QString::fromStdString(password));
        ClickOk(shown);
    };
}

// A deployment whose masthead names the root server of the test, with the
// operators' login functions; the windows are shown on the offscreen
// platform.
class AdminWindowsTest : public deployment_test::DeploymentTest {
protected:
    // The port has to be in the parameters before the base SetUp makes the deployment; server_ is
    // a member, so it is already constructed when this body runs.
    AdminWindowsTest() { parameters_.serverPort = server_.Port(); }

    // The base comes first: the masthead file, the keys and the role used below are provided by
    // it.
    void SetUp() override {
        DeploymentTest::SetUp();
        server_.Publish(mastheadFile_, pki_->Root().certificate.Get());
        InstallOperatorLoginsForTest(*role_);
    }

    // A fixed size keeps the check for cut texts and the saved pictures independent of the page's
    // own preferred size. Processing the events lets the window be laid out before it is examined.
    template <typename Window>
    void Show(Window& window) {
        window.resize(760, 520);
        window.show();
        QApplication::setActiveWindow(&window);
        QApplication::processEvents();
    }

    std::vector<std::vector<std::string>> Rows(CMyListCtrl& list) {
        std::vector<std::vector<std::string>> rows;
        for (int row = 0; row < list.GetItemCount(); ++row) {
            std::vector<std::string> cells;
            for (int column = 0; column < list.GetColumnCount(); ++column)
                cells.push_back(list.GetItemText(row, column));
            rows.push_back(cells);
        }
        return rows;
    }

    // Selects by the first column, the username, after dropping the old selection. A name that is
    // not listed leaves nothing selected, and the buttons that need a row then stay disabled.
    void Select(CMyListCtrl& list, const std::string& name) {
        list.clearSelection();
        for (int row = 0; row < list.GetItemCount(); ++row) {
            if (list.GetItemText(row, 0) == name) list.SetItemSelected(row, true);
        }
    }

    // Reads the masthead from the database, not from the page, by way of a file, since the item
    // loads from a location. The temporary file has to live until Load has run.
    ActionSiteMastheadItem StoredMasthead() {
        const TemporaryFile file;
        SaveAdminFieldToFile(*connection_, "Masthead", file.GetLocation());
        ActionSiteMastheadItem masthead;
        masthead.Load(file.GetLocation());
        return masthead;
    }

    // The database's masthead checked with the openssl command line against
    // the deployment's root.
    void ExpectMastheadVerifies() {
        const std::string masthead = pki_->Path("stored.apxm");
        deployment_test::WriteText(masthead, GetAdminField(*connection_, "Masthead"));
        std::string output;
        // Exit code 0 means that both the signature and the chain to the deployment's root hold.
        // "-purpose any" stops openssl from refusing the signer's certificate for its purposes,
        // and the content is thrown away since only the verdict counts.
        EXPECT_EQ(RunProgram({"openssl", "smime", "-verify", "-in", masthead, "-CAfile", pki_->Root().certificatePath,
                              "-purpose", "any", "-out", "/dev/null"},
                             output),
                  0)
            << output;
    }

    PublishingRootServer server_;
    TestOperatorNames names_;
};

using UsersTab = AdminWindowsTest;

// Both operators stand in the deployment's masthead but have no database user, which is the
// problem that the last column tells and the colour marks.
TEST_F(UsersTab, ListsTheOperatorsWithTheirProblemsInRed) {
    CVNEAdminUserManagementFrame page(*connection_, FileLocation(siteKeyFile_));
    Show(page);
    EXPECT_EQ(
        Rows(page.GetList()),
        (std::vector<std::vector<std::string>>{
            {"admin", "Administrator", "Enabled", "By Scan Point", "Ann Admin", "This user is not in the database."},
            {"jane", "Operator", "Enabled", "By Scan Point", "Jane", "This user is not in the database."}}));
    // Every heading ("Custom Content") and cell ("Administrator", "By Scan
    // Point") whole.
    EXPECT_EQ(controls_test::CutListTexts(page.GetList()), std::vector<std::string>{});
    // The call changes the colours it is handed; the text of row 0, admin, must come back as the
    // red for a problem.
    ListCellColors colors;
    page.GetList().SetCellColors(colors, 0, 0);
    EXPECT_EQ(colors.text, RGB(200, 0, 0));
    EXPECT_TRUE(Find<QPushButton>(page, "1039").isEnabled());
    // With no row selected only adding (1039) is possible; removing (1040), editing (1041) and
    // repairing (1043) each need one.
    for (const char* id : {"1040", "1041", "1043"}) EXPECT_FALSE(Find<QPushButton>(page, id).isEnabled()) << id;
    Select(page.GetList(), "jane");
    // jane is only in the masthead, so she can be removed or repaired, but not edited until she
    // has a database user.
    EXPECT_TRUE(Find<QPushButton>(page, "1040").isEnabled());
    EXPECT_FALSE(Find<QPushButton>(page, "1041").isEnabled());
    EXPECT_TRUE(Find<QPushButton>(page, "1043").isEnabled()) << "only in the masthead: repair";
    SaveWindowGrab(page, "users-tab");
}

TEST_F(UsersTab, RepairGivesAMastheadOperatorALogin) {
    // An operator of the masthead whose login the test drops again.
    const std::string name = names_.MakePlain("janet");
    ReissueMasthead(*connection_, parameters_,
                    {{1, "Ann Admin", "admin", true, true, false}, {9, "Janet", name, false, true, true}},
                    FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword));
    CVNEAdminUserManagementFrame page(*connection_, FileLocation(siteKeyFile_));
    Show(page);
    Select(page.GetList(), name);
    // The apostrophe and the blanks show, with the login check at the end, that the password gets
    // through unchanged.
    const std::string password = "jane's new password";
    ModalDriver driver;
    // The steps must be queued before the click, because click() returns only after the modal
    // dialogs it opened have closed. Then is for a newly opened window; ThenOnActive goes on with
    // the dialog that was already open, once its message box is gone.
    driver
        .Then([&name](QWidget& repair) {
            EXPECT_EQ(repair.windowTitle().toStdString(), "Repair User");
            EXPECT_EQ(Find(repair, "1045").text().toStdString(), name);
            // Five characters, one under the minimum of 6, so the entry is refused and the dialog
            // stays open with its password emptied.
            Find(repair, "1029").setText(QStringLiteral("five5"));
            Find(repair, "1030").setText(QStringLiteral("five5"));
            SaveWindowGrab(repair, "repair-user-dialog");
            ClickOk(repair);
        })
        .ThenMessage()
        .ThenOnActive([password](QWidget& repair) {
            EXPECT_TRUE(Find(repair, "1029").text().isEmpty());
            Find(repair, "1029").setText(QString::fromStdString(password));
            Find(repair, "1030").setText(QString::fromStdString(password));
            ClickOk(repair);
        })
        .Then(TypeKeyPassword());
    Find<QPushButton>(page, "1043").click();
    EXPECT_EQ(driver.Messages(), (std::vector<std::string>{Message(
                                     "VNEAdmin", "You must enter a password of at least 6 characters to continue.")}));
    EXPECT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
    EXPECT_FALSE(page.IsChanged()) << "a repair changes no masthead";
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), name, password));
    // The repair must leave exactly one live row for the name; rows marked deleted are not
    // counted.
    EXPECT_EQ(QueryText("select count(*) from USERINFO where Username = '" + name + "' and IsDeleted = 0"), "1");
}

// The refusals of the Add User dialog, in their order, one per entry.
struct AddUserRefusal {
    const char* name;
    const char* email;
    const char* password;
    const char* confirmation;
    const char* message;
};

TEST_F(UsersTab, AddUserRefusesBadEntriesWithTheirMessages) {
    CVNEAdminUserManagementFrame page(*connection_, FileLocation(siteKeyFile_));
    Show(page);
    // Each entry has one thing wrong, so the message names the rule that was hit. "Admin" collides
    // with the masthead's "admin" although the case differs; the long name has 26 letters and 7
    // digits, 33 characters, one over the limit; "Secret1" differs from "secret1" in case alone;
    // "five5" has 5 characters of the 6 needed.
    const std::vector<AddUserRefusal> refusals = {
        {"ann admin", "ann@example.org", "secret1", "secret1",
         "The username you entered contained the invalid character ' '.  Please choose a new username and try again."},
        {"Admin", "ann@example.org", "secret1", "secret1",
         "Unable to add user because a user with the specified username already exists."},
        {"", "ann@example.org", "secret1", "secret1", "You must enter a username to continue."},
        {"abcdefghijklmnopqrstuvwxyz0123456", "a@example.org", "secret1", "secret1",
         "Username cannot be longer than 32 characters."},
        {"bob", "", "secret1", "secret1", "You must enter an email address for this user to continue."},
        {"bob", "bob@example.org", "secret1", "Secret1", "The passwords you entered do not match."},
        {"bob", "bob@example.org", "five5", "five5",
         "The password you chose does not meet the following password complexity requirement:\r\n\r\nPasswords must "
         "have at least 6 characters."},
    };
    ModalDriver driver;
    for (std::size_t i = 0; i < refusals.size(); ++i) {
        const AddUserRefusal& refusal = refusals[i];
        // The entry is captured by value, as the step runs only after this loop has ended.
        const auto enter = [refusal](QWidget& dialog) {
            Find(dialog, "1006").setText(QString::fromLatin1(refusal.name));
            Find(dialog, "1035").setText(QString::fromLatin1(refusal.email));
            Find(dialog, "1007").setText(QString::fromLatin1(refusal.password));
            Find(dialog, "1008").setText(QString::fromLatin1(refusal.confirmation));
            ClickOk(dialog);
        };
        // Only the first entry meets a freshly opened dialog, so the defaults are checked there.
        // The later ones go into the same dialog, which a refusal leaves open.
        if (i == 0) {
            driver.Then([enter](QWidget& dialog) {
                EXPECT_FALSE(Find<QCheckBox>(dialog, "1009").isChecked()) << "jane is no master operator";
                EXPECT_TRUE(Find<QRadioButton>(dialog, "1067").isChecked());
                EXPECT_TRUE(Find<QRadioButton>(dialog, "1067").isEnabled());
                // A master operator always sees every unmanaged asset.
                Find<QCheckBox>(dialog, "1009").click();
                EXPECT_TRUE(Find<QRadioButton>(dialog, "1065").isChecked());
                EXPECT_FALSE(Find<QRadioButton>(dialog, "1067").isEnabled());
                Find<QCheckBox>(dialog, "1009").click();
                EXPECT_TRUE(Find<QRadioButton>(dialog, "1065").isChecked()) << "unchecking keeps the choice";
                EXPECT_TRUE(Find<QCheckBox>(dialog, "1024").isChecked());
                EXPECT_EQ(Find<QComboBox>(dialog, "1028").currentText().toStdString(), "2048 bits");
                SaveWindowGrab(dialog, "add-user-dialog");
                enter(dialog);
            });
        } else {
            driver.ThenOnActive([enter](QWidget& dialog) {
                EXPECT_TRUE(Find(dialog, "1007").text().isEmpty()) << "the passwords are emptied";
                enter(dialog);
            });
        }
        // Each entry ends in one message box, so the seven entries make fourteen steps before the
        // closing Cancel.
        driver.ThenMessage();
    }
    driver.ThenOnActive(Cancel);
    Find<QPushButton>(page, "1039").click();
    std::vector<std::string> expected;
    for (const AddUserRefusal& refusal : refusals) expected.push_back(Message("VNEAdmin", refusal.message));
    EXPECT_EQ(driver.Messages(), expected);
    EXPECT_FALSE(page.IsChanged());
    EXPECT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
}

TEST_F(UsersTab, AddEditAndRemoveAnOperatorAsAPersonWould) {
    CVNEAdminUserManagementFrame page(*connection_, FileLocation(siteKeyFile_));
    Show(page);
    const std::string name = names_.MakePlain("bob");
    const std::string parent = pki_->Path("credentials");
    // The folder dialog is given an existing parent; the credentials land in a subfolder named
    // after the operator.
    std::filesystem::create_directories(parent);
    ModalDriver driver;
    driver
        .Then([&name](QWidget& dialog) {
            Find(dialog, "1006").setText(QString::fromStdString(name));
            Find(dialog, "1035").setText(QStringLiteral("bob@example.org"));
            Find(dialog, "1007").setText(QStringLiteral("bob's password"));
            Find(dialog, "1008").setText(QStringLiteral("bob's password"));
            EXPECT_FALSE(Find<QCheckBox>(dialog, "1009").isChecked()) << "an operator, not a master one";
            Find<QComboBox>(dialog, "1028").setCurrentIndex(0);
            ClickOk(dialog);
        })
        .Then([&parent, &name](QWidget& folder) {
            EXPECT_EQ(folder.windowTitle().toStdString(), "Save Publisher Credentials");
            EXPECT_EQ(Find(folder, "1055").text().toStdString(), name);
            Find(folder, "1054").setText(QString::fromStdString(parent));
            ClickOk(folder);
        })
        .Then(TypeKeyPassword());
    Find<QPushButton>(page, "1039").click();
    ASSERT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
    EXPECT_TRUE(page.IsChanged());
    ASSERT_EQ(page.AddedOperators().size(), 1U);
    EXPECT_EQ(page.AddedOperators()[0].GetDatabaseName(), name);
    EXPECT_EQ(page.AddedOperators()[0].GetType(), "Operator");

    // The new operator's certificate is the site's, and the key opens with
    // the operator's password.
    const std::string folder = parent + "/" + name;
    std::string output;
    const std::string chain = pki_->Path("chain.pem");
    // openssl needs the whole way from the root to the signer in one file: root, authority and
    // site certificate, since the operator's certificate is issued by the site's.
    deployment_test::WriteText(chain, ReadText(pki_->Root().certificatePath) +
                                          ReadText(pki_->Authority().certificatePath) +
                                          ReadText(site_.certificatePath));
    EXPECT_EQ(RunProgram({"openssl", "verify", "-CAfile", chain, folder + "/publisher.crt"}, output), 0) << output;
    // Decrypting succeeds only with the right password; -noout keeps the key out of the output,
    // and the exit code tells the result.
    EXPECT_EQ(
        RunProgram({"openssl", "pkey", "-in", folder + "/publisher.pvk", "-passin", "pass:bob's password", "-noout"},
                   output),
        0)
        << output;
    // The email address typed in the dialog becomes the common name in the masthead, while the
    // username is the key for the lookup.
    EXPECT_EQ(StoredMasthead().GetOperatorList().FindByDatabaseName(ConstData(name)).GetCommonName(),
              "bob@example.org");
    ExpectMastheadVerifies();
    EXPECT_TRUE(CanLogIn(role_->GetDatabase(), name, "bob's password"));

    // Edit: a new address in the masthead.
    Select(page.GetList(), name);
    EXPECT_TRUE(Find<QPushButton>(page, "1041").isEnabled());
    driver
        .Then([](QWidget& edit) {
            EXPECT_EQ(edit.windowTitle().toStdString(), "Edit User");
            EXPECT_TRUE(Find<QRadioButton>(edit, "1067").isEnabled());
            Find(edit, "1035").setText(QStringLiteral("robert@example.org"));
            Find<QRadioButton>(edit, "1066").setChecked(true);
            SaveWindowGrab(edit, "edit-user-dialog");
            ClickOk(edit);
        })
        .Then(TypeKeyPassword());
    // One edit changes two stores: the address goes into the reissued masthead, and the choice
    // made with radio button 1066 into the user's row, where it is read back as 0.
    Find<QPushButton>(page, "1041").click();
    EXPECT_EQ(StoredMasthead().GetOperatorList().FindByDatabaseName(ConstData(name)).GetCommonName(),
              "robert@example.org");
    EXPECT_EQ(QueryText("select UnmanagedAssetPrivilege from USERINFO where Username = '" + name + "'"), "0");

    // Remove: asked first, the row marked deleted and the masthead without it.
    Select(page.GetList(), name);
    // Answering No must end the removal before the key password is asked for; no step is queued
    // for such a prompt.
    driver.ThenMessage(QMessageBox::No);
    Find<QPushButton>(page, "1040").click();
    EXPECT_EQ(QueryText("select count(*) from USERINFO where Username = '" + name + "' and IsDeleted = 0"), "1");
    Select(page.GetList(), name);
    driver.ThenMessage(QMessageBox::Yes).Then(TypeKeyPassword());
    Find<QPushButton>(page, "1040").click();
    // rfind with position 0 tests for a prefix: only the beginning of the message is compared.
    EXPECT_EQ(
        driver.LastMessage().rfind("Confirm User Removal|If you choose to remove this user, all actions issued by "
                                   "this user will be stopped",
                                   0),
        0U);
    EXPECT_EQ(QueryText("select count(*) from USERINFO where Username = '" + name + "' and IsDeleted = 0"), "0");
    // Absence is tested by the name of the item that the lookup returns, which must differ from
    // the one asked for.
    EXPECT_FALSE(StoredMasthead().GetOperatorList().FindByDatabaseName(ConstData(name)).GetDatabaseName() == name);
    ExpectMastheadVerifies();
    EXPECT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
}

using MastheadTab = AdminWindowsTest;

TEST_F(MastheadTab, EditingReissuesASignedMastheadAndMarksThePropagation) {
    CVNEAdminMastheadManagementFrame page(FileLocation(siteKeyFile_), *connection_);
    Show(page);
    int notified = 0;
    // Declared after the counter and the page, so it disconnects before either goes away.
    const ScopedSignalConnection counted = page.ChangeNotification.connect([&notified] { ++notified; });
    ModalDriver driver;
    // Cancelled at the parameters and at the password: nothing changes.
    driver.Then(Cancel);
    Find<QPushButton>(page, "1045").click();
    driver.Then(ClickOk).Then(Cancel);
    Find<QPushButton>(page, "1045").click();
    EXPECT_FALSE(page.IsPropagationRequired());
    EXPECT_EQ(notified, 0);
    // Taken only after both cancelled edits, so the difference below is due to the accepted one
    // alone.
    const std::string before = GetAdminField(*connection_, "Masthead");

    driver
        .Then([](QWidget& parameters) {
            EXPECT_EQ(Find<QComboBox>(parameters, "1040").currentText().toStdString(), "Day");
            // Index 7 gives an interval of 7, which is read back below from the masthead stored in
            // the database.
            Find<QComboBox>(parameters, "1040").setCurrentIndex(7);  // a week
            ClickOk(parameters);
        })
        .Then(TypeKeyPassword());
    Find<QPushButton>(page, "1045").click();
    EXPECT_TRUE(page.IsPropagationRequired());
    EXPECT_EQ(notified, 1);
    EXPECT_NE(GetAdminField(*connection_, "Masthead"), before);
    EXPECT_EQ(MastheadParametersFromMasthead(StoredMasthead()).gatheringInterval, 7U);
    EXPECT_EQ(StoredMasthead().GetOperatorList().FindByDatabaseName(ConstData("jane")).GetCommonName(), "Jane")
        << "the same operators";
    ExpectMastheadVerifies();
    SaveWindowGrab(page, "masthead-tab");
}

TEST_F(MastheadTab, ExportReplacesAReadOnlyFileAndNeedsAMasthead) {
    CVNEAdminMastheadManagementFrame page(FileLocation(siteKeyFile_), *connection_);
    const std::string target = pki_->Path("exported.apxm");
    deployment_test::WriteText(target, "old");
    ::chmod(target.c_str(), 0444);
    // Called directly, which leaves out the save dialog; neither the old content nor the missing
    // write permission may prevent the replacement.
    page.ExportMastheadTo(target);
    EXPECT_EQ(ReadText(target), GetAdminField(*connection_, "Masthead"));

    // The page was made while a masthead existed, so both buttons have to notice at the click that
    // it is gone.
    Execute("delete from ADMINFIELDS where FieldName = 'Masthead'");
    ModalDriver driver;
    driver.ThenMessage();
    Find<QPushButton>(page, "1046").click();  // no save dialog comes
    EXPECT_EQ(driver.Messages(), (std::vector<std::string>{Message("Error", "Failed to export masthead.")}));
    // An edit without a masthead shows the database's text and still marks.
    driver.ThenMessage();
    Find<QPushButton>(page, "1045").click();
    EXPECT_EQ(driver.LastMessage(), Message("Error", "The requested AdminField does not exist in the database."));
    EXPECT_TRUE(page.IsPropagationRequired());
    EXPECT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
}

// The main dialog with a registered page whose save can be refused.
class MainDialogTest : public AdminWindowsTest {
protected:
    // The list of registered pages belongs to the process, not to a dialog, so it is emptied
    // first; pages left by something earlier would shift the tab count and order that the tests
    // rely on.
    void SetUp() override {
        AdminWindowsTest::SetUp();
        ClearRegisteredAdminDialogPages();
        // The maker and its save function hold a pointer to this fixture, so they must not stay
        // registered beyond the test.
        RegisterAdminDialogPage([this](DatabaseConnection&, QWidget*) {
            return AdminDialogPage{"Extra", new QWidget, [this] {
                                       ++saves_;
                                       return acceptSave_;
                                   }};
        });
    }
    // googletest runs this even when the test failed an assertion, so no maker outlives its
    // fixture.
    void TearDown() override {
        ClearRegisteredAdminDialogPages();
        AdminWindowsTest::TearDown();
    }

    QPushButton& Apply(QWidget& dialog) { return Find<QPushButton>(dialog, "1015"); }

    // Counts the calls of the extra page's save, refused ones included.
    int saves_ = 0;
    // What that save answers; false must keep the dialog open on OK.
    bool acceptSave_ = true;
};

TEST_F(MainDialogTest, NothingPendingMeansNoApplyAndNoQuestion) {
    CVNEAdminDialog dialog(*connection_, FileLocation(siteKeyFile_));
    // The dialog's own four pages and the registered one, which therefore has index 4.
    EXPECT_EQ(dialog.GetTabs().count(), 5);
    EXPECT_EQ(dialog.GetTabs().tabText(4).toStdString(), "Extra");
    ModalDriver driver;
    driver.Then([this](QWidget& shown) {
        EXPECT_FALSE(Apply(shown).isEnabled());
        SaveWindowGrab(shown, "main-dialog");
        // With nothing modified and nothing to propagate, OK comes straight to the extra page's
        // save. The first click is refused but counted, the second accepted, which gives the 2
        // saves checked below.
        acceptSave_ = false;
        Find<QPushButton>(shown, "1012").click();
        EXPECT_TRUE(shown.isVisible()) << "the page refused its save";
        acceptSave_ = true;
        Find<QPushButton>(shown, "1012").click();
    });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(saves_, 2);
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(MainDialogTest, AMastheadChangeOffersThePropagationAndApplyWaitsUntilItRan) {
    CVNEAdminDialog dialog(*connection_, FileLocation(siteKeyFile_));
    ModalDriver driver;
    const std::string question = Message("Action Site Propagation Required",
                                         "The changes you have made require an action site propagation before they "
                                         "will take effect.\r\n\r\nWould you like to propagate the action site now?");
    // The question comes three times: at once after the masthead change (No), on Apply (Yes, but
    // the key password is cancelled) and on OK (Yes with the password). Only the last one
    // publishes and so clears the page's mark.
    driver
        .Then([](QWidget& shown) {
            dynamic_cast<CVNEAdminDialog&>(shown).GetTabs().SelectPage(1);
            Find<QPushButton>(shown, "1045").click();  // edit the masthead
        })
        .Then(ClickOk)                 // the parameters as they are
        .Then(TypeKeyPassword())       // the masthead is issued anew
        .ThenMessage(QMessageBox::No)  // asked at once: not now
        .ThenOnActive([this](QWidget& shown) {
            EXPECT_TRUE(Apply(shown).isEnabled());
            Apply(shown).click();
        })
        .ThenMessage(QMessageBox::Yes)
        .Then(Cancel)  // the password prompt: nothing propagated, Apply stays
        .ThenOnActive([this](QWidget& shown) {
            EXPECT_TRUE(Apply(shown).isEnabled());
            // Nothing may have reached the root server after the cancelled prompt.
            EXPECT_FALSE(std::filesystem::exists(server_.Served(1, "ActionSite.apxm")));
            // After the propagation OK still runs the extra page's save; acceptSave_ is true by
            // default, so the dialog closes.
            Find<QPushButton>(shown, "1012").click();
        })
        .ThenMessage(QMessageBox::Yes)
        .Then(TypeKeyPassword());
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(driver.Messages(), (std::vector<std::string>{question, question, question}));
    EXPECT_TRUE(driver.Unexpected().empty()) << testing::PrintToString(driver.Unexpected());
    // The new masthead went to the root server with the action site.
    EXPECT_EQ(server_.Served(1, "ActionSite.apxm").empty(), false);
    // The published file must equal the database's masthead, the one that was just issued, and not
    // an earlier one.
    EXPECT_EQ(ReadText(server_.Served(1, "ActionSite.apxm")), GetAdminField(*connection_, "Masthead"));
    EXPECT_FALSE(dialog.GetMastheadPage().IsPropagationRequired());
    // With the action site's own subscription, made for the new masthead:
    // agents subscribe with "ActionSite.apxm" and gather again when the
    // masthead they hold differs from it.
    const std::string subscription = server_.Served(1, "Subscription for ActionSite.pxf");
    ASSERT_TRUE(std::filesystem::exists(subscription)) << "the new version lacks the action site's subscription";
    const std::string action = ReadText(subscription);
    EXPECT_NE(action.find("subscribe ActionSite.apxm"), std::string::npos) << action;
    EXPECT_NE(action.find("sha1 of file \"masthead\" of folder \"__Local\""), std::string::npos) << action;
    EXPECT_EQ(QueryText("select SubscribeSMIME from SITENAMEMAP where Sitename = 'ActionSite'"), action);
}

TEST_F(MainDialogTest, UnsavedOptionsEnableApplyWhichSavesThem) {
    CVNEAdminDialog dialog(*connection_, FileLocation(siteKeyFile_));
    ModalDriver driver;
    driver.Then([this](QWidget& shown) {
        auto& main = dynamic_cast<CVNEAdminDialog&>(shown);
        main.GetTabs().SelectPage(2);
        // Typing 60 marks the options modified and Apply saves it; the 90 typed afterwards is
        // dropped by Cancel, so the database must hold 60 at the end.
        Find(shown, "1083").setText(QStringLiteral("60"));
        EXPECT_TRUE(Apply(shown).isEnabled());
        Apply(shown).click();
        EXPECT_FALSE(Apply(shown).isEnabled());
        Find(shown, "1083").setText(QStringLiteral("90"));
        Find<QPushButton>(shown, "1013").click();  // Cancel drops it
    });
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(GetAdminField(*connection_, "MinimumRefreshSeconds"), "60");
    EXPECT_TRUE(driver.Messages().empty());
}

TEST_F(AdminWindowsTest, InstallationUserManagementInsistsOnAnAdministrator) {
    // The deployment has no database users, so without a masthead the page lists nobody, which
    // leads to the first of the dialog's two refusals.
    Execute("delete from ADMINFIELDS where FieldName = 'Masthead'");
    CUserManagementDlg dialog(*connection_, FileLocation(siteKeyFile_));
    ModalDriver driver;
    // The refused Done leaves the dialog open, so a Cancel is needed to end exec().
    driver.Then([](QWidget& shown) { Find<QPushButton>(shown, "1").click(); }).ThenMessage().ThenOnActive(Cancel);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  Message("Error", "You must create at least one database user in order to use the console.")}));
}

TEST_F(AdminWindowsTest, InstallationUserManagementNeedsAnAdministratorThenCloses) {
    // Only an operator without management rights: refused.
    ReissueMasthead(*connection_, parameters_, {{7, "Jane", "jane", false, true, false}}, FileLocation(siteKeyFile_),
                    ConstData(kSiteKeyPassword));
    {
        // The inner block destroys this dialog before the masthead is issued again, so the second
        // dialog starts from the new operators.
        CUserManagementDlg dialog(*connection_, FileLocation(siteKeyFile_));
        ModalDriver driver;
        driver
            .Then([](QWidget& shown) {
                SaveWindowGrab(shown, "installation-user-management");
                Find<QPushButton>(shown, "1").click();
            })
            .ThenMessage()
            .ThenOnActive(Cancel);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        // jane is listed, so the check for an empty list passes and the one for an administrator
        // refuses.
        EXPECT_EQ(driver.LastMessage(),
                  Message("Administrative Account Required",
                          "Please make at least one database user an administrator.  Non-administrative accounts will "
                          "not be able to effectively use the console until an administrative account grants them "
                          "privileges on a set of clients."));
    }
    // With an administrator and nothing changed, Done closes without a question.
    ReissueMasthead(*connection_, parameters_,
                    {{1, "Ann Admin", "admin", true, true, false}, {7, "Jane", "jane", false, true, false}},
                    FileLocation(siteKeyFile_), ConstData(kSiteKeyPassword));
    CUserManagementDlg dialog(*connection_, FileLocation(siteKeyFile_));
    ModalDriver driver;
    // One step suffices: the users page has changed nothing, so no propagation is offered and Done
    // closes the dialog.
    driver.Then([](QWidget& shown) { Find<QPushButton>(shown, "1").click(); });
    EXPECT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_TRUE(driver.Messages().empty());
}

// The shown window of a template number, null without one.
QWidget* ShownWindow(const char* id) {
    // Visibility is checked besides the number, as Qt lists hidden top-level widgets as well.
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (top->objectName() == QString::fromLatin1(id) && top->isVisible()) return top;
    }
    return nullptr;
}

TEST_F(AdminWindowsTest, TheStatusWindowOfDatabaseWorkShowsEachStatusLine) {
    WindowsInteraction windows;
    std::unique_ptr<AdminStatusWindow> window = windows.OpenStatusWindow(AdminStatusKind::DatabaseConfiguration);
    // The text is set through the updater alone, the way database work reports its progress, and
    // read back from the window.
    window->GetStatusUpdater().SetStatus("Upgrading the schema to version 7.0.9...");
    auto* shown = dynamic_cast<CInstallerUIDialog*>(ShownWindow("133"));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetStatusText(), "Upgrading the schema to version 7.0.9...");
    EXPECT_FALSE(window->GetStatusUpdater().IsAbortRequested());
    SaveWindowGrab(*shown, "database-configuration-window");
    window.reset();
    EXPECT_EQ(ShownWindow("133"), nullptr) << "closing the status window is its owner's";
}

}  // namespace
