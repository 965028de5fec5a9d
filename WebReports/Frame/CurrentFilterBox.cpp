/*
 * Writes the script variable with the request's saved filter name and, for an active report
 * filter, a link to the filter editor. The script part comes before the activity check, so client
 * scripts get the variable, empty if need be, even when no link follows.
 */
#include "WebReports/Frame/CurrentFilterBox.h"

#include <string>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Filters/WebReportsFilter.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/Request/URLParameters.h"

void WriteCurrentFilterBox(WebReportsHTML& writer, const URLParameters& parameters,
                           const WebReportsDataContext& dataContext) {
    if (writer.IsCSV()) return;
    const std::string name = parameters.GetValueOrEmpty("OldSavedFilterName");
    std::string display;
    if (!name.empty()) {
        // Parsing happens before the first write, so a malformed name throws with nothing of this
        // box written.
        const WebReportsFilterID id = WebReportsFilterID::FromText(name);
        display = id.GetName() + " (" + id.GetUsername() + ")";
    }
    // The name comes from the request: it stays inside its script string.
    writer.StartScript("");
    writer.WriteRaw("g_current_filter = '" + HTMLWriter::EscapeScriptString(name) + "';\n");
    writer.EndScript();

    if (!dataContext.GetReportFilter().IsActive()) return;
    // The link needs changed parameters, so a copy is edited. For a page P the link carries
    // oldPage=P and page=CreateFilter; an earlier oldPage is removed first so that it does not
    // remain beside the new one.
    URLParameters editor = parameters;
    const std::string page = editor.TakeValueOrEmpty("page");
    editor.Remove("oldPage");
    editor.AddValue("oldPage", page);
    editor.AddValue("page", "CreateFilter");
    writer.StartDiv("id=\"wr_filterbox\"");
    writer.WriteText(LocalizeText("Active Filter: "));
    writer.WriteText(
        writer.MakeParametersLink(display.empty() ? LocalizeText("<unsaved filter>") : display, editor, ""),
        kStyleBold);
    writer.EndDiv();
}
