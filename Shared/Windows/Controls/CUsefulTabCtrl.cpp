/*
 * Keeps a list of pages parallel to Qt's tabs, so that a tab index is also an index into pages_.
 * Clicks and SelectPage both end in currentChanged, whose handler sizes the pages, queues the
 * focus move and fires PageSelected. Pages must therefore enter through AddPage or InsertPage, not
 * through Qt's own insertTab.
 */
#include "Windows/Controls/CUsefulTabCtrl.h"

#include <QLineEdit>
#include <QPlainTextEdit>
#include <QStackedWidget>
#include <QTabBar>
#include <QTextEdit>
#include <QTimer>

#include "Sharewell/Log/RequirementCheck.h"
#include "Windows/Controls/ControlTexts.h"

CUsefulTabCtrl::CUsefulTabCtrl(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, [this](int index) { OnCurrentChanged(index); });
}

void CUsefulTabCtrl::AddPage(const std::string& text, QWidget* page) {
    InsertPage(static_cast<int>(pages_.size()), text, page);
}

// An index out of range is clamped: with two pages, 9 becomes 2 and -1 becomes 0.
void CUsefulTabCtrl::InsertPage(int index, const std::string& text, QWidget* page) {
    index = std::clamp(index, 0, static_cast<int>(pages_.size()));
    // Qt makes the first tab current inside insertTab, before pages_ holds its page. The flag
    // keeps OnCurrentChanged out meanwhile, so adding that page fires no PageSelected.
    inserting_ = true;
    insertTab(index, page, AnsiToQString(text));
    inserting_ = false;
    pages_.insert(pages_.begin() + index, page);
    LayOutPages();
}

void CUsefulTabCtrl::CheckSelection() {
    const int selection = currentIndex();
    RequirementCheck(selection == -1 || static_cast<std::size_t>(selection) < pages_.size(),
                     "sel == -1 || Asuint32( sel ) < m_wnds.size()", __FILE__, __LINE__);
}

void CUsefulTabCtrl::SelectPage(unsigned long index) {
    if (!RequirementCheck(index < pages_.size(), "index < m_wnds.size()", __FILE__, __LINE__)) return;
    CheckSelection();
    if (static_cast<int>(index) == currentIndex()) {
        // No change for Qt to report; the owner still hears of the selection.
        QTimer::singleShot(0, this, [this] { FocusPage(); });
        PageSelected(index);
        return;
    }
    setCurrentIndex(static_cast<int>(index));
}

QWidget* CUsefulTabCtrl::GetCurrentPage() const {
    const int selection = currentIndex();
    if (selection < 0 || static_cast<std::size_t>(selection) >= pages_.size()) return nullptr;
    return pages_[selection];
}

void CUsefulTabCtrl::OnCurrentChanged(int index) {
    if (inserting_ || index < 0) return;
    CheckSelection();
    LayOutPages();
    // Queued, so the focus moves once control is back in the event loop, after Qt has finished
    // switching; the timer is dropped if this control is destroyed first.
    QTimer::singleShot(0, this, [this] { FocusPage(); });
    PageSelected(static_cast<unsigned long>(index));
}

void CUsefulTabCtrl::FocusPage() {
    // Someone stepping through the tabs by keyboard keeps the focus there.
    if (tabBar()->hasFocus()) return;
    QWidget* page = GetCurrentPage();
    if (page == nullptr) {
        tabBar()->setFocus(Qt::TabFocusReason);
        return;
    }
    QWidget* target = nullptr;
    if ((page->focusPolicy() & Qt::TabFocus) != 0) {
        target = page;
    } else {
        // The focus chain is a ring through the whole window, so foreign widgets are skipped and
        // the walk ends on returning to the page.
        for (QWidget* next = page->nextInFocusChain(); next != nullptr && next != page;
             next = next->nextInFocusChain()) {
            if (page->isAncestorOf(next) && (next->focusPolicy() & Qt::TabFocus) != 0 && next->isEnabled() &&
                next->isVisibleTo(page)) {
                target = next;
                break;
            }
        }
        if (target == nullptr) target = tabBar();
    }
    target->setFocus(Qt::TabFocusReason);
    if (auto* edit = dynamic_cast<QLineEdit*>(target)) {
        // A line edit selects all its text on focus by Tab; without this, the next key typed would
        // replace it.
        edit->deselect();
        edit->setCursorPosition(0);
    } else if (auto* rich = dynamic_cast<QTextEdit*>(target)) {
        rich->moveCursor(QTextCursor::Start);
    } else if (auto* plain = dynamic_cast<QPlainTextEdit*>(target)) {
        plain->moveCursor(QTextCursor::Start);
    }
}

void CUsefulTabCtrl::LayOutPages() {
    const auto* stack = findChild<QStackedWidget*>(QString(), Qt::FindDirectChildrenOnly);
    if (stack == nullptr) return;
    // Qt's stack sizes just the page it shows, so hidden ones are sized here too.
    for (QWidget* page : pages_) page->setGeometry(stack->contentsRect());
}

void CUsefulTabCtrl::resizeEvent(QResizeEvent* event) {
    // The base class must resize the stack first, as LayOutPages reads its rectangle.
    QTabWidget::resizeEvent(event);
    LayOutPages();
}
