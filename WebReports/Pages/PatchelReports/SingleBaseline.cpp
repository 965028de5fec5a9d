#include "Database/Propagation/PropagationSite.h"
#include "Sharewell/Format/FormatString.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/BaselineComponents.h"
#include "Store/Patchel/PatchelStore.h"
#include "Store/Patchel/VNTPatchel.h"
#include "Store/Property/RetrievedPropertyResultStore.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Data/Context/SessionsSnapshot.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/Sessions/WebReportsSession.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PatchelReports/SinglePatchelSections.h"
#include "WebReports/Pages/PatchelTables/PatchelInfoBox.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

constexpr VNTPatchelID kNoPatchel{-1, -1};

// The Patchel or task a component deploys, as the first session (in
// database order) that knows the baseline's site names it.
VNTPatchelID ResolveComponentPatchel(const SessionsSnapshot& snapshot, const VNTPatchelID& baseline,
                                     const BaselineComponent& component) {
    if (snapshot.sessions == nullptr || !component.GetSourceSiteURL() || !component.GetSourceID()) return kNoPatchel;
    for (const auto& [databaseID, session] : *snapshot.sessions) {
        VNTSiteStore& sites = session->GetSiteStore();
        if (!sites.HasSite(baseline.Site)) continue;
        const BaselineSiteLookup lookup{[&](ConstData url) { return sites.HasSiteWithURL(url); },
                                        [&](ConstData url) { return sites.GetSiteIDWithURL(url); }};
        const VNTPatchelID resolved = component.GetSourcePatchelID(lookup);
        if (resolved.Site != -1) return resolved;
    }
    return kNoPatchel;
}

// Whether the component's site reaches the computer in the session: an
// action-site Patchel through where it propagates (a custom site's or an
// operator's subscribers, or every computer for the master action site),
// any other through the site's subscribers.
bool ComponentSiteReachesComputer(const VNTPatchelID& component, WebReportsSession& session, ComputerID computer) {
    VNTSiteStore& sites = session.GetSiteStore();
    const RetrievedPropertyResultStore& results = session.GetRetrievedPropertyResultStore();
    if (component.Site == static_cast<std::int32_t>(sites.GetActionSiteID())) {
        const PatchelStore& patchels = session.GetPatchelStore();
        if (!patchels.HasPatchel(component)) return false;
        const IssuingFields& issuing = patchels.GetPatchel(component).GetSMIMEFields();
        if (issuing.IsCustomSite())
            return results
                .GetSubscribedComputers(PropagationSite::CustomSite(issuing.GetCustomSiteName())
                                            .GetSiteTag(session.GetActionSiteMasthead().GetOperatorList()))
                .Contains(computer);
        if (issuing.IsOperatorSite()) return results.GetSubscribedComputers(issuing.GetIssuer()).Contains(computer);
        return session.GetComputerStore().GetComputerIDs().count(computer) != 0;
    }
    if (!sites.HasSite(component.Site)) return false;
    return results.GetSubscribedComputers(sites.GetSite(component.Site).Name).Contains(computer);
}

ComponentRow BuildComponentApplicability(WebReportsDataContext& context, std::uint32_t number,
                                         const BaselineComponent& component, const VNTPatchelID& baseline,
                                         const ComputerRowList& relevantComputers) {
    ComponentRow row;
    row.number = number;
    row.name = component.GetName();
    SessionsSnapshot snapshot;
    context.GetSessions(snapshot);
    const VNTPatchelID patchel = ResolveComponentPatchel(snapshot, baseline, component);
    if (patchel.Site != -1) {
        const WebReportsDataContext::PatchelHandle found = context.FindPatchel(patchel);
        if (!found.AtEnd()) row.patchel = MakePatchelListEntry(context, *found).fields;
    }
    for (std::size_t i = 0; i < relevantComputers.Size(); ++i) {
        const WebReportsComputerWithTime& computer = relevantComputers.At(i);
        const WebReportsDataContext::PatchelResultHandle result =
            context.FindPatchelResults(patchel, computer.databaseID, computer.computer);
        if (!result.AtEnd() && result->second.IsRelevant != 0) {
            ++row.applicable;
            continue;
        }
        const auto session =
            snapshot.sessions == nullptr ? SessionMap::const_iterator() : snapshot.sessions->find(computer.databaseID);
        if (snapshot.sessions == nullptr || session == snapshot.sessions->end()) throw NoSuchDatabaseID();
        if (ComponentSiteReachesComputer(patchel, *session->second, computer.computer))
            ++row.other;
        else
            ++row.unknown;
    }
    return row;
}

}  // namespace

void ReportSingleBaseline::PrintReport() {
    const std::string identifier = parameters.TakeValue("BaselineID");
    parameters.Remove("ActionColumn");
    PatchelSectionOrders orders = TakePatchelSectionOrders(parameters);
    const VNTPatchelID id = ParsePatchelChoice(dataContext, identifier);
    scripts.AddFunction(JavaScriptIncludeList::kOpenNewWindow);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    const WebReportsDataContext::PatchelHandle baseline = dataContext.FindPatchel(id);
    std::string title = LocalizeText("Single Baseline");
    if (!baseline.AtEnd() && !baseline->GetName().empty())
        title = LocalizeTextWithArgument("Baseline \"{x}\"", baseline->GetName());
    PrintHeader(title, "", 0, kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (baseline.AtEnd()) {
        writer.WriteEscapedTextLine(
            LocalizeText("This Baseline no longer exists in the database, or is being filtered out."));
        writer.EndReportPage();
        return;
    }
    PatchelSections sections;
    GatherPatchelSections(dataContext, id, progress, sections, false, true);
    PrintPatchelSummary(writer, dataContext, *baseline, kPatchelListKindBaseline);
    writer.StartParagraph("");
    WriteCompletionBar(writer, sections.RemediatedFraction());
    writer.EndParagraph();

    // The components, group by group, numbered across the groups.
    const BaselineComponentCollection groups = baseline->GetBaselineComponents();
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Components")), "ComponentsID",
                        "ComponentsIDimg");
    writer.StartDiv("id=\"ComponentsID\"");
    sections.relevant.BuildView();
    std::uint32_t number = 1;
    std::uint32_t position = 1;
    for (const BaselineComponentGroup& group : groups) {
        std::string groupTitle = group.GetName();
        if (groupTitle.empty()) {
            FormatString format("Component Group {x}");
            format.BindArgument(FormatUnsignedNumber(0, position));
            groupTitle = FormatToText(format);
        }
        const std::string division = "ComponentDiv" + std::to_string(position);
        HtmlAttributes style;
        WriteToggleHeader(writer, scripts, user, writer.Escaped(groupTitle), division, division + "img", true, style);
        writer.StartDiv(style + " class=\"wr_tabbedDiv\"");
        writer.WriteLineBreak();
        WebReportsObjectList<ComponentRow> rows;
        for (const BaselineComponent& component : group.GetComponents())
            rows.Add(BuildComponentApplicability(dataContext, number++, component, id, sections.relevant));
        const std::string table = "Component" + std::to_string(position);
        const ColumnSortOrder order(parameters, table);
        const std::int32_t page = parameters.TakeIntOrDefault(table + "ResultPage", 0);
        PrintComponentApplicabilityTable(PatchelPageTable{writer, requestParameters, parameters, user, dataContext},
                                         order, rows, page, progress, table);
        writer.EndDiv();
        writer.WriteLineBreak();
        ++position;
    }
    writer.EndDiv();

    progress.SetPosition(500);
    const PatchelSectionPage page{writer, requestParameters, parameters, user, dataContext, scripts, progress};
    WritePatchelComputerAndActionSections(page, orders, sections, 500);
    writer.WriteLineBreak();
    writer.EndReportPage();
}
