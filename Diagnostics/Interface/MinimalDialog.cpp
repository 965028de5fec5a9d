/*
 * Runs all checks in one pass and writes them into a single text box. The constructor configures
 * the test groups and attaches them to three reporters that share this box; RunAll then runs the
 * reporters one after another and adds up their counts to choose the closing sentence. The first
 * show in the process starts RunAll by itself, once the event loop gets its turn. The Full
 * Interface button ends this dialog and runs the tabbed one from within the click handler.
 */
#include "Diagnostics/Interface/MinimalDialog.h"

#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Diagnostics/Interface/ApplicationIcon.h"
#include "Diagnostics/Interface/MainDialog.h"

namespace {

bool minimalFirstIdleRunDone = false;

QTextEdit* MakeReport(QWidget* parent) {
    auto* report = new QTextEdit(parent);
    report->setReadOnly(true);
    report->setObjectName("report");
    return report;
}

}  // namespace

// Members are initialised in the order the class declares them: report_ comes before the
// reporters, so each of them receives the finished text box. The reporters keep plain pointers,
// which is why the box and the web-reports test live as long as the dialog does.
CMinimalDiagnosticDialog::CMinimalDiagnosticDialog(QWidget* parent)
    : QDialog(parent),
      report_(MakeReport(this)),
      serverReporter_(report_),
      servicesReporter_(report_),
      webReportsReporter_(report_) {
    setWindowTitle("VNTDiagnostics");
    setWindowIcon(DiagnosticsIcon());
    resize(520, 380);
    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    fullInterface_ = new QPushButton("Full Interface", this);
    fullInterface_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(fullInterface_);
    buttons->addStretch(1);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(report_, 1);
    layout->addLayout(buttons);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(fullInterface_, &QPushButton::clicked, this, [this] { OnFullInterface(); });

    // The tests are configured before they are attached and before anything can run them.
    server_.Configure();
    services_.Configure();
    ConfigureWebReportsTest(webReports_);
    server_.AttachAll(serverReporter_);
    services_.AttachAll(servicesReporter_);
    webReportsReporter_.Attach(&webReports_);
}

// Appends without clearing, so a second call writes a second report below the first. Each heading
// has no line break of its own: a group without problems continues it, giving "Testing
// server...Ok".
void CMinimalDiagnosticDialog::RunAll() {
    TestCounts totals;
    AppendColoredText(report_, "Testing server...", kReportBlack);
    totals += serverReporter_.RunTests();
    AppendColoredText(report_, "Testing services...", kReportBlack);
    totals += servicesReporter_.RunTests();
    if (AreWebReportsInstalled()) {
        AppendColoredText(report_, "Testing Web Reports...", kReportBlack);
        totals += webReportsReporter_.RunTests();
    } else {
        AppendColoredText(report_, "Web Reports not installed, skipping tests.", kReportBlack);
    }
    AppendColoredText(report_, "\r\n\r\nResult\r\n----------", kReportBlack);
    // Failures outrank warnings: 1 failure and 3 warnings give only the red sentence, 0 and 3 the
    // warning sentence, 0 and 0 the success sentence. A skipped web-reports check adds nothing to
    // either count.
    if (totals.failures > 0) {
        AppendColoredText(report_,
                          "\r\nOne or more failures were encountered during testing. The Vantrel Viravoziri system "
                          "may not function properly until these problems are resolved. Please view the Full "
                          "Interface for more details.",
                          kReportRed);
    } else if (totals.warnings > 0) {
        AppendColoredText(report_,
                          "\r\nOne or more warnings were encountered during testing. The Vantrel Viravoziri system "
                          "may or may not function properly. Please view the Full Interface for more details.",
                          kReportBlack);
    } else {
        AppendColoredText(report_, "\r\nAll tests completed successfully.", kReportBlack);
    }
}

void CMinimalDiagnosticDialog::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (minimalFirstIdleRunDone) return;
    minimalFirstIdleRunDone = true;
    // Run from the event loop rather than here, so the show finishes first; the repaint puts the
    // empty window on screen before RunAll blocks.
    QTimer::singleShot(0, this, [this] {
        repaint();
        RunAll();
    });
}

void CMinimalDiagnosticDialog::OnFullInterface() {
    // done() hides this dialog and sets its result, but a caller waiting in exec() gets that
    // result only after full.exec() returns, because the nested loop runs inside this handler. The
    // new dialog takes this one's parent, since this one is already hidden.
    done(kFullInterfaceResult);
    CVNTDiagnosticsDlg full(parentWidget());
    full.exec();
}

bool CMinimalDiagnosticDialog::HasRunAtFirstIdle() { return minimalFirstIdleRunDone; }
void CMinimalDiagnosticDialog::ForgetFirstIdleRun() { minimalFirstIdleRunDone = false; }
