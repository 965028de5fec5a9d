#include "Diagnostics/Controls/MyEdit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QScrollBar>

CMyEdit::CMyEdit(Lines lines, QWidget* parent) : QPlainTextEdit(parent) {
    setReadOnly(true);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    if (lines == Lines::Single) {
        setLineWrapMode(QPlainTextEdit::NoWrap);
        setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        const int height = QFontMetrics(font()).lineSpacing() + 2 * (frameWidth() + 4);
        setFixedHeight(height);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    elapsed_ = [this] { return stopwatch_.elapsed(); };
}

void CMyEdit::SelectAllAndShowCaret() {
    selectAll();
    ensureCursorVisible();
}

void CMyEdit::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_A && (event->modifiers() & Qt::ControlModifier)) {
        SelectAllAndShowCaret();
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void CMyEdit::mouseDoubleClickEvent(QMouseEvent* event) {
    stopwatch_.start();
    stopwatchRunning_ = true;
    doubleClickPoint_ = event->position().toPoint();
    QPlainTextEdit::mouseDoubleClickEvent(event);
}

void CMyEdit::mousePressEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton && stopwatchRunning_) {
        stopwatchRunning_ = false;
        const qint64 elapsed = elapsed_();
        if (elapsed <= QApplication::doubleClickInterval() / 2 && event->position().toPoint() == doubleClickPoint_) {
            SelectAllAndShowCaret();
            event->accept();
            return;
        }
    }
    QPlainTextEdit::mousePressEvent(event);
}
