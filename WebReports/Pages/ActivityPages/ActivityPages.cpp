/*
 * Binds the names of the scheduled-activity pages to their handlers in the shared page table, so
 * it has to run before such a page is dispatched.
 */
#include "WebReports/Pages/ActivityPages/ActivityPages.h"

#include "WebReports/Pages/ActivityPages/ArchivePages.h"
#include "WebReports/Web/Login/LoginGate.h"
#include "WebReports/Web/Router/PageTable.h"

void InstallActivityPages() {
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("ScheduledActivity", ScheduledActivityPage);
    table.SetPageHandler("CreateScheduledActivity", CreateScheduledActivityPage);
    table.SetPageHandler("EditScheduledActivity", EditScheduledActivityPage);
    table.SetPageHandler("SingleScheduledActivity", SingleScheduledActivityPage);
    table.SetPageHandler("ArchiveFile", ArchiveFilePage);
    table.SetPageHandler("ExistingArchiveFolders", ExistingArchiveFoldersPage);
    table.SetPageHandler("ViewErrors", ViewErrorsPage);
    // The PDF maker's request gets its own handler here, set apart from the named pages.
    SetLocalArchivePage(ServeArchiveFileForPDFMaker);
}
