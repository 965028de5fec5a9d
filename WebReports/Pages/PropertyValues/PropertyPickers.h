#pragma once
// How pages let the user choose retrieved properties: the distinct
// properties of the data context as selectors, sorted by name, written as
// selects whose option values are the selectors' key texts (under "Global
// Properties" and "Analysis Properties"), and the three-level grouping
// picker of the computer properties report.

#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class HTMLWriter;
class WebReportsDataContext;

using PropertySelectorSet = std::set<RetrievedPropertySelector>;
using PropertySelectorList = std::vector<RetrievedPropertySelector>;

// The selector of every universal property, each marked global.
void GetDistinctUniversalProperties(WebReportsDataContext& context, PropertySelectorSet& selectors);
// The selector of every property the user may see (an analysis's property
// while its analysis is shown); one that is universal in some database is
// marked global.
void GetDistinctProperties(WebReportsDataContext& context, PropertySelectorSet& selectors);
// The set's selectors sorted by name as sort texts.
void SortPropertySelectorsByName(const PropertySelectorSet& selectors, PropertySelectorList& list);

// One option, or nothing for the reserved "Computer Name" and for a
// selector of the other pass (global or not); an empty name shows "<no
// value>" with an empty value.
void WritePropertyOption(const RetrievedPropertySelector& selector, WebReportsDataContext& context, HTMLWriter& writer,
                         const PropertySelectorSet& selected, bool preselect, bool globalPass);
// How a property select is written: its name, the selected properties, and
// whether it takes several, offers "[None]" first, preselects the first
// option when nothing else is, and groups the global properties apart from
// the analysis properties.
struct PropertySelect {
    std::string_view name;
    const PropertySelectorSet& selected;
    bool multiple = false;
    bool includeNone = false;
    bool preselectFirst = false;
    bool useGroups = false;
};
// A select of the list (size 7, id "RetrievedPropertiesList"): an optional
// "[None]" first, the first option preselected when asked and nothing else
// is, and with groups the global properties, then the analysis properties.
void WritePropertySelect(HTMLWriter& writer, WebReportsDataContext& context, const PropertySelectorList& list,
                         const PropertySelect& select);

// The names of the grouping picker's fields and what they show.
struct PropertyGroupingChoices {
    std::string primaryName, secondaryName, tertiaryName;
    std::string groupByDatabaseName, groupByGroupsName;
    PropertySelectorSet primary, secondary, tertiary;
    bool groupByDatabase = false;
    bool groupByGroups = false;
};
// "Primary:", "Secondary:" and "Tertiary:" selects (each with "[None]"),
// then the "Group by database" and "Group by computer groups" checkboxes.
void WritePropertyGroupingPickers(HTMLWriter& writer, WebReportsDataContext& context, const PropertySelectorList& list,
                                  const PropertyGroupingChoices& choices);

// The script function UpdateCellColor(textInputID, cellID) that colours a
// cell with the colour typed into a text input.
std::string GetUpdateCellColorScript();
