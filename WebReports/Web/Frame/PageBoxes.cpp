#include "WebReports/Web/Frame/PageBoxes.h"

#include <algorithm>

#include "Database/Objects/WebReportRecord.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/StoredReportStore.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/Filters/WebReportsFilter.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/SavedReports/WebReport.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/SelectLists.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

constexpr char kIndent[] = "&nbsp;&nbsp;&nbsp;&nbsp;";

std::string ImagesURL() {
    try {
        return WebReportsConfiguration::Instance().GetImagesURL();
    } catch (...) {
        return WebReportsConfiguration().GetImagesURL();
    }
}

void SetValue(URLParameters& parameters, const std::string& name, std::string value) {
    parameters.Remove(name);
    parameters.AddValue(name, std::move(value));
}

void WriteBoxTitle(WebReportsHTML& writer, std::string_view titleID, std::string_view bodyID, const char* title,
                   bool blankAfter) {
    writer.StartDiv(
        "class=\"wr_boxtitle\" " + HtmlAttributes::Value("id", titleID) +
        " onmouseover=\"QuickButtonOn( this );\" onmouseout=\"QuickButtonOff( this );\" " +
        HtmlAttributes::Event("onclick", "ToggleMenuBox( this, " + AttributeScript::String(bodyID) + " );") +
        (blankAfter ? HtmlAttributes(" ") : HtmlAttributes()));
    writer.WriteText(Html::Literal("<b>&nbsp;&nbsp;") + writer.Escaped(LocalizeText(title)) + Html::Literal("</b>"));
    writer.EndDiv();
}

void WriteDisabledAction(WebReportsHTML& writer, const std::string& text) {
    writer.WriteTextLine(Html::Literal(kIndent) + Html::Literal("<b class=\"wr_disabledmenu\">") +
                         writer.Escaped(text) + Html::Literal("</b>"));
}

void WriteFilterMenu(WebReportsHTML& writer, const URLParameters& parameters, WebReportsDataContext& dataContext,
                     const WebReportsUser& user) {
    URLParameters manage;
    manage.AddValue("page", "ManageFilters");
    const std::string manageForm = writer.GetLinkForm("ManageFilterForm", manage, "");
    const std::string old = parameters.GetValueOrEmpty("OldSavedFilterName");

    URLParameters apply = parameters;
    apply.Remove("FilterName");
    apply.Remove("FilterType");
    RemoveFilterParameters(apply);
    const std::string applyForm = writer.GetLinkForm("ApplyFilterForm", apply, "");

    URLParameters create = apply;
    const std::string oldPage = create.TakeValueOrEmpty("page");
    create.AddValue("page", "CreateFilter");
    SetValue(create, "oldPage", oldPage);
    RemoveFilterParameters(create);
    writer.StartReportsForm("", "createfilterform", "", "class=\"wr_invisible\"");
    writer.WriteHiddenRequestParameters(create);
    writer.EndForm();
    writer.WriteText(Html::Literal("&nbsp;&nbsp;&nbsp;"));

    std::vector<WebReportsFilter> filters;
    try {
        if (dataContext.HasReportingDatabase())
            dataContext.GetReportingDatabase().ReadAllSavedFilters(dataContext, filters);
    } catch (const NoSuchSiteID&) {
        LogDebugLine("Error: NoSuchSiteID exception thrown when attempting to retrieve filters.\n");
        writer.WriteErrorBox(writer.Escaped(LocalizeText("Failed to retrieve filters.")));
        writer.WriteLineBreak();
        return;
    }
    std::stable_sort(filters.begin(), filters.end(), [](const WebReportsFilter& a, const WebReportsFilter& b) {
        return CompareSortValues(a.GetName(), b.GetName()) < 0;
    });
    writer.StartSelect("FilterName", 1, false, "FilterNameID",
                       "SubmitFilterForm( " + AttributeScript::Identifier(applyForm) + ", createfilterform, " +
                           AttributeScript::Identifier(manageForm) + " );",
                       "wr_filterselect");
    writer.WriteOption(LocalizeText("<no filter>"), "", false, "class=\"wr_linkColor\"");
    WriteSavedFilterOptions(writer, user, filters, old);
    writer.WriteOption("----------------------", "", false, "class=\"wr_disabled\"");
    writer.WriteOption(LocalizeText("Create Filter"), "", false);
    writer.WriteOption(LocalizeText("Manage Filters"), "", false);
    writer.EndSelect();
    writer.WriteLineBreak();
}

// An action the page offers, posted through its invisible form with one
// parameter added; or greyed when the page does not offer it.
void WriteAction(WebReportsHTML& writer, bool offered, const char* key, const char* text, URLParameters parameters) {
    if (!offered) {
        WriteDisabledAction(writer, LocalizeText(text));
        return;
    }
    writer.WriteTextLine(Html::Literal(kIndent) +
                         writer.MakeHiddenFormLink(key, LocalizeText(text), parameters, "class=\"wr_menu\"", 0));
}

URLParameters WithValue(const URLParameters& parameters, const char* name, const char* value) {
    URLParameters copy = parameters;
    SetValue(copy, name, value);
    return copy;
}

// The request's parameters as a page of its own: "page" taken out and kept
// under `keptAs`, the new page set.
URLParameters AsPage(const URLParameters& parameters, const char* page, const char* keptAs) {
    URLParameters copy = parameters;
    const std::string old = copy.TakeValueOrEmpty("page");
    copy.AddValue("page", page);
    SetValue(copy, keptAs, old);
    return copy;
}

// The text that names a report in "ReportID": a stored report's number, a
// site report's site display name and number.
std::string ReportIDText(WebReportsDataContext& dataContext, const WebReportID& id) {
    if (!id.Site) return std::to_string(id.ObjectID);
    return MakeObjectIdentifier(dataContext.GetSiteDisplayName(*id.Site), id.ObjectID);
}

}  // namespace

void WriteReportActionsBox(WebReportsHTML& writer, const URLParameters& parameters, WebReportsDataContext& dataContext,
                           const WebReportsUser& user, std::int32_t actionFlags) {
    WriteBoxTitle(writer, "wr_reportactionstitle", "wr_reportactions", "Current Report", true);
    writer.StartDiv("id=\"wr_reportactions\"");
    if (actionFlags & kActionFilter)
        WriteFilterMenu(writer, parameters, dataContext, user);
    else
        writer.WriteTextLine(Html::Literal(kIndent) + Html::Literal("<b class=\"wr_disabledmenu\">Filter Report</b>"));
    if (!user.IsReadOnly()) {
        WriteAction(writer, actionFlags & kActionConfigure, "EditMenuForm", "Configure Report",
                    WithValue(parameters, "EditReport", "1"));
        WriteAction(writer, actionFlags & kActionStore, "StoreMenuForm", "Store Report",
                    AsPage(parameters, "SaveReport", "oldPage"));
    }
    WriteAction(writer, actionFlags & kActionCSV, "ExportMenuForm", "Export to CSV",
                WithValue(parameters, "ExportCSV", "1"));
    WriteAction(writer, actionFlags & kActionPrintable, "PrintableMenuForm", "Printable Version",
                WithValue(parameters, "PrintableVersion", "1"));
    WriteAction(writer, actionFlags & kActionEmail, "EmailMenuForm", "Email Report",
                AsPage(parameters, "EmailReport", "emailPage"));
    writer.EndDiv();
}

void WriteFavoritesBox(WebReportsHTML& writer, WebReportsDataContext& dataContext, const WebReportsUser& user) {
    std::vector<WebReport> reports;
    if (dataContext.HasReportingDatabase()) {
        for (const WebReportID& id :
             dataContext.GetReportingDatabase().GetStoredReportStore().GetFavoriteReports(user.GetName())) {
            // A favourite that is no longer open to the user (made private,
            // or added by a typed number) is named nowhere.
            WebReport report;
            if (FindWebReport(dataContext, id, report) && IsReportOpenToUser(report, user)) {
                report.id = id;
                reports.push_back(std::move(report));
            }
        }
    }
    WriteBoxTitle(writer, "wr_reportfavoritestitle", "wr_reportfavorites", "Favorites", false);
    writer.StartDiv("id=\"wr_reportfavorites\"");
    writer.WriteText(Html::Literal("<ul id=\"wr_favList\">"));
    const Html images = writer.EscapedAttribute(ImagesURL());
    for (const WebReport& report : reports) {
        const URLParameter id = URLParameter::WithValue("ReportID", ReportIDText(dataContext, report.id));
        writer.WriteText(Html::Literal("<li>&nbsp;<img src=\"") + images +
                         Html::Literal("bullet.gif\" align=\"center\" alt=\"\"> ") +
                         MakeReportLink(writer.GetOutputMode(), report, id, "class=\"wr_menu\""));
    }
    writer.WriteText(Html::Literal("</ul>"));
    writer.EndDiv();
}

void WriteHistoryBox(WebReportsHTML& writer, WebReportsDataContext& dataContext, const URLParameters& parameters,
                     std::string_view title, bool recordInHistory, std::int32_t historyIndex) {
    WriteBoxTitle(writer, "wr_reporthistorytitle", "wr_reporthistory", "Recent History", false);
    URLParameters shown = parameters;
    shown.RemoveLoginParameters();
    // A password posted with a page never comes back in a link.
    shown.RemovePasswordParameters();
    const std::string query = BuildURLQuery(shown, dataContext);
    if (recordInHistory && historyIndex == -1) dataContext.AddHistoryEntry(std::string(title), query);
    writer.StartDiv("id=\"wr_reporthistory\"");
    writer.WriteText(Html::Literal("<ul id=\"wr_historyList\">"));
    const Html images = writer.EscapedAttribute(ImagesURL());
    const int count = dataContext.GetHistoryCount();
    for (int i = 0; i < count; ++i) {
        const RecentReportEntry entry = dataContext.GetHistoryEntry(i);
        if (i == historyIndex || (i == 0 && historyIndex == -1)) {
            writer.WriteText(Html::Literal("<li><img src=\"") + images + Html::Literal("arrow.gif\" alt=\"\"> "));
            writer.WriteText(Html::Literal("<b style=\"font-size: 0.9em\">") + writer.Escaped(entry.title) +
                             Html::Literal("</b>"));
        } else {
            const std::string link = entry.query.empty() ? "navHistoryIndex=" + std::to_string(i)
                                                         : entry.query + "&navHistoryIndex=" + std::to_string(i);
            writer.WriteText(Html::Literal("<li>&nbsp;<img src=\"") + images +
                             Html::Literal("bullet.gif\" align=\"center\" alt=\"\"> "));
            writer.WriteText(Html::Literal("<a href=\"/webreports?") + writer.EscapedAttribute(link) +
                             Html::Literal("\" class=\"wr_menu\">") + writer.Escaped(entry.title) +
                             Html::Literal("</a>"));
        }
    }
    const std::string clear = query.empty() ? "ClearHistory=1" : query + "&ClearHistory=1";
    writer.WriteText(Html::Literal("<li> &nbsp;<a href=\"/webreports?") + writer.EscapedAttribute(clear) +
                     Html::Literal("\">") + writer.Escaped(LocalizeText("[Clear History]")) + Html::Literal("</a>"));
    writer.WriteText(Html::Literal("</ul>"));
    writer.EndDiv();
}

void WriteActiveFilterBox(WebReportsHTML& writer, const URLParameters& parameters,
                          const WebReportsDataContext& dataContext) {
    if (writer.IsCSV()) return;
    const std::string name = parameters.GetValueOrEmpty("OldSavedFilterName");
    std::string display;
    if (!name.empty()) {
        const WebReportsFilterID id = WebReportsFilterID::FromText(name);
        display = id.GetName() + " (" + id.GetUsername() + ")";
    }
    // The name comes from the request: it stays inside its script string.
    writer.StartScript("");
    writer.WriteScriptCode("g_current_filter = '" + HTMLWriter::EscapeScriptString(name) + "';\n");
    writer.EndScript();

    if (!dataContext.GetReportFilter().IsActive()) return;
    URLParameters editor = AsPage(parameters, "CreateFilter", "oldPage");
    writer.StartDiv("id=\"wr_filterbox\"");
    writer.WriteText(LocalizeHtml("Active Filter: "));
    writer.WriteText(
        writer.MakeParametersLink(display.empty() ? LocalizeText("<unsaved filter>") : display, editor, ""),
        kStyleBold);
    writer.EndDiv();
}

void WriteSearchBox(WebReportsHTML& writer, const URLParameters& parameters, std::string_view parameterName,
                    const Html& label, std::string_view value) {
    if (!writer.IsNormal()) {
        if (value.empty()) return;
        writer.WriteText(label);
        writer.WriteEscapedTextLine(value);
        return;
    }
    writer.StartDiv("id=\"wr_searchbox\"");
    URLParameters others = parameters;
    others.Remove(parameterName);
    writer.StartReportsForm("POST", "", "", "");
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteText(label);
    writer.WriteTextInput(parameterName, 20, value, parameterName);
    writer.WriteHiddenRequestParameters(others);
    writer.EndCell();
    writer.StartCell("");
    writer.WriteSubmitButton(LocalizeText("Search"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndForm();
    writer.EndDiv();
}

void WritePatchelSelectionPrompts(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                                  const std::vector<std::string>& siteNames, const PatchelSelectionPrompts& prompts) {
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Select the Patchel sites to include") + ": ");
    WriteChangeSelect(writer, scripts, siteNames, prompts.siteSelectName, prompts.siteSelectID, prompts.patchelSelectID,
                      prompts.onChange);
    writer.EndParagraph();
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Select the Patchels to see the report for") + ": ");
    writer.StartSelect(prompts.patchelSelectName, 25, prompts.multiple, prompts.patchelSelectID, prompts.onChange, "");
    writer.EndSelect();
    writer.EndParagraph();
}
