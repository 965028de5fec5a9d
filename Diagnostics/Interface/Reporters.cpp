/*
 * Turns test results into something visible, either as two LEDs and a details string or as
 * coloured text. Both reporters run their tests directly, treat code 0 as passed and let the
 * test's severity decide between failure and warning. They return counts, so the caller can total
 * several reporters. AppendColoredText does the writing for the text report and repaints after
 * each piece, because the event loop does not turn while tests run.
 */
#include "Diagnostics/Interface/Reporters.h"

#include <QScrollBar>
#include <QTextCursor>
#include <QTextDocument>

#include "Diagnostics/Interface/BrowserStart.h"

namespace {

QString Text(const std::string& text) { return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size())); }

}  // namespace

CLedReporter::CLedReporter(CMyEdit* titleBox, CLed* passLed, CLed* problemLed)
    : titleBox_(titleBox), passLed_(passLed), problemLed_(problemLed) {}

// test_ is set before Reset(), which reads its severity to choose the problem LED's colour. A null
// test gives an empty title and a dark red LED.
void CLedReporter::Attach(DiagnosticTest* test) {
    test_ = test;
    const QString title = Text(test ? test->Title() : std::string());
    titleBox_->setPlainText(title);
    // The row is at least as wide as its title, so that the window that
    // holds it shows every title whole.
    const int margins = 2 * (titleBox_->frameWidth() + static_cast<int>(titleBox_->document()->documentMargin())) + 8;
    titleBox_->setMinimumWidth(titleBox_->fontMetrics().horizontalAdvance(title) + margins);
    Reset();
}

void CLedReporter::Reset() {
    passLed_->SetLed(CLed::Green, CLed::Dark, CLed::Round);
    const bool red = !test_ || test_->IsFailureSeverity();
    problemLed_->SetLed(red ? CLed::Red : CLed::Yellow, CLed::Dark, CLed::Round);
}

// Lights an LED but darkens none, so call Reset() before a repeated run; otherwise a test that
// failed and now passes would show both LEDs lit. The counts hold at most a single problem, and
// details is appended to, so several rows can share one string.
TestCounts CLedReporter::RunTests(std::string& details) {
    TestCounts counts;
    if (!test_) return counts;
    const std::int32_t code = test_->Run();
    if (code == 0) {
        passLed_->SetLed(CLed::Green, CLed::Lit, CLed::Round);
        return counts;
    }
    if (test_->IsFailureSeverity()) {
        problemLed_->SetLed(CLed::Red, CLed::Lit, CLed::Round);
        counts.failures = 1;
    } else {
        problemLed_->SetLed(CLed::Yellow, CLed::Lit, CLed::Round);
        counts.warnings = 1;
    }
    details += "\r\n\r\nTest Failed: " + test_->Title() + "\r\nReason: " + test_->ResultText(code);
    return counts;
}

void CLedReporter::OpenHelpLink() const {
    if (test_ && !test_->HelpLink().empty()) OpenInBrowser(test_->HelpLink());
}

// Passed tests leave no line of their own. With no tests attached the loop does nothing and the
// report still says "Ok".
TestCounts CRichEditReporter::RunTests() {
    TestCounts counts;
    for (DiagnosticTest* test : tests_) {
        const std::int32_t code = test->Run();
        if (code == 0) continue;
        const std::string reason = test->ResultText(code);
        const bool failure = test->IsFailureSeverity();
        AppendColoredText(richEdit_, "\n[", kReportBlack);
        AppendColoredText(richEdit_, failure ? "FAILED" : "WARNING", failure ? kReportRed : kReportYellow);
        AppendColoredText(richEdit_, "]\n", kReportBlack);
        AppendColoredText(richEdit_, "Test Failed: " + test->Title() + "\n" + "Reason: " + reason + "\n", kReportBlack);
        ++(failure ? counts.failures : counts.warnings);
    }
    if (counts.NotPassed() == 0) AppendColoredText(richEdit_, "Ok", kReportBlack);
    AppendColoredText(richEdit_, "\n", kReportBlack);
    return counts;
}

void AppendColoredText(QTextEdit* richEdit, const std::string& text, const QColor& colour) {
    QString lines = Text(text);
    // The pair must be replaced first: "a\r\nb" becomes "a\nb", while replacing single '\r' first
    // would leave two breaks.
    lines.replace("\r\n", "\n");
    lines.replace('\r', '\n');
    QTextCursor cursor(richEdit->document());
    cursor.movePosition(QTextCursor::End);
    // The colour is given with each insertion, so black text after a red "FAILED" does not take on
    // the red.
    QTextCharFormat format;
    format.setForeground(colour);
    // Not undoable: the report is no one's edit.
    richEdit->document()->setUndoRedoEnabled(false);
    cursor.insertText(lines, format);
    richEdit->setTextCursor(cursor);
    richEdit->ensureCursorVisible();
    if (QScrollBar* bar = richEdit->verticalScrollBar()) bar->setValue(bar->maximum());
    richEdit->repaint();
}

void OpenInBrowser(const std::string& link, QWidget* parent) { BrowserStart::Open(link, parent); }
