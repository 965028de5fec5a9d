/*
 * Builds the tabbed window and leads three triggers, a tab change, the Refresh button and the
 * first show, into OnRefresh, which runs the selected page's checks. The checks run inside that
 * call and hold up the event loop, so the page is repainted before they start. A flag shared by
 * the whole process limits the automatic first run to one, whichever dialog instance is shown.
 */
#include "Diagnostics/Interface/MainDialog.h"

#include <QApplication>
#include <QHBoxLayout>
#include <QTimer>
#include <QVBoxLayout>

#include "Diagnostics/Interface/ApplicationIcon.h"

namespace {

bool firstIdleRunDone = false;

// The wait cursor while a run blocks the window, restored however it ends.
class WaitCursor {
public:
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;
};

}  // namespace

CVNTDiagnosticsDlg::CVNTDiagnosticsDlg(QWidget* parent) : QDialog(parent) {
    setWindowTitle("VNTDiagnostics");
    setWindowIcon(DiagnosticsIcon());
    resize(560, 600);
    tabs_ = new CUsefulTabCtrl(this);
    about_ = new CAboutTabDialog;
    server_ = new CServerTab;
    services_ = new CServicesTab;
    webReports_ = new CWebReportsTab;
    tabs_->AddPage("Server", server_);
    tabs_->AddPage("Services", services_);
    tabs_->AddPage("Web Reports", webReports_);
    tabs_->AddPage("About", about_);
    tabs_->SelectPage(0);

    auto* close = new QPushButton("Close", this);
    close->setDefault(true);
    // Push buttons in a dialog are auto-default, so a focused Refresh would take over the Enter
    // key; switching that off leaves Enter with Close.
    refresh_ = new QPushButton("Refresh", this);
    refresh_->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(refresh_);
    buttons->addWidget(close);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(tabs_, 1);
    layout->addLayout(buttons);

    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    connect(refresh_, &QPushButton::clicked, this, [this] { OnRefresh(); });
    // Choosing a tab runs its checks.
    pageSelected_ = tabs_->PageSelected.connect([this](unsigned long) { OnRefresh(); });
}

void CVNTDiagnosticsDlg::OnRefresh() {
    const WaitCursor wait;
    switch (tabs_->currentIndex()) {
        // The case numbers follow the order of the AddPage calls in the constructor and must
        // change with it; About is page 3 and falls to the default.
        case 0:
            server_->repaint();
            server_->RunTests();
            break;
        case 1:
            services_->repaint();
            services_->RunTests();
            break;
        case 2:
            webReports_->repaint();
            webReports_->RunTests();
            break;
        default: break;
    }
}

void CVNTDiagnosticsDlg::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    if (firstIdleRunDone) return;
    // Set before the timer fires, so hiding and showing the dialog in between queues no second
    // run.
    firstIdleRunDone = true;
    // The first moment the event loop is idle, the window being on screen.
    QTimer::singleShot(0, this, [this] { OnRefresh(); });
}

bool CVNTDiagnosticsDlg::HasRunAtFirstIdle() { return firstIdleRunDone; }
void CVNTDiagnosticsDlg::ForgetFirstIdleRun() { firstIdleRunDone = false; }
