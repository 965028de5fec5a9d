/*
 * Tests the report list on its own and the list that shows a model. The first fixture fills a list
 * by hand and gives it a clock the test moves, so sorting, typing, copying, colours and cell
 * editing run without waiting. The second puts one object behind the list as its data, keys,
 * selection, column settings and comparison, then checks both directions: user actions reach the
 * model, and model changes reach the list. Tests alter the model's rows directly, and the list
 * learns of it when they announce the change.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QDialog>
#include <QMenu>
#include <QPainter>
#include <QScrollBar>
#include <QShortcut>
#include <QVBoxLayout>
#include <QtTest/QTest>
#include <memory>
#include <optional>

#include "Windows/Controls/CInPlaceEdit.h"
#include "Windows/Controls/CModeledListCtrl.h"
#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/CSortHeaderCtrl.h"
#include "Windows/Controls/Testing/ListColumns.h"
#include "Windows/Controls/Testing/ModalDriver.h"

namespace {

using controls_test::SaveWindowGrab;

// Reads one column from top to bottom in the order shown, so comparing the result with a list of
// texts checks the sorting.
std::vector<std::string> Column(const CMyListCtrl& list, int column) {
    std::vector<std::string> texts;
    for (int row = 0; row < list.GetItemCount(); ++row) texts.push_back(list.GetItemText(row, column));
    return texts;
}

// A shown list with three columns and rows of names, sizes and dates.
class MyListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        list_ = new CMyListCtrl(window_.get());
        layout->addWidget(list_);
        list_->InsertColumn(0, "Name", Qt::AlignLeft, 120);
        list_->InsertColumn(1, "Size", Qt::AlignRight, 80);
        list_->InsertColumn(2, "Date", Qt::AlignLeft, 120);
        // The values are chosen so that simple text order gives the wrong answer: names of mixed
        // case, the sizes 9, 10 and 100 beside an empty one, and dates whose first number does not
        // follow time.
        const std::vector<std::vector<std::string>> rows = {{"alpha", "10", "3/15/2007"},
                                                            {"Apple", "9", "12/1/2007"},
                                                            {"apricot", "100", "1/2/2008"},
                                                            {"beta", "", "12/31/2007"}};
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const int row = list_->InsertItem(static_cast<int>(i), rows[i][0]);
            list_->SetItemText(row, 1, rows[i][1]);
            list_->SetItemText(row, 2, rows[i][2]);
            // The item data 100 to 103 names a row independently of its position; the colour test
            // relies on it.
            list_->SetItemData(row, 100 + i);
        }
        // The list asks this function for the time, so a test passes seconds by adding to now_.
        list_->SetTypeAheadClock([this] { return now_; });
        window_->resize(400, 300);
        window_->show();
        // Key events and focus checks need an active window; without it setFocus below would not
        // give the list the focus.
        QApplication::setActiveWindow(window_.get());
        list_->setFocus();
        QApplication::processEvents();
    }

    std::unique_ptr<QWidget> window_;
    CMyListCtrl* list_ = nullptr;
    TimeInterval now_ = TimeInterval::Seconds(1000);
};

TEST_F(MyListCtrlTest, ClickingTheSortedColumnFlipsTheDirectionAndResortKeepsIt) {
    list_->SortNatural(1, false);
    // Sizes are ordered as numbers, with the empty one before them; as text, "9" would come after
    // "100".
    EXPECT_EQ(Column(*list_, 1), (std::vector<std::string>{"", "9", "10", "100"}));
    EXPECT_TRUE(list_->GetHeader().IsSortAscending());
    list_->SortNatural(1, false);
    EXPECT_EQ(Column(*list_, 1), (std::vector<std::string>{"100", "10", "9", ""}));
    // Row 0 holds "100" at this moment. After it becomes "5", sorting again in the kept descending
    // direction gives 10, 9, 5 and the empty text.
    list_->SetItemText(0, 1, "5");
    list_->Resort();
    EXPECT_EQ(Column(*list_, 1), (std::vector<std::string>{"10", "9", "5", ""}));
    EXPECT_TRUE(list_->IsSortDescending());
    // A new column starts ascending.
    list_->SortNatural(2, false);
    // Dates are ordered by time: March 2007, 1 and 31 December 2007, January 2008. Comparing the
    // numbers from left to right would put 1/2/2008 first.
    EXPECT_EQ(Column(*list_, 2), (std::vector<std::string>{"3/15/2007", "12/1/2007", "12/31/2007", "1/2/2008"}));
    list_->SortByText(0, false);
    // Case is ignored here; by character codes "Apple" would stand before "alpha".
    EXPECT_EQ(Column(*list_, 0), (std::vector<std::string>{"alpha", "Apple", "apricot", "beta"}));
    EXPECT_EQ(list_->GetHeader().GetSortColumn(), 0);
    SaveWindowGrab(*window_, "report-list-sorted");
}

TEST_F(MyListCtrlTest, TypeAheadSearchesTheSortColumnWithinTheTypingDelay) {
    list_->SortByText(0, false);  // alpha, Apple, apricot, beta
    list_->SetItemSelected(1, true);
    // Row 1, "Apple", already matches "a", and the search begins with the selected row itself, so
    // the selection does not move up to "alpha".
    QTest::keyClicks(list_, QStringLiteral("a"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{1})) << "from the selected row on";
    now_ += TimeInterval::Seconds(1);
    QTest::keyClicks(list_, QStringLiteral("p"));
    now_ += TimeInterval::Seconds(2);
    // Two seconds after the "p" the search still goes on, so the text is now "apr", which "Apple"
    // no longer matches and "apricot" does.
    QTest::keyClicks(list_, QStringLiteral("r"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{2})) << "apr";
    EXPECT_EQ(list_->GetFocusedItem(), 2);
    // A letter no row continues with is dropped and the selection stays.
    now_ += TimeInterval::Seconds(1);
    QTest::keyClicks(list_, QStringLiteral("x"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{2}));
    now_ += TimeInterval::Seconds(1);
    // Five seconds have passed since the first letter and the search is still the same one, so the
    // delay is not counted from its beginning.
    QTest::keyClicks(list_, QStringLiteral("i"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{2})) << "apri still matches";
    // After the delay a new search begins, wrapping to the top.
    now_ += TimeInterval::Seconds(3);
    // Three seconds are past the delay, so "a" starts afresh. Row 2, "apricot", is selected and
    // matches, so it stays.
    QTest::keyClicks(list_, QStringLiteral("a"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{2}));
    now_ += TimeInterval::Seconds(3);
    QTest::keyClicks(list_, QStringLiteral("b"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{3}));
    now_ += TimeInterval::Seconds(3);
    // The search starts at row 3, "beta", finds no match there, goes on from the top and takes
    // "alpha"; the capital letter makes no difference.
    QTest::keyClicks(list_, QStringLiteral("A"));
    EXPECT_EQ(list_->GetSelectedItems(), (std::vector<int>{0})) << "wraps to the top";
}

TEST_F(MyListCtrlTest, CopySkipsTheTextOfHiddenColumnsButKeepsTheirTab) {
    // A width of 0 is how a column is hidden here.
    list_->GetHeader().resizeSection(1, 0);
    list_->SetItemText(0, 0, "al\tpha");
    // Row 3 is selected before row 0, yet the copied text has row 0 first: rows are copied in the
    // order of the list, not of selection.
    list_->SetItemSelected(3, true);
    list_->SetItemSelected(0, true);
    QTest::keyClick(list_, Qt::Key_C, Qt::ControlModifier);
    // The tab inside the name becomes four spaces, as a real one would start a new column. The
    // hidden size leaves just its tab, so each line still has three columns and the date stays in
    // the third.
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "al    pha\t\t3/15/2007\t\nbeta\t\t12/31/2007\t\n");
    QTest::keyClick(list_, Qt::Key_A, Qt::ControlModifier);
    // Ctrl+A adds the two rows that were not selected, which makes four.
    EXPECT_EQ(list_->GetSelectedItems().size(), 4U);
}

TEST_F(MyListCtrlTest, FittedColumnsShowTheirHeadingsAndCellsWholeAndNeverShrink) {
    // Column 3 is too narrow for its heading, and column 2 is made so below, while column 0 has
    // room to spare; the fit has to treat them differently.
    list_->InsertColumn(3, "Unmanaged Assets", Qt::AlignLeft, 40);
    list_->SetItemText(1, 3, "By Scan Point");
    list_->GetHeader().resizeSection(1, 0);  // hidden on purpose
    list_->GetHeader().resizeSection(2, 20);
    ASSERT_FALSE(controls_test::CutListTexts(*list_).empty()) << "cut before";
    list_->FitColumnsToContents();
    EXPECT_EQ(list_->GetHeader().sectionSize(1), 0) << "a 0-wide column stays hidden";
    // Column 1 gets back its 80 pixels before the list is searched for cut texts.
    list_->GetHeader().resizeSection(1, 80);
    EXPECT_EQ(controls_test::CutListTexts(*list_), std::vector<std::string>{});
    EXPECT_EQ(list_->GetHeader().sectionSize(0), 120) << "wide enough already: kept";
    // Room for the sort arrow beside the heading.
    list_->SortByText(3, false);
    const int fitted = list_->GetHeader().sectionSize(3);
    // The header's own size hint is the measure of the room the heading needs while the column is
    // sorted.
    EXPECT_GE(fitted, list_->GetHeader().sectionSizeHint(3));
    list_->SetItemText(1, 3, "x");
    list_->FitColumnsToContents();
    EXPECT_EQ(list_->GetHeader().sectionSize(3), fitted) << "never narrower";
    SaveWindowGrab(*window_, "list-fitted-columns");
}

TEST_F(MyListCtrlTest, DeletingAnItemRemovesOnlyItsColour) {
    // Colours belong to the item data, not to the row number: 100 is the data of row 0 and 101
    // that of row 1.
    list_->SetItemColor(100, RGB(200, 0, 0));
    list_->SetItemColor(101, RGB(0, 0, 200));
    ListCellColors colors;
    list_->SetCellColors(colors, 1, 0);
    EXPECT_EQ(colors.text, RGB(0, 0, 200));
    ASSERT_TRUE(list_->DeleteItem(0));
    // The former row 1 has moved up to row 0 and brings its blue along, because its data is still
    // 101.
    list_->SetCellColors(colors, 0, 0);
    EXPECT_EQ(colors.text, RGB(0, 0, 200));
    // Index 9 lies beyond the three rows left, so the row actually used is taken from the return
    // value.
    const int row = list_->InsertItem(9, "again");
    list_->SetItemData(row, 100);
    list_->SetCellColors(colors, row, 0);
    // The new row reuses data 100. Deleting the first row has also dropped its red, so the new row
    // gets the normal text colour.
    EXPECT_EQ(colors.text, GetSysColor(SystemColor::WindowText));
    list_->DeleteAllItems();
    EXPECT_EQ(list_->GetItemCount(), 0);
}

TEST_F(MyListCtrlTest, TheEmptyListShowsItsTextUntilAnItemComes) {
    list_->DeleteAllItems();
    list_->SetEmptyText("There are no items to show in this view.");
    // Counts the pixels that differ from the one at (2, 2), which stands for the background. It
    // tells whether something is drawn, not what; the point must therefore stay clear of any text.
    const auto textPixels = [this] {
        const QImage image = list_->viewport()->grab().toImage();
        const QColor background = image.pixelColor(2, 2);
        int differing = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) differing += image.pixelColor(x, y) != background;
        }
        return differing;
    };
    EXPECT_GT(textPixels(), 20);
    SaveWindowGrab(*window_, "report-list-empty");
    list_->InsertItem(0, "one");
    // Selection and current row are cleared so that no highlight or focus frame is counted along
    // with the item's text.
    list_->clearSelection();
    list_->setCurrentIndex(QModelIndex());
    const int withItem = textPixels();
    list_->DeleteAllItems();
    list_->SetEmptyText("");
    EXPECT_EQ(textPixels(), 0) << "no empty text: nothing is drawn";
    EXPECT_GT(withItem, 0);
}

TEST_F(MyListCtrlTest, AClickOnTheFocusedRowEditsOnlyTheChosenColumns) {
    list_->EditableColumns() = {1};
    // Keeps each end of an edit in order: a text when it was accepted, no value when it was
    // cancelled.
    std::vector<std::optional<std::string>> ends;
    const ScopedSignalConnection connection =
        list_->EndLabelEdit.connect([&ends](int item, int subItem, const std::optional<std::string>& text) {
            EXPECT_EQ(item, 1);
            EXPECT_EQ(subItem, 1);
            ends.push_back(text);
        });
    const auto cellCentre = [this](int row, int column) {
        return list_->visualRect(list_->model()->index(row, column)).center();
    };
    // Row 1 is not focused yet, so this click only moves the focus there, even though its column
    // may be edited. The next clicks hit the focused row but columns that may not.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    EXPECT_EQ(list_->findChild<CInPlaceEdit*>(), nullptr) << "the first click only focuses the row";
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
    EXPECT_EQ(list_->findChild<CInPlaceEdit*>(), nullptr) << "the first column is never edited";
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cellCentre(1, 2));
    EXPECT_EQ(list_->findChild<CInPlaceEdit*>(), nullptr) << "not an editable column";

    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cellCentre(1, 0));
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, cellCentre(1, 1));
    CInPlaceEdit* edit = list_->findChild<CInPlaceEdit*>();
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->text().toStdString(), "9");
    // The old text is wholly selected when the box opens, so typing replaces it: the result below
    // is "42" and not "942".
    EXPECT_EQ(edit->selectedText().toStdString(), "9");
    QTest::keyClicks(edit, QStringLiteral("42"));
    QTest::keyClick(edit, Qt::Key_Return);
    QApplication::processEvents();
    ASSERT_EQ(ends.size(), 1U);
    EXPECT_EQ(ends[0], std::optional<std::string>("42"));
    // Accepting an edit only fires the signal. The cell keeps its text until the receiver writes
    // the new one, so a handler that does nothing loses the input.
    EXPECT_EQ(list_->GetItemText(1, 1), "9") << "the owner decides whether to store it";

    edit = list_->EditSubLabel(1, 1);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("7"));
    QTest::keyClick(edit, Qt::Key_Escape);
    ASSERT_EQ(ends.size(), 2U);
    // Escape is reported too, but without a value, so a receiver can tell a cancelled edit from
    // one that was emptied.
    EXPECT_EQ(ends[1], std::nullopt);

    edit = list_->EditSubLabel(1, 1);
    ASSERT_NE(edit, nullptr);
    QTest::keyClicks(edit, QStringLiteral("8"));
    // Losing the focus accepts the text as Enter does; only Escape drops it.
    window_->setFocus();  // a click elsewhere
    ASSERT_EQ(ends.size(), 3U);
    EXPECT_EQ(ends[2], std::optional<std::string>("8"));
    QApplication::processEvents();
    EXPECT_EQ(list_->findChild<CInPlaceEdit*>(), nullptr) << "each box goes after its one notification";

    // Exactly 4 pixels is the largest width still refused.
    list_->GetHeader().resizeSection(2, 4);
    EXPECT_EQ(list_->EditSubLabel(1, 2), nullptr) << "columns of 4 pixels or less are not edited";
    // There is no column 7 and no row 17; both give null instead of a box, so callers have to
    // check the result.
    EXPECT_EQ(list_->EditSubLabel(1, 7), nullptr);
    EXPECT_EQ(list_->EditSubLabel(17, 1), nullptr);
}

TEST_F(MyListCtrlTest, TheEditBoxWidensToItsTextButNeverPastTheListOrNarrower) {
    CInPlaceEdit* edit = list_->EditSubLabel(0, 1);
    ASSERT_NE(edit, nullptr);
    const int start = edit->width();
    // The first letter replaces the selected "10", so the box holds just the typed text
    // afterwards.
    QTest::keyClicks(edit, QStringLiteral("a much longer value than the column holds"));
    const int text = edit->fontMetrics().horizontalAdvance(edit->text());
    EXPECT_GT(edit->width(), start);
    EXPECT_LE(edit->geometry().left() + edit->width(), list_->viewport()->width());
    // Either the box has at least 5 pixels more than its text needs, or it has reached the right
    // edge of the list and could not grow further.
    EXPECT_TRUE(edit->width() >= text + 5 || edit->geometry().left() + edit->width() == list_->viewport()->width());
    const int widest = edit->width();
    // The typed text has 41 characters. Taking away 30 leaves a short one, which would show any
    // shrinking clearly.
    for (int i = 0; i < 30; ++i) QTest::keyClick(edit, Qt::Key_Backspace);
    EXPECT_EQ(edit->width(), widest) << "never narrower";
    SaveWindowGrab(*window_, "report-list-cell-editor");
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(MyListCtrlTest, CtrlKeysAndDeleteActOnTheEditBoxEvenWithDialogShortcuts) {
    int shortcutHits = 0;
    // These stand for a dialog's own commands. A window-wide shortcut takes a key before the
    // focused widget does, unless that widget claims it first, so the box has to claim Ctrl+C and
    // Delete.
    auto* copyShortcut = new QShortcut(QKeySequence::Copy, window_.get());
    auto* deleteShortcut = new QShortcut(QKeySequence(Qt::Key_Delete), window_.get());
    QObject::connect(copyShortcut, &QShortcut::activated, [&shortcutHits] { ++shortcutHits; });
    QObject::connect(deleteShortcut, &QShortcut::activated, [&shortcutHits] { ++shortcutHits; });
    CInPlaceEdit* edit = list_->EditSubLabel(2, 2);
    ASSERT_NE(edit, nullptr);
    QTest::keyClick(edit, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "1/2/2008");
    // The whole text is selected from the opening of the box, so a single Delete empties it.
    QTest::keyClick(edit, Qt::Key_Delete);
    EXPECT_EQ(edit->text().toStdString(), "");
    EXPECT_EQ(shortcutHits, 0);
    // Pastes what Ctrl+C put on the clipboard above, which brings the date back.
    QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(edit->text().toStdString(), "1/2/2008");
    QTest::keyClick(edit, Qt::Key_Escape);
}

TEST_F(MyListCtrlTest, HitTestFindsTheRowAndColumnUnderAPoint) {
    int subItem = -1;
    const QRect cell = list_->visualRect(list_->model()->index(2, 1));
    EXPECT_EQ(list_->HitTestCell(cell.center(), subItem), 2);
    EXPECT_EQ(subItem, 1);
    // This point lies below the last of the four rows. The result is -1, and the column is set to
    // 0 instead of keeping the 1 from the call before.
    EXPECT_EQ(list_->HitTestCell(QPoint(5, list_->viewport()->height() - 2), subItem), -1);
    EXPECT_EQ(subItem, 0);
    // Moves the last column to the front. The order lists the column shown at each position, so it
    // reads 2, 0, 1.
    list_->GetHeader().moveSection(2, 0);
    EXPECT_EQ(list_->GetColumnOrder(), (std::vector<int>{2, 0, 1}));
}

// A model of rows with three columns; what the modeled list shows.
class RowsModel : public DefaultListCtrlModel,
                  public ListCtrlMap<int>,
                  public DefaultListCtrlSelectionModel<int>,
                  public DefaultListCtrlColumnSettingsModel,
                  public ListCtrlComparator {
public:
    // One line of the model. The key identifies it when lines are added, removed or moved; the
    // index does not.
    struct Row {
        int key;
        std::string name;
        std::string value;
        std::string note;
    };

    // The selection part is given this same object. The data and key parts stand before it in the
    // list of bases, so they are already constructed at this point.
    RowsModel() : DefaultListCtrlSelectionModel<int>(*this, *this) {}

    // Public so that tests can edit it directly. Nothing is announced by that: the list learns of
    // it through Changed or ColumnsChanged.
    std::vector<Row> rows;
    bool alwaysTip = false;

    unsigned long GetItemCount() override { return static_cast<unsigned long>(rows.size()); }
    unsigned long GetColumnCount() override { return 3; }
    std::string GetColumnName(unsigned long column) override {
        // A column above 2 throws here, so a wrong column number fails the test instead of showing
        // another text.
        return std::vector<std::string>{"Name", "Value", "Note"}.at(column);
    }
    std::string GetText(unsigned long item, unsigned long column) override {
        const Row& row = rows.at(item);
        return column == 0 ? row.name : (column == 1 ? row.value : row.note);
    }
    COLORREF GetTextColor(unsigned long item, unsigned long) override {
        // The name "red" is the switch for the colour, so a test colours a row by renaming it.
        return rows.at(item).name == "red" ? RGB(200, 0, 0) : RGB(0, 0, 0);
    }
    bool AlwaysShowToolTip(unsigned long, unsigned long) override { return alwaysTip; }
    std::string GetColumnToolTip(unsigned long column) override { return column == 1 ? "The value" : ""; }
    std::string GetEmptyText() override { return "No rows"; }
    int GetKey(unsigned long item) override { return rows.at(item).key; }
    bool IsLess(unsigned long column, unsigned long a, unsigned long b) override {
        // Compares the texts character by character, so numbers are ordered as text; the values 0
        // to 2 used here have one digit and are not affected.
        return GetText(a, column) < GetText(b, column);
    }
};

class ModeledListCtrlTest : public testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < 10; ++i) {
            // The ten rows are named "j" down to "a", have the keys 1 to 10 and the values 0, 1, 2
            // in turn. The first row is thus key 1, "j", "0" and the last key 10, "a", "0".
            model_.rows.push_back({i + 1, std::string(1, static_cast<char>('j' - i)), std::to_string(i % 3), ""});
        }
        window_ = std::make_unique<QWidget>();
        auto* layout = new QVBoxLayout(window_.get());
        // The same object is passed for all four roles.
        list_ = new CModeledListCtrl(model_, model_, model_, model_, window_.get());
        layout->addWidget(list_);
        window_->resize(420, 320);
        window_->show();
        QApplication::setActiveWindow(window_.get());
        QApplication::processEvents();
    }

    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (int row = 0; row < list_->GetItemCount(); ++row) names.push_back(list_->GetItemText(row, 0));
        return names;
    }
    std::set<unsigned long> ShownSelection() const {
        std::set<unsigned long> items;
        // The selected rows are positions on the screen; they are turned into model items so that
        // they can be compared with the model's selection.
        for (const int row : list_->GetSelectedItems()) items.insert(list_->ItemOfRow(row));
        return items;
    }
    // Each click lands elsewhere in the section, so that two are never a
    // double click.
    void ClickHeader(int section) {
        QHeaderView& header = list_->GetHeader();
        // Successive clicks land 30, 50, 70 and then 10 pixels into the section, so a clicked
        // section has to be wider than 70.
        clicks_ = (clicks_ + 1) % 4;
        QTest::mouseClick(header.viewport(), Qt::LeftButton, {},
                          QPoint(header.sectionViewportPosition(section) + 10 + 20 * clicks_, header.height() / 2));
    }
    int clicks_ = 0;

    // Declared before window_ and so destroyed after it: the list goes while the model it was
    // given still exists.
    RowsModel model_;
    std::unique_ptr<QWidget> window_;
    CModeledListCtrl* list_ = nullptr;
};

TEST_F(ModeledListCtrlTest, HeaderClicksSortDescendingThenAscendingThenByASecondColumn) {
    EXPECT_EQ(Names().front(), "j") << "model order while unsorted";
    ClickHeader(0);
    EXPECT_EQ(Names(), (std::vector<std::string>{"j", "i", "h", "g", "f", "e", "d", "c", "b", "a"}));
    // The second click on the same header reverses the order.
    ClickHeader(0);
    EXPECT_EQ(Names().front(), "a");
    ClickHeader(1);
    EXPECT_EQ(model_.GetSortColumn(), 1UL);
    // The column sorted before becomes the secondary one and decides between equal values.
    EXPECT_EQ(model_.GetSecondarySortColumn(), 0UL);
    // Value ascending, ties by name ascending.
    EXPECT_EQ(Names(), (std::vector<std::string>{"a", "d", "g", "j", "c", "f", "i", "b", "e", "h"}));
    EXPECT_EQ(list_->GetHeader().GetSortColumn(), 1);
    EXPECT_TRUE(list_->GetHeader().IsSortAscending());
    SaveWindowGrab(*window_, "modeled-list-sorted");
}

TEST_F(ModeledListCtrlTest, TheShownSelectionIsTheModelsBothWays) {
    // The items are partly single and partly neighbours (3, 4, 5), so the list has to show
    // separate rows as well as a run.
    model_.SetSelected({1, 3, 4, 5, 7, 9}, true);
    EXPECT_EQ(ShownSelection(), (std::set<unsigned long>{1, 3, 4, 5, 7, 9}));
    model_.SelectAll(false);
    model_.SetSelected({0, 2, 4, 6, 8}, true);
    model_.ListCtrlModel::Changed();  // a full refresh: five of ten selected
    EXPECT_EQ(ShownSelection(), (std::set<unsigned long>{0, 2, 4, 6, 8}));

    // A click without modifiers replaces the five selected rows by the clicked one, and the model
    // has to follow with selection and focus.
    QTest::mouseClick(list_->viewport(), Qt::LeftButton, {}, list_->visualRect(list_->model()->index(3, 0)).center());
    EXPECT_EQ(model_.GetSelectedCount(), 1UL);
    EXPECT_TRUE(model_.IsSelected(list_->ItemOfRow(3)));
    EXPECT_TRUE(model_.IsFocused(list_->ItemOfRow(3)));
    QTest::keyClick(list_, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(model_.GetSelectedCount(), 10UL);
    EXPECT_EQ(ShownSelection().size(), 10U);

    // The selection follows the keys when rows go.
    model_.rows.erase(model_.rows.begin());
    model_.ListCtrlModel::Changed();
    EXPECT_EQ(list_->GetItemCount(), 9);
    EXPECT_EQ(ShownSelection().size(), 9U);
}

TEST_F(ModeledListCtrlTest, ChangesOfOtherColumnsKeepTheOrder) {
    ClickHeader(0);
    ClickHeader(0);  // name ascending
    // Sorted by name, row 9 ("a") is shown first and row 0 ("j") last. The new names reverse what
    // their places should be.
    model_.rows[0].name = "a0";
    model_.rows[9].name = "z";
    // Only the value column is announced as changed, and the sorting does not depend on it, so the
    // rows stay where they are while the new names appear.
    model_.ColumnsChanged({1});
    EXPECT_EQ(Names().front(), "z") << "repainted, not resorted";
    EXPECT_EQ(Names().back(), "a0");
    // Now the sort column itself is announced, which makes the list sort again.
    model_.ColumnsChanged({0});
    EXPECT_EQ(Names().front(), "a0");
    EXPECT_EQ(Names().back(), "z");
}

TEST_F(ModeledListCtrlTest, TheColumnMenuNeverHidesTheLastVisibleColumn) {
    std::unique_ptr<QMenu> menu = list_->MakeColumnMenu();
    ASSERT_EQ(menu->actions().size(), 3);
    EXPECT_TRUE(menu->actions()[1]->isChecked());
    // A menu choice is the column's number plus one: 1 is Name, 2 Value, 3 Note. Choosing it turns
    // the column's visibility over.
    list_->ApplyColumnMenuChoice(2);  // hide Value
    list_->ApplyColumnMenuChoice(3);  // hide Note
    EXPECT_EQ(list_->DisplayColumns(), (std::vector<unsigned long>{0}));
    EXPECT_EQ(list_->GetColumnCount(), 1);
    list_->ApplyColumnMenuChoice(1);
    EXPECT_TRUE(model_.IsColumnVisible(0)) << "the only visible column stays";
    // Note comes back while Value stays hidden, so display column 1 is model column 2. The two
    // numberings differ as soon as a column is hidden or moved.
    list_->ApplyColumnMenuChoice(3);
    EXPECT_EQ(list_->DisplayColumns(), (std::vector<unsigned long>{0, 2}));
    EXPECT_EQ(list_->model()->headerData(1, Qt::Horizontal).toString().toStdString(), "Note");

    // A right click on the header offers the same menu.
    controls_test::ModalDriver driver;
    // The step has to be queued before the menu opens, as it acts on the menu while that is up.
    driver.Then([](QWidget& window) {
        auto* shown = dynamic_cast<QMenu*>(&window);
        ASSERT_NE(shown, nullptr);
        // The second entry is Value, still hidden from above, so choosing it shows the column
        // again.
        shown->setActiveAction(shown->actions()[1]);
        QTest::keyClick(shown, Qt::Key_Return);
    });
    QHeaderView& header = list_->GetHeader();
    const QPoint point(header.sectionViewportPosition(0) + 5, header.height() / 2);
    header.customContextMenuRequested(point);
    // No step left means that the menu really appeared; otherwise the checks inside the step would
    // never have run.
    EXPECT_EQ(driver.StepsLeft(), 0U);
    EXPECT_TRUE(model_.IsColumnVisible(1));
}

TEST_F(ModeledListCtrlTest, LongCellTextsGetATooltipCutAfter27Lines) {
    std::string forty;
    for (int i = 0; i < 40; ++i) forty += "line " + std::to_string(i) + "\n";
    model_.rows[0].note = forty;
    std::string twentyEight;
    for (int i = 0; i < 28; ++i) twentyEight += "row " + std::to_string(i) + "\r\n";
    model_.rows[1].note = twentyEight;
    model_.ListCtrlModel::Changed();
    const std::optional<std::string> cut = list_->CellToolTip(0, 2);
    ASSERT_TRUE(cut);
    EXPECT_EQ(cut->substr(cut->size() - 5), "<...>");
    EXPECT_EQ(std::count(cut->begin(), cut->end(), '\n'), 27);
    // A text of 28 lines is still shown whole and with its line ends unchanged, so the cut does
    // not begin right after 27.
    EXPECT_EQ(list_->CellToolTip(1, 2), std::optional<std::string>(twentyEight));
    EXPECT_EQ(list_->CellToolTip(2, 0), std::nullopt) << "a text that fits has none";
    model_.alwaysTip = true;
    // The same short cell now has a tooltip, because the model asks for one whether the text fits
    // or not.
    EXPECT_EQ(list_->CellToolTip(2, 0), std::optional<std::string>("h"));
}

TEST_F(ModeledListCtrlTest, DraggingAndResizingColumnsIsStoredInTheSettings) {
    QHeaderView& header = list_->GetHeader();
    header.moveSection(2, 0);
    QApplication::processEvents();
    // The user's drag has reached the settings, which now place Note before Name.
    EXPECT_TRUE(model_.IsColumnBefore(2, 0));
    EXPECT_EQ(list_->DisplayColumns(), (std::vector<unsigned long>{2, 0, 1}));
    EXPECT_EQ(list_->model()->headerData(0, Qt::Horizontal).toString().toStdString(), "Note");
    // The header counts display columns, the settings count model columns: section 1 is model
    // column 0, so the 155 pixels must be stored there.
    header.resizeSection(1, 155);  // display column 1 is Name now
    QApplication::processEvents();
    EXPECT_EQ(model_.GetColumnWidth(0), 155);
    // The other direction: a width set in the model for column 1 shows on section 2, where Value
    // stands after the move.
    model_.SetColumnWidth(1, 77);
    EXPECT_EQ(header.sectionSize(2), 77);
}

TEST_F(ModeledListCtrlTest, FittedColumnsShowTheirTextsWholeAndTheWidthsAreStored) {
    model_.rows[2].note = "A note much longer than a hundred pixels";
    // Ten pixels are too few for the heading "Value", and the long note overflows its column too,
    // so both kinds of text start out cut.
    model_.SetColumnWidth(1, 10);
    model_.ListCtrlModel::Changed();
    ASSERT_FALSE(controls_test::CutListTexts(*list_).empty()) << "cut before";
    list_->FitColumnsToContents();
    QApplication::processEvents();
    EXPECT_EQ(controls_test::CutListTexts(*list_), std::vector<std::string>{});
    // No column has been moved or hidden here, so section 2 is model column 2 and the two widths
    // can be compared directly.
    EXPECT_EQ(model_.GetColumnWidth(2), list_->GetHeader().sectionSize(2));
    EXPECT_GT(model_.GetColumnWidth(2), 100);
}

TEST_F(ModeledListCtrlTest, ColoursEmptyTextAndColumnTooltipsComeFromTheModel) {
    model_.rows[4].name = "red";
    model_.ListCtrlModel::Changed();
    ListCellColors colors;
    // The list is unsorted, so row 4 is also item 4 of the model.
    list_->SetCellColors(colors, 4, 0);
    EXPECT_EQ(colors.text, RGB(200, 0, 0));
    EXPECT_EQ(list_->GetEmptyText(), "No rows");
    int rightClicks = 0;
    const ScopedSignalConnection counted = list_->RightClicked.connect([&rightClicks] { ++rightClicks; });
    // The signal is raised directly instead of through a mouse event; the list has to pass it on
    // exactly once.
    list_->customContextMenuRequested(QPoint(5, 5));
    EXPECT_EQ(rightClicks, 1);
    model_.rows.clear();
    // After the rows are cleared the list still has its old count until this call, so nothing may
    // read cells in between.
    model_.ListCtrlModel::Changed();
    EXPECT_EQ(list_->GetItemCount(), 0);
    SaveWindowGrab(*window_, "modeled-list-empty");
}

}  // namespace
