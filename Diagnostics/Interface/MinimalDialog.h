#pragma once
// CMinimalDiagnosticDialog: the minimal interface, one text report in which
// every check writes its outcome as it runs (the server's, the services',
// the web-reports check when web reports are installed), ending with one
// summary sentence. "Full Interface" closes it and opens the tabbed dialog.

#include <QDialog>
#include <QPushButton>
#include <QTextEdit>

#include "Diagnostics/Checks/TestGroups.h"
#include "Diagnostics/Interface/Reporters.h"

class CMinimalDiagnosticDialog : public QDialog {
public:
    static constexpr int kFullInterfaceResult = 3;

    explicit CMinimalDiagnosticDialog(QWidget* parent = nullptr);

    // Writes the whole report.
    void RunAll();

    QTextEdit* Report() const { return report_; }
    QPushButton* FullInterfaceButton() const { return fullInterface_; }
    ServerTestGroup& Server() { return server_; }

    static bool HasRunAtFirstIdle();
    static void ForgetFirstIdleRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    void OnFullInterface();

    QTextEdit* report_ = nullptr;
    ServerTestGroup server_;
    ServicesTestGroup services_;
    ServiceExistenceTest webReports_;
    CRichEditReporter serverReporter_;
    CRichEditReporter servicesReporter_;
    CRichEditReporter webReportsReporter_;
    QPushButton* fullInterface_ = nullptr;
};
