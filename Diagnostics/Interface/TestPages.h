#pragma once
// The three test pages of the full interface: Server, Services and Web
// Reports. Each row is one check with its pass and problem LEDs, its title
// and its "?" button; the results box below shows the reasons of the checks
// that did not pass and the number that passed.

#include <QLabel>
#include <QPushButton>

#include <memory>
#include <string>
#include <vector>

#include "Diagnostics/Checks/TestGroups.h"
#include "Diagnostics/Controls/HelpLinkButton.h"
#include "Diagnostics/Controls/Led.h"
#include "Diagnostics/Controls/MyEdit.h"
#include "Diagnostics/Interface/Reporters.h"
#include "Windows/Controls/CDialogTab.h"

class QGridLayout;

// One check's row and the reporter that drives it.
struct TestRow {
    CLed* passLed = nullptr;
    CLed* problemLed = nullptr;
    CMyEdit* titleBox = nullptr;
    CHelpLinkButton* helpButton = nullptr;
    std::unique_ptr<CLedReporter> reporter;
};

class TestRowsPage : public CDialogTab {
public:
    const std::vector<TestRow>& Rows() const { return rows_; }
    CMyEdit* ResultsBox() const { return resultsBox_; }

protected:
    explicit TestRowsPage(QWidget* parent);
    // Rows for the tests in order: each "?" button gets the test's help link
    // as its tooltip and opens it when clicked; each row shows the test's
    // title with dark LEDs.
    void AddRows(QGridLayout* grid, int firstGridRow, const std::vector<DiagnosticTest*>& tests);
    // Resets every row, empties the results box, runs the rows in order and
    // shows the reasons and "\r\n\r\nResult\r\n----------\r\n" N
    // " out of " M " tests passed", the leading line breaks dropped.
    void RunRows();

    std::vector<TestRow> rows_;
    CMyEdit* resultsBox_ = nullptr;
    std::string details_;
};

class CServerTab : public TestRowsPage {
public:
    explicit CServerTab(QWidget* parent = nullptr);
    // "Server logged in as: " and the root server's account, then the twelve
    // checks.
    void RunTests();

    CMyEdit* AccountLine() const { return accountLine_; }
    ServerTestGroup& Group() { return group_; }

private:
    ServerTestGroup group_;
    CMyEdit* accountLine_ = nullptr;
};

class CServicesTab : public TestRowsPage {
public:
    explicit CServicesTab(QWidget* parent = nullptr);
    void RunTests();

    QPushButton* GatherStatusButton() const { return gatherStatusButton_; }
    QPushButton* DownloadStatusButton() const { return downloadStatusButton_; }

private:
    ServicesTestGroup group_;
    QPushButton* gatherStatusButton_ = nullptr;
    QPushButton* downloadStatusButton_ = nullptr;
};

class CWebReportsTab : public TestRowsPage {
public:
    explicit CWebReportsTab(QWidget* parent = nullptr);
    // Only when web reports are installed; the status line says which.
    void RunTests();

    QLabel* StatusLine() const { return statusLine_; }

private:
    ServiceExistenceTest webReportsTest_;
    QLabel* statusLine_ = nullptr;
};
