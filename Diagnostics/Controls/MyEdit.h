#pragma once
// CMyEdit: the read-only edit box of titles and results. Ctrl+A selects the
// whole text, and so does a third click that follows a double click at the
// same point within half the double-click time; otherwise it is a standard
// edit box. A single-line box shows one line without scroll bars.

#include <QElapsedTimer>
#include <QPlainTextEdit>
#include <QPoint>

#include <functional>

class CMyEdit : public QPlainTextEdit {
public:
    enum class Lines { Single, Multiple };

    explicit CMyEdit(Lines lines = Lines::Single, QWidget* parent = nullptr);

    // The stopwatch's time since the double click in milliseconds; the
    // default reads a running steady clock. Tests give their own.
    void SetElapsedClock(std::function<qint64()> clock) { elapsed_ = std::move(clock); }

    bool IsStopwatchRunning() const { return stopwatchRunning_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void SelectAllAndShowCaret();

    QElapsedTimer stopwatch_;
    bool stopwatchRunning_ = false;
    QPoint doubleClickPoint_;
    std::function<qint64()> elapsed_;
};
