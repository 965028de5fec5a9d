#pragma once
// The saved-report pages: saving what is on the screen, an external link or
// a custom report ("SaveReport", the report class ReportStoreReport), the
// report management page and its small pages ("StoredReport",
// "StoredReportDescription", "AddFavoriteReport", "RemoveFavoriteReport"),
// importing a report ("ImportReport"), deleting ("DeleteSavedReportConfirm",
// "DeleteSavedReport") and renaming or editing one ("EditStoredReport").
//
// Every change is taken only from a posted form carrying the login's form
// token; a stored report is changed or deleted only by its creator or an
// administrator, and a private one is open to its owner (and to
// administrators) alone, whatever number a request names. A custom report's
// HTML is its author's only where that user wrote it or changed it: a
// stored copy keeps its source's author, an import has none.

#include <optional>
#include <string>

#include "Database/Objects/WebReportRecord.h"

class WebReportsHTML;
class WebReportsUser;
struct PageContext;

// Installs the pages, the report class and the router's saved-report loader.
void InstallSavedReportPages();

// The largest report file the import page takes.
inline constexpr std::size_t kLargestReportImport = 4 * 1024 * 1024;

// ---- What the save, rename and import pages share ----
// True when the report may be stored; otherwise the error text holds the
// message of the first rule it breaks (read-only user, a public report the
// user may not store, a custom report of a user the server does not let
// write custom reports, the name, the external URL, and for a template
// report a page that is no report or parameters a saved report may not
// carry).
bool ValidateWebReportForSave(const WebReport& report, const WebReportsUser& user, std::string& error);
// The name, description, category and (external reports) URL inputs, in the
// division wr_nameAndDescriptionInput (hidden unless shown).
void WriteReportNameInputs(WebReportsHTML& writer, const WebReport& report, bool shown);
// The public or private choice, or "This report will be private."
void WriteReportVisibilityInputs(WebReportsHTML& writer, const WebReportsUser& user, const WebReport& report);
// The custom report's text area row.
void WriteReportDataRow(WebReportsHTML& writer, const WebReport& report);
// Whose HTML the report holds once the user stored or edited it: the user's
// when the HTML differs from `previousHTML` (what the report held before;
// none for a report the user wrote anew), else still its author's. A text
// area gives its text back with CR LF line breaks and without a line break
// at its start, so line breaks and the blanks at either end do not count as
// a change.
void TakeHTMLAuthor(WebReport& report, const std::optional<std::string>& previousHTML, const WebReportsUser& user);

// The creator (ASCII case ignored) or an administrator.
bool MayModifyWebReport(const WebReportsUser& user, const WebReport& report);

void SavedReportListPage(PageContext& page);
void StoredReportDescriptionPage(PageContext& page);
void AddFavoriteReportPage(PageContext& page);
void RemoveFavoriteReportPage(PageContext& page);
void ImportReportPage(PageContext& page);
void DeleteSavedReportConfirmPage(PageContext& page);
void DeleteSavedReportPage(PageContext& page);
void EditStoredReportPage(PageContext& page);
// The custom-report editor: a "CustomReport" request with "EditReport" as
// the "EditStoredReport" page for the same report ("CustomReportID", else
// "ReportID"), refused to read-only users as that page is.
void EditCustomReportPage(PageContext& page);
