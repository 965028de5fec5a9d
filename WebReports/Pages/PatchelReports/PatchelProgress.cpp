#include <cmath>
#include <cstdio>
#include <list>
#include <unordered_map>

#include "Sharewell/Format/FormatString.h"
#include "Sharewell/Format/LocaleNumbers.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ActionReports/ActionRows.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/FilterSummary.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"

namespace {

// Per Patchel of the progress page: the earliest first detection, the
// remediations (count and seconds), and the computers with the Patchel
// relevant and not relevant.
struct PatchelProgressTally {
    std::uint32_t firstDetected = 0;
    std::int32_t remediatedCount = 0;
    std::uint64_t remediationSeconds = 0;
    std::int32_t relevant = 0;
    std::int32_t notRelevant = 0;
    bool hasResult = false;
};

std::string ObjectIdentifierOf(WebReportsDataContext& context, const VNTPatchelID& id) {
    return MakeObjectIdentifier(context.GetSiteDisplayName(id.Site), static_cast<std::uint32_t>(id.ID));
}

VNTPatchelIDSet VisiblePatchels(WebReportsDataContext& context) {
    VNTPatchelIDSet visible;
    ReportProgress off;
    context.ListVisiblePatchels(visible, PatchelKind::Patchel, "", off);
    return visible;
}

}  // namespace

void ReportPatchelProgress::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintProgress();
}

void ReportPatchelProgress::CollectLastActedUponPatchels(const VNTPatchelIDSet& visible, std::uint32_t count,
                                                         std::vector<VNTPatchelID>& output) {
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    dataContext.ListActions(
        {}, [&](const WebReportsActionWithStatus& row) { actions.Add(row); }, "");
    // The action started last first.
    ReportColumnList columns;
    columns.Add(ColumnKind::kStartTime, "", true);
    URLParameters newestFirst;
    newestFirst.AddValue("SortColumn", "0-0");
    newestFirst.AddValue("ColumnSortOrder", "-0");
    actions.Sort(RowSortContext{dataContext, ColumnSortOrder::KeepingParameters(newestFirst, ""), columns});
    std::set<VNTPatchelID> taken;
    for (std::size_t i = 0; i < actions.Size() && output.size() < count; ++i) {
        const WebReportsActionWithStatus& row = actions.At(i);
        const VNTPatchelID source = dataContext.TranslateIDForDatabase(row.databaseID, *row.action);
        if (visible.count(source) == 0 || !taken.insert(source).second) continue;
        output.push_back(source);
    }
}

void ReportPatchelProgress::CollectLastRelevantPatchels(const VNTPatchelIDSet& visible, std::uint32_t count,
                                                        std::vector<VNTPatchelID>& output) {
    LogDebugLine("Getting the last patchels relevant...");
    // Newest first, at most count entries; threshold is the time of the
    // count-th entry once the list is full.
    std::list<std::pair<std::uint32_t, VNTPatchelID>> candidates;
    std::uint32_t threshold = 0;
    for (const VNTPatchelID& id : visible) {
        if (dataContext.FindPatchel(id).AtEnd()) continue;
        std::uint32_t time = 0;
        for (auto result = dataContext.BeginPatchelResults(id); !result.AtEnd(); ++result)
            time = std::max(time, static_cast<std::uint32_t>(result->second.LastRelevant));
        if (time == 0) continue;
        if (candidates.size() >= count && threshold != 0 && threshold >= time) continue;
        if (candidates.empty()) {
            candidates.emplace_back(time, id);
            continue;
        }
        std::uint32_t position = 0;
        bool inserted = false;
        for (auto entry = candidates.begin(); entry != candidates.end();) {
            if (position >= count) {
                entry = candidates.erase(entry);
            } else if (inserted || entry->first >= time) {
                threshold = entry->first;
                ++position;
                ++entry;
            } else {
                candidates.insert(entry, {time, id});
                ++position;
                threshold = time;
                inserted = true;
            }
        }
        if (!inserted && candidates.size() < count) {
            candidates.emplace_back(time, id);
            threshold = time;
        }
    }
    for (const auto& [time, id] : candidates) output.push_back(id);
}

void ReportPatchelProgress::PrintEditForm() {
    std::set<std::string> preselectedSites;
    std::set<std::string> preselectedPatchels;
    if (parameters.Erase("EditReport")) {
        TakePatchelChoicePreselection(parameters, preselectedSites, preselectedPatchels);
    }
    const std::int32_t relevantCount = parameters.TakeIntOrDefault("IncludeLastRelevant", 10);
    const std::int32_t recentCount = parameters.TakeIntOrDefault("IncludeRecent", 10);
    parameters.Remove("ReportType");
    const VNTPatchelIDSet visible = VisiblePatchels(dataContext);
    std::string error;
    if (requestParameters.HasParameter("IncludeLastRelevant")) {
        if (relevantCount < 1) {
            error = LocalizeText("Last Patchels that became relevant must be an integer greater than 0.");
        } else {
            std::vector<VNTPatchelID> last;
            CollectLastRelevantPatchels(visible, static_cast<std::uint32_t>(relevantCount), last);
            for (const VNTPatchelID& id : last) preselectedPatchels.insert(ObjectIdentifierOf(dataContext, id));
        }
    }
    if (requestParameters.HasParameter("IncludeRecent")) {
        if (recentCount < 1) {
            error = LocalizeText("Last Patchels acted upon must be an integer greater than 0.");
        } else {
            std::vector<VNTPatchelID> last;
            CollectLastActedUponPatchels(visible, static_cast<std::uint32_t>(recentCount), last);
            for (const VNTPatchelID& id : last) preselectedPatchels.insert(ObjectIdentifierOf(dataContext, id));
        }
    }
    PatchelChoiceMap choices;
    GroupPatchelsBySite(visible, dataContext, choices);
    const AttributeScript onLoad =
        visible.empty() ? AttributeScript()
                        : DeclarePatchelChoiceScripts(scripts, choices, preselectedSites, preselectedPatchels, true);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Create Patchel Progress"), onLoad, 10, kActionFilter, true);
    if (!error.empty()) writer.WriteErrorBox(writer.Escaped(error));
    if (visible.empty()) {
        writer.WriteRaw(LocalizeHtml("No Patchels found."));
        writer.EndReportPage();
        return;
    }
    writer.StartReportsForm("POST", "FP", "", "");
    writer.WriteHiddenInput("page", "PatchelProgressReport");
    writer.WriteHiddenRequestParameters(parameters);
    WritePatchelChoicePrompts(writer, scripts, choices, scripts.MakeSelectedListCall("PatchelParamID", "selectedList"));
    writer.EndForm();

    writer.StartTable("width=\"100%\" border=0");
    writer.StartRow("");
    writer.StartCell("valign=\"top\" width=\"50%\"");
    URLParameters repost = requestParameters;
    repost.Remove("IncludeRecent");
    repost.Remove("IncludeLastRelevant");
    const struct {
        const char* form;
        const char* input;
        std::int32_t value;
        const char* text;
    } counts[] = {{"RecentForm", "IncludeRecent", recentCount, "Patchels acted upon. "},
                  {"RelevantForm", "IncludeLastRelevant", relevantCount, "Patchels that have become relevant. "}};
    for (const auto& count : counts) {
        writer.StartReportsForm("POST", count.form, "", "");
        writer.WriteHiddenRequestParameters(repost);
        writer.WriteButton(LocalizeText("Select"), AttributeScript::Identifier(count.form) + ".submit();");
        writer.WriteEscapedText("  " + LocalizeText("last") + "  ");
        writer.WriteTextInput(count.input, 2, count.value, count.input);
        writer.WriteEscapedText("  " + LocalizeText(count.text));
        writer.EndForm();
    }
    URLParameters cleared = repost;
    cleared.Remove("PatchelParam");
    cleared.Remove("PatchelSiteFilter");
    writer.StartReportsForm("POST", "ClearForm", "", "");
    writer.WriteHiddenRequestParameters(cleared);
    writer.EndForm();
    writer.WriteButton(LocalizeText("Next"), "FP.submit();");
    writer.WriteEscapedText(" ");
    writer.WriteButton(LocalizeText("Clear"), "ClearForm.submit();");
    writer.EndCell();
    writer.StartCell("valign=\"top\" width=\"50%\" bgcolor=\"#CCCCCC\"");
    writer.WriteRaw(writer.Escaped(LocalizeText("Selected List:")) + Html::Literal(" <ul id=\"selectedList\"></ul>"));
    writer.EndCell();
    writer.EndRow();
    writer.EndTable();
    writer.EndReportPage();
}

void ReportPatchelProgress::PrintStoreChoice() {
    const std::int32_t recentCount = requestParameters.GetIntOrDefault("IncludeRecent", 10);
    const std::int32_t relevantCount = requestParameters.GetIntOrDefault("IncludeLastRelevant", 10);
    const bool submitted = requestParameters.HasParameter("store");
    const bool chosen = requestParameters.HasParameter("storeChosen") ||
                        requestParameters.HasParameter("storeRecent") ||
                        requestParameters.HasParameter("storeRelevant");
    if (submitted && chosen) {
        URLParameters stored = requestParameters;
        stored.Remove("store");
        if (!stored.HasParameter("storeChosen") || !stored.GetBoolOrDefault("storeChosen", false))
            stored.Remove("PatchelParam");
        for (const char* name : {"storeChosen", "IncludeRecent", "storeRecent", "IncludeLastRelevant", "storeRelevant"})
            stored.Remove(name);
        if (requestParameters.HasParameter("storeRecent"))
            stored.AddParameter(URLParameter::WithNumber("IncludeRecent", recentCount));
        if (requestParameters.HasParameter("storeRelevant"))
            stored.AddParameter(URLParameter::WithNumber("IncludeLastRelevant", relevantCount));
        stored.AddValue("PreviouslyStored", "1");
        writer.WriteRedirectPage("RedirectForm", stored);
        return;
    }
    if (submitted)
        for (const char* name : {"store", "storeChosen", "storeRecent", "storeRelevant"}) parameters.Remove(name);
    PrintHeader(LocalizeText("Store Patchel Progress Report"), "", 0, kActionNoBox, true);
    if (submitted) writer.WriteRedTextLine(LocalizeText("Method of storing the report was not selected!"));
    writer.WriteEscapedTextLine(LocalizeText("Please select the way the report should be created on load: "));
    writer.WriteLineBreak();
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenRequestParameters(parameters);
    writer.WriteHiddenInput("store", "1");
    if (!parameters.HasParameter("page")) writer.WriteHiddenInput("page", "SaveReport");
    writer.WriteCheckbox(LocalizeText("Open with the chosen Patchels."), "storeChosen", "1", {}, true);
    writer.WriteLineBreak();
    writer.WriteCheckbox(
        LocalizeTextWithNumber("Open with the last {x} Patchels acted upon.", static_cast<std::uint32_t>(recentCount)),
        "storeRecent", "1", {}, false);
    writer.WriteLineBreak();
    writer.WriteCheckbox(LocalizeTextWithNumber("Open with the last {x} Patchels that have become relevant.",
                                                static_cast<std::uint32_t>(relevantCount)),
                         "storeRelevant", "1", {}, false);
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

void ReportPatchelProgress::ExpandStoredChoice(URLParameters& choice) {
    if (!choice.HasParameter("PreviouslyStored")) return;
    const VNTPatchelIDSet visible = VisiblePatchels(dataContext);
    choice.Remove("PreviouslyStored");
    URLParameter chosen("PatchelParam");
    std::set<std::string> taken;
    if (choice.HasParameter("PatchelParam"))
        for (const std::string& value : choice.GetParameter("PatchelParam").GetValues()) {
            chosen.AddValue(value);
            taken.insert(value);
        }
    const auto add = [&](const std::vector<VNTPatchelID>& ids, std::int32_t count) {
        for (std::size_t i = 0; i < ids.size() && static_cast<std::int32_t>(i) < count; ++i) {
            const std::string identifier = ObjectIdentifierOf(dataContext, ids[i]);
            if (taken.insert(identifier).second) chosen.AddValue(identifier);
        }
    };
    if (choice.HasParameter("IncludeRecent")) {
        const std::int32_t count = choice.GetInt("IncludeRecent");
        std::vector<VNTPatchelID> last;
        if (count > 0) CollectLastActedUponPatchels(visible, static_cast<std::uint32_t>(count), last);
        add(last, count);
    }
    if (choice.HasParameter("IncludeLastRelevant")) {
        const std::int32_t count = choice.GetInt("IncludeLastRelevant");
        std::vector<VNTPatchelID> last;
        if (count > 0) CollectLastRelevantPatchels(visible, static_cast<std::uint32_t>(count), last);
        add(last, count);
    }
    choice.Remove("PatchelParam");
    choice.AddParameter(chosen);
}

namespace {

// The tallies of each chosen Patchel the user can see; the others leave
// the chosen set.
std::unordered_map<VNTPatchelID, PatchelProgressTally> TallyChosenPatchels(WebReportsDataContext& context,
                                                                           VNTPatchelIDSet& chosen) {
    std::unordered_map<VNTPatchelID, PatchelProgressTally> tallies(100);
    for (auto id = chosen.begin(); id != chosen.end();) {
        if (context.FindPatchel(*id).AtEnd()) {
            id = chosen.erase(id);
            continue;
        }
        for (auto result = context.BeginPatchelResults(*id); !result.AtEnd(); ++result) {
            PatchelProgressTally& tally = tallies[*id];
            const PatchelResultTime& times = result->second;
            const auto first = static_cast<std::uint32_t>(times.FirstRelevant);
            const auto last = static_cast<std::uint32_t>(times.LastRelevant);
            const auto fixed = static_cast<std::uint32_t>(times.LastNonRelevant);
            if (first != 0 && (tally.firstDetected == 0 || first < tally.firstDetected)) tally.firstDetected = first;
            if (last != 0 && fixed != 0 && fixed > last) {
                ++tally.remediatedCount;
                tally.remediationSeconds += fixed - last;
            }
            ++(times.IsRelevant != 0 ? tally.relevant : tally.notRelevant);
        }
        ++id;
    }
    return tallies;
}

// A Patchel's rows: its link, its computers, share remediated, first
// detection and mean time to remediate, its completion bar and a blank row.
void WriteProgressRows(WebReportsHTML& writer, WebReportsDataContext& context, const std::string& query,
                       const VNTPatchelID& id, const PatchelProgressTally& tally) {
    const std::int32_t total = tally.relevant + tally.notRelevant;
    const double fraction = total > 0 ? static_cast<double>(tally.notRelevant) / total : 0.0;
    FormatString percent("{x}%");
    percent.BindArgument(FormatLocaleNumber(fraction * 100.0, 0.01));
    const std::string firstDetected = tally.firstDetected == 0
                                          ? LocalizeText("Unknown")
                                          : FormatLongLocalDateTime(static_cast<std::int64_t>(tally.firstDetected));
    std::string meanTime = LocalizeText("Unknown");
    if (tally.remediatedCount > 0) {
        const std::int64_t mean =
            static_cast<std::int64_t>(tally.remediationSeconds) / static_cast<std::int64_t>(tally.remediatedCount);
        if (static_cast<std::int32_t>(mean) >= 0) meanTime = FormatDuration(mean);
    }
    writer.StartRow("");
    writer.WriteCell(MakePatchelLink(writer.GetOutputMode(), query, context.GetSiteDisplayName(id.Site),
                                     static_cast<std::uint32_t>(id.ID), context.GetPatchelName(id)),
                     "");
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell("");
    writer.WriteText(
        writer.Escaped(LocalizeTextWithNumber("{x} Computers Total. ", static_cast<std::uint32_t>(total))));
    writer.WriteText(writer.Spaces(3));
    writer.WriteTextLine(writer.Escaped(FormatToText(percent)));
    writer.WriteTextLine(writer.Escaped(LocalizeTextWithArgument("First detected: {x}", firstDetected)));
    writer.WriteText(writer.Escaped(LocalizeTextWithArgument("Mean time to remediate: {x}", meanTime)));
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell("");
    WriteCompletionBar(writer, fraction);
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.WriteCell(writer.Spaces(1), "");
    writer.EndRow();
}

}  // namespace

void ReportPatchelProgress::PrintProgress() {
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    URLParameters choice = requestParameters;
    ExpandStoredChoice(choice);
    VNTPatchelIDSet chosen;
    if (choice.HasParameter("PatchelParam"))
        for (const std::string& value : choice.GetParameter("PatchelParam").GetValues())
            chosen.insert(ParsePatchelChoice(dataContext, value));
    for (const char* name :
         {"PreviouslyStored", "RefreshStatus", "IncludeRecent", "IncludeLastRelevant", "PatchelParam"})
        parameters.Remove(name);

    LogDebugLine("Getting a list of patchels with progress...");
    const std::unordered_map<VNTPatchelID, PatchelProgressTally> tallies = TallyChosenPatchels(dataContext, chosen);

    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Patchel Progress"), "", 11,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (chosen.empty()) {
        writer.WriteRaw(LocalizeHtml("No Patchels found."));
        writer.EndReportPage();
        return;
    }
    WebReportsObjectList<VNTPatchelID> rows;
    for (const VNTPatchelID& id : chosen) rows.Add(id);
    ReportColumnList columns;
    columns.Add(ColumnKind::kPatchelName, LocalizeText("Patchel Name"), true);
    SortPatchelList(dataContext, rows, ColumnSortOrder::KeepingParameters(URLParameters(), ""), columns);

    writer.WriteEscapedTextLine(
        LocalizeTextWithArgument("Last refreshed: {x}", FormatLongLocalDateTime(CurrentTimeInSeconds())));
    writer.WriteLineBreak();
    writer.StartTable("width=\"100%\"");
    const std::string query = BuildURLQuery(parameters, dataContext);
    for (std::size_t i = 0; i < rows.Size(); ++i) {
        const VNTPatchelID& id = rows.At(i);
        const auto found = tallies.find(id);
        WriteProgressRows(writer, dataContext, query, id,
                          found != tallies.end() ? found->second : PatchelProgressTally());
    }
    writer.EndTable();
    writer.EndReportPage();
}
