/*
 * Drives the colour box, the dialog page, the tab control, the tooltip controls and the dialog
 * tool bar as live widgets, and checks what they report, paint and put on the clipboard. Two
 * fixtures build a window anew for each test: one with a page inside a dialog that has a default
 * button, one with two pages of which one has nothing to focus. Focus, clipboard, style and
 * tooltip belong to the whole application, so a test that depends on one of them sets it first,
 * and the test that swaps the style puts it back.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyleFactory>
#include <QTabBar>
#include <QToolTip>
#include <QVBoxLayout>
#include <QtTest/QTest>

#include <memory>
#include "Sharewell/Base/Exceptions.h"

#include "Sharewell/Log/LogTestSupport.h"
#include "Windows/Controls/CColorComboBox.h"
#include "Windows/Controls/CDialogTab.h"
#include "Windows/Controls/CDialogToolBar.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/CToolTipControls.h"
#include "Windows/Controls/CUsefulTabCtrl.h"
#include "Windows/Controls/ControlTexts.h"
#include "Windows/Controls/ControlTextsInternal.h"
#include "Windows/Controls/Testing/ModalDriver.h"
#include "Windows/Controls/VisualStyles.h"

namespace {

using controls_test::SaveWindowGrab;

TEST(ColorComboBox, OffersTheNamedColoursAndKeepsOneCustomItem) {
    CColorComboBox box;
    box.FillColors();
    ASSERT_EQ(box.count(), 18);
    EXPECT_EQ(box.currentIndex(), 0);
    EXPECT_EQ(box.itemText(12).toStdString(), "Orange");
    // The first entry is selected after filling, so its colour is the answer before anyone
    // chooses.
    EXPECT_EQ(box.GetSelectedColor(), RGB(127, 255, 212));

    box.SelectColor(RGB(255, 150, 50));
    EXPECT_EQ(box.currentText().toStdString(), "Orange");

    // No named entry has this colour, so an item is added for it: 18 entries become 19. The next
    // unknown colour reuses that item, and the count stays at 19.
    box.SelectColor(RGB(1, 2, 3));
    EXPECT_EQ(box.currentText().toStdString(), "Custom");
    EXPECT_EQ(box.GetSelectedColor(), RGB(1, 2, 3));
    box.SelectColor(RGB(4, 5, 6));
    EXPECT_EQ(box.count(), 19);  // the same Custom item, new colour
    EXPECT_EQ(box.GetSelectedColor(), RGB(4, 5, 6));

    box.setCurrentIndex(-1);
    // Without a selection the result is 0xFFFFFFFF. RGB() leaves the high byte zero, so no colour
    // made by it can be mistaken for this value.
    EXPECT_EQ(box.GetSelectedColor(), static_cast<COLORREF>(-1));
    // The comparison heeds case: "Red" sorts before "red", as 'R' (82) is less than 'r' (114).
    EXPECT_EQ(CColorComboBox::CompareItem("Red", "red"), -1);
    EXPECT_EQ(CColorComboBox::CompareItem("Red", "Red"), 0);
    EXPECT_EQ(JoinTexts({"a", "b", "c"}, ", "), "a, b, c");
    EXPECT_EQ(JoinTexts({}, ", "), "");
}

TEST(ColorComboBox, DrawsAWhiteFramedSwatchWhenSelectedAndABlackOneOtherwise) {
    CColorComboBox box;
    box.FillColors();
    box.resize(200, 30);
    box.show();
    box.showPopup();
    QAbstractItemView* view = box.view();
    ASSERT_NE(view, nullptr);
    view->setCurrentIndex(view->model()->index(2, 0));  // "Blue"
    // visualRect answers in viewport coordinates, so the viewport is grabbed rather than the whole
    // view; item positions then serve as pixel positions in the image.
    QImage image = view->viewport()->grab().toImage();
    const QRect selected = view->visualRect(view->model()->index(2, 0));
    const QRect other = view->visualRect(view->model()->index(1, 0));
    // The frame is the swatch's outer pixel, 2 pixels inside the item.
    EXPECT_EQ(QColor(image.pixel(selected.left() + 2, selected.top() + 2)), QColor(Qt::white));
    EXPECT_EQ(QColor(image.pixel(other.left() + 2, other.top() + 2)), QColor(Qt::black));
    // Four pixels in lies past the one-pixel frame, so this is the swatch's filling.
    EXPECT_EQ(QColor(image.pixel(selected.left() + 4, selected.top() + 4)), QColor(0, 0, 255));
    SaveWindowGrab(*view, "colour-combo-box-list");
    box.hidePopup();
}

// A dialog with one page holding an edit line, a read-only line and a list.
class DialogTabTest : public testing::Test {
protected:
    void SetUp() override {
        dialog_ = std::make_unique<QDialog>();
        auto* layout = new QVBoxLayout(dialog_.get());
        tabs_ = new CUsefulTabCtrl(dialog_.get());
        // The page has no parent yet; AddPage below puts it into the tab control once its own
        // controls are in place.
        page_ = new CDialogTab;
        auto* pageLayout = new QVBoxLayout(page_);
        edit_ = new QLineEdit(page_);
        readOnly_ = new QLineEdit(QStringLiteral("read only text"), page_);
        readOnly_->setReadOnly(true);
        list_ = new CMyListCtrl(page_);
        list_->InsertColumn(0, "Name");
        list_->InsertItem(0, "one");
        list_->InsertItem(1, "two");
        pageLayout->addWidget(edit_);
        pageLayout->addWidget(readOnly_);
        pageLayout->addWidget(list_);
        tabs_->AddPage("Page", page_);
        ok_ = new QPushButton(QStringLiteral("OK"), dialog_.get());
        ok_->setDefault(true);
        // The handler counts into the fixture. It cannot outlive the fixture, as the button goes
        // with dialog_.
        QObject::connect(ok_, &QPushButton::clicked, [this] { ++okClicks_; });
        layout->addWidget(tabs_);
        layout->addWidget(ok_);
        dialog_->resize(400, 300);
        dialog_->show();
        // Qt gives keyboard focus only to widgets of the active window, so without this the
        // setFocus calls of the tests would not take effect.
        QApplication::setActiveWindow(dialog_.get());
    }

    // Owns the widget tree; the plain pointers below refer to widgets inside it and must not be
    // deleted.
    std::unique_ptr<QDialog> dialog_;
    CUsefulTabCtrl* tabs_ = nullptr;
    CDialogTab* page_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QLineEdit* readOnly_ = nullptr;
    CMyListCtrl* list_ = nullptr;
    QPushButton* ok_ = nullptr;
    int okClicks_ = 0;
};

TEST_F(DialogTabTest, EnterInAnEditOfThePagePressesTheDialogsDefaultButtonOnce) {
    edit_->setFocus();
    // The key is sent to the edit line, not to the button, so it has to find its way from the page
    // up to the dialog. A count of exactly one rules out both a lost key and one acted on twice.
    QTest::keyClick(edit_, Qt::Key_Return);
    EXPECT_EQ(okClicks_, 1);
    SaveWindowGrab(*dialog_, "dialog-tab-page");
}

TEST_F(DialogTabTest, EditCommandsFollowTheFocusedControl) {
    readOnly_->setFocus();
    readOnly_->selectAll();
    // Read-only text can be copied but neither cut nor replaced, so of these three commands Copy
    // alone is enabled.
    page_->UpdateEditCommands();
    EXPECT_TRUE(page_->CopyAction().isEnabled());
    EXPECT_FALSE(page_->CutAction().isEnabled());
    EXPECT_FALSE(page_->PasteAction().isEnabled());
    page_->OnEditCopy();
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "read only text");

    list_->setFocus();
    list_->SetItemSelected(1, true);
    page_->UpdateEditCommands();
    EXPECT_TRUE(page_->CopyAction().isEnabled());
    EXPECT_TRUE(page_->SelectAllAction().isEnabled());
    page_->OnEditCopy();
    // Each cell is followed by a tab and each row by a line feed, so a row with the single cell
    // "two" gives "two", a tab and a line feed.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "two\t\n");

    // A focus of another kind leaves the states alone.
    page_->CopyAction().setEnabled(false);
    // Copy was enabled for the list and then switched off by hand, so an update that still acted
    // on the list would turn it on again.
    tabs_->tabBar()->setFocus();
    page_->UpdateEditCommands();
    EXPECT_FALSE(page_->CopyAction().isEnabled());
}

TEST(DialogTab, DecidesOnTheTabTextureOnceAtTheFirstSizing) {
    // The two heights lie on either side of the limit: 500 still gets the texture, 501 does not.
    for (const int height : {500, 501}) {
        CDialogTab page;
        page.SetApplyTabTexture(true);
        page.resize(300, height);
        page.show();
        QApplication::processEvents();
        EXPECT_EQ(page.IsTextureOn(), height <= 500) << height;
        EXPECT_EQ(page.GetTextureDecisionHeight(), height);
        // The second size lies across the limit from the first: 500 grows to 900 and 501 shrinks
        // to 100. A decision taken again at each sizing would flip here.
        page.resize(300, height == 500 ? 900 : 100);
        QApplication::processEvents();
        EXPECT_EQ(page.IsTextureOn(), height <= 500) << "decided once";
    }
}

TEST(DialogTab, WithoutVisualStylesHoldsNoBrush) {
    EXPECT_TRUE(AreVisualStylesActive());
    {
        // The page lives in a block of its own, so it is gone before the style changes beneath it.
        CDialogTab themed;
        EXPECT_TRUE(themed.HasBackgroundBrush());
        EXPECT_EQ(themed.GetBackgroundColor(), RGB(252, 252, 254));
    }
    QStyle* classic = QStyleFactory::create(QStringLiteral("Windows"));
    ASSERT_NE(classic, nullptr);
    // The name is kept instead of the style object, because QApplication deletes the old style
    // when a new one is set. The style is made again from this name at the end.
    const QString previous = QApplication::style()->name();
    QApplication::setStyle(classic);
    EXPECT_FALSE(AreVisualStylesActive());
    {
        CDialogTab plain;
        EXPECT_FALSE(plain.HasBackgroundBrush());
        // Asking for the texture without visual styles is an error that the caller gets to see,
        // not a request quietly ignored.
        EXPECT_THROW(SetThemedTabTexture(plain, true), ExceptionPL);
    }
    // The application object outlives this test, so later tests would run in the classic style if
    // it were left in place.
    QApplication::setStyle(QStyleFactory::create(previous));
    EXPECT_TRUE(AreVisualStylesActive());
}

// A page with an edit line holding text, and one without a control.
class UsefulTabCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        tabs_ = new CUsefulTabCtrl(window_.get());
        auto* first = new QWidget;
        auto* firstLayout = new QVBoxLayout(first);
        edit_ = new QLineEdit(QStringLiteral("some text"), first);
        firstLayout->addWidget(edit_);
        empty_ = new QWidget;
        // A label takes no keyboard focus by default, which makes this the page with nothing to
        // focus.
        new QLabel(QStringLiteral("nothing to focus"), empty_);
        tabs_->AddPage("First", first);
        tabs_->AddPage("Empty", empty_);
        selections_ = tabs_->PageSelected.connect([this](unsigned long index) { selected_.push_back(index); });
        window_->resize(400, 300);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    CUsefulTabCtrl* tabs_ = nullptr;
    QLineEdit* edit_ = nullptr;
    QWidget* empty_ = nullptr;
    std::vector<unsigned long> selected_;
    // Members are destroyed in reverse order, so the connection goes first, while the vector its
    // handler writes to and the tab control still exist.
    ScopedSignalConnection selections_;
};

TEST_F(UsefulTabCtrlTest, SwitchingFiresPageSelectedOnceForClickAndCode) {
    EXPECT_TRUE(selected_.empty()) << "adding pages selects nothing";
    QTest::mouseClick(tabs_->tabBar(), Qt::LeftButton, {}, tabs_->tabBar()->tabRect(1).center());
    // The list holds every notification in order, so a second signal for the same switch would
    // show up as {1, 1}.
    EXPECT_EQ(selected_, (std::vector<unsigned long>{1}));
    tabs_->SelectPage(0);
    EXPECT_EQ(selected_, (std::vector<unsigned long>{1, 0}));
    // The first page is not kept as a member; it is reached as the parent of its edit line.
    EXPECT_EQ(tabs_->GetCurrentPage(), edit_->parentWidget());
}

TEST_F(UsefulTabCtrlTest, SelectingAPageBeyondTheLastLogsTheRequirementAndChangesNothing) {
    // The capture must exist before the call that logs.
    LogCapture critical({"critical"});
    // Pages 0 and 1 exist, so 2 is the first index out of range.
    tabs_->SelectPage(2);
    EXPECT_EQ(tabs_->currentIndex(), 0);
    EXPECT_TRUE(selected_.empty());
    // The log line begins with the failed condition as source text, so renaming m_wnds or
    // rewording that condition in the control breaks this test.
    EXPECT_TRUE(critical.HasLineStartingWith("REQUIREMENT FAILURE: index < m_wnds.size() ("));
}

TEST_F(UsefulTabCtrlTest, FocusGoesIntoThePageWithTheCaretAtTheStart) {
    // Selecting the text first gives FocusPage something to undo: afterwards the selection must be
    // gone and the caret at 0.
    edit_->selectAll();
    // The focus is parked on the window, so that where it ends up is the work of the calls that
    // follow.
    window_->setFocus();
    tabs_->SelectPage(1);
    tabs_->FocusPage();
    EXPECT_TRUE(tabs_->tabBar()->hasFocus()) << "a page without controls leaves the focus on the tabs";
    window_->setFocus();
    tabs_->SelectPage(0);
    tabs_->FocusPage();
    EXPECT_TRUE(edit_->hasFocus());
    EXPECT_FALSE(edit_->hasSelectedText());
    EXPECT_EQ(edit_->cursorPosition(), 0);
}

TEST_F(UsefulTabCtrlTest, ResizingResizesEveryPageVisibleOrNot) {
    window_->resize(600, 500);
    // The window has no layout, so the tab control does not follow it and is resized by hand.
    tabs_->resize(580, 480);
    QApplication::processEvents();
    // The first page is the visible one and empty_ is hidden. Equal sizes show that the hidden
    // page did not wait for its selection to be resized.
    EXPECT_EQ(empty_->size(), edit_->parentWidget()->size());
    EXPECT_GT(empty_->width(), 500);
    SaveWindowGrab(*window_, "useful-tab-control");
}

TEST(ToolTipControls, ShowTheWholeTextOnlyWhenItDoesNotFit) {
    QWidget window;
    auto* label = new CToolTipStaticText(QStringLiteral("Short"), &window);
    label->setGeometry(0, 0, 400, 20);
    auto* narrow = new CToolTipStaticText(QStringLiteral("A label far too long for its space"), &window);
    narrow->setGeometry(0, 30, 60, 20);
    window.show();
    EXPECT_FALSE(label->NeedsToolTip());
    EXPECT_TRUE(narrow->NeedsToolTip());
    // The margin counts a scroll bar: a text a few pixels narrower than the
    // control still gets one.
    auto* tight = new CToolTipStaticText(QStringLiteral("Almost"), &window);
    // The control is 4 pixels wider than its text, so the text itself fits and only the margin
    // makes the tooltip necessary.
    tight->setGeometry(0, 60, tight->fontMetrics().horizontalAdvance(QStringLiteral("Almost")) + 4, 20);
    EXPECT_TRUE(tight->NeedsToolTip());

    // Sent directly, in place of a mouse resting on the label; the event carries the point in both
    // widget and screen coordinates.
    QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), narrow->mapToGlobal(QPoint(5, 5)));
    QApplication::sendEvent(narrow, &help);
    EXPECT_EQ(QToolTip::text().toStdString(), "A label far too long for its space");
    // The tooltip is shared by the whole application, so it is taken down before the test goes on.
    QToolTip::hideText();

    auto* combo = new CToolTipComboBox(&window);
    combo->addItems({QStringLiteral("a"), QStringLiteral("bb")});
    combo->setGeometry(0, 90, 300, 24);
    // "bb" is the widest entry, so what remains of the dropped width after subtracting it is the
    // margin.
    const int margin = combo->DroppedWidth() - combo->fontMetrics().horizontalAdvance(QStringLiteral("bb"));
    EXPECT_GT(margin, 0);
    EXPECT_LT(combo->DroppedWidth(), combo->width()) << "computed even when narrower than the box";
    EXPECT_FALSE(combo->NeedsToolTip());
}

TEST(DialogToolBar, UpdatesCommandStatesOnlyWhileShownInItsDialog) {
    QWidget dialog;
    auto* bar = new CDialogToolBar(&dialog);
    QAction* handled = bar->addAction(QStringLiteral("Handled"));
    QAction* unhandled = bar->addAction(QStringLiteral("Unhandled"));
    bar->SetUpdateHandler(handled, [](QAction& action) { action.setEnabled(false); });
    // The strongest form of the call is used while the bar is hidden: even with true it returns 0
    // and leaves both actions enabled.
    EXPECT_EQ(bar->OnIdleUpdateCmdUI(true), 0);
    EXPECT_TRUE(handled->isEnabled()) << "not visible: nothing happens";
    dialog.show();
    // With false, an action that has a handler is updated by it and one without is left as it is;
    // with true, the one without is disabled.
    bar->OnIdleUpdateCmdUI(false);
    EXPECT_FALSE(handled->isEnabled());
    EXPECT_TRUE(unhandled->isEnabled());
    bar->OnIdleUpdateCmdUI(true);
    EXPECT_FALSE(unhandled->isEnabled());
}

}  // namespace
