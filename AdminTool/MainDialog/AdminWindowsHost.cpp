/*
 * Brings the windows up only on demand: the factory is empty without a display, and the
 * application object and the standard pages are made when the factory is called, just before the
 * interaction that uses them.
 */
#include "AdminTool/MainDialog/AdminWindowsHost.h"

#include <QApplication>

#include "AdminTool/MainDialog/AdminDialogPages.h"
#include "AdminTool/MainDialog/WindowsInteraction.h"
#include "AdminTool/Replication/Windows/ReplicationServersDialog.h"
#include "Windows/Controls/DisplayAvailability.h"

void RegisterStandardAdminDialogPages() {
    RegisterAdminDialogPage([](DatabaseConnection& connection, QWidget* dialog) {
        auto* page = new CReplicationServersDialog(connection, dialog);
        return AdminDialogPage{"Replication", page, [page] { return page->ValidateAndSave(); }};
    });
}

AdminWindowsHost::AdminWindowsHost(int& argc, char** argv) : argc_(argc), argv_(argv) {}

AdminWindowsHost::~AdminWindowsHost() = default;

bool AdminWindowsHost::IsDisplayAvailable() { return ::IsDisplayAvailable(); }

void AdminWindowsHost::StartApplication() {
    // An application that already exists in the process is left alone, and then the standard pages
    // are not registered here either.
    if (application_ || QCoreApplication::instance() != nullptr) return;
    application_ = std::make_unique<QApplication>(argc_, argv_);
    QApplication::setApplicationName(QStringLiteral("VNEAdmin"));
    RegisterStandardAdminDialogPages();
}

AdminWindowsFactory AdminWindowsHost::Factory() {
    if (!IsDisplayAvailable()) return {};
    // The function keeps a pointer to this host, so the host must outlive it.
    return [this](std::ostream&, std::ostream&, const ConsoleAnswers& answers) -> std::unique_ptr<AdminInteraction> {
        StartApplication();
        return std::make_unique<WindowsInteraction>(answers);
    };
}
