#include "Windows/Controls/CInPlaceEdit.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <algorithm>
#include <optional>

#include "Windows/Controls/CMyListCtrl.h"
#include "Windows/Controls/ControlTexts.h"

namespace {

bool IsEditKey(const QKeyEvent& key) {
    return key.key() == Qt::Key_Return || key.key() == Qt::Key_Enter || key.key() == Qt::Key_Escape ||
           key.key() == Qt::Key_Delete || (key.modifiers() & Qt::ControlModifier) != 0;
}

}  // namespace

CInPlaceEdit::CInPlaceEdit(int item, int subItem, const std::string& initialText, CMyListCtrl& list, QWidget* parent)
    : QLineEdit(parent), item_(item), subItem_(subItem), list_(list) {
    setObjectName(QStringLiteral("InPlaceEdit4321"));
    setFont(list.font());
    setFrame(true);
    setText(AnsiToQString(initialText));
    setAttribute(Qt::WA_DeleteOnClose);
}

bool CInPlaceEdit::event(QEvent* event) {
    if (event->type() == QEvent::ShortcutOverride && IsEditKey(*static_cast<QKeyEvent*>(event))) {
        event->accept();
        return true;
    }
    return QLineEdit::event(event);
}

void CInPlaceEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
        case Qt::Key_Escape:
            cancelled_ = true;
            list_.setFocus(Qt::OtherFocusReason);
            return;
        case Qt::Key_Return:
        case Qt::Key_Enter: list_.setFocus(Qt::OtherFocusReason); return;
        default: break;
    }
    QLineEdit::keyPressEvent(event);
    if (!event->text().isEmpty()) WidenToText();
}

void CInPlaceEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    EndEdit();
}

void CInPlaceEdit::WidenToText() {
    const int textWidth = fontMetrics().horizontalAdvance(text());
    const QWidget* area = parentWidget();
    if (area == nullptr) return;
    QRect box = geometry();
    if (box.width() < textWidth + 5) {
        const int right = std::min(box.left() + textWidth + 5, area->rect().width());
        box.setWidth(std::max(box.width(), right - box.left()));
        setGeometry(box);
    }
}

void CInPlaceEdit::EndEdit() {
    if (ended_) return;
    ended_ = true;
    const std::optional<std::string> typed = cancelled_ ? std::nullopt : std::optional(QStringToAnsi(text()));
    list_.EndLabelEdit(item_, subItem_, typed);
    hide();
    deleteLater();
}
