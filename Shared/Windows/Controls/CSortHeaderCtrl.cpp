/*
 * Marks the sorted column with Qt's sort indicator and remembers column and direction, so the
 * owner can read back what SetSortImage last set. Tooltip texts come from a callback asked anew
 * for each tooltip event, so nothing here caches them.
 */
#include "Windows/Controls/CSortHeaderCtrl.h"

#include <QHelpEvent>
#include <QToolTip>
#include <utility>

#include "Windows/Controls/ControlTexts.h"

CSortHeaderCtrl::CSortHeaderCtrl(QWidget* parent) : QHeaderView(Qt::Horizontal, parent) {
    setSectionsClickable(true);
    setSectionsMovable(true);
    setHighlightSections(false);
    setStretchLastSection(false);
    // Columns may be dragged as narrow as the user likes, down to nothing.
    setMinimumSectionSize(0);
    setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
}

int CSortHeaderCtrl::SetSortImage(int column, bool ascending) {
    const int previous = sortColumn_;
    sortColumn_ = column;
    sortAscending_ = ascending;
    setSortIndicatorShown(true);
    // One arrow at a time: moving it clears the previous column's.
    setSortIndicator(column, ascending ? Qt::AscendingOrder : Qt::DescendingOrder);
    viewport()->update();
    return previous;
}

void CSortHeaderCtrl::SetColumnToolTipSource(std::function<std::string(int section)> source) {
    columnToolTip_ = std::move(source);
}

bool CSortHeaderCtrl::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) return QHeaderView::event(event);
    auto* help = static_cast<QHelpEvent*>(event);
    const int section = logicalIndexAt(help->pos());
    // Past the last section logicalIndexAt gives -1; that, a missing source and an empty answer
    // all end as "no tooltip".
    const std::string text = section >= 0 && columnToolTip_ ? columnToolTip_(section) : std::string();
    if (text.empty()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    // Qt hides the tip once the pointer leaves this rectangle, so one section's text never lingers
    // over its neighbour.
    const QRect rect(sectionViewportPosition(section), 0, sectionSize(section), height());
    QToolTip::showText(help->globalPos(), AnsiToQString(text), this, rect);
    return true;
}
