// "AddToDB", "EditRemoteDB" and "AddToDB2" (the form and its submission),
// "DeleteDB" and "DeleteDB2": registering, changing and removing the
// databases the server reports over.

#include "Database/Interface/ODBCErrors.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Log/IgnoredFailure.h"
#include "Sharewell/Log/LogStream.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabasePasswords.h"
#include "WebReports/Data/RemoteDatabases/RemoteDatabases.h"
#include "WebReports/Data/Sessions/SessionGlobalState.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/SettingsPages/RemoteDatabaseForm.h"
#include "WebReports/Pages/SettingsPages/SettingsPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/Help.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"

namespace {

constexpr const char* kSupportAddress = "https://support.vantrel.example/webreports/aggregation";

// Takes this server off the database's list of servers that aggregate it. A
// database that cannot be reached keeps the entry; its session is dropped all
// the same.
void UnregisterAggregatedByLogged(WebReportsGlobalState& global, std::int32_t id, const std::string& url) {
    try {
        global.UnregisterAggregatedBy(id, url);
    } catch (const ODBCException&) {
        LogIgnoredFailure("Could not remove this server from the aggregating servers of database " +
                          std::to_string(id));
    }
}

std::string DatabaseLocalized(const char* text) { return LocalizeText(text); }

void WriteDatabaseFrame(PageContext& page, JavaScriptIncludeList& scripts, const std::string& title,
                        const AttributeScript& onload) {
    page.writer.WriteHTMLResponseHead();
    PageStart start{page.writer,   &page.dataContext, page.pageFlag, &page.user,
                    &page.cookies, &page.parameters,  scripts};
    start.title = title;
    start.onload = onload;
    start.navigationHistoryIndex = page.parameters.GetIntOrDefault("navHistoryIndex", -1);
    WritePageBodyStart(start);
}

void WriteDatabaseRow(WebReportsHTML& writer, const HtmlAttributes& attributes, const Html& first, const Html& label,
                      const Html& inputMarkup) {
    writer.StartRow(attributes);
    writer.WriteCell(first, "");
    writer.WriteCell(label, "");
    writer.WriteCell(inputMarkup, "");
    writer.EndRow();
}

Html TextInput(WebReportsHTML& writer, const char* name, int size, const std::string& value, const char* id) {
    return writer.MakeTextInput(name, size, value, id);
}

// The label is a page text of the code.
Html RadioButton(const char* name, const char* value, const char* id, const char* label, const AttributeScript& onclick,
                 bool checked) {
    HTMLRadioButton radio;
    radio.name = name;
    radio.value = value;
    radio.id = id;
    radio.label = LocalizeHtml(label);
    radio.onClick = onclick;
    radio.checked = checked;
    return radio.ToHTML();
}

// Saves the entry (its password to its password file); the answer is the
// Settings page's or the write-permission message.
void FinishSave(PageContext& page, const RemoteDatabaseEntry& entry, bool nameExists) {
    if (SaveRemoteDatabase(entry, nameExists)) {
        page.writer.WriteRedirect("/webreports?page=Settings&Updated=1");
        return;
    }
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters,
                   DatabaseLocalized("Add Database"),
                   "Cannot create or modify the database settings.  The registry keys could not be created or "
                   "edited.  Please make sure the user has write permissions on "
                   "\"HKEY_LOCAL_MACHINE\\SOFTWARE\\Vantrel\\Veroridira Dezovu\\AggregateIngest\\RemoteDatabases\".");
}

void RefuseToNonAdministrator(PageContext& page, const std::string& title, const char* message) {
    page.writer.SetHTTPStatus("403 Forbidden");
    WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                   DatabaseLocalized(message));
}

// The connection rows: DSN-less with the server's address and port, or a
// system DSN, then the database name; the rows of the other kind hidden.
void WriteConnectionRows(WebReportsHTML& writer, const RemoteDatabaseEntry& entry) {
    const bool dsn = entry.isDSN;
    const HtmlAttributes hidden = " style=\"display: none;\"";
    const HtmlAttributes dsnHidden = dsn ? HtmlAttributes() : hidden;
    const HtmlAttributes ipHidden = dsn ? hidden : HtmlAttributes();

    writer.StartRow("");
    writer.WriteCell(LocalizeHtml("Connection Type") + Html::Literal(":"), "colspan=\"2\"");
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(RadioButton("DSN", "0", "DSNID0", "Use a default DSN-less connection.", "DSNLessClicked()", !dsn),
                     "");
    writer.WriteCell(LocalizeHtml("Server IP") + Html::Literal(":"), "ID=\"IPBox\"" + ipHidden);
    // The server's address and its port (empty: the driver's default).
    const std::string server = !dsn ? entry.server : std::string();
    const std::size_t comma = server.find(',');
    writer.WriteCell(
        TextInput(writer, "DBIP", 20, server.substr(0, comma), "DBIPID") + Html::Literal(" ") +
            writer.Escaped(DatabaseLocalized("Port") + ":") + Html::Literal(" ") +
            TextInput(writer, "DBPort", 6, comma == std::string::npos ? "" : server.substr(comma + 1), "DBPortID"),
        "ID=\"IPBox2\"" + ipHidden);
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(RadioButton("DSN", "1", "DSNID1", "Use a system DSN.", "DSNClicked()", dsn), "");
    writer.WriteCell(LocalizeHtml("DSN Name") + Html::Literal(":"), "ID=\"dsnBox\"" + dsnHidden);
    writer.WriteCell(TextInput(writer, "DBDSN", 20, dsn ? entry.dsnName : std::string(), "DBDSNID"),
                     "ID=\"dsnBox2\"" + dsnHidden);
    writer.EndRow();
    // PostgreSQL reaches one database per connection: the data source's own,
    // or the one named here.
    WriteDatabaseRow(writer, "", Html::Literal("&nbsp;"), LocalizeHtml("Database Name") + Html::Literal(":"),
                     TextInput(writer, "DBDatabase", 20, entry.database, "DBDatabaseID"));
    writer.StartRow("");
    writer.WriteCell(Html::Literal("&nbsp;"), "");
    writer.EndRow();
}

// The authentication rows: Windows authentication, or a user name and
// password (hidden with the other).
void WriteAuthenticationRows(WebReportsHTML& writer, const RemoteDatabaseEntry& entry, bool editMode) {
    const HtmlAttributes loginHidden =
        entry.trustedConnection ? HtmlAttributes(" style=\"display: none;\"") : HtmlAttributes();
    writer.StartRow("");
    writer.WriteCell(LocalizeHtml("Authentication Type") + Html::Literal(":"), "colspan=\"2\"");
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(RadioButton("Trusted", "1", "TrustedID0", "Use Windows Authentication.", "NTClicked()",
                                 entry.trustedConnection),
                     "");
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(RadioButton("Trusted", "0", "TrustedID1", "Use Username and Password to login.", "SQLClicked()",
                                 !entry.trustedConnection),
                     "");
    writer.EndRow();
    WriteDatabaseRow(
        writer, "ID=\"usernameRow\"" + loginHidden, Html::Literal("&nbsp;"),
        LocalizeHtml("Username") + Html::Literal(":\n"),
        TextInput(writer, "DBUsername", 20, entry.trustedConnection ? std::string() : entry.userName, "DBUsername"));
    // A stored password never comes back into a page: an empty field keeps it.
    Html passwordInput = Html::Literal("<input type=\"password\" name=\"DBPassword\" size=\"20\" value=\"\">");
    if (editMode && !entry.trustedConnection && (HasRemoteDatabasePassword(entry.name) || !entry.password.empty()))
        passwordInput += Html::Literal(" ") + writer.Escaped(DatabaseLocalized("(stored; leave empty to keep it)"));
    WriteDatabaseRow(writer, "ID=\"passwordRow\"" + loginHidden, Html::Literal("&nbsp;"),
                     LocalizeHtml("Password") + Html::Literal(":\n"), passwordInput);
    writer.StartRow("");
    writer.WriteCell(Html::Literal("&nbsp;"), "");
    writer.EndRow();
}

}  // namespace

void PrintRemoteDatabaseForm(PageContext& page, bool editMode, const RemoteDatabaseEntry& entry,
                             const std::string& error) {
    WebReportsHTML& writer = page.writer;
    const std::string title = DatabaseLocalized(editMode ? "Edit Database" : "Add Database");
    JavaScriptIncludeList scripts;
    scripts.AddFunction(JavaScriptIncludeList::kChangeDisplay);
    scripts.AddInlineScript(MakeConnectionTypeScript());
    scripts.AddInlineScript(MakeAuthenticationTypeScript());
    WriteDatabaseFrame(page, scripts, title,
                       "if ( document.DBForm.DSN[0].checked) { DSNLessClicked() } else { DSNClicked() } if ( "
                       "document.DBForm.Trusted[0].checked) { NTClicked() } else { SQLClicked() }");
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    writer.StartReportsForm("POST", "DBForm", "", "");
    writer.WriteHiddenInput("page", "AddToDB2");
    WriteFormTokenInput(writer, page.dataContext);
    if (editMode) {
        writer.WriteText(LocalizeHtml("Server Name") + Html::Literal(": \n"));
        writer.WriteEscapedText(entry.name);
        writer.WriteHiddenInput("AddDB", entry.name);
        writer.WriteHiddenInput("Overwrite", "1");
        writer.StartTable("border=\"0\"");
    } else {
        writer.WriteTextLine(LocalizeHtmlWithArgument(
            "{VantrelSupportLink} provides additional information on how to setup databases for aggregation.",
            writer.MakeLink(kSupportAddress, Html::Literal("<u>Vantrel Support</u>"))));
        writer.StartTable("border=\"0\"");
        WriteDatabaseRow(writer, "", LocalizeHtml("Server Name") + Html::Literal(": \n"), Html::Literal("&nbsp;"),
                         TextInput(writer, "AddDB", 20, entry.name, "AddDB"));
    }
    WriteConnectionRows(writer, entry);
    WriteAuthenticationRows(writer, entry, editMode);
    writer.StartRow("");
    writer.WriteCell(
        LocalizeHtmlWithArgument("Web Reports URL {html}:", Html::Literal("&nbsp; ") + MakeHelpLink(writer, 18)), "");
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(TextInput(writer, "webReportsURL", 80, entry.webReportsURL, "webReportsURL"), "colspan=\"3\"");
    writer.EndRow();
    if (editMode) {
        writer.StartRow("");
        writer.WriteCell(writer.MakeCheckbox(writer.Escaped(DatabaseLocalized("Disable database")), "Disable", "1", "",
                                             entry.disabled, ""),
                         "");
        writer.EndRow();
    }
    writer.EndTable();
    writer.EndForm();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(DatabaseLocalized("Submit"), "DBForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteSettingsCancelForm(writer, DatabaseLocalized("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

void PrintAddToDBPage2(PageContext& page, RemoteDatabaseEntry& entry, bool overwrite) {
    WebReportsHTML& writer = page.writer;
    WebReportsDataContext& context = page.dataContext;
    WebReportsGlobalState& global = context.GetGlobalState();
    const ExistingRemoteDatabase existing = CheckExistingRemoteDatabases(context, entry);
    if (existing.nameExists && !overwrite) {
        JavaScriptIncludeList scripts;
        WriteDatabaseFrame(page, scripts, DatabaseLocalized("Add Database"), "");
        writer.WriteEscapedTextLine(DatabaseLocalized("Database with that name already exists!  Overwrite settings?"));
        writer.StartTable("");
        writer.StartRow("");
        writer.StartCell("");
        writer.StartReportsForm("POST", "", "", "");
        URLParameters repeated = page.parameters;
        // A password typed into the form is never written back into a page:
        // it is asked for again beside the confirmation.
        const bool withPassword = repeated.Remove("DBPassword") && !entry.password.empty();
        AddFormToken(repeated, context);
        writer.WriteHiddenRequestParameters(repeated);
        writer.WriteHiddenInput("Overwrite", "1");
        if (withPassword) {
            writer.WriteEscapedText(DatabaseLocalized("Password") + ": ");
            writer.WriteRaw(Html::Literal("<input type=\"password\" name=\"DBPassword\" size=\"20\" value=\"\"> "));
        }
        writer.WriteRaw(Html::Literal("<input type=submit value=\"&nbsp; Yes &nbsp;\">"));
        writer.EndForm();
        writer.EndCell();
        writer.StartCell("");
        writer.StartReportsForm("POST", "", "", "");
        writer.WriteHiddenInput("page", "Settings");
        writer.WriteRaw(Html::Literal("<input type=submit value=\"&nbsp;&nbsp; No &nbsp;&nbsp;\">"));
        writer.EndForm();
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
        writer.EndReportPage();
        return;
    }
    // A database registered under another spelling keeps its session's number.
    const std::int32_t id = entry.databaseID != -1 ? entry.databaseID : existing.registered.databaseID;
    if (existing.nameExists && entry.password.empty() && !entry.trustedConnection)
        entry.password = existing.registered.password;  // one an older server kept in the registry
    const bool changed = HaveConnectionSettingsChanged(existing.nameExists, existing.registered, entry);
    if (existing.nameExists) {
        if (changed) {
            UnregisterAggregatedByLogged(global, id, entry.webReportsURL);
            global.MarkSessionForRemoval(id);
        } else if (entry.webReportsURL != existing.registered.webReportsURL) {
            global.UnregisterAggregatedBy(id, entry.webReportsURL);
            global.RegisterAggregatedBy(id, entry.webReportsURL);
        }
    }
    if (!entry.disabled && changed) {
        std::string message;
        bool connected = false;
        try {
            connected = context.TestConnection(entry, message) && global.ConnectRemoteDatabase(entry, false);
        } catch (const WebReportsInvalidSessionConnection&) {
            LogStream("debug") << "Exception: WebReportsInvalidSessionConnection in PrintAddToDBPage2: " << entry.name;
            throw;
        }
        if (!connected) {
            entry.disabled = true;
            entry.disabledReason = "on " + DatabaseErrorList::TimeStampNow() +
                                   ", when its settings were saved, its test connection failed: " + message;
            SaveRemoteDatabase(entry, existing.nameExists);
            writer.WriteRedirect("/webreports?page=Settings&Error=connecterror&" +
                                 URLParameter::WithValue("ErrorDetail", message).ToQueryPart() + "&" +
                                 URLParameter::WithValue("DBName", entry.name).ToQueryPart());
            return;
        }
        // The password that passed is the database's from now on: the
        // statement below may open a connection through its password file.
        if (!entry.trustedConnection && !entry.password.empty())
            StoreRemoteDatabasePassword(entry.name, entry.password);
        global.RegisterAggregatedBy(context.GetDatabaseID(entry.name), entry.webReportsURL);
    }
    FinishSave(page, entry, existing.nameExists);
}

void PrintAddToDBPage(PageContext& page) {
    const std::string pageName = page.parameters.GetValueOrEmpty("page");
    const bool editMode = pageName == "EditRemoteDB";
    const bool submission = pageName == "AddToDB2";
    const std::string title = DatabaseLocalized(editMode ? "Edit Database" : "Add Database");
    if (!page.user.IsAdmin()) {
        RefuseToNonAdministrator(page, title,
                                 editMode ? "You do not have the proper permissions to access this feature."
                                          : "Only administrators may add databases.");
        return;
    }
    RemoteDatabaseEntry entry = MakeRemoteDatabaseEntry("");
    if (submission) {
        if (!CheckFormToken(page, title)) return;
        ReadRemoteDatabaseForm(page.dataContext, page.parameters, entry);
        const std::string message = ValidateRemoteDatabase(page.dataContext, entry);
        if (message.empty()) {
            PrintAddToDBPage2(page, entry, page.parameters.GetBoolOrDefault("Overwrite", false));
            return;
        }
        entry.password.clear();
        PrintRemoteDatabaseForm(page, false, entry, message);
        return;
    }
    if (editMode) {
        if (!FindRemoteDatabase(page.dataContext, page.parameters.GetValueOrEmpty("DBName"), entry)) {
            WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters,
                           DatabaseLocalized("Edit Database"),
                           DatabaseLocalized("Could not find the database to edit..."));
            return;
        }
        PrintRemoteDatabaseForm(page, true, entry, "");
        return;
    }
    PrintRemoteDatabaseForm(page, false, entry, "");
}

void PrintDeleteDBPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    const std::string name = page.parameters.GetValue("DBName");
    const std::string title = LocalizeTextWithArgument("Delete Database '{x}'", name);
    if (!page.user.IsAdmin()) {
        RefuseToNonAdministrator(page, title, "Only administrators may delete databases.");
        return;
    }
    JavaScriptIncludeList scripts;
    WriteDatabaseFrame(page, scripts, title, "");
    writer.WriteEscapedTextLine(
        LocalizeTextWithArgument("Are you sure you wish to remove database '{x}' from Web Reports?", name));
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "DeleteDB2");
    writer.WriteHiddenInput("DBName", name);
    WriteFormTokenInput(writer, page.dataContext);
    writer.WriteSubmitButton(DatabaseLocalized("Delete"));
    writer.EndForm();
    writer.EndCell();
    writer.StartCell("");
    WriteSettingsCancelForm(writer, DatabaseLocalized("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

void PrintDeleteDBPage2(PageContext& page) {
    const std::string name = page.parameters.GetValue("DBName");
    RemoteDatabaseEntry entry(name);
    const std::int32_t id = page.dataContext.GetDatabaseID(name);
    if (id != -1) entry.databaseID = id;
    ReadRemoteDatabase(entry);
    const std::string title = DatabaseLocalized("Delete Database");
    if (!page.user.IsAdmin()) {
        RefuseToNonAdministrator(page, title, "Only administrators may delete databases.");
        return;
    }
    if (!CheckFormToken(page, title)) return;
    WebReportsGlobalState& global = page.dataContext.GetGlobalState();
    if (entry.databaseID != -1) {
        UnregisterAggregatedByLogged(global, entry.databaseID, entry.webReportsURL);
        global.MarkSessionForRemoval(entry.databaseID);
    }
    if (!DeleteRemoteDatabase(name)) {
        WriteErrorPage(page.writer, &page.dataContext, &page.user, &page.cookies, &page.parameters, title,
                       DatabaseLocalized("Could not delete the registry key (check permissions?)."));
        return;
    }
    DeleteRemoteDatabasePassword(name);
    page.writer.WriteRedirect("/webreports?page=Settings&Updated=1");
}

void WriteSettingsCancelForm(WebReportsHTML& writer, const std::string& label) {
    WriteButtonForm(writer, "POST", {{"page", "Settings"}}, label);
}

void WriteSettingsFormButtons(WebReportsHTML& writer, const AttributeScript& submitScript) {
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("valign=\"top\"");
    writer.WriteButton(LocalizeText("Submit"), submitScript);
    writer.EndCell();
    writer.StartCell("valign=\"top\"");
    WriteSettingsCancelForm(writer, LocalizeText("Cancel"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
}
