/*
 * Turns the data context's retrieved properties into HTML selects. The collecting functions fill a
 * set, which folds selectors that compare equal into one; the sort copies that set into a list,
 * and the writers walk the list. The isGlobal mark set while collecting decides later which pass
 * over the list writes a selector. The grouping picker repeats the same select for three levels
 * over one shared list.
 */
#include "WebReports/Pages/PropertyValues/PropertyPickers.h"

#include <algorithm>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/AnalysisCursors.h"
#include "WebReports/Web/Html/HTMLWriter.h"

// Adds to whatever the set already holds. The mark is set before the insert because elements of a
// std::set can't be changed in place.
void GetDistinctUniversalProperties(WebReportsDataContext& context, PropertySelectorSet& selectors) {
    LogDebugLine("Getting distinct universal retrieved properties...");
    for (WebReportsDataContext::PropertyHandle property = context.BeginUniversalProperties(); !property.AtEnd();
         ++property) {
        RetrievedPropertySelector selector = MakePropertySelector(context, property->second);
        selector.isGlobal = true;
        selectors.insert(std::move(selector));
    }
}

void GetDistinctProperties(WebReportsDataContext& context, PropertySelectorSet& selectors) {
    LogDebugLine("Getting distinct retrieved properties...");
    for (WebReportsDataContext::AnalysisVisiblePropertyHandle property = context.BeginVisibleAnalysisProperties();
         !property.AtEnd(); ++property) {
        RetrievedPropertySelector selector = MakePropertySelector(context, property->second);
        if (!context.FindUniversalProperty(property->first, property.GetDatabaseID()).AtEnd()) {
            // An insert leaves an equal element that is already in the set untouched, so a
            // selector stored earlier without the mark would win over the marked one. It is erased
            // first, and the erase comes before isGlobal changes so that it looks for the selector
            // as MakePropertySelector returned it.
            selectors.erase(selector);
            selector.isGlobal = true;
        }
        selectors.insert(std::move(selector));
    }
}

void SortPropertySelectorsByName(const PropertySelectorSet& selectors, PropertySelectorList& list) {
    // The set is appended, but the sort below covers the whole list, so entries the caller already
    // had there are sorted in with the new ones. Selectors whose names compare equal end up in no
    // guaranteed order, as std::sort is not stable.
    list.insert(list.end(), selectors.begin(), selectors.end());
    std::sort(list.begin(), list.end(), [](const RetrievedPropertySelector& a, const RetrievedPropertySelector& b) {
        return CompareSortValues(a.name, b.name) < 0;
    });
}

void WritePropertyOption(const RetrievedPropertySelector& selector, WebReportsDataContext& context, HTMLWriter& writer,
                         const PropertySelectorSet& selected, bool preselect, bool globalPass) {
    const std::string key = GetPropertySelectorKey(context, selector);
    // Both conditions must hold: a property of another kind that bears this name in any letter
    // case keeps its option.
    if (selector.kind == PropertyKind::Reserved &&
        CompareIgnoringCase(ConstData(selector.name), ConstData("Computer Name")) == 0)
        return;
    // WritePropertySelect can walk one list twice, and this test lets a selector through in just
    // one of the two passes.
    if (selector.isGlobal != globalPass) return;
    // Tested after the pass, so the unnamed entry still falls under the right group. Its selection
    // comes from preselect alone; the selected set is not consulted.
    if (selector.name.empty()) {
        writer.WriteOption("<no value>", "", preselect);
        return;
    }
    writer.WriteOption(selector.name, key, preselect || selected.count(selector) != 0);
}

void WritePropertySelect(HTMLWriter& writer, WebReportsDataContext& context, const PropertySelectorList& list,
                         const PropertySelect& select) {
    const PropertySelectorSet& selected = select.selected;
    writer.StartSelect(select.name, 7, select.multiple, "RetrievedPropertiesList", "");
    // At most one source picks the initial option: the selected set if it has entries, else
    // "[None]" if offered, else the first list entry when asked for. The branches below clear the
    // flag in the first two cases, so a single-choice select doesn't get a second selected option.
    bool preselect = select.preselectFirst;
    if (select.includeNone) {
        writer.WriteOption(LocalizeText("[None]"), "", selected.empty());
        preselect = false;
    } else if (!selected.empty()) {
        preselect = false;
    }
    // Option groups exist only where the select is written (the normal page).
    const bool groups = select.useGroups && writer.IsNormal();
    // Without groups only the loop below runs, and it passes globalPass as true, so selectors not
    // marked global get no option then.
    if (groups) writer.OpenTag("optgroup", HtmlAttributes::Value("label", LocalizeText("Global Properties")));
    for (const RetrievedPropertySelector& selector : list) {
        WritePropertyOption(selector, context, writer, selected, preselect, true);
        preselect = false;
    }
    if (groups) {
        writer.CloseTag("optgroup");
        writer.OpenTag("optgroup", HtmlAttributes::Value("label", LocalizeText("Analysis Properties")));
        // Preselection is off here, so an analysis property starts out selected only through the
        // selected set.
        for (const RetrievedPropertySelector& selector : list)
            WritePropertyOption(selector, context, writer, selected, false, false);
        writer.CloseTag("optgroup");
    }
    writer.EndSelect();
}

void WritePropertyGroupingPickers(HTMLWriter& writer, WebReportsDataContext& context, const PropertySelectorList& list,
                                  const PropertyGroupingChoices& choices) {
    writer.StartTable("");
    // The rows hold references into choices, so no name or set is copied; they are used only
    // within this call.
    const struct {
        const char* label;
        const std::string& name;
        const PropertySelectorSet& selected;
    } levels[] = {{"Primary:", choices.primaryName, choices.primary},
                  {"Secondary:", choices.secondaryName, choices.secondary},
                  {"Tertiary:", choices.tertiaryName, choices.tertiary}};
    for (const auto& level : levels) {
        writer.StartRow("");
        writer.StartCell("");
        writer.WriteEscapedTextLine(LocalizeText(level.label));
        // With "[None]" offered, preselectFirst has no effect: an empty set selects "[None]", a
        // filled one selects its own properties.
        WritePropertySelect(writer, context, list,
                            {.name = level.name,
                             .selected = level.selected,
                             .includeNone = true,
                             .preselectFirst = true,
                             .useGroups = true});
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
    writer.WriteCheckbox(LocalizeText("Group by database"), choices.groupByDatabaseName, "1", "",
                         choices.groupByDatabase);
    writer.WriteLineBreak();
    writer.WriteCheckbox(LocalizeText("Group by computer groups"), choices.groupByGroupsName, "1", "",
                         choices.groupByGroups);
}

// Returns the bare function text with no script element around it, which the caller has to supply.
// The function does nothing when either element is absent from the page.
std::string GetUpdateCellColorScript() {
    return "function UpdateCellColor( textInputID, cellID )\n"
           "{\n"
           "  var textInput = document.getElementById( textInputID );\n"
           "  var cell = document.getElementById( cellID );\n"
           "  if ( textInput && cell ) cell.style.backgroundColor = textInput.value;\n"
           "}\n";
}
