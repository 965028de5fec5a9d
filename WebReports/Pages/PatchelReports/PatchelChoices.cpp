#include "WebReports/Pages/PatchelReports/PatchelChoices.h"

#include <vector>

#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Request/URLParameters.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Html/HTMLWriter.h"
#include "WebReports/Web/Html/JavaScriptIncludeList.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

bool CollectChoosablePatchels(WebReportsDataContext& context, ReportProgress& progress, PatchelChoiceMap& choices) {
    VNTPatchelIDSet patchels;
    context.ListVisiblePatchels(patchels, PatchelKind::Patchel, "", progress);
    PatchelCountMap relevant(100);
    PatchelCountMap remediated(100);
    context.GetPatchelComputerCounts(patchels, relevant, remediated, progress);
    KeepPatchelsInEitherMap(patchels, relevant, remediated);
    GroupPatchelsBySite(patchels, context, choices);
    return !patchels.empty();
}

bool StartPatchelChoiceForm(const PatchelChoiceFormStart& page, PatchelChoiceMap& choices,
                            const std::set<std::string>& preselectedSites,
                            const std::set<std::string>& preselectedPatchels,
                            const std::function<void(const AttributeScript& onLoad)>& writeTop,
                            const Html& noneMarkup) {
    const bool anyPatchel = CollectChoosablePatchels(page.dataContext, page.progress, choices);
    page.scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    writeTop(anyPatchel
                 ? DeclarePatchelChoiceScripts(page.scripts, choices, preselectedSites, preselectedPatchels, false)
                 : AttributeScript());
    if (anyPatchel) return true;
    page.writer.WriteRaw(noneMarkup);
    page.writer.EndReportPage();
    return false;
}

AttributeScript DeclarePatchelChoiceScripts(JavaScriptIncludeList& scripts, const PatchelChoiceMap& choices,
                                            const std::set<std::string>& preselectedSites,
                                            const std::set<std::string>& preselectedPatchels, bool selectedList) {
    scripts.Include(JavaScriptIncludeList::kHTMLSelect);
    scripts.DeclareChoiceArrays(choices.GetGroups());
    // The carried choice is the request's: escaped for the script strings.
    const auto escaped = [](const std::set<std::string>& texts) {
        std::set<std::string> result;
        for (const std::string& text : texts) result.insert(HTMLWriter::EscapeScriptString(text));
        return result;
    };
    scripts.DeclareArray("preselectSites", escaped(preselectedSites));
    scripts.DeclareArray("preselectPatchels", escaped(preselectedPatchels));
    AttributeScript onLoad = scripts.PreselectByNameCall("PatchelSiteFilterID", "preselectSites") +
                             scripts.ChangeSelectCall("PatchelSiteFilterID", "PatchelParamID", "0") +
                             scripts.PreselectByNameCall("PatchelParamID", "preselectPatchels");
    if (selectedList) onLoad += scripts.MakeSelectedListCall("PatchelParamID", "selectedList");
    return onLoad;
}

void WritePatchelChoicePrompts(WebReportsHTML& writer, const JavaScriptIncludeList& scripts,
                               const PatchelChoiceMap& choices, const AttributeScript& onChange) {
    std::vector<std::string> sites;
    for (const auto& [site, patchels] : choices.GetGroups()) sites.push_back(site);
    WritePatchelSelectionPrompts(
        writer, scripts, sites,
        {"PatchelSiteFilter", "PatchelSiteFilterID", "PatchelParam", "PatchelParamID", onChange, true});
}

VNTPatchelID ParsePatchelChoice(WebReportsDataContext& context, std::string_view identifier) {
    std::string siteName;
    std::uint32_t number = 0;
    ParseObjectIdentifier(identifier, siteName, number);
    const std::optional<std::int32_t> site = context.FindSiteByDisplayName(siteName);
    if (!site) throw NoSuchSiteID();
    return VNTPatchelID{*site, static_cast<std::int32_t>(number)};
}

void SortPatchelList(WebReportsDataContext& context, WebReportsObjectList<VNTPatchelID>& list,
                     const ColumnSortOrder& order, const ReportColumnList& columns) {
    const PatchelCountMaps counts;
    PatchelListTables tables(counts);
    list.BuildView();
    for (std::size_t i = 0; i < list.Size(); ++i) {
        const VNTPatchelID& id = list.At(i);
        const WebReportsDataContext::PatchelHandle found = context.FindPatchel(id);
        if (!found.AtEnd()) tables.entries.emplace(id, MakePatchelListEntry(context, *found));
    }
    list.Sort(RowSortContext{context, order, columns, &tables});
}

void TakePatchelChoicePreselection(URLParameters& parameters, std::set<std::string>& preselectedSites,
                                   std::set<std::string>& preselectedPatchels) {
    if (parameters.HasParameter("PatchelSiteFilter")) {
        const URLParameter sites = parameters.TakeParameter("PatchelSiteFilter");
        preselectedSites.insert(sites.GetValues().begin(), sites.GetValues().end());
    }
    if (parameters.HasParameter("PatchelParam")) {
        const URLParameter patchels = parameters.TakeParameter("PatchelParam");
        preselectedPatchels.insert(patchels.GetValues().begin(), patchels.GetValues().end());
    }
}
