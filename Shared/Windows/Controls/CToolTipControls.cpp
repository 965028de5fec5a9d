/*
 * Decides by measuring, at the moment of hovering, whether a text is cut off, and shows it whole
 * as a tooltip if so. Both controls share one margin and one test, so NeedsToolTip agrees with
 * what hovering does. The combo box uses the same margin to size its drop-down list.
 */
#include "Windows/Controls/CToolTipControls.h"

#include <QAbstractItemView>
#include <QHelpEvent>
#include <QStyle>
#include <QToolTip>
#include <algorithm>

namespace {

// Two frame edges, a vertical scroll bar and one average character: a text
// fits only when it and this margin are narrower than the control.
int TextMargin(const QWidget& control) {
    const QStyle* style = control.style();
    return 2 * style->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, &control) +
           style->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, &control) + control.fontMetrics().averageCharWidth();
}

// The comparison is strict: with a margin of 25 in a control 100 wide, a text of 74 fits, one of
// 75 does not.
bool TextFits(const QWidget& control, const QString& text) {
    return TextMargin(control) + control.fontMetrics().horizontalAdvance(text) < control.contentsRect().width();
}

// Call it for QEvent::ToolTip only, since the cast to QHelpEvent is unchecked.
bool ShowToolTipUnlessFits(QWidget& control, QEvent* event, const QString& text) {
    auto* help = static_cast<QHelpEvent*>(event);
    if (TextFits(control, text)) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    QToolTip::showText(help->globalPos(), text, &control, control.rect());
    return true;
}

}  // namespace

CToolTipStaticText::CToolTipStaticText(QWidget* parent) : QLabel(parent) {}
CToolTipStaticText::CToolTipStaticText(const QString& text, QWidget* parent) : QLabel(text, parent) {}

bool CToolTipStaticText::NeedsToolTip() const { return !TextFits(*this, text()); }

bool CToolTipStaticText::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return ShowToolTipUnlessFits(*this, event, text());
    return QLabel::event(event);
}

CToolTipComboBox::CToolTipComboBox(QWidget* parent) : QComboBox(parent) {}

bool CToolTipComboBox::NeedsToolTip() const { return !TextFits(*this, currentText()); }

// Without items this is the margin alone; a widest item of 200 and a margin of 25 give 225.
int CToolTipComboBox::DroppedWidth() const {
    int widest = 0;
    for (int i = 0; i < count(); ++i) widest = std::max(widest, fontMetrics().horizontalAdvance(itemText(i)));
    return TextMargin(*this) + widest;
}

void CToolTipComboBox::showPopup() {
    // The list is never narrower than the box itself.
    view()->setMinimumWidth(DroppedWidth());
    // The minimum has to be in place before the base class opens the list. Measuring at each
    // opening takes in items or fonts changed since.
    QComboBox::showPopup();
}

bool CToolTipComboBox::event(QEvent* event) {
    if (event->type() == QEvent::ToolTip) return ShowToolTipUnlessFits(*this, event, currentText());
    return QComboBox::event(event);
}
