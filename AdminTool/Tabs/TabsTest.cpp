/*
 * Drives two settings pages through their widgets and checks what reaches the database.
 * TabPageTest shows the page in a tab control over the fixture's connection; a page reads its
 * fields while it is constructed, so a test sets them before it calls Show. Dialogs and message
 * boxes are modal, so their answers are queued in a ModalDriver before the action that opens them.
 * Widgets are found by the numeric object names the pages give them.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QtTest/QTest>
#include <memory>

#include "AdminTool/Tabs/CVNEAdminAdvancedOptionsFrame.h"
#include "AdminTool/Tabs/CVNEAdminOptionsFrame.h"
#include "Database/Queries/Objects/ObjectVersions.h"
#include "Database/Queries/TestSupport/QueryTestSupport.h"
#include "Database/Schema/DatabaseIdentity.h"
#include "Sharewell/TestSupport/TemporaryFolder.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/DialogButtons.h"
#include "Windows/Controls/MessageBoxes.h"
#include "Windows/Controls/MessageBoxesInternal.h"
#include "Windows/Controls/Testing/ListColumns.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::ModalDriver;
using controls_test::SaveWindowGrab;

// Throwing names the missing id in the test's failure, where a null pointer would crash the whole
// run. Button below does the same.
QLineEdit& Edit(QWidget& window, const char* id) {
    auto* edit = window.findChild<QLineEdit*>(QString::fromLatin1(id));
    if (edit == nullptr) throw std::runtime_error(std::string("no edit ") + id);
    return *edit;
}

QPushButton& Button(QWidget& window, const char* id) {
    auto* button = window.findChild<QPushButton*>(QString::fromLatin1(id));
    if (button == nullptr) throw std::runtime_error(std::string("no button ") + id);
    return *button;
}

// Builds the "caption|text" form in which ModalDriver reports a message, with the text passed
// through DisplayedMessageText so that both sides compare equal.
std::string Message(const std::string& caption, const std::string& text) {
    return caption + "|" + DisplayedMessageText(text);
}

// A page of a tab control in a window, over a database of its own.
template <typename Page>
class TabPageTest : public QueryDatabaseTest {
protected:
    void Show() {
        window_ = std::make_unique<QTabWidget>();
        // Created without a parent; addTab hands the page to the tab widget, which deletes it.
        // page_ is therefore a plain pointer, valid only as long as window_ lives.
        page_ = new Page(*connection_);
        window_->addTab(page_, QStringLiteral("Page"));
        window_->resize(640, 420);
        window_->show();
        // Key events and focus depend on an active window, and processing the events lets the
        // window finish showing before the test goes on.
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }

    // Returns the first column in display order, so comparisons also check the sorting. It needs a
    // page with list 1069; as a template member it is compiled only for the pages whose tests call
    // it.
    std::vector<std::string> Names() {
        CMyListCtrl& list = *page_->template findChild<CMyListCtrl*>(QStringLiteral("1069"));
        std::vector<std::string> names;
        for (int row = 0; row < list.GetItemCount(); ++row) names.push_back(list.GetItemText(row, 0));
        return names;
    }

    std::unique_ptr<QTabWidget> window_;
    Page* page_ = nullptr;
};

using AdvancedOptionsTab = TabPageTest<CVNEAdminAdvancedOptionsFrame>;

TEST_F(AdvancedOptionsTab, ListsOnlyTheZFieldsAndEnterAddsWhenNothingIsSelected) {
    // This field lacks the "Z:" prefix, so the page must leave it out and the list stays empty.
    SetAdminField(*connection_, "Masthead", "not an option");
    Show();
    EXPECT_TRUE(Names().empty());
    EXPECT_FALSE(Button(*page_, "1071").isEnabled());
    EXPECT_FALSE(Button(*page_, "1002").isEnabled());
    ModalDriver driver;
    driver.Then([](QWidget& dialog) {
        EXPECT_EQ(dialog.windowTitle().toStdString(), "Set Advanced Option");
        Edit(dialog, "1037").setText(QStringLiteral("passwordComplexityRegex"));
        Edit(dialog, "1072").setText(QStringLiteral(".{8,}"));
        FindOkButton(dynamic_cast<QDialog&>(dialog))->click();
    });
    page_->GetList().setFocus();
    // With no row selected Enter opens the add dialog. No steps left afterwards proves that the
    // dialog did appear.
    QTest::keyClick(&page_->GetList(), Qt::Key_Return);
    EXPECT_EQ(driver.StepsLeft(), 0U);
    EXPECT_EQ(Names(), (std::vector<std::string>{"passwordComplexityRegex"}));
    // The dialog takes the bare name, and the page puts "Z:" in front when it stores the field.
    EXPECT_EQ(GetAdminField(*connection_, "Z:passwordComplexityRegex"), ".{8,}");
    EXPECT_EQ(controls_test::CutListTexts(page_->GetList()), std::vector<std::string>{});
    SaveWindowGrab(*window_, "advanced-options-tab");
}

TEST_F(AdvancedOptionsTab, AddingAnExistingNameReplacesItsValueAndDeleteAsksNothing) {
    // Stored in reverse order, so the expected alpha, zeta shows that the page sorts.
    SetAdminField(*connection_, "Z:zeta", "1");
    SetAdminField(*connection_, "Z:alpha", "2");
    Show();
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "zeta"}));
    ModalDriver driver;
    driver.Then([](QWidget& dialog) {
        Edit(dialog, "1037").setText(QStringLiteral("zeta"));
        Edit(dialog, "1072").setText(QStringLiteral("new"));
        FindOkButton(dynamic_cast<QDialog&>(dialog))->click();
    });
    Button(*page_, "1000").click();
    // Still two rows: adding "zeta" again overwrote its value instead of making a second entry.
    EXPECT_EQ(Names(), (std::vector<std::string>{"alpha", "zeta"}));
    EXPECT_EQ(GetAdminField(*connection_, "Z:zeta"), "new");

    CMyListCtrl& list = page_->GetList();
    list.SetItemSelected(0, true);
    EXPECT_TRUE(Button(*page_, "1071").isEnabled());
    EXPECT_EQ(page_->GetDefaultButton(), &Button(*page_, "1071")) << "Enter edits the selected option";
    Button(*page_, "1002").click();
    EXPECT_EQ(Names(), (std::vector<std::string>{"zeta"}));
    // Counting rows shows that the field is deleted, not merely emptied.
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS where FieldName = 'Z:alpha'"), "0");
    // Deleting opens no confirmation; a box nobody had queued an answer for would be listed here.
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(AdvancedOptionsTab, EditKeepsTheNameAndSeveralSelectedRowsDoNothing) {
    SetAdminField(*connection_, "Z:one", "1");
    SetAdminField(*connection_, "Z:two", "2");
    Show();
    CMyListCtrl& list = page_->GetList();
    list.SetItemSelected(0, true);
    list.SetItemSelected(1, true);
    // Both handlers must return without a dialog while two rows are selected. No driver exists yet
    // that could answer one.
    page_->OnEdit();
    page_->OnDelete();
    EXPECT_EQ(Names().size(), 2U);
    list.clearSelection();
    list.SetItemSelected(1, true);
    ModalDriver driver;
    driver.Then([](QWidget& dialog) {
        // The name is the key of the option, so only its value can be edited.
        EXPECT_TRUE(Edit(dialog, "1037").isReadOnly());
        EXPECT_EQ(Edit(dialog, "1037").text().toStdString(), "two");
        Edit(dialog, "1072").setText(QStringLiteral("22"));
        FindOkButton(dynamic_cast<QDialog&>(dialog))->click();
    });
    const QPoint cell = list.visualRect(list.model()->index(1, 0)).center();
    // Real mouse events at the cell of row 1 check the double-click route to the edit dialog,
    // instead of calling OnEdit directly.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, cell);
    QTest::mouseDClick(list.viewport(), Qt::LeftButton, {}, cell);
    EXPECT_EQ(driver.StepsLeft(), 0U);
    EXPECT_EQ(GetAdminField(*connection_, "Z:two"), "22");
}

TEST_F(AdvancedOptionsTab, ADatabaseFailureIsShownAndTheListKeepsItsRows) {
    SetAdminField(*connection_, "Z:one", "1");
    Show();
    // Renaming the table makes the next database call fail although the page has already loaded
    // its rows.
    Execute("alter table ADMINFIELDS rename to ADMINFIELDS_GONE");
    page_->GetList().SetItemSelected(0, true);
    ModalDriver driver;
    driver.ThenMessage();
    Button(*page_, "1002").click();
    ASSERT_EQ(driver.Messages().size(), 1U);
    // A prefix test: rfind starting at 0 can match only at the start. The caption is fixed, while
    // the rest of the text depends on the database error.
    EXPECT_EQ(driver.Messages()[0].rfind("VNEAdmin|", 0), 0U);
    EXPECT_EQ(Names(), (std::vector<std::string>{"one"}));
    // Puts the table back under its own name for whatever uses this database afterwards.
    Execute("alter table ADMINFIELDS_GONE rename to ADMINFIELDS");
}

using SystemOptionsTab = TabPageTest<CVNEAdminOptionsFrame>;

TEST_F(SystemOptionsTab, AMissingIntervalShows15AndIsNotModifiedUntilEdited) {
    Show();
    EXPECT_EQ(Edit(*page_, "1083").text().toStdString(), "15");
    EXPECT_TRUE(page_->findChild<QRadioButton*>(QStringLiteral("1056"))->isChecked());
    EXPECT_FALSE(page_->IsModified());
    int modified = 0;
    const ScopedSignalConnection counted = page_->ModifiedNotification.connect([&modified] { ++modified; });
    // The caret is at the start; only digits go in.
    QTest::keyClicks(&Edit(*page_, "1083"), QStringLiteral("x0"));
    EXPECT_EQ(Edit(*page_, "1083").text().toStdString(), "015");
    EXPECT_TRUE(page_->IsModified());
    // At least one, because the test asks only that an edit is reported, not how often.
    EXPECT_GE(modified, 1);
    SaveWindowGrab(*window_, "system-options-tab");
}

TEST_F(SystemOptionsTab, ApplyStoresTheIntervalWithoutLeadingZerosAndRefusesBelowFive) {
    Show();
    ModalDriver driver;
    driver.ThenMessage();
    Edit(*page_, "1083").setText(QStringLiteral("4"));
    // Changed together with the refused interval, so the query below can show that a refusal also
    // keeps the visibility from being stored.
    page_->findChild<QRadioButton*>(QStringLiteral("1057"))->setChecked(true);
    EXPECT_FALSE(page_->Apply());
    EXPECT_EQ(driver.LastMessage(),
              Message("Invalid minimumRefreshInterval", "Minimum refresh interval must be at least 5 seconds."));
    EXPECT_EQ(QueryText("select count(*) from ADMINFIELDS where FieldName in ('MinimumRefreshSeconds', "
                        "'DefaultPatchelVisibility')"),
              "0")
        << "nothing stored, not the visibility either";

    // Four digits with the value 7: accepted, and shown and stored without the zeros.
    Edit(*page_, "1083").setText(QStringLiteral("0007"));
    driver.ThenMessage();  // the visibility changed
    EXPECT_TRUE(page_->Apply());
    EXPECT_EQ(GetAdminField(*connection_, "MinimumRefreshSeconds"), "7");
    EXPECT_EQ(Edit(*page_, "1083").text().toStdString(), "7");
    EXPECT_EQ(GetAdminField(*connection_, "DefaultPatchelVisibility"), "Hidden");
    EXPECT_EQ(driver.LastMessage(),
              Message("Default Global Visibility Changed",
                      "You have changed the default global content visibility.  Any open consoles will have to be "
                      "restarted in order for this change to take effect."));
    EXPECT_FALSE(page_->IsModified());
    EXPECT_TRUE(page_->Apply()) << "no change: no message this time";
    // One message for the refused 4 and one for the changed visibility; the last Apply added none
    // because the choice now equals the stored one.
    EXPECT_EQ(driver.Messages().size(), 2U);
    EXPECT_TRUE(driver.Unexpected().empty());
}

TEST_F(SystemOptionsTab, AStoredHiddenInAnyCaseSelectsTheHiddenChoice) {
    // Lower case on purpose, since the page itself writes "Hidden".
    SetAdminField(*connection_, "DefaultPatchelVisibility", "hidden");
    SetAdminField(*connection_, "MinimumRefreshSeconds", "30");
    Show();
    EXPECT_TRUE(page_->findChild<QRadioButton*>(QStringLiteral("1057"))->isChecked());
    EXPECT_EQ(Edit(*page_, "1083").text().toStdString(), "30");
    EXPECT_FALSE(page_->IsModified());
}

TEST_F(SystemOptionsTab, TheIconIsStoredAtOnceAndMarksAPropagation) {
    // The icon is stored as a file of the action site, so the site has to exist first.
    CreateActionSiteRoot(*connection_, "ActionSite");
    Show();
    int notified = 0;
    const ScopedSignalConnection counted = page_->IconNotification.connect([&notified] { ++notified; });
    EXPECT_EQ(Button(*page_, "1000").text().toStdString(), "Add Icon");
    EXPECT_FALSE(Button(*page_, "1060").isEnabled());
    page_->OnRemoveIcon();
    EXPECT_FALSE(page_->IsIconChanged()) << "nothing to remove";
    EXPECT_EQ(notified, 0);

    test_support::TemporaryFolder files("client-icon");
    // The length is given because the text contains zero bytes, at which a plain C string would
    // end: 4 bytes and "first" make 9, and 4 and "second" make 10.
    const std::string first = files.Write("first.ico", std::string("\0\0\1\0first", 9));
    const std::string second = files.Write("second.ico", std::string("\0\0\1\0second", 10));
    ModalDriver driver;
    driver.ThenMessage();
    page_->TakeChosenIconFile(files.Path("missing.ico"));
    EXPECT_EQ(driver.LastMessage(), Message("Error opening file.", "Failed to open the selected file."));

    page_->TakeChosenIconFile(first);
    EXPECT_TRUE(page_->IsIconChanged());
    // Only the stored file counted; the missing one before it fired nothing.
    EXPECT_EQ(notified, 1);
    EXPECT_EQ(Button(*page_, "1000").text().toStdString(), "Change Icon");
    EXPECT_TRUE(Button(*page_, "1060").isEnabled());
    // The two queries separate objects from versions: distinct IDs count objects, while plain rows
    // count their versions.
    const std::string objects = "select count(distinct ID) from LOCAL_OBJECT_DEFS where Name = '_clientui.ico'";
    const std::string versions = "select count(*) from LOCAL_OBJECT_DEFS where Name = '_clientui.ico'";
    EXPECT_EQ(QueryText(objects), "1");
    EXPECT_EQ(QueryText(versions), "1");

    page_->ClearIconChangedFlag();
    EXPECT_FALSE(page_->IsIconChanged());
    // Clearing the flag notifies as well, so the count rises from 1 to 2 without a new icon.
    EXPECT_EQ(notified, 2);
    page_->TakeChosenIconFile(second);
    EXPECT_EQ(QueryText(objects), "1") << "the same object";
    EXPECT_EQ(QueryText(versions), "2") << "a new version of it";
    page_->OnRemoveIcon();
    EXPECT_EQ(Button(*page_, "1000").text().toStdString(), "Add Icon");
    // The flag was cleared before, so the second icon and its removal have set it again: taking an
    // icon away needs a propagation just as adding one does.
    EXPECT_TRUE(page_->IsIconChanged());
}

}  // namespace
