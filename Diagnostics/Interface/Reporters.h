#pragma once
// The two reporters of the windows: CLedReporter drives one row of a page
// (title box, green pass LED, red or yellow problem LED), CRichEditReporter
// writes a coloured text report into a rich-text box.

#include <QColor>
#include <QString>
#include <QTextEdit>

#include <vector>

#include "Diagnostics/Checks/DiagnosticTest.h"
#include "Diagnostics/Controls/Led.h"
#include "Diagnostics/Controls/MyEdit.h"

// The report's colours (red, green, blue).
inline const QColor kReportBlack(0, 0, 0);
inline const QColor kReportRed(216, 0, 0);
inline const QColor kReportYellow(200, 200, 0);

class CLedReporter : public TestReporter {
public:
    CLedReporter(CMyEdit* titleBox, CLed* passLed, CLed* problemLed);

    // Shows the test's title and resets the LEDs.
    void Attach(DiagnosticTest* test) override;
    // Pass LED green and dark; problem LED dark, red when no test is attached
    // or the test has failure severity, else yellow.
    void Reset();
    // Runs the test and lights one LED; a test that did not pass appends
    // "\r\n\r\nTest Failed: " + title + "\r\nReason: " + its sentence.
    TestCounts RunTests(std::string& details);
    // Shows the test's help link in the default browser; nothing without one.
    void OpenHelpLink() const;

    DiagnosticTest* Test() const { return test_; }

private:
    CMyEdit* titleBox_;
    CLed* passLed_;
    CLed* problemLed_;
    DiagnosticTest* test_ = nullptr;
};

class CRichEditReporter : public TestReporter {
public:
    explicit CRichEditReporter(QTextEdit* richEdit) : richEdit_(richEdit) {}

    void Attach(DiagnosticTest* test) override { tests_.push_back(test); }
    // Every attached test in order; per problem "\n[" FAILED (red) or WARNING
    // (yellow) "]\n" and "Test Failed: " title "\nReason: " reason "\n"; "Ok"
    // when none; then "\n".
    TestCounts RunTests();

private:
    QTextEdit* richEdit_;
    std::vector<DiagnosticTest*> tests_;
};

// Appends the text at the end in the colour, changing nothing else, keeps
// the end in view and repaints at once, so a report grows visibly while
// later checks still run. Line ends ("\r\n", "\n", "\r") become line breaks.
void AppendColoredText(QTextEdit* richEdit, const std::string& text, const QColor& colour);

// Opens a link in the desktop's browser (BrowserStart); when none can be
// started, or the browser fails at its start, says so and why in a message
// box over the parent, with the address to open by hand.
void OpenInBrowser(const std::string& link, QWidget* parent = nullptr);
