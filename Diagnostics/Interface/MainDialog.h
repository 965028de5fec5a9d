#pragma once
// CVNTDiagnosticsDlg: the full interface, a dialog with the tabs Server,
// Services, Web Reports and About. Choosing a tab, "Refresh" and the first
// idle moment after the dialog shows (once per process) run the checks of the
// chosen tab.

#include <QDialog>
#include <QPushButton>

#include "Diagnostics/Interface/AboutPage.h"
#include "Diagnostics/Interface/TestPages.h"
#include "Windows/Controls/CUsefulTabCtrl.h"

class CVNTDiagnosticsDlg : public QDialog {
public:
    explicit CVNTDiagnosticsDlg(QWidget* parent = nullptr);

    // Under the wait cursor: the selected tab's checks (About runs nothing).
    void OnRefresh();

    CUsefulTabCtrl* Tabs() const { return tabs_; }
    CServerTab* ServerPage() const { return server_; }
    CServicesTab* ServicesPage() const { return services_; }
    CWebReportsTab* WebReportsPage() const { return webReports_; }
    CAboutTabDialog* AboutPage() const { return about_; }
    QPushButton* RefreshButton() const { return refresh_; }

    // Whether this process has had its first idle run; a new program start
    // begins without one.
    static bool HasRunAtFirstIdle();
    static void ForgetFirstIdleRun();

protected:
    void showEvent(QShowEvent* event) override;

private:
    CAboutTabDialog* about_ = nullptr;
    CServerTab* server_ = nullptr;
    CServicesTab* services_ = nullptr;
    CWebReportsTab* webReports_ = nullptr;
    QPushButton* refresh_ = nullptr;
    CUsefulTabCtrl* tabs_ = nullptr;
    ScopedSignalConnection pageSelected_;
};
