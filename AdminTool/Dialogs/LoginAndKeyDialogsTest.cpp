/*
 * Drives the login, site key, masthead parameter and SQL Server connection dialogs through real
 * user steps and checks what they return, show and remember. Because exec() blocks, a test queues
 * its steps on a ModalDriver first and then calls exec(), during which the driver runs them in
 * turn. Steps added with Then act on a newly opened window, ThenMessage takes a message box, and
 * ThenOnActive goes on with a window that was already open. A step changes controls found by their
 * object names, which are numeric strings, and ends by clicking OK, cancelling or opening another
 * window. What a dialog leaves behind is then read through its getters and through AdminProfile,
 * which also carries values from one dialog to the next within a test.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>

#include "AdminTool/Application/AdminProfile.h"
#include "AdminTool/Dialogs/CActionSiteRequestAdvancedParametersDialog.h"
#include "AdminTool/Dialogs/CDatabaseLoginDlg.h"
#include "AdminTool/Dialogs/CSiteAdminPrivateKeyDialog.h"
#include "AdminTool/Dialogs/SQLServerConnectionDialog.h"
#include "Database/Interface/ODBCBinding.h"
#include "Database/Schema/SchemaTestSupport.h"
#include "Sharewell/Signing/KeysAndBIOs.h"
#include "Sharewell/TestSupport/CommandLinePKI.h"
#include "Sharewell/TestSupport/SettingsTestSupport.h"
#include "Windows/Certificates/PrivateKeyFiles.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/MessageBoxesInternal.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;

// Searches by object name and type together, so "1001" can be a combo box in one dialog and a push
// button in another. The default type keeps calls for line edits short. Throwing names the id that
// was not found, where a null pointer would crash the step without a clue.
template <typename Control = QLineEdit>
Control& Find(QWidget& window, const char* id) {
    auto* control = window.findChild<Control*>(QString::fromLatin1(id));
    if (control == nullptr) throw std::runtime_error(std::string("no control ") + id);
    return *control;
}

// The cast to a reference throws std::bad_cast when the window is not a QDialog. A click on a
// disabled button does nothing in Qt, so a step that ends here needs OK to be enabled.
void ClickOk(QWidget& dialog) { FindOkButton(dynamic_cast<QDialog&>(dialog))->click(); }
// Has the signature of a driver step, as ClickOk has, so both can be queued by name without a
// lambda.
void Cancel(QWidget& dialog) { dynamic_cast<QDialog&>(dialog).reject(); }

// Gives an expected message the form in which the driver records one: caption, a bar, then the
// text. The text goes through DisplayedMessageText so that the comparison is with what is shown
// rather than with the literal.
std::string MessageText(const std::string& caption, const std::string& text) {
    return caption + "|" + DisplayedMessageText(text);
}

// Sets an environment variable for the life of the holder.
class ScopedVariable {
public:
    // The old value is copied into a string before setenv runs, because the pointer from getenv
    // may no longer be valid once the variable is changed.
    ScopedVariable(const char* name, const std::string& value) : name_(name) {
        if (const char* old = std::getenv(name)) saved_ = old;
        setenv(name, value.c_str(), 1);
    }
    // A variable that was not set before is removed again rather than left empty, since programs
    // can tell the two apart.
    ~ScopedVariable() {
        if (saved_) {
            setenv(name_, saved_->c_str(), 1);
        } else {
            unsetenv(name_);
        }
    }

private:
    // Only the pointer is kept and the destructor uses it again, so the name must outlive the
    // holder. The callers here pass string literals.
    const char* name_;
    // Empty means the variable did not exist; a variable that was set to an empty string is held
    // as an empty string.
    std::optional<std::string> saved_;
};

// Data sources of the test's own database in an odbc.ini of the test's own:
// "VNT_Main" and "VNT_Alpha" with no login of their own, "VNT_Trusted" with
// the role's login, and one without the prefix.
class DatabaseLoginDialogTest : public SchemaDatabaseTest {
protected:
    // The base class goes first because role_ supplies the database, name and password written
    // below. Each file is complete before the environment variable that points to it is set.
    void SetUp() override {
        SchemaDatabaseTest::SetUp();
        const std::string port = std::getenv("VNT_DB_PORT") ? std::getenv("VNT_DB_PORT") : "55432";
        // These lines are shared by the four sources and hold no login. Only VNT_Trusted gets a
        // user name and the trusted flag added after them.
        const std::string common = "Driver = PostgreSQL Unicode\nServername = 127.0.0.1\nPort = " + port +
                                   "\nDatabase = " + role_->GetDatabase() + "\nSSLmode = disable\n";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before ODBCINI names the file.
        std::ofstream(files_.Path("odbc.ini"))
            << "[VNT_Main]\n"
            << common << "\n[VNT_Alpha]\n"
            << common << "\n[VNT_Trusted]\n"
            << common << "Username = " << role_->GetName() << "\nTrusted_Connection = Yes\n\n[Other]\n"
            << common;
        odbcIni_ = std::make_unique<ScopedVariable>("ODBCINI", files_.Path("odbc.ini"));
        // The trusted source's password is in the password file.
        const std::string passwords = files_.Write("pgpass", "127.0.0.1:" + port + ":" + role_->GetDatabase() + ":" +
                                                                 role_->GetName() + ":" + role_->GetPassword() + "\n");
        // The PostgreSQL client library ignores a password file that group or others can access,
        // so without this the trusted login would find no password.
        std::filesystem::permissions(passwords,
                                     std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
        passwordFile_ = std::make_unique<ScopedVariable>("PGPASSFILE", passwords);
    }
    // Undoes SetUp in reverse: the environment is put back before the base class cleans up. The
    // two holders cover different variables, so their order between themselves does not matter.
    void TearDown() override {
        odbcIni_.reset();
        passwordFile_.reset();
        SchemaDatabaseTest::TearDown();
    }

    // Collects the item texts in list order, so comparing the result checks the sorting as well as
    // the contents.
    std::vector<std::string> Listed(QWidget& dialog) {
        std::vector<std::string> names;
        auto& list = Find<QComboBox>(dialog, "1001");
        for (int i = 0; i < list.count(); ++i) names.push_back(list.itemText(i).toStdString());
        return names;
    }

    TemporaryInstallationRoot installation_;
    test_support::TemporaryFolder files_{"login-dialog"};
    std::unique_ptr<ScopedVariable> odbcIni_;
    std::unique_ptr<ScopedVariable> passwordFile_;
};

// Covers a failed attempt, a successful retry in the same window, and what a second dialog makes
// of the values the first one stored.
TEST_F(DatabaseLoginDialogTest, OffersThePrefixedDataSourcesAndConnectsWithTheLoginEntered) {
    CDatabaseLoginDlg dialog(nullptr, "VNTAdmin");
    dialog.VerifyAfterConnect = false;
    ModalDriver driver;
    driver
        .Then([this](QWidget& shown) {
            // The file lists Main, Alpha, Trusted and Other. The dialog drops Other for lack of
            // the prefix, cuts "VNT_" from the rest and sorts them, so Alpha comes first and is
            // preselected.
            EXPECT_EQ(Listed(shown), (std::vector<std::string>{"Alpha", "Main", "Trusted"}));
            EXPECT_EQ(Find<QComboBox>(shown, "1001").currentText().toStdString(), "Alpha");
            EXPECT_TRUE(Find<QComboBox>(shown, "1001").hasFocus()) << "nothing remembered yet";
            // Index 1 is "Main" in the sorted list. The prefix comes back for the connection,
            // which is why GetDSN is compared with "VNT_Main" further down.
            Find<QComboBox>(shown, "1001").setCurrentIndex(1);
            Find(shown, "1005").setText(QString::fromStdString(role_->GetName()));
            Find(shown, "1007").setText(QStringLiteral("wrong password"));
            SaveWindowGrab(shown, "database-login-dialog");
            ClickOk(shown);
        })
        .ThenMessage()
        .ThenOnActive([this](QWidget& shown) {
            // After the failure only the password is emptied and focused. The source and user name
            // stay, so typing the right password is enough for the retry to connect.
            EXPECT_TRUE(Find(shown, "1007").text().isEmpty());
            EXPECT_TRUE(Find(shown, "1007").hasFocus());
            Find(shown, "1007").setText(QString::fromStdString(role_->GetPassword()));
            ClickOk(shown);
        });
    // An assertion, because without an accepted dialog there would be no connection for the lines
    // below to look at.
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The whole list is compared, so this also shows that the successful second attempt brought up
    // no further message.
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  MessageText("VNEAdmin",
                              "A connection to the \"VNT_Main\" database could not be established. This probably "
                              "means that either your network connection or that of the database server is down, or "
                              "the database server is not running.")}));
    // Ownership passes to the test, which closes the connection when this pointer goes out of
    // scope at the end.
    const std::unique_ptr<DatabaseConnection> connection = dialog.TakeConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->GetDSN(), "VNT_Main");
    AdminProfile profile;
    // The chosen source is stored under its full name, and the user name in a section of that
    // source's own, so each source can remember a different user.
    EXPECT_EQ(profile.GetString("Database", "dsn"), "VNT_Main");
    EXPECT_EQ(profile.GetString("Database\\VNT_Main", "Username"), role_->GetName());

    // The next time the remembered source is chosen and the password asked for.
    CDatabaseLoginDlg again(nullptr, "VNTAdmin");
    // The same driver serves the second dialog, as its earlier steps are used up. With source and
    // user name both known, the focus moves on to the password, the first field still to be
    // filled.
    driver.Then([this](QWidget& shown) {
        EXPECT_EQ(Find<QComboBox>(shown, "1001").currentText().toStdString(), "Main");
        EXPECT_EQ(Find(shown, "1005").text().toStdString(), role_->GetName());
        EXPECT_TRUE(Find(shown, "1007").hasFocus());
        Cancel(shown);
    });
    EXPECT_EQ(again.exec(), QDialog::Rejected);
    // A cancelled dialog hands out a null pointer rather than a connection.
    EXPECT_FALSE(again.TakeConnection());
}

// Walks between an untrusted and a trusted source to see the login fields switch both ways, then
// connects through the trusted one.
TEST_F(DatabaseLoginDialogTest, ATrustedDataSourceLogsInWithItsOwnLogin) {
    CDatabaseLoginDlg dialog(nullptr, "");
    dialog.VerifyAfterConnect = false;
    // Like the other public settings of the dialog, this is set before exec() so that it is in
    // force when the window is shown.
    dialog.AllowNTAuthentication = true;
    dialog.FixedUsername = "sa";
    ModalDriver driver;
    driver.Then([](QWidget& shown) {
        auto& list = Find<QComboBox>(shown, "1001");
        EXPECT_TRUE(Find(shown, "1005").isReadOnly()) << "the fixed user name";
        EXPECT_EQ(Find(shown, "1005").text().toStdString(), "sa");
        // Index 2 is "Trusted". The fields change while setCurrentIndex runs, so they can be
        // checked on the next line.
        list.setCurrentIndex(2);
        EXPECT_EQ(Find(shown, "1005").text().toStdString(), "NT Authentication");
        EXPECT_FALSE(Find(shown, "1005").isEnabled());
        // The password field shows this text as a notice, hence the normal echo mode; with
        // password echo it would appear as dots.
        EXPECT_EQ(Find(shown, "1007").text().toStdString(), "NT Authentication");
        EXPECT_EQ(Find(shown, "1007").echoMode(), QLineEdit::Normal);
        // Back to an untrusted source: the password field is emptied and hidden again.
        list.setCurrentIndex(0);
        EXPECT_TRUE(Find(shown, "1007").text().isEmpty());
        EXPECT_EQ(Find(shown, "1007").echoMode(), QLineEdit::Password);
        list.setCurrentIndex(2);
        ClickOk(shown);
    });
    // On failure the driver's list of unexpected windows is printed, which helps to tell why the
    // dialog was not accepted.
    ASSERT_EQ(dialog.exec(), QDialog::Accepted) << testing::PrintToString(driver.Unexpected());
    const std::unique_ptr<DatabaseConnection> connection = dialog.TakeConnection();
    ASSERT_TRUE(connection);
    EXPECT_EQ(connection->GetUserName(), role_->GetName());
    // Neither the fixed "sa" nor the notice shown in the fields is used as a login: the connection
    // reports the role's name and no password of its own.
    EXPECT_EQ(connection->GetPassword(), "");
    // Asks the server itself who is logged in. The user name can only have come from odbc.ini, so
    // this confirms the result independently of the connection object.
    ODBCStatement statement(connection->GetODBCHandle());
    statement.ExecuteDirect("select current_user");
    ODBCColumnReader columns(statement);
    ASSERT_TRUE(columns.Fetch());
    EXPECT_EQ(columns.Text(), role_->GetName()) << "the data source's own login";
    // What is remembered for a trusted source is the text shown in the user name field, not the
    // role that really logged in.
    EXPECT_EQ(AdminProfile().GetString("Database\\VNT_Trusted", "Username"), "NT Authentication");
}

TEST_F(DatabaseLoginDialogTest, RefusesNoSourceAndNoUserName) {
    CDatabaseLoginDlg none(nullptr, "");
    // Neither name counts as a source: "Other" has no prefix at all, and "vntdb" begins with the
    // letters but lacks the underscore. The list is therefore empty.
    none.SetDataSources({"Other", "vntdb"});
    ModalDriver driver;
    driver
        .Then([this](QWidget& shown) {
            EXPECT_TRUE(Listed(shown).empty());
            ClickOk(shown);
        })
        .ThenMessage()
        .ThenOnActive(Cancel);
    EXPECT_EQ(none.exec(), QDialog::Rejected);
    // The refusal leaves the dialog open, so a cancelling step has to follow the message or exec()
    // would not return.
    EXPECT_EQ(driver.LastMessage(), MessageText("VNEAdmin", "Please select a database."));

    // A remembered source that has gone: the first that begins with its name.
    AdminProfile().WriteString("Database", "dsn", "vnt_MA");
    CDatabaseLoginDlg dialog(nullptr, "");
    driver
        .Then([](QWidget& shown) {
            // No source is called "vnt_MA". Compared without regard to case, VNT_Alpha does not
            // begin with it but VNT_Main does, so "Main" is selected and not the first item.
            EXPECT_EQ(Find<QComboBox>(shown, "1001").currentText().toStdString(), "Main");
            // A source is remembered but no user name for it, so the focus lands on the user name,
            // between the two cases of the first test.
            EXPECT_TRUE(Find(shown, "1005").hasFocus());
            ClickOk(shown);
        })
        .ThenMessage()
        .ThenOnActive(Cancel);
    EXPECT_EQ(dialog.exec(), QDialog::Rejected);
    // The driver has served both dialogs by now, so only its latest message belongs to this one.
    EXPECT_EQ(driver.LastMessage(), MessageText("VNEAdmin", "Please enter a username."));
    EXPECT_TRUE(driver.Unexpected().empty());
}

// A site certificate with its key in a password-protected file, and a key
// of another site.
class SiteKeyDialogTest : public testing::Test {
protected:
    // Both keys end up in files that open with a known password. When the other site's key is
    // turned down, the reason is then the mismatch with the certificate and not a failed
    // decryption.
    void SetUp() override {
        const AutoEVPKey siteKey = ReadPrivateKeyFileUnencrypted(pki_.Site().keyPath);
        WritePrivateKeyFile(siteKey.Get(), FileLocation(siteKeyFile_), ConstData("site password"));
        // The second certificate comes from the same authority as the site's, and only its key
        // file is used. What sets it apart for these tests is the key pair.
        const CommandLinePKI::Identity other =
            pki_.MakeCertificate("other", "/CN=Other", &pki_.Authority(), 99, {"basicConstraints = CA:FALSE"});
        const AutoEVPKey otherKey = ReadPrivateKeyFileUnencrypted(other.keyPath);
        WritePrivateKeyFile(otherKey.Get(), FileLocation(otherKeyFile_), ConstData("other password"));
    }

    static AutoEVPKey ReadPrivateKeyFileUnencrypted(const std::string& path) {
        return ReadPrivateKeyFile(FileLocation(path), ConstData(""));
    }

    // Answers the password prompt that the key dialog opens after OK. The password is captured by
    // value because the step runs later, inside exec(), when the argument is long gone.
    ModalDriver::Step TypePassword(const std::string& password) {
        return [password](QWidget& shown) {
            Find(shown, "1191").setText(QString::fromStdString(password));
            ClickOk(shown);
        };
    }

    TemporaryInstallationRoot installation_;
    CommandLinePKI pki_;
    // Members are initialized in the order of declaration, and both paths are made from pki_, so
    // pki_ must stay above them.
    std::string siteKeyFile_ = pki_.Path("license.pvk");
    std::string otherKeyFile_ = pki_.Path("other.pvk");
};

// Tries a wrong key and then the right one in a single dialog, and afterwards opens two more to
// see for which database the location was kept.
TEST_F(SiteKeyDialogTest, AcceptsOnlyTheSiteCertificatesKeyAndRemembersItPerDatabase) {
    CSiteAdminPrivateKeyDialog dialog("VNT_Main", "vivazododuvo", pki_.Site().certificate.Get());
    ModalDriver driver;
    driver
        .Then([this, &dialog](QWidget& shown) {
            EXPECT_EQ(Find(shown, "1048").text().toStdString(), "<none selected>");
            // With no key file chosen OK is disabled, so the steps must supply a file before they
            // click it.
            EXPECT_FALSE(FindOkButton(dynamic_cast<QDialog&>(shown))->isEnabled());
            // Stands in for picking a file in the file browser. The dialog is captured by
            // reference because a step receives no more than a plain QWidget.
            dialog.TakeBrowsedKeyFile(otherKeyFile_);
            EXPECT_TRUE(FindOkButton(dynamic_cast<QDialog&>(shown))->isEnabled());
            SaveWindowGrab(shown, "site-admin-private-key-dialog");
            ClickOk(shown);
        })
        .Then(TypePassword("other password"))
        .ThenMessage()
        .ThenOnActive([this, &dialog](QWidget& shown) {
            dialog.TakeBrowsedKeyFile(siteKeyFile_);  // forgets the password
            // OK asks for a password again, since the one typed for the other key went with that
            // key. The step queued next answers this second prompt.
            ClickOk(shown);
        })
        .Then(TypePassword("site password"));
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The one message is the mismatch: "other password" did open the other key, so there is no
    // complaint about the password.
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{MessageText("Certificate Mismatch",
                                                    "This private key does not match the site license "
                                                    "certificate.")}));
    EXPECT_EQ(dialog.GetKeyLocation().str(), siteKeyFile_);
    EXPECT_EQ(dialog.GetPassword(), "site password");

    // The two differ only in the database name. The first finds the accepted path again and the
    // second starts with no file, so the location is kept for source and database together.
    CSiteAdminPrivateKeyDialog same("VNT_Main", "vivazododuvo", pki_.Site().certificate.Get());
    CSiteAdminPrivateKeyDialog other("VNT_Main", "another", pki_.Site().certificate.Get());
    driver
        .Then([this](QWidget& shown) {
            EXPECT_EQ(Find(shown, "1048").text().toStdString(), siteKeyFile_);
            Cancel(shown);
        })
        .Then([](QWidget& shown) {
            EXPECT_EQ(Find(shown, "1048").text().toStdString(), "<none selected>");
            Cancel(shown);
        });
    // The steps carry no mark of the dialog they belong to, so the calls must follow the order in
    // which the steps were queued.
    same.exec();
    other.exec();
    EXPECT_TRUE(driver.Unexpected().empty());
}

// Makes three attempts in the password change window, of which two are refused, and then checks
// the key file from outside with openssl.
TEST_F(SiteKeyDialogTest, ChangingThePasswordProtectsTheFileAnewAndIsNotAskedAgain) {
    // Puts the key location where the dialog looks for this source and database, so it opens with
    // the file already chosen and no browsing is needed.
    AdminProfile().WriteString("Defaults\\VNT_Main\\vivazododuvo", "Site Key Location", siteKeyFile_);
    CSiteAdminPrivateKeyDialog dialog("VNT_Main", "vivazododuvo", pki_.Site().certificate.Get());
    // Builds a step that fills the old password and the new one twice, then clicks OK. The
    // pointers are captured as they are, which holds because the arguments are string literals.
    const auto enter = [](const char* old, const char* fresh) {
        return [old, fresh](QWidget& shown) {
            Find(shown, "1452").setText(QString::fromLatin1(old));
            Find(shown, "1453").setText(QString::fromLatin1(fresh));
            Find(shown, "1454").setText(QString::fromLatin1(fresh));
            ClickOk(shown);
        };
    };
    ModalDriver driver;
    // The first try has a new password of five characters, and the change window stays open for a
    // correction. The second has a wrong old password and ends that window, so the button must be
    // clicked again to open a fresh one for the third.
    driver.Then([](QWidget& shown) { Find<QPushButton>(shown, "1001").click(); })
        .Then([enter](QWidget& shown) {
            EXPECT_EQ(shown.windowTitle().toStdString(), "Change Site Admin Password");
            enter("site password", "short")(shown);
        })
        .ThenMessage()
        .ThenOnActive(enter("wrong password", "a new password"))
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) { Find<QPushButton>(shown, "1001").click(); })
        .Then(enter("site password", "a new password"))
        .ThenMessage()
        .ThenOnActive(ClickOk);  // no password asked: the new one is known
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    // The order matches the attempts: too short, wrong old password, then success.
    EXPECT_EQ(driver.Messages(),
              (std::vector<std::string>{
                  MessageText("Invalid Password",
                              "The password you chose does not meet the following password complexity "
                              "requirement:\r\n\r\nPasswords must have at least 6 characters."),
                  MessageText("VNEAdmin", "Incorrect password or error reading private key file. Please try again."),
                  MessageText("Password Changed", "The private key password was successfully changed.")}));
    EXPECT_EQ(dialog.GetPassword(), "a new password");
    std::string output;
    // openssl exits with 0 when it can read the key with the password given, so the file itself
    // was rewritten and not just the password held by the dialog.
    EXPECT_EQ(RunProgram({"openssl", "pkey", "-in", siteKeyFile_, "-passin", "pass:a new password", "-noout"}, output),
              0)
        << output;
    // This second run is needed because openssl would also read an unencrypted key whatever
    // password it is given. A failure with the old password rules that out.
    EXPECT_NE(RunProgram({"openssl", "pkey", "-in", siteKeyFile_, "-passin", "pass:site password", "-noout"}, output),
              0);
}

class MastheadParametersDialogTest : public testing::Test {
protected:
    TemporaryInstallationRoot installation_;
};

// Each OK fails on a single value, which the next step corrects, until the fifth OK is accepted.
// Fields not touched by a step keep what earlier steps entered.
TEST_F(MastheadParametersDialogTest, RefusesOneValueAtATimeAndKeepsWhatWasRead) {
    CActionSiteRequestAdvancedParametersDialog dialog;
    // Changes one field and clicks OK. The steps that need more than one change call the result
    // directly with the window, as in set("1020", "1024")(shown).
    const auto set = [](const char* id, const char* text) {
        return [id, text](QWidget& shown) {
            Find(shown, id).setText(QString::fromLatin1(text));
            ClickOk(shown);
        };
    };
    ModalDriver driver;
    driver
        .Then([set](QWidget& shown) {
            EXPECT_EQ(Find(shown, "1020").text().toStdString(), "52311");
            EXPECT_EQ(Find<QComboBox>(shown, "1040").currentText().toStdString(), "Day");
            EXPECT_EQ(Find<QComboBox>(shown, "1038").currentText().toStdString(), "Unlocked");
            EXPECT_FALSE(Find(shown, "1039").isEnabled());
            // Leaving the "Unlocked" item is what enables the duration field; the URL field
            // depends on its own checkbox and stays disabled.
            Find<QComboBox>(shown, "1038").setCurrentIndex(1);
            EXPECT_TRUE(Find(shown, "1039").isEnabled());
            EXPECT_FALSE(Find(shown, "1059").isEnabled());
            SaveWindowGrab(shown, "masthead-parameters-dialog");
            set("1020", "1024")(shown);
        })
        .ThenMessage()
        .ThenOnActive(set("1020", "ports"))
        .ThenMessage()
        .ThenOnActive([set](QWidget& shown) {
            // The port is now good, so the next message concerns the duration alone: 525601 is
            // refused, while 525600 in the following step passes.
            Find(shown, "1020").setText(QStringLiteral("65535"));
            set("1039", "525601")(shown);
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            Find(shown, "1039").setText(QStringLiteral("525600"));
            Find<QCheckBox>(shown, "1058").click();
            EXPECT_TRUE(Find(shown, "1059").isEnabled());
            // The refused address differs from the one used in the next test only in the case of
            // its scheme.
            Find(shown, "1059").setText(QStringLiteral("HTTP://exempt.example/site"));
            ClickOk(shown);
        })
        .ThenMessage()
        .ThenOnActive([](QWidget& shown) {
            Find<QCheckBox>(shown, "1058").click();  // unchecked: the URL is dropped
            // The positions chosen in the combo boxes come back as the stored numbers: index 2
            // here as actionLockController 2, and index 0 below as gatheringInterval 0.
            Find<QComboBox>(shown, "1036").setCurrentIndex(2);
            Find<QComboBox>(shown, "1040").setCurrentIndex(0);
            ClickOk(shown);
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    const std::string port =
        MessageText("Invalid port number", "Please select a port number in the range 1024 to 65536.");
    // The port message is expected twice, once for 1024 and once for "ports", as text that is no
    // number gets the same answer.
    EXPECT_EQ(
        driver.Messages(),
        (std::vector<std::string>{
            port, port,
            MessageText("Invalid Action Lock Duration", "Please select an action lock duration of less than a year."),
            MessageText("Invalid action lock exemption URL",
                        "Please supply a valid HTTP URL for the action lock exemption site URL, or else uncheck the "
                        "action lock exemption checkbox.")}));
    const MastheadParameters& parameters = dialog.GetParameters();
    EXPECT_EQ(parameters.serverPort, 65535U);
    EXPECT_EQ(parameters.lockDuration, 525600);
    EXPECT_EQ(parameters.initialActionLock, 1);
    EXPECT_EQ(parameters.actionLockController, 2);
    EXPECT_EQ(parameters.gatheringInterval, 0U);
    EXPECT_EQ(parameters.exemptionURL, "");
}

// Runs the same steps with the profile setting off and on. The read-only state of the port is the
// one thing that should differ between the passes.
TEST_F(MastheadParametersDialogTest, AnExistingMastheadsPortIsReadOnlyUnlessTheProfileAllowsIt) {
    MastheadParameters existing;
    existing.serverPort = 80;  // below the minimum: still checked at OK
    existing.exemptionURL = "http://exempt.example/site";
    for (const std::uint32_t allowed : {0U, 1U}) {
        // Written before the dialog is built, so the setting is in place whenever the dialog reads
        // it.
        AdminProfile().WriteInt("Settings", "AllowMastheadPortEditing", allowed);
        CActionSiteRequestAdvancedParametersDialog dialog(existing);
        ModalDriver driver;
        driver
            .Then([allowed](QWidget& shown) {
                EXPECT_EQ(Find(shown, "1020").isReadOnly(), allowed == 0);
                EXPECT_TRUE(Find<QCheckBox>(shown, "1058").isChecked());
                EXPECT_EQ(Find(shown, "1059").text().toStdString(), "http://exempt.example/site");
                ClickOk(shown);
            })
            .ThenMessage()
            .ThenOnActive(Cancel);
        EXPECT_EQ(dialog.exec(), QDialog::Rejected);
        // One message in either pass shows that a port the user cannot edit is still checked.
        // Cancel is then the way out.
        EXPECT_EQ(driver.Messages().size(), 1U);
    }
}

// The dialog hands what was entered to a callback that decides whether it may close, so this test
// can refuse the first attempt and accept the second.
TEST(SQLServerConnectionDialog, OffersTheBrowsedServersAndRemembersTheNameBeforeValidating) {
    TemporaryInstallationRoot installation;
    AdminProfile().WriteString("SQLServerConnectionDialog", "LastSQLServerConnection", "localhost");
    std::vector<MasterConnectionEntry> validated;
    // Returns false for the first entry and true for the second. It writes to validated by
    // reference, so that vector is declared before the dialog and outlives it.
    SQLServerConnectionDialog dialog([&validated](const MasterConnectionEntry& entry) {
        validated.push_back(entry);
        return validated.size() == 2;
    });
    dialog.SetBrowsedServers({"db2", "LOCALHOST", "Alpha", "127.0.0.1"});
    ModalDriver driver;
    driver
        .Then([](QWidget& shown) {
            auto& server = Find<QComboBox>(shown, "1075");
            ASSERT_EQ(server.count(), 3);
            EXPECT_EQ(server.itemText(0).toStdString(), "Alpha");
            EXPECT_EQ(server.itemText(1).toStdString(), "db2");
            EXPECT_EQ(server.currentText().toStdString(), "localhost") << "added as an item of its own";
            EXPECT_TRUE(Find<QRadioButton>(shown, "1073").isChecked());
            EXPECT_FALSE(Find(shown, "1007").isEnabled());
            Find<QRadioButton>(shown, "1057").click();
            EXPECT_TRUE(Find(shown, "1007").isEnabled());
            Find(shown, "1007").setText(QStringLiteral("replicator"));
            Find(shown, "1008").setText(QStringLiteral("secret"));
            // Going back to the first option disables the login fields but keeps their texts,
            // which both callback entries then show.
            Find<QRadioButton>(shown, "1073").click();
            EXPECT_FALSE(Find(shown, "1008").isEnabled());
            server.setEditText(QStringLiteral("master.example"));
            SaveWindowGrab(shown, "master-database-connection-dialog");
            ClickOk(shown);
        })
        .ThenOnActive([](QWidget& shown) {
            // No message box was queued in between: after a false from the callback the same
            // window simply stays open. Switching the option is enough now, as name and password
            // are still there.
            Find<QRadioButton>(shown, "1057").click();
            ClickOk(shown);
        });
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    ASSERT_EQ(validated.size(), 2U);
    EXPECT_EQ(validated[0].server, "master.example");
    EXPECT_TRUE(validated[0].windowsAuthentication);
    EXPECT_EQ(validated[0].userName, "replicator") << "the typed texts stay and are read";
    EXPECT_TRUE(validated[1].sqlServerAuthentication);
    EXPECT_FALSE(validated[1].windowsAuthentication);
    EXPECT_EQ(validated[1].password, "secret");
    EXPECT_EQ(AdminProfile().GetString("SQLServerConnectionDialog", "LastSQLServerConnection"), "master.example");
}

TEST(SQLServerConnectionDialog, WithNothingRememberedOrBrowsedTheFieldStaysEmpty) {
    TemporaryInstallationRoot installation;
    // Starts with a value the dialog would not deliver, so an empty string at the end proves that
    // the callback ran and was given an empty name.
    std::string server = "unset";
    SQLServerConnectionDialog dialog([&server](const MasterConnectionEntry& entry) {
        server = entry.server;
        return true;
    });
    dialog.SetBrowsedServers({});
    ModalDriver driver;
    driver.Then(ClickOk);
    ASSERT_EQ(dialog.exec(), QDialog::Accepted);
    EXPECT_EQ(server, "");
}

}  // namespace
