/*
 * Builds the three test pages on a shared base that owns the rows, the results box and the details
 * text. Each page's constructor lays out its widgets, configures its tests and hands them to
 * AddRows, which gives every test a row with its own reporter. RunTests on a page updates its
 * header line, if it has one, and then leaves the work to RunRows. RunRows passes one string
 * through all reporters and shows it when the last test has finished.
 */
#include "Diagnostics/Interface/TestPages.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "Diagnostics/Checks/InstallationSettings.h"
#include "Diagnostics/Checks/ServiceState.h"

namespace {

QString Utf8Text(const std::string& text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The root server's status pages, read with the port at the click.
std::string RootServerPage(const std::string& path) { return "http://127.0.0.1:" + GetServerPort() + path; }

}  // namespace

// Creates the results box but places it nowhere; each derived page adds it to its own layout,
// below the rows.
TestRowsPage::TestRowsPage(QWidget* parent) : CDialogTab(parent) {
    resultsBox_ = new CMyEdit(CMyEdit::Lines::Multiple, this);
    resultsBox_->setObjectName("resultsBox");
}

void TestRowsPage::AddRows(QGridLayout* grid, int firstGridRow, const std::vector<DiagnosticTest*>& tests) {
    for (DiagnosticTest* test : tests) {
        TestRow row;
        row.passLed = new CLed(this);
        row.problemLed = new CLed(this);
        row.titleBox = new CMyEdit(CMyEdit::Lines::Single, this);
        row.helpButton = new CHelpLinkButton(this);
        // Numbering starts at 1 and goes on from the rows already present. On an empty page with
        // firstGridRow 0, the third test gets index 3, the name "passLed3" and grid row 2.
        const int index = static_cast<int>(rows_.size()) + 1;
        row.passLed->setObjectName(QString("passLed%1").arg(index));
        row.problemLed->setObjectName(QString("problemLed%1").arg(index));
        row.titleBox->setObjectName(QString("titleBox%1").arg(index));
        row.helpButton->setObjectName(QString("helpButton%1").arg(index));
        const int gridRow = firstGridRow + index - 1;
        grid->addWidget(row.passLed, gridRow, 0);
        grid->addWidget(row.problemLed, gridRow, 1);
        grid->addWidget(row.titleBox, gridRow, 2);
        grid->addWidget(row.helpButton, gridRow, 3);
        row.helpButton->SetToolTipText(Utf8Text(test->HelpLink()));
        row.reporter = std::make_unique<CLedReporter>(row.titleBox, row.passLed, row.problemLed);
        row.reporter->Attach(test);
        // The click handler captures the reporter's address, not the row: row is a local that is
        // moved into rows_, and the vector may move its elements as it grows, while the reporter
        // on the heap stays where it is.
        CLedReporter* reporter = row.reporter.get();
        connect(row.helpButton, &QAbstractButton::clicked, this, [reporter] { reporter->OpenHelpLink(); });
        rows_.push_back(std::move(row));
    }
    grid->setColumnStretch(2, 1);
}

void TestRowsPage::RunRows() {
    // All rows go dark before the first test runs, so no LED from an earlier run can pass for a
    // new result.
    for (TestRow& row : rows_) row.reporter->Reset();
    resultsBox_->clear();
    resultsBox_->repaint();
    details_.clear();
    int notPassed = 0;
    for (TestRow& row : rows_) notPassed += row.reporter->RunTests(details_).NotPassed();
    const int total = static_cast<int>(rows_.size());
    // Built from the not-passed count, warnings included: 12 rows with 1 failure and 1 warning
    // give "10 out of 12 tests passed".
    details_ += "\r\n\r\nResult\r\n----------\r\n" + std::to_string(total - notPassed) + " out of " +
                std::to_string(total) + " tests passed";
    while (details_.starts_with("\r\n")) details_.erase(0, 2);
    QString shown = Utf8Text(details_);
    shown.replace("\r\n", "\n");
    resultsBox_->setPlainText(shown);
}

CServerTab::CServerTab(QWidget* parent) : TestRowsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    accountLine_ = new CMyEdit(CMyEdit::Lines::Single, this);
    accountLine_->setObjectName("accountLine");
    layout->addWidget(accountLine_);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addWidget(resultsBox_, 1);
    // AddRows reads titles, help links and severities at once, so the group must be configured
    // before it; the same order holds in the other two pages.
    group_.Configure();
    AddRows(grid, 0, group_.Tests());
}

void CServerTab::RunTests() {
    std::string account = GetServiceAccountName(kRootServerServiceChecked);
    // Windows writes a local account as ".\name"; only the name is shown, so ".\operator" becomes
    // "operator". A domain account keeps its prefix. The account is read again at each run, so
    // Refresh picks up a change.
    if (account.starts_with(".\\")) account.erase(0, 2);
    accountLine_->setPlainText(Utf8Text("Server logged in as: " + account));
    RunRows();
}

CServicesTab::CServicesTab(QWidget* parent) : TestRowsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    auto* buttons = new QHBoxLayout;
    gatherStatusButton_ = new QPushButton("View Mirror Gather Service Status", this);
    downloadStatusButton_ = new QPushButton("View Mirror Download Status", this);
    // Keeps a focused status button from becoming the dialog's default button and taking Enter
    // from Close.
    gatherStatusButton_->setAutoDefault(false);
    downloadStatusButton_->setAutoDefault(false);
    buttons->addWidget(gatherStatusButton_);
    buttons->addWidget(downloadStatusButton_);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    layout->addWidget(resultsBox_, 1);
    group_.Configure();
    AddRows(grid, 0, group_.Tests());
    connect(gatherStatusButton_, &QPushButton::clicked, this,
            [this] { OpenInBrowser(RootServerPage("/cgi-bin/vivazododuvo/vntgathermirrornew.exe"), this); });
    connect(downloadStatusButton_, &QPushButton::clicked, this,
            [this] { OpenInBrowser(RootServerPage("/cgi-bin/vivazododuvo/vntmirrorrequest.exe"), this); });
}

void CServicesTab::RunTests() { RunRows(); }

CWebReportsTab::CWebReportsTab(QWidget* parent) : TestRowsPage(parent) {
    auto* layout = new QVBoxLayout(this);
    statusLine_ = new QLabel(this);
    statusLine_->setObjectName("statusLine");
    layout->addWidget(statusLine_);
    auto* grid = new QGridLayout;
    layout->addLayout(grid);
    layout->addWidget(resultsBox_, 1);
    ConfigureWebReportsTest(webReportsTest_);
    AddRows(grid, 0, {&webReportsTest_});
}

// Without an installation the rows and the results box stay as they were, including results of an
// earlier run. The installation is looked up at each call, so Refresh notices when it appears.
void CWebReportsTab::RunTests() {
    const bool installed = AreWebReportsInstalled();
    statusLine_->setText(installed ? "WebReports is installed; testing installation."
                                   : "WebReports does not appear to be installed.");
    // Painted now, because RunRows keeps the event loop from painting until the checks are done.
    statusLine_->repaint();
    if (installed) RunRows();
}
