#pragma once
// The pages the main dialog shows after its own four (users, masthead,
// system options, advanced options). A page is registered once, before the
// first main dialog is made, with the function that makes it for the
// dialog's database connection; the replication servers page is one
// (AdminWindowsHost.cpp registers it).
//
//     RegisterAdminDialogPage([](DatabaseConnection& connection, QWidget* dialog) {
//         auto* page = new CReplicationServersDialog(connection, dialog);
//         return AdminDialogPage{"Replication", page, [page] { return page->ValidateAndSave(); }};
//     });

#include <functional>
#include <string>
#include <vector>

#include "Database/Interface/DatabaseConnection.h"

class QWidget;

struct AdminDialogPage {
    std::string title;
    // The tab control takes it (and deletes it with the dialog).
    QWidget* page = nullptr;
    // Run by OK after the dialog's own pages; false keeps the dialog open.
    std::function<bool()> validateAndSave;
};

using AdminDialogPageMaker = std::function<AdminDialogPage(DatabaseConnection& connection, QWidget* dialog)>;

// Pages are shown in the order they were registered.
void RegisterAdminDialogPage(AdminDialogPageMaker maker);
std::vector<AdminDialogPageMaker> GetRegisteredAdminDialogPages();
