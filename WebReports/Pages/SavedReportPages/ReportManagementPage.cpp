// "StoredReport" (Report Management): the reports of site content, the public
// saved reports and the user's own, each sortable and paged; and the small
// pages its links lead to: a report's description and the favourites.

#include <set>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SavedReportPages/SavedReportPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/ReportCore/ReportBase.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// Shows the report lists with their links and buttons, and handles the favourites and description
// requests those lead to. SavedReportListPage gathers content, public and own reports, and
// WriteReportSection sorts, pages and writes each list. The script below joins the separate forms:
// on delete it copies the checked boxes of PublicReportsForm and MyReportsForm into the delete
// form as reportIdentifier fields, and a favourite link fills favoriteForm and submits it.
// ChangeFavourite then updates the store and redirects back to the list with a flag that brings up
// the success box. Form and field names must therefore match between the script and the page.
constexpr const char* kManagementScript =
    "function AddToForm(formObject, checkboxForm) {\n"
    "  if (!checkboxForm) return;\n"
    "  for (var i = 0; i < checkboxForm.elements.length; i++) {\n"
    "    var element = checkboxForm.elements[i];\n"
    "    if (!element.checked) continue;\n"
    "    var input = document.createElement('input');\n"
    "    input.type = 'hidden';\n"
    "    input.name = 'reportIdentifier';\n"
    "    input.value = element.value;\n"
    "    formObject.appendChild(input);\n"
    "  }\n"
    "}\n"
    "function submitDeleteForm(formObject) {\n"
    "  AddToForm(formObject, document.PublicReportsForm);\n"
    "  AddToForm(formObject, document.MyReportsForm);\n"
    "  return true;\n"
    "}\n"
    "function HighlightRow(checkElement) {\n"
    "  var row = checkElement;\n"
    "  while (row && row.tagName != 'TR') row = row.parentNode;\n"
    "  if (!row) return;\n"
    "  var cells = row.getElementsByTagName('TD');\n"
    "  for (var i = 0; i < cells.length; i++) cells[i].style.backgroundColor = checkElement.checked ? '#F9EC48' : '';\n"
    "}\n"
    "function HighlightRows() {\n"
    "  var boxes = document.getElementsByName('ReportCheckBox');\n"
    "  for (var i = 0; i < boxes.length; i++) HighlightRow(boxes[i]);\n"
    "}\n"
    "function SubmitFavoriteForm(page, identifier) {\n"
    "  var form = document.favoriteForm;\n"
    "  form.page.value = page;\n"
    "  form.ReportID.value = identifier;\n"
    "  form.submit();\n"
    "  return false;\n"
    "}\n";

using Favourites = std::set<ReportIdentity>;

// Reduces each stored favourite to its site and object number, the key the rows are looked up by.
// An id without a site keeps an empty site, which is not the same as site 0.
Favourites ReadFavourites(WebReportsDataContext& context, const std::string& userName) {
    Favourites favourites;
    for (const WebReportID& id : context.GetReportingDatabase().GetStoredReportStore().GetFavoriteReports(userName)) {
        std::optional<std::int32_t> site;
        if (id.Site) site = *id.Site;
        favourites.insert(ReportIdentity(site, static_cast<std::int32_t>(id.ObjectID)));
    }
    return favourites;
}

// One section: its title, sortable headings, the rows of its page (inside
// the section's form when it has one), paging.
void WriteReportSection(PageContext& page, const std::string& prefix, const std::string& title,
                        WebReportsObjectList<WebReport>& rows, const ReportColumnList& columns,
                        const Favourites& favourites, ReportProgress& progress, bool inForm) {
    WebReportsHTML& writer = page.writer;
    // An empty section leaves out its title and its form too. The script allows for this:
    // AddToForm returns at once when the form does not exist.
    if (rows.IsEmpty()) return;
    // The prefix keeps the sections apart in the request: with "Public" the page number is read
    // from PublicResultPage and with "My" from MyResultPage, so paging one list does not move the
    // others. Pages count from 0.
    const ColumnSortOrder order = ColumnSortOrder::KeepingParameters(page.parameters, prefix);
    const std::int32_t resultPage = page.parameters.GetIntOrDefault(prefix + "ResultPage", 0);
    writer.WriteTextLine(writer.ApplyFontStyle(writer.Escaped(title), kStyleBold));
    const StoredReportTable& table = StoredReportColumns();
    // Sorting has to come before the rows are written, because a result page is a slice of the
    // sorted list.
    table.Sort(rows, RowSortContext{page.dataContext, order, columns});
    const ReportTableContext cells{writer, page.parameters, page.dataContext, "", columns};
    const ResultTableOptions options{page.user, page.parameters,        resultPage,
                                     prefix,    LocalizeText("report"), LocalizeText("reports")};
    ResultTableWriter<WebReport, StoredReportCells> list(writer, options, table, columns,
                                                         StoredReportCells{cells, page.user, favourites}, rows);
    list.WriteHead();
    // The name comes out as PublicReportsForm or MyReportsForm, which submitDeleteForm looks up by
    // exactly those names. Changing a prefix means changing the script as well.
    if (inForm) writer.StartReportsForm("POST", prefix + "ReportsForm", "", "");
    list.WriteRows(progress);
    if (inForm) writer.EndForm();
    writer.EndTable();
    list.WritePaging();
}

// The report an identifier names when the user may see it.
bool FindOpenReport(PageContext& page, const std::string& identifier, WebReport& report) {
    // The lookup fills a local report first, so when the report is missing or not open to this
    // user the caller's report stays untouched and nothing of a closed report gets out.
    WebReport found;
    if (!FindWebReport(page.dataContext, ResolveReportIdentifier(page.dataContext, page.user, identifier), found))
        return false;
    if (!IsReportOpenToUser(found, page.user)) return false;
    report = found;
    return true;
}

}  // namespace

// The order of output matters: the response head and page start come first, then the progress bar,
// which the sections advance while they write their rows. Each section is written straight to the
// response, so nothing above it can be changed afterwards.
void SavedReportListPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReportsDataContext& context = page.dataContext;
    URLParameters copy = page.parameters;
    JavaScriptIncludeList scripts;
    scripts.IncludeProgressScripts();
    scripts.AddInlineScript(kManagementScript);
    const Favourites favourites = ReadFavourites(context, page.user.GetName());
    writer.WriteHTMLResponseHead();
    // These flags come from ChangeFavourite's redirect. They are taken from the copy, which later
    // supplies the delete form's hidden fields, while page.parameters stays whole for the page
    // frame and the sections.
    const bool added = copy.TakeBoolOrDefault("favoriteAdded", false);
    const bool removed = copy.TakeBoolOrDefault("favoriteRemoved", false);
    PageStart start{writer, &context, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    start.title = LocalizeText("Report Management");
    // Boxes can already be checked when the page loads, for example when the browser restores them
    // after Back, so their rows are coloured once at the start.
    start.onload = "HighlightRows();";
    start.helpTopic = 6;
    start.navigationHistoryIndex = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    ReportProgress progress = WriteProgressBar(writer, scripts);
    progress.SetPosition(100);
    if (added) writer.WriteSuccessBox(LocalizeHtml("Report added to your Favorites."));
    if (removed) writer.WriteSuccessBox(LocalizeHtml("Report removed from your Favorites."));

    WebReportsObjectList<WebReport> content;
    for (auto report = context.BeginWebReports(); !report.AtEnd(); ++report) {
        // The row is a copy because its id is set from the key the report is held under; the
        // context's own entry is not changed.
        WebReport row = report->second;
        row.id = report->first;
        content.Add(row);
    }
    const StoredReportTable& table = StoredReportColumns();
    ReportColumnList contentColumns = table.Choose({ColumnKind::kName});
    table.Add(contentColumns, ColumnKind::kSiteName, "Sitename");
    table.Add(contentColumns, ColumnKind::kCategory);
    table.Add(contentColumns, ColumnKind::kSource, "Source");
    table.Add(contentColumns, ColumnKind::kFavorite, "Favorite");
    table.Add(contentColumns, ColumnKind::kCopyLink, " ");
    // Content reports get no form: their columns include no checkbox, so there is nothing here for
    // the delete form to collect.
    WriteReportSection(page, "Content", LocalizeText("Content Reports"), content, contentColumns, favourites, progress,
                       false);
    writer.WriteLineBreak();

    std::vector<WebReport> publicReports;
    std::vector<WebReport> ownReports;
    // One call fills both lists, splitting the saved reports into public ones and the user's own.
    context.GetReportingDatabase().GetStoredReportStore().EnumerateReports(publicReports, ownReports, page.user);
    const bool readOnly = page.user.IsReadOnly();
    const auto savedColumns = [&](bool withCreator) {
        // A read-only user gets plain names without checkboxes, matching the delete button that is
        // left out for them further down.
        ReportColumnList columns =
            table.Choose({readOnly ? ColumnKind::kName : ColumnKind::kNameWithCheckbox, ColumnKind::kCategory});
        // The creator is shown for public reports only; in "My Reports" it would be the same user
        // on each row.
        if (withCreator) table.Add(columns, ColumnKind::kCreator);
        table.Add(columns, ColumnKind::kFavorite);
        table.Add(columns, ColumnKind::kEditLink, " ");
        return columns;
    };
    WebReportsObjectList<WebReport> publicList;
    for (const WebReport& report : publicReports) publicList.Add(report);
    WebReportsObjectList<WebReport> ownList;
    for (const WebReport& report : ownReports) ownList.Add(report);
    // The progress scale is shared: 100 is reached before the content section, public reports run
    // from 100 to 400 and the user's own from 400 to 700.
    progress.StartRange(100, 400, 0);
    WriteReportSection(page, "Public", LocalizeText("Public Reports"), publicList, savedColumns(true), favourites,
                       progress, true);
    writer.WriteLineBreak();
    progress.StartRange(400, 700, 0);
    WriteReportSection(page, "My", LocalizeText("My Reports"), ownList, savedColumns(false), favourites, progress,
                       true);
    writer.WriteLineBreak();
    writer.WriteLineBreak();

    // The favourites' form: the row links fill in the page and the report.
    writer.StartReportsForm("POST", "favoriteForm", "", "");
    // AddFavoriteReport is only the starting value. SubmitFavoriteForm overwrites both page and
    // ReportID before it submits, so one form and one token serve adding and removing for all
    // rows.
    writer.WriteHiddenInput("page", "AddFavoriteReport");
    writer.WriteHiddenInput("ReportID", "");
    WriteFormTokenInput(writer, context);
    writer.EndForm();

    if (!readOnly) {
        writer.StartTable("");
        writer.StartRow("");
        writer.StartCell("");
        // The checked reports lie in other forms and would not be sent with this one, so
        // submitDeleteForm adds them as hidden fields just before the submit.
        writer.StartReportsForm("POST", "deleteForm", "", "onSubmit=\"return submitDeleteForm( this );\"");
        writer.WriteHiddenInput("page", "DeleteSavedReportConfirm");
        URLParameters hidden = copy;
        // The form already has its own page field. Without this removal the request would carry a
        // second one naming this list.
        hidden.Remove("page");
        hidden.Remove("navHistoryIndex");
        writer.WriteHiddenRequestParameters(hidden);
        writer.WriteSubmitButton(LocalizeText("Delete Reports"));
        writer.EndForm();
        writer.EndCell();
        writer.StartCell("");
        WriteButtonForm(writer, "POST", {{"page", "ImportReport"}}, LocalizeText("Import Report"));
        writer.EndCell();
        writer.StartCell("");
        WriteButtonForm(writer, "POST", {{"page", "SaveReport"}, {"IsExternal", "1"}},
                        LocalizeText("Add External Link"));
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
    }
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void StoredReportDescriptionPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    WebReport report;
    // The result is not tested: if the report is missing or closed to the user, the page is
    // written from a default WebReport. Both cases look alike, so the answer does not tell whether
    // such a report exists.
    FindOpenReport(page, page.parameters.GetValueOrEmpty("ReportID"), report);
    writer.WriteHTMLResponseHead();
    JavaScriptIncludeList scripts;
    WritePageHead(writer, scripts, "", "", GetUserStylesheet(page.user), LocalizeText("Description"), nullptr, "");
    writer.StartDiv("style=\"margin: 12px;\"");
    writer.WriteHeading3(writer.Escaped(report.name), "");
    writer.WriteTextLine(writer.ApplyFontStyle(writer.Escaped(LocalizeText("Description:")), kStyleBold));
    writer.WriteEscapedTextLine(
        report.description.empty() ? LocalizeText("No description is available for this report.") : report.description);
    writer.EndDiv();
    WritePageEnd(writer);
}

namespace {

// Adds or removes one favourite of the current user. The form token is checked before anything is
// read or stored, since this request changes data.
void ChangeFavourite(PageContext& page, bool add) {
    const char* title = add ? "Add Favorite" : "Remove Favorite";
    if (!CheckFormToken(page, LocalizeText(title))) return;
    WebReportsDataContext& context = page.dataContext;
    const WebReportID id = ResolveReportIdentifier(context, page.user, page.parameters.GetValueOrEmpty("ReportID"));
    StoredReportStore& store = context.GetReportingDatabase().GetStoredReportStore();
    const std::set<WebReportID> favourites = store.GetFavoriteReports(page.user.GetName());
    WebReportID stored = id;
    // Favourites are stored and compared without a DatabaseID. With it left in, count could miss a
    // report that is already a favourite.
    stored.DatabaseID.reset();
    const bool present = favourites.count(stored) != 0;
    // The store is called only when something changes, so adding a favourite twice or removing an
    // absent one does nothing.
    if (add && !present) store.AddFavoriteReport(page.user.GetName(), stored);
    if (!add && present) store.RemoveFavoriteReport(page.user.GetName(), stored);
    // The redirect is sent even when nothing changed, because the end state is what the user asked
    // for. It also means that reloading the list does not post the change again.
    page.writer.WriteRedirect(add ? "/webreports?page=StoredReport&favoriteAdded=1"
                                  : "/webreports?page=StoredReport&favoriteRemoved=1");
}

}  // namespace

void AddFavoriteReportPage(PageContext& page) { ChangeFavourite(page, true); }

void RemoveFavoriteReportPage(PageContext& page) { ChangeFavourite(page, false); }
