// The Create Filter page, "CreateFilter": the report filter of the login with
// its "Done", "Save Filter" and "Clear Filter" buttons, and the tree of
// filter classes whose links open the filter value page.

#include <algorithm>
#include <set>

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/FilterParameters/FilterParameters.h"
#include "WebReports/Data/FilterRequests/ReportFilterRequests.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/FilterPages/FilterPages.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ButtonForms.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// A property of the class tree: its name, key text and whether it is global
// (not an analysis's).
struct PropertyChoice {
    std::string name;
    // The text that identifies the property: choices are told apart by it, and the property's link
    // posts it as FilterPropertySelect. Two properties may share a name and still be separate
    // choices, because their keys differ.
    std::string key;
    // Decides which of the two property sections lists the choice. It is false only for a selector
    // of kind Analysis.
    bool global = true;
};

// The distinct retrieved properties the user may see, by name.
std::vector<PropertyChoice> CollectPropertyChoices(WebReportsDataContext& context) {
    std::set<std::string> keys;
    std::vector<PropertyChoice> choices;
    // The walk can meet several properties that yield the same selector key. The first one met
    // supplies the name and kind; later ones are skipped when the insert into the set reports a
    // duplicate.
    for (auto property = context.BeginVisibleAnalysisProperties(); !property.AtEnd(); property.Advance()) {
        const RetrievedPropertySelector selector = MakePropertySelector(context, property->second);
        const std::string key = GetPropertySelectorKey(context, selector);
        if (!keys.insert(key).second) continue;
        choices.push_back({selector.name, key, selector.kind != PropertyKind::Analysis});
    }
    // Sorting waits until the walk is over, as the set orders keys, not names. Choices whose names
    // compare equal have no guaranteed order among themselves, since std::sort is not stable.
    std::sort(choices.begin(), choices.end(),
              [](const PropertyChoice& a, const PropertyChoice& b) { return CompareSortValues(a.name, b.name) < 0; });
    return choices;
}

// The label is already Html, so a caller with plain text must escape it first. The class and
// property arrive as plain text and are quoted here as script strings.
Html ClassLink(const Html& label, std::string_view classValue, std::string_view property) {
    // A click runs the onclick call first, which fills the hidden fields of filterValueForm, and
    // then the link's own script submits that form. Without a property only the class is set, so
    // FilterPropertySelect keeps the "none" the form was written with.
    AttributeScript call = "FilterClassSubmit( filterValueForm, " + AttributeScript::String(classValue) + " );";
    if (!property.empty())
        call = "FilterClassSubmit2( filterValueForm, " + AttributeScript::String(classValue) + ", " +
               AttributeScript::String(property) + " );";
    return HTMLWriter::MakeAnchor(
        HtmlAttributes::ScriptLink("filterValueForm.submit();") + " " + HtmlAttributes::Event("onclick", call), label);
}

// A collapsed section heading and the opening of its division.
void OpenSection(WebReportsHTML& writer, const JavaScriptIncludeList& scripts, const WebReportsUser& user,
                 std::string_view heading, std::string_view image, std::string_view division) {
    // Passed to the heading writer and then used on the division, so the heading has to be written
    // before the division is opened.
    HtmlAttributes attributes;
    // The heading is copied into a std::string because LocalizeText is given a C string and a
    // string_view need not end in a null. The copy lives until the whole call is done.
    WriteToggleHeader(writer, scripts, user, writer.Escaped(LocalizeText(std::string(heading).c_str())), division,
                      image, false, attributes);
    writer.WriteLineBreak();
    // The division is left open: each call needs a matching EndDiv from the caller, after the
    // section's content.
    writer.StartDiv("class=\"wr_tabbedDiv\" " + attributes);
}

}  // namespace

// The field names set here must match the hidden inputs that PrintReport writes into
// filterValueForm.
std::string FilterClassSubmitScript() {
    return "function FilterClassSubmit( formName, valueString )\n{\n"
           "  formName.FilterClassSelect.value = valueString;\n}\n"
           "function FilterClassSubmit2( formName, valueString, propertyString )\n{\n"
           "  formName.FilterClassSelect.value = valueString;\n"
           "  formName.FilterPropertySelect.value = propertyString;\n}\n";
}

namespace {

// The title of the page that edits a saved filter: its name and creator.
std::string EditFilterTitle(const std::string& old) {
    // The text comes from the request and may not parse as a filter ID. In that case the title
    // shows it as it was given, without a creator, and the page is still written.
    try {
        const WebReportsFilterID id = WebReportsFilterID::FromText(old);
        return LocalizeTextWithTwoArguments("Edit Filter: {filtername} ({filtercreator})", id.GetName(),
                                            id.GetUsername());
    } catch (const BadWebReportsFilterID&) {
        return LocalizeTextWithArgument("Edit Filter: {name}", old);
    }
}

}  // namespace

void ReportCreateFilter::WriteFilterClassSections() {
    const Html name = writer.Escaped(LocalizeText("Name"));
    OpenSection(writer, scripts, user, "Saved Filter", "savedFilterImg", "savedFilterDiv");
    writer.WriteTextLine(ClassLink(name, "Saved Filter", ""));
    writer.EndDiv();
    OpenSection(writer, scripts, user, "Database", "databaseFilterImg", "databaseFilterDiv");
    writer.WriteTextLine(ClassLink(name, "Database", ""));
    writer.EndDiv();
    OpenSection(writer, scripts, user, "Site", "siteFilterImg", "siteFilterDiv");
    writer.WriteTextLine(ClassLink(name, "Site", ""));
    writer.EndDiv();
    // This division stays open around the retrieved properties and their two subsections, so
    // collapsing the computer section hides them as well.
    OpenSection(writer, scripts, user, "Computer", "computerFilterImg", "computerFilterDiv");
    writer.WriteTextLine(ClassLink(LocalizeHtml("Active Directory"), "Computer Active Directory", ""));
    writer.WriteTextLine(ClassLink(LocalizeHtml("Computer Group"), "Computer Group", ""));
    writer.WriteTextLine(ClassLink(LocalizeHtml("Last Report Time"), "Computer Report Time", ""));
    OpenSection(writer, scripts, user, "Retrieved Property", "propertyFilterImg", "propertyFilterDiv");
    const std::vector<PropertyChoice> properties = CollectPropertyChoices(dataContext);
    // Two passes over the one sorted list, global properties first, keep the name order within
    // each subsection. A subsection without properties still gets its heading and an empty
    // division.
    for (const bool global : {true, false}) {
        if (global)
            OpenSection(writer, scripts, user, "Global Properties", "globalPropertyFilterImg",
                        "globalPropertyFilterDiv");
        else
            OpenSection(writer, scripts, user, "Analysis Properties", "analysisPropertyFilterImg",
                        "analysisPropertyFilterDiv");
        for (const PropertyChoice& property : properties) {
            if (property.global != global) continue;
            writer.WriteTextLine(ClassLink(writer.Escaped(property.name), "Computer Property", property.key));
        }
        writer.EndDiv();
    }
    writer.EndDiv();  // retrieved properties
    writer.EndDiv();  // computers
    OpenSection(writer, scripts, user, "Patchel / Task / Baseline / Analysis", "patchelFilterImg", "patchelFilterDiv");
    // The first text is the label, which is localized; the second is posted and stays the same in
    // every language. "Source release date", for example, posts "SourceReleaseDate".
    const std::pair<const char*, const char*> patchelLinks[] = {
        {"Name", "Name"},     {"Sitename", "Sitename"}, {"Category", "Category"},
        {"Source", "Source"}, {"Severity", "Severity"}, {"CVE", "CVE"},
        {"SANS", "SANS"},     {"Comment", "Comment"},   {"Source release date", "SourceReleaseDate"}};
    for (const auto& [label, property] : patchelLinks)
        writer.WriteTextLine(ClassLink(LocalizeHtml(label), "Patchel", property));
    writer.EndDiv();
}

void ReportCreateFilter::PrintReport() {
    WebReportsFilter& filter = dataContext.GetReportFilter();
    parameters.Remove("FilterType");
    parameters.Remove("FilterName");
    const std::string savedName = parameters.TakeValueOrEmpty("SavedFilterName");
    bool conflict = false;
    if (!savedName.empty()) {
        WebReportsFilter saved;
        saved.SetID(savedName);
        // Availability is checked from the ID's owner before the filter is loaded, so a refused
        // filter is neither read nor merged into the report filter.
        if (!CanUseSavedFilter(saved.GetOwner(), user))
            throw ExceptionPL(
                LocalizeTextWithArgument("The saved filter '{x}' is not available to you.", saved.GetDisplayName()));
        LoadSavedFilterWithDatabases(dataContext, saved);
        // The filter is a reference into the context, so the merge changes the report filter that
        // the rest of the page uses. The visible sets are prepared after it, before the property
        // sections walk the visible properties.
        conflict = filter.Merge(saved);
        dataContext.PrepareVisibleSets();
    }
    // The saved filter being edited stays with the page (its title, and the
    // save page that stores over it).
    const std::string edited = parameters.GetValueOrEmpty("OldSavedFilterName");
    // The old filter parameters are replaced by ones stored from the filter as it stands after any
    // merge. The forms below copy these parameters, so this must come before they are written.
    RemoveFilterParameters(parameters);
    if (!edited.empty()) parameters.AddValue("OldSavedFilterName", edited);
    StoreFilterParameters(dataContext, parameters, filter);
    scripts.AddInlineScript(FilterClassSubmitScript());
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    parameters.Remove("DefaultClass");
    parameters.Remove("DefaultProperty");
    writer.WriteHTMLResponseHead();
    // Taken out of the parameters before the forms copy them; -1 stands for a request without the
    // value.
    const std::int32_t navigation = parameters.TakeIntOrDefault("navHistoryIndex", -1);

    const bool editing = parameters.HasParameter("OldSavedFilterName");
    const std::string title =
        editing ? EditFilterTitle(parameters.GetValue("OldSavedFilterName")) : LocalizeText("Create Filter");
    PrintPageStart("", title, editing ? 8 : 7, navigation, kActionNoBox, false);
    PrintCurrentFilter();
    if (conflict)
        writer.WriteRedTextLine(
            LocalizeText("There is a conflict combining filters.  The old filter values will be "
                         "overwritten."));
    if (filter.GetComputers().lastReportTime.badParameters)
        writer.WriteRedTextLine(
            LocalizeText("The last report time filter has bad parameters.  The time should be a "
                         "positive integer representing a time within 10,000 days."));

    // The form has no visible controls. The class links, written after it ends, reach it by its
    // name, fill its last two fields and submit it.
    writer.StartReportsForm("POST", "filterValueForm", "", "");
    writer.WriteHiddenRequestParameters(parameters);
    writer.WriteHiddenInput("page", "FilterValueFrame");
    writer.WriteHiddenInput("FilterClassSelect", "none");
    writer.WriteHiddenInput("FilterPropertySelect", "none");
    writer.EndForm();

    WriteFilterClassSections();
    writer.EndReportPage();
}

void ReportCreateFilter::PrintCurrentFilter() {
    const WebReportsFilter& filter = dataContext.GetReportFilter();
    // An inactive filter gets no table, and so no "Done", "Save Filter" or "Clear Filter" button
    // either.
    if (!filter.IsActive()) return;
    writer.StartTable("width=\"75%\"");
    writer.StartRow("");
    writer.StartCell("");
    WriteFilterDescription(writer, scripts, dataContext, user, filter);
    writer.EndCell();
    if (writer.IsNormal()) {
        writer.StartCell("align=\"right\" valign=\"top\"");
        // A copy, because oldPage is taken out of it: its value becomes the form's page, while the
        // page's own parameters keep it for the other forms.
        URLParameters done = parameters;
        const std::string oldPage = done.TakeValueOrEmpty("oldPage");
        writer.StartReportsForm("POST", "FilterDoneForm", "_top", "");
        writer.WriteHiddenInput("page", oldPage);
        writer.WriteHiddenRequestParameters(done);
        writer.WriteSubmitButton(LocalizeText("Done"));
        writer.EndForm();
        writer.EndCell();
        if (!user.IsReadOnly()) {
            writer.StartCell("align=\"center\" valign=\"top\"");
            WriteButtonForm(writer, "POST", {{"page", "SaveFilterPage"}}, parameters, LocalizeText("Save Filter"));
            writer.EndCell();
        }
        writer.StartCell("align=\"left\" valign=\"top\"");
        // Also a copy, so that dropping the filter affects this button alone. Its form opens
        // CreateFilter again without the filter parameters, while "Save Filter" above posts them
        // in full.
        URLParameters clear = parameters;
        clear.Remove("FilterName");
        clear.Remove("FilterType");
        RemoveFilterParameters(clear);
        WriteButtonForm(writer, "POST", {{"page", "CreateFilter"}}, clear, LocalizeText("Clear Filter"));
        writer.EndCell();
    }
    writer.EndRow();
    writer.EndTable();
}
