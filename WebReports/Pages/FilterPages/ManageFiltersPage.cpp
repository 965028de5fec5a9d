// The saved-filter pages: "ManageFilters" lists the saved filters the user
// may see, "SaveFilterPage" saves (or renames) the report filter as one of
// the user's, "DeleteFilter" deletes one; the confirmations ask first when a
// filter restricts users or a name is taken.

#include <algorithm>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Db/VNTReporting/WebReportsODBCDatabase.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/FilterPages/FilterPages.h"
#include "WebReports/Web/FormTokens/FormTokens.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/SavedFilterLinks.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/PageContext.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// Compared with std::string::size(), which counts bytes, so a letter stored in several bytes uses
// up more than one. The error message in HandleSaveFilterPage spells the number out and has to
// change with it.
constexpr std::size_t kLongestFilterName = 128;

// Returns the filters of all users, sorted by name. The caller has to leave out those the user may
// not see, as ReportManageFilter does with CanUseSavedFilter.
std::vector<WebReportsFilter> LoadSortedFilters(WebReportsDataContext& context) {
    std::vector<WebReportsFilter> filters;
    context.GetReportingDatabase().ReadAllSavedFilters(context, filters);
    std::sort(filters.begin(), filters.end(), [](const WebReportsFilter& a, const WebReportsFilter& b) {
        return CompareSortValues(a.GetName(), b.GetName()) < 0;
    });
    return filters;
}

// Replaces whatever values the parameter has. AddValue alone would leave an earlier value standing
// beside the new one.
void SetValue(URLParameters& parameters, const std::string& name, std::string value) {
    parameters.Remove(name);
    parameters.AddValue(name, std::move(value));
}

// A page frame of the filter handlers: no left bar.
void StartHandlerPage(PageContext& page, JavaScriptIncludeList& scripts, std::string_view title,
                      std::int32_t navigation) {
    // The response head goes out here, so a handler that may still redirect has to decide that
    // before it calls this function.
    page.writer.WriteHTMLResponseHead();
    WritePageBodyStart(PageStart{page.writer, &page.dataContext, page.pageFlag, &page.user, &page.cookies,
                                 &page.parameters, scripts, "", std::string(title), 0, navigation, kActionNoBox,
                                 false});
}

// A page that posts the parameters (with the login's form token) at once: the
// next step of a change the user confirmed, without the token in an address.
void WritePostingRedirect(PageContext& page, URLParameters parameters) {
    WebReportsHTML& writer = page.writer;
    // The parameters were passed by value, so the token enters this copy alone and the caller's
    // set stays free of it.
    AddFormToken(parameters, page.dataContext);
    writer.WriteHTMLResponseHead();
    writer.StartAutoSubmitBody("RedirectForm");
    writer.StartReportsForm("POST", "RedirectForm", "", "");
    writer.WriteHiddenRequestParameters(parameters);
    // Lets the user go on by hand where the browser does not run the script that submits the form.
    writer.WriteSubmitButton(LocalizeText("Continue"));
    writer.EndForm();
    writer.EndAutoSubmitBody();
}

// Writes a question with two forms. "Yes" repeats the request with overwrite set to 1, so the
// handler runs again and passes its prompts; "No" posts the other parameter set, which leads on
// without the change.
void WriteFilterConfirmationPage(PageContext& page, URLParameters yes, const URLParameters& no, std::string_view title,
                                 const Html& text) {
    WebReportsHTML& writer = page.writer;
    JavaScriptIncludeList scripts;
    const std::int32_t navigation = yes.TakeIntOrDefault("navHistoryIndex", -1);
    StartHandlerPage(page, scripts, title, navigation);
    writer.WriteText(text);
    writer.WriteLineBreak();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.StartReportsForm("POST", "", "", "");
    // Removed so that the hidden input below is the one value posted under this name.
    yes.Remove("overwrite");
    // The repeated request goes through the handler's token check again, so the "Yes" form needs
    // the token.
    AddFormToken(yes, page.dataContext);
    writer.WriteHiddenRequestParameters(yes);
    writer.WriteHiddenInput("overwrite", "1");
    writer.WriteSubmitButton("Yes");
    writer.EndForm();
    writer.EndCell();
    writer.StartCell("");
    WriteButtonForm(writer, "POST", {}, no, "No");
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

// Returns true when it has written the question; the caller must then stop without writing
// anything more. False means no user is restricted by the filter, or the user has already agreed.
bool PromptIfFilterRestrictsUsers(PageContext& page, const std::string& identifier, std::string_view title,
                                  std::string_view message, URLParameters& handlerParameters) {
    // Copied from the original request, not from the handler's set, which has lost parameters such
    // as the filter name by now. "Yes" must bring all of them back.
    URLParameters yes = page.parameters;
    const bool overwrite = yes.TakeBoolOrDefault("overwrite", false);
    handlerParameters.Remove("overwrite");
    std::vector<std::string> users;
    if (!page.dataContext.GetReportingDatabase().GetUsersWithSettingValue(identifier, users) || overwrite) return false;
    Html text = Html::Literal("The filter restricts the view of the following Web Report users: <ul>");
    // User names are escaped because they go into the page as HTML. The list items need no end tag
    // in HTML.
    for (const std::string& user : users) text += Html::Literal("<li>") + page.writer.Escaped(user);
    text += Html::Literal("</ul>") + page.writer.Escaped(message);
    WriteFilterConfirmationPage(page, yes, handlerParameters, title, text);
    return true;
}

// Has the same contract as PromptIfFilterRestrictsUsers and tests the same "overwrite" parameter,
// so one "Yes" answers both questions. Only names among the user's own filters count; another
// user's filter of the same name does not.
bool PromptIfFilterExists(PageContext& page, const std::string& name, std::string_view title,
                          URLParameters& handlerParameters) {
    URLParameters yes = page.parameters;
    const bool overwrite = yes.TakeBoolOrDefault("overwrite", false);
    handlerParameters.Remove("overwrite");
    if (overwrite || !page.dataContext.GetReportingDatabase().SavedFilterExists(name, page.user.GetName()))
        return false;
    WriteFilterConfirmationPage(page, yes, handlerParameters, title,
                                page.writer.Escaped(LocalizeText("Filter already exists.  Overwrite?")));
    return true;
}

// Lowercase and uppercase letters and digits stay, "x" too is escaped.
std::string MakeHTMLIdentifier(std::string_view text) {
    // The result holds letters, digits and minus signs alone, so it can stand in an attribute or a
    // script string without further escaping. "a x" becomes "ax32x120": the blank is 32 and the x
    // is 120.
    std::string identifier;
    for (const char c : text) {
        const bool plain = ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) && c != 'x';
        if (plain)
            identifier += c;
        else
            identifier += "x" + std::to_string(static_cast<int>(static_cast<signed char>(c)));
    }
    return identifier;
}

}  // namespace

// The owner is part of the ID because two users may have filters of the same name. "Disks" of the
// user "anna" gives "Disksx95anna", where 95 is the underscore.
std::string FilterSectionID(const WebReportsFilter& filter) {
    return MakeHTMLIdentifier(filter.GetName() + "_" + filter.GetOwner());
}

// The function reads the global allFilterIDs that AllFilterIDsScript declares, and finds the
// toggle image by the section ID with "img" added. ReportManageFilter must give its images that
// same suffix.
std::string ShowAllFiltersScript(const WebReportsUser& user) {
    const std::string images = HTMLWriter::EscapeScriptString(user.GetImagesURL());
    return "function ShowAllFilters( show )\n{\n"
           "  for ( var i = 0; i < allFilterIDs.length; i++ ) {\n"
           "    var section = document.getElementById( allFilterIDs[i] );\n"
           "    var image = document.getElementById( allFilterIDs[i] + 'img' );\n"
           "    if ( section ) section.style.display = show ? 'inline' : 'none';\n"
           "    if ( image ) image.src = '" +
           images + "' + ( show ? '/minus.bmp' : '/plus.bmp' );\n  }\n}\n";
}

// Gives a line such as "var allFilterIDs = new Array( 'a', 'b');". For a list without a single
// usable filter the array is empty but still declared.
std::string AllFilterIDsScript(const WebReportsUser& user, const std::vector<WebReportsFilter>& filters) {
    if (filters.empty()) return std::string();
    std::string script = "var allFilterIDs = new Array(";
    bool first = true;
    for (const WebReportsFilter& filter : filters) {
        // The same test decides in ReportManageFilter which sections are written, so the array and
        // the page agree.
        if (!CanUseSavedFilter(filter.GetOwner(), user)) continue;
        script += std::string(first ? "" : ",") + " '" + FilterSectionID(filter) + "'";
        first = false;
    }
    return script + ");\n";
}

// Works on a copy, so the context's report filter keeps its own owner and name. The owner is set
// to the current user, even if the filter came from somebody else.
void SaveActiveFilterAs(const std::string& name, WebReportsDataContext& context, const WebReportsUser& user) {
    WebReportsFilter filter = context.GetReportFilter();
    filter.SetOwnerAndName(user.GetName(), name);
    context.GetReportingDatabase().WriteSavedFilter(context, filter);
}

// Lists the filters as sections that open and close. The scripts are collected before
// PrintPageStart, and the parameters are completed before the loop, because the links of each
// section are built from them.
void ReportManageFilter::PrintReport() {
    const std::string page = requestParameters.GetValueOrEmpty("page");
    const bool showAll = parameters.TakeBoolOrDefault("showAll", false);
    // Dropped so that a finished or abandoned rename does not travel on in the links and turn a
    // later save into a rename.
    parameters.Remove("RenameFilter");
    writer.WriteHTMLResponseHead();
    const std::vector<WebReportsFilter> filters = LoadSortedFilters(dataContext);
    scripts.AddInlineScript(EditFilterFormSubmitScript());
    scripts.AddInlineScript(DeleteFilterFormSubmitScript());
    scripts.AddInlineScript(RenameFilterFormSubmitScript());
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.AddInlineScript(AllFilterIDsScript(user, filters));
    scripts.AddInlineScript(ShowAllFiltersScript(user));
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);
    PrintPageStart("", LocalizeText("Manage Filters"), 0, navigation, kActionFilter, false);
    if (filters.empty()) {
        writer.WriteRaw(LocalizeHtml("No filters exist."));
        writer.EndReportPage();
        return;
    }
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Expand All"), "ShowAllFilters( true );");
    writer.EndCell();
    writer.StartCell("");
    writer.WriteButton(LocalizeText("Collapse All"), "ShowAllFilters( false );");
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.WriteLineBreak();
    // Tells the save and delete pages where to return; they move it back into "page" when they are
    // done.
    parameters.AddValue("oldPage", page);
    // The delete form changes something: it carries the login's token.
    URLParameters deleting = parameters;
    AddFormToken(deleting, dataContext);
    for (const WebReportsFilter& filter : filters) {
        if (!CanUseSavedFilter(filter.GetOwner(), user)) continue;
        const std::string section = FilterSectionID(filter);
        const WebReportsFilterID id = filter.GetID();
        HtmlAttributes attributes;
        // The attributes are passed to this call and then used for the section's div, so the
        // header has to be written first.
        WriteToggleHeader(writer, scripts, user,
                          writer.ApplyFontStyle(writer.Escaped(filter.GetName()), kStyleBold | 4), section,
                          section + "img", showAll, attributes);
        // Other users can see a filter they may use, but without these links. HandleDeleteFilter
        // tests the owner again, since a request can arrive without the link.
        if (SameUserName(filter.GetOwner(), user.GetName()) || user.IsAdmin()) {
            writer.WriteText(Html::Literal("&nbsp;&nbsp;") +
                             MakeEditFilterLink(writer, parameters, "editFilter", id, LocalizeText("[edit]")) +
                             Html::Literal("&nbsp;") +
                             MakeDeleteFilterLink(writer, deleting, "deleteFilter", id, LocalizeText("[delete]")) +
                             Html::Literal("&nbsp;") +
                             MakeRenameFilterLink(writer, parameters, "renameFilter", id, LocalizeText("[rename]")));
        }
        writer.WriteLineBreak();
        writer.StartDiv("class=\"wr_tabbedDiv\" " + attributes);
        writer.WriteEscapedTextLine(LocalizeTextWithArgument("Created by user '{x}'", filter.GetOwner()));
        WriteFilterDescription(writer, scripts, dataContext, user, filter);
        writer.WriteLineBreak();
        writer.EndDiv();
    }
    writer.EndReportPage();
}

// Serves two steps. Without "SaveFilter" it shows the form for the name, which posts back here
// with "SaveFilter" set. Then it saves and redirects, or falls through to the same form with an
// error text.
void HandleSaveFilterPage(PageContext& page) {
    WebReportsHTML& writer = page.writer;
    URLParameters handler = page.parameters;
    const bool save = handler.TakeBoolOrDefault("SaveFilter", false);
    // Read without being taken, so the flag stays in the set and comes back with the form.
    const bool rename = handler.GetBoolOrDefault("RenameFilter", false);
    std::string name = handler.TakeValueOrEmpty("FilterName");
    if (!name.empty()) {
        handler.Remove("OldSavedFilterName");
    } else {
        const std::string old = handler.TakeValueOrEmpty("OldSavedFilterName");
        if (!old.empty()) {
            const WebReportsFilterID id = WebReportsFilterID::FromText(old);
            // The old name is suggested only if the filter is the user's own, because saving makes
            // the user the owner.
            if (id.GetUsername() == page.user.GetName()) {
                name = id.GetName();
                // Goes into the form below, so that saving one's own filter again does not ask
                // about overwriting it. A rename leaves it out.
                if (!rename) SetValue(handler, "overwrite", "1");
            }
        }
    }
    std::string error;
    const std::string title = LocalizeText("Save Filter");
    if (save) {
        // Needed only for the step that changes something; showing the form does without it.
        if (!CheckFormToken(page, title)) return;
        if (name.empty()) {
            error = LocalizeText("Filter name cannot be blank.");
        } else if (name.size() > kLongestFilterName) {
            error = LocalizeText("Filter name cannot be longer than 128 characters.");
        } else {
            // Name and owner together; the settings that restrict users hold this text.
            const std::string identifier = WebReportsFilterID(name, page.user.GetName()).ToText();
            if (PromptIfFilterRestrictsUsers(page, identifier, title,
                                             LocalizeText("The users' view will be restricted by the new filter.  "
                                                          "Overwrite filter?"),
                                             handler))
                return;
            // Asked second, and both questions come before the first change, so "No" leaves
            // everything as it was.
            if (PromptIfFilterExists(page, name, title, handler)) return;
            // Taken after the prompts, so that the "No" form still knows the page to return to.
            const std::string oldPage = handler.TakeValueOrEmpty("oldPage");
            SetValue(handler, "page", oldPage);
            SaveActiveFilterAs(name, page.dataContext, page.user);
            SetValue(handler, "FilterName", identifier);
            RemoveFilterParameters(handler);
            // A rename is a save under the new name followed by deleting the old one. From "Disks"
            // to "Drives", "Disks" is deleted next; if the name stayed "Disks", that step would
            // delete the filter just saved, so it is skipped.
            if (rename && handler.GetValueOrEmpty("FilterToDelete") != name) {
                handler.Remove("page");
                handler.Remove("FilterName");
                // HandleDeleteFilter takes its return page from this parameter, so it is put back
                // after having been taken above.
                SetValue(handler, "oldPage", oldPage);
                SetValue(handler, "page", "DeleteFilter");
                // Posted rather than redirected, because the delete handler checks the form token.
                WritePostingRedirect(page, handler);
                return;
            }
            writer.WriteRedirect("/webreports?" + handler.ToQueryString());
            return;
        }
    }

    JavaScriptIncludeList scripts;
    scripts.AddFunction(JavaScriptIncludeList::kLimitText);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const std::int32_t navigation = handler.TakeIntOrDefault("navHistoryIndex", -1);
    StartHandlerPage(page, scripts, rename ? LocalizeTextWithArgument("Rename Filter: {name}", name) : title,
                     navigation);
    WriteFilterDescription(writer, scripts, page.dataContext, page.user, page.dataContext.GetReportFilter());
    writer.WriteLineBreak();
    if (!error.empty()) writer.WriteRedText(error);
    writer.StartReportsForm("POST", "SaveFilterForm", "", "");
    writer.WriteHiddenInput("SaveFilter", "1");
    WriteFormTokenInput(writer, page.dataContext);
    // "SaveFilter" and "FilterName" were taken out of this set above, so the form posts them once,
    // from its own inputs.
    writer.WriteHiddenRequestParameters(handler);
    writer.WriteEscapedTextLine(LocalizeText("Filter name: "));
    writer.WriteTextInputWithKeyHandler("FilterName", "limitText( this, 100 );", 25, name, true);
    writer.WriteLineBreak();
    writer.WriteEscapedTextLine(LocalizeText("( max size: 100 characters )"));
    writer.WriteLineBreak();
    writer.EndForm();
    writer.StartTable("");
    writer.StartRow("");
    writer.StartCell("");
    // The button stands outside the form and submits it by the name given above.
    writer.WriteButton(rename ? LocalizeText("Rename") : LocalizeText("Save"), "document.SaveFilterForm.submit()");
    writer.EndCell();
    writer.StartCell("");
    // Starts from the original request, so "Cancel" goes back with the filter as it came in,
    // without the save step and the typed name.
    URLParameters cancel = page.parameters;
    cancel.Remove("SaveFilter");
    cancel.Remove("FilterName");
    const std::string oldPage = cancel.TakeValueOrEmpty("oldPage");
    SetValue(cancel, "page", oldPage);
    writer.StartReportsForm("POST", "cancelForm", "", "");
    writer.WriteHiddenRequestParameters(cancel);
    writer.WriteSubmitButton(LocalizeText("Cancel"));
    writer.EndForm();
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

// Deletes a filter and the user settings that refer to it, then returns to the old page. The token
// check comes first, so a request that fails it does not get as far as the question.
void HandleDeleteFilter(PageContext& page) {
    const std::string title = LocalizeText("Delete Filter");
    if (!CheckFormToken(page, title)) return;
    URLParameters handler = page.parameters;
    // Set before the question is asked, so that "No" leads straight back to the page the user came
    // from.
    SetValue(handler, "page", handler.TakeValueOrEmpty("oldPage"));
    handler.Remove("navHistoryIndex");
    handler.Remove("RenameFilter");
    const std::string name = handler.TakeValueOrEmpty("FilterToDelete");
    const std::string owner = handler.TakeValueOrEmpty("FilterCreator");
    const std::string identifier = WebReportsFilterID(name, owner).ToText();
    if (PromptIfFilterRestrictsUsers(
            page, identifier, title,
            LocalizeText("If the filter is deleted, the users will no longer be restricted.  Delete the filter?"),
            handler))
        return;
    // Only the owner or an administrator deletes, and only they lift the
    // restrictions the filter makes.
    if (owner == page.user.GetName() || page.user.IsAdmin()) {
        WebReportsODBCDatabase& database = page.dataContext.GetReportingDatabase();
        database.RemoveSavedFilter(owner, name);
        // Removes the settings that hold this filter's identifier, the same text the question
        // above was based on. Otherwise they would refer to a filter that is gone.
        database.DeleteSettingsWithValue(identifier);
    }
    // Reached by users without the right to delete as well; they return to the old page with
    // nothing changed.
    page.writer.WriteRedirectPage("RedirectForm", handler);
}

// Registers the three report classes by name, with factories that create a new object for each
// call. The save and delete pages have no report class and are plain functions, set under the page
// names that the forms post.
void InstallFilterPages() {
    InstallReportClass("ReportCreateFilter", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportCreateFilter>(context);
    });
    InstallReportClass("ReportFilterValue", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportFilterValue>(context);
    });
    InstallReportClass("ReportManageFilter", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportManageFilter>(context);
    });
    PageTable& table = PageTable::Instance();
    table.SetPageHandler("SaveFilterPage", HandleSaveFilterPage);
    table.SetPageHandler("DeleteFilter", HandleDeleteFilter);
}
