// "Settings": the administrator's start page for the databases, with the
// outcome of the pages that return to it.

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/Configuration/WebReportsConfiguration.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SettingsPages/RemoteDatabaseForm.h"
#include "WebReports/Pages/SettingsPages/SettingsPages.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

// A link to an address of the page's own, whose values are URL-encoded.
Html PlainLink(const std::string& target, const Html& text) {
    return HTMLWriter::MakeAnchor(HtmlAttributes::Address("href", target), text);
}

// A "javascript:" link that runs the call.
Html ScriptLink(const AttributeScript& call, const Html& text) {
    return HTMLWriter::MakeAnchor(HtmlAttributes::ScriptLink(call), text);
}

void WriteLinkRow(WebReportsHTML& writer, const Html& link) {
    writer.StartRow("");
    writer.WriteCell(link, "");
    writer.EndRow();
}

void WriteLinkRow(WebReportsHTML& writer, const std::string& target, const char* text) {
    WriteLinkRow(writer, PlainLink(target, LocalizeHtml(text)));
}

void WriteSpaceRow(WebReportsHTML& writer) {
    writer.StartRow("");
    writer.WriteCell(Html::Literal("&nbsp;"), "");
    writer.EndRow();
}

// The error box's text for the Error parameter; "" for none.
std::string SettingsErrorText(const std::string& error, const URLParameters& parameters) {
    if (error == "server") return LocalizeText("Database to include must have a name!");
    if (error == "user")
        return LocalizeText("Database to include must either have a username or a trusted connection!");
    if (error == "serverformat")
        return LocalizeText("Database name must contain only alphanumeric characters, '.', '_', and '-'!");
    if (error == "serverlength") return "Database name must be less than 255 characters.";
    if (error == "badparam") return LocalizeText("Bad parameters given to page.");
    if (error == "connecterror") {
        const std::string name = parameters.GetValueOrEmpty("DBName");
        const std::string detail = parameters.GetValueOrEmpty("ErrorDetail");
        if (!detail.empty()) return detail + "  Database '" + name + "' has been disabled.";
        return "Could not connect to database '" + name + "'.  Database '" + name + "' has been disabled.";
    }
    return std::string();
}

}  // namespace

void PrintRemoteDatabaseList(WebReportsHTML& writer, JavaScriptIncludeList&,
                             const std::vector<RemoteDatabaseEntry>& databases) {
    writer.StartRow("");
    writer.WriteCell(
        databases.empty()
            ? Html::Literal("<b>") + LocalizeHtml("No Databases being included in reports.") + Html::Literal("</b>")
            : Html::Literal("<b>") + LocalizeHtml("Databases to include in reports:") + Html::Literal(" </b>"),
        "colspan=\"3\"");
    writer.EndRow();
    for (const RemoteDatabaseEntry& database : databases) {
        if (database.name.empty()) continue;
        const std::string name = URLParameter::WithValue("DBName", database.name).ToQueryPart();
        const std::string check = URLParameter::WithValue("RemoteDB", database.name).ToQueryPart();
        writer.StartRow("");
        writer.WriteCell(
            database.disabled
                ? writer.ApplyFontStyle(writer.Escaped(LocalizeTextWithArgument("{dbName} (disabled)", database.name)),
                                        kStyleItalic)
                : writer.ApplyFontStyle(writer.Escaped(database.name), kStyleBold),
            "");
        const Html spaces = writer.Escaped("    ");
        // The name stands in the call as script strings, whatever it holds.
        const AttributeScript validate =
            OpenNewWindowCall("page=CheckConnections&" + check,
                              "Check" + MakeJavaScriptIdentifier(database.name) + "Window", 450, 480, "scrollbars=yes");
        writer.WriteCell(PlainLink("/webreports?page=EditRemoteDB&" + name, Html::Literal(" ") + LocalizeHtml("Edit")) +
                             spaces + PlainLink("/webreports?page=DeleteDB&" + name, LocalizeHtml("Delete")) + spaces +
                             ScriptLink(validate, LocalizeHtml("Validate")) + writer.Escaped("   "),
                         "");
        writer.EndRow();
        // Why it is off and how to switch it on, where the administrator
        // looks for it.
        if (database.disabled) {
            writer.StartRow("");
            writer.WriteCell(Html::Literal("<div class=\"wr_warningbox\">") +
                                 writer.Escaped(DescribeDisabledDatabase(database)) + Html::Literal("</div>"),
                             "colspan=\"3\"");
            writer.EndRow();
        }
    }
}

void PrintLocalDatabaseSettings(WebReportsHTML& writer) {
    writer.StartRow("");
    writer.WriteCell(Html::Literal("<b>") + LocalizeHtml("Local database settings") + Html::Literal(": </b>"),
                     "colspan=\"3\"");
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(LocalizeHtml("Local Database DSN") + Html::Literal(": "), "");
    writer.WriteCell(writer.Escaped(WebReportsConfiguration::Instance().GetSettings().localDBDSN), "colspan=\"2\"");
    writer.EndRow();
}

void PrintSettingsPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    JavaScriptIncludeList scripts;
    PageStart start{writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies, &page.parameters, scripts};
    if (!page.user.IsAdmin()) {
        writer.WriteHTMLResponseHead();
        start.title = LocalizeText("No Privileges");
        WritePageBodyStart(start);
        writer.WriteEscapedTextLine(LocalizeText("Only administrators are allowed on this page."));
        writer.EndReportPage();
        return;
    }
    const URLParameters& parameters = page.parameters;
    const bool updated = parameters.GetBoolOrDefault("Updated", false);
    const std::string error = parameters.GetValueOrEmpty("Error");
    const std::string message = parameters.GetValueOrEmpty("msg");
    writer.WriteHTMLResponseHead();
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    const std::vector<RemoteDatabaseEntry> databases = page.dataContext.GetGlobalState().EnumerateRemoteDatabases();
    start.title = LocalizeText("Database Settings");
    start.navigationHistoryIndex = parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
    if (updated) writer.WriteSuccessBox(LocalizeHtml("Database settings have been updated!"));
    if (message == "refreshNow") {
        page.dataContext.RequestRefresh();
        writer.WriteSuccessBox(LocalizeHtml("A refresh of the cache has been started."));
    } else if (message == "cachesettings") {
        writer.WriteSuccessBox(LocalizeHtml("Cache settings have been updated."));
    } else if (message == "dboptions") {
        writer.WriteSuccessBox(LocalizeHtml("Database options have been updated."));
    }
    // The texts of a request are shown as text, never as markup.
    const std::string errorText = SettingsErrorText(error, parameters);
    if (!errorText.empty()) writer.WriteErrorBox(writer.Escaped(errorText));

    writer.StartTable("width=\"100%\" border=\"0\"");
    PrintRemoteDatabaseList(writer, scripts, databases);
    WriteSpaceRow(writer);
    WriteLinkRow(writer, "/webreports?page=AddToDB", "Add New Database");
    WriteLinkRow(writer, ScriptLink(OpenNewWindowCall("page=CheckConnections", "CheckConnectionWindow", 450, 480,
                                                      "scrollbars=yes"),
                                    LocalizeHtml("Validate All Database Connections")));
    WriteLinkRow(writer, "/webreports?page=DatabaseOptions", "Database Options");
    writer.WriteSpacerRow();
    WriteLinkRow(writer, "/webreports?page=CacheSettings", "Cache Settings");
    WriteLinkRow(writer, "/webreports?page=Settings&msg=refreshNow", "Refresh Cache");
    writer.WriteSpacerRow();
    WriteLinkRow(writer, "/webreports?page=ViewErrors", "View Errors");
    WriteSpaceRow(writer);
    PrintLocalDatabaseSettings(writer);
    writer.EndTable();
    writer.EndReportPage();
}
