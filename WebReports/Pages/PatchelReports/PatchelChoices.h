#pragma once
// How the Patchel progress, issue assessment, issue compliance and Patchel
// history forms let the user choose Patchels: the Patchels offered grouped
// by site (PatchelChoiceMap, Pages/PatchelTables/PatchelTables.h), the page's
// script arrays (keyValueMap and completeList of the choices, preselectSites
// and preselectPatchels of the choice carried back to the form) with the
// body-load calls that fill and preselect the two lists, the two lists
// themselves, and the chosen identifiers read back.

#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <string_view>

#include "Database/Objects/StoreIdentities.h"
#include "WebReports/Web/Html/Html.h"
#include "WebReports/Web/Html/HtmlAttributes.h"

class JavaScriptIncludeList;
class PatchelChoiceMap;
class ReportProgress;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;

// The visible Patchels (not tasks or baselines) with at least one relevant
// or remediated computer the user may see, grouped by site; false when
// there is none.
bool CollectChoosablePatchels(WebReportsDataContext& context, ReportProgress& progress, PatchelChoiceMap& choices);

// Declares the arrays (HTMLSelect.js included) and returns the body-load
// script: preselect the sites, fill the Patchel list from them, preselect
// the Patchels, and with selectedList also fill the "selectedList" bullets.
AttributeScript DeclarePatchelChoiceScripts(JavaScriptIncludeList& scripts, const PatchelChoiceMap& choices,
                                            const std::set<std::string>& preselectedSites,
                                            const std::set<std::string>& preselectedPatchels, bool selectedList);

// The start of the issue and history forms: collects the choosable
// Patchels, includes the toggle-display script, declares the choice scripts
// with the preselections and has the page write its top (writeTop gets the
// body-load script, "" when nothing is offered). Without a Patchel to offer
// it writes noneMarkup, ends the page and gives false.
struct PatchelChoiceFormStart {
    WebReportsHTML& writer;
    JavaScriptIncludeList& scripts;
    WebReportsDataContext& dataContext;
    ReportProgress& progress;
};
bool StartPatchelChoiceForm(const PatchelChoiceFormStart& page, PatchelChoiceMap& choices,
                            const std::set<std::string>& preselectedSites,
                            const std::set<std::string>& preselectedPatchels,
                            const std::function<void(const AttributeScript& onLoad)>& writeTop, const Html& noneMarkup);

// Takes the sites ("PatchelSiteFilter") and Patchels ("PatchelParam") an
// edited report carries back to its form out of the parameters, adding them
// to the two preselections.
void TakePatchelChoicePreselection(URLParameters& parameters, std::set<std::string>& preselectedSites,
                                   std::set<std::string>& preselectedPatchels);

// The site list "PatchelSiteFilter" ("PatchelSiteFilterID") and the
// Patchel list "PatchelParam" ("PatchelParamID", multiple, 25 rows);
// onChange runs when either changes.
void WritePatchelChoicePrompts(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                               const PatchelChoiceMap& choices, const AttributeScript& onChange);

// The Patchel an identifier ("<site display name>/<number>") names: the
// identifier and numeral errors for a bad text, NoSuchSiteID for a site no
// database knows.
VNTPatchelID ParsePatchelChoice(WebReportsDataContext& context, std::string_view identifier);

class ColumnSortOrder;
class ReportColumnList;
template <typename T>
class WebReportsObjectList;

// Sorts a list of Patchel identities by the order over the page's own
// columns (the Patchel list's comparison; count columns compare equal, as
// no counts are given).
void SortPatchelList(WebReportsDataContext& context, WebReportsObjectList<VNTPatchelID>& list,
                     const ColumnSortOrder& order, const ReportColumnList& columns);
