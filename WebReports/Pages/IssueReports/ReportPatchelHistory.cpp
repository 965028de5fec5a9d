/*
 * Shows how many computers the chosen Patchels affected over time, as affected and regressed
 * counts. The choice form sends Patchel IDs and an interval; the result page resolves them to
 * visible IDs, fetches the changes grouped by that interval, adds them up to running totals for
 * the chosen period and feeds these to chart and table. Grouping reads the most data and its
 * result is kept between requests, so the period is applied only afterwards and a new period can
 * use the same buckets.
 */
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Site/VNTSiteStore.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/IssueReports/HistoryGraphs.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Charts/ChartWriters.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

namespace {

// A Patchel history's changes grouped into the buckets of its interval.
struct KeptHistoryBuckets {
    bool anyChange = false;
    std::vector<WebReportsGraphNodeTime> nodes;
};

// One store for the whole process, made on first use and shared by all requests; the language
// guarantees that concurrent first calls build it once.
KeptByDataState<KeptHistoryBuckets>& KeptPatchelHistoryBuckets() {
    static KeptByDataState<KeptHistoryBuckets> kept(16);
    return kept;
}

// The buckets' times are local times: the server's offset is part of what
// they were made for.
std::string HistoryBucketsKey(const std::vector<VNTPatchelID>& patchels, TimeInterval interval, GraphLabelMode style) {
    // Hourly buckets with label mode 0, on a server at offset zero, for the IDs 12 and 15 of site
    // 7 give a key such as 3600000000/0/0:7/12,7/15, and the separators keep site 1, ID 23 apart
    // from site 12, ID 3. The same Patchels in another order give another key.
    std::string key = std::to_string(interval.GetMicroseconds()) + "/" + std::to_string(style) + "/" +
                      std::to_string(GetLocalUTCOffset()) + ":";
    for (const VNTPatchelID& id : patchels) key += std::to_string(id.Site) + "/" + std::to_string(id.ID) + ",";
    return key;
}

// The chosen Patchels' changes grouped by the interval, kept between
// requests while the sessions' data stays the same (every result of the
// Patchels is read to make them).
std::shared_ptr<const KeptHistoryBuckets> HistoryBuckets(WebReportsDataContext& context,
                                                         const std::vector<VNTPatchelID>& listed, TimeInterval interval,
                                                         GraphLabelMode style) {
    // Besides the context's data, the function passed in uses only what the key names. A new input
    // here needs a place in HistoryBucketsKey too, or a request could be given buckets made for
    // another.
    return KeptPatchelHistoryBuckets().Get(context, HistoryBucketsKey(listed, interval, style), [&] {
        KeptHistoryBuckets made;
        const std::shared_ptr<const WebReportsDataContext::KeptPatchelComputerPairs> pairs =
            context.GetPatchelComputerPairs(listed);
        WebReportsGraphNodeList changes;
        CollectPatchelStateChanges(style, pairs->pairs, changes);
        made.anyChange = !changes.IsEmpty();
        if (!made.anyChange) return made;
        changes.SortByTime();
        WebReportsGraphNodeList grouped;
        // Summed, not averaged, because the nodes are changes: plus 3 and minus 1 within one hour
        // make plus 2 for the bucket, and the running totals need each bucket's full change.
        GroupByTimeInterval(changes, interval, grouped, kGraphSum, style);
        // Copies the nodes out, as grouped ends with this call while the kept buckets live on.
        for (std::size_t index = 0; index < grouped.Size(); ++index) made.nodes.push_back(TimeNodeAt(grouped, index));
        return made;
    });
}

}  // namespace
#include "WebReports/Data/Users/WebReportsUser.h"

namespace {

// "hour" groups by hour with date and time; anything else by day.
std::pair<TimeInterval, GraphLabelMode> GroupInterval(const std::string& value) {
    if (value == "hour") return {kOneHour, 0};
    return {kOneDay, 2};
}

// An empty text gives an unset time, which PrintResult tests with IsHistoryTimeSet and treats as
// an open bound.
ZonedTime ParseBound(const std::string& text) {
    if (text.empty()) return ZonedTime{};
    ZonedTime time = ParseHistoryDate(text);
    time.ConvertToOffset(0);
    return time;
}

}  // namespace

void ReportPatchelHistory::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

void ReportPatchelHistory::PrintEditForm() {
    std::set<std::string> preselectedSites;
    std::set<std::string> preselectedPatchels;
    std::string group;
    // Earlier choices are read only for a reopened form. They leave parameters here, so the hidden
    // inputs below do not repeat the fields the form writes itself.
    if (parameters.Remove("EditReport")) {
        TakePatchelChoicePreselection(parameters, preselectedSites, preselectedPatchels);
        group = parameters.TakeValueOrEmpty("GroupInterval");
    }
    parameters.Remove("ReportType");
    PatchelChoiceMap choices;
    // The header is printed through the callback because it needs the load script, which is handed
    // over only once this call has it. On false the method ends without writing the form.
    if (!StartPatchelChoiceForm(
            {writer, scripts, dataContext, progress}, choices, preselectedSites, preselectedPatchels,
            [&](const AttributeScript& onLoad) {
                PrintHeader(LocalizeText("Create Patchel History"), onLoad, 0, kActionFilter, true);
            },
            Html::Literal("No Patchels found.")))
        return;
    writer.StartReportsForm("POST", "FTForm", "", "");
    writer.WriteHiddenInput("page", "SinglePatchelHistoryReport");
    writer.WriteHiddenRequestParameters(parameters);
    WritePatchelChoicePrompts(writer, scripts, choices, "");
    writer.WriteRadioButton("GroupInterval", "hour", writer.Escaped(LocalizeText("Group computers hourly.")), "hour",
                            group == "hour", true);
    // Also checked when nothing was chosen, in line with GroupInterval, which falls back to days.
    writer.WriteRadioButton("GroupInterval", "day", writer.Escaped(LocalizeText("Group computers daily.")), "day",
                            group == "day" || group.empty(), true);
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

// A node's label serves as value, text and selection test at once: the text sent back is parsed by
// ParseBound and compared with the same labels on the next page.
void ReportPatchelHistory::WriteLabelOptions(const WebReportsGraphNodeList& nodes, std::string_view current) {
    for (std::size_t index = 0; index < nodes.Size(); ++index) {
        const std::string& label = nodes.At(index)->GetKeyText();
        writer.WriteOption(label, label, label == current);
    }
}

void ReportPatchelHistory::WriteChosenPatchelTable(const WebReportsObjectList<VNTPatchelID>& patchels) {
    ReportColumnList columns;
    columns.Add(ColumnKind::kPatchelName, LocalizeText("Name"), true);
    columns.Add(ColumnKind::kSiteName, LocalizeText("Sitename"), true);
    columns.Add(ColumnKind::kPatchelID, LocalizeText("Patchel ID"), true);
    AddPatchelFieldColumns(user, columns);
    writer.StartTable("width=\"100%\"");
    writer.StartRow("");
    for (std::size_t index = 0; index < columns.Count(); ++index)
        writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(columns.At(index).heading), kStyleBold | kStyleUnderline),
                         "");
    writer.EndRow();
    const URLParameters none;
    const ReportTableContext table{writer, none, dataContext, parameters.ToQueryString(), columns};
    for (std::size_t index = 0; index < patchels.Size(); ++index) {
        const VNTPatchelID& id = patchels.At(index);
        std::optional<PatchelRowFields> fields;
        {
            // The handle ends with this block, before the cells are written, and only the fields
            // are kept. A Patchel that is not found leaves them unset and still gets a row.
            const WebReportsDataContext::PatchelHandle found = dataContext.FindPatchel(id);
            if (!found.AtEnd()) fields = MakePatchelListEntry(dataContext, *found).fields;
        }
        writer.StartRow("");
        WriteResultCells(writer, PatchelColumns(), columns, table, PatchelListRow{fields, PatchelCounts{}});
        writer.EndRow();
    }
    writer.EndTable();
    writer.WriteLineBreak();
}

// Fills both containers with the same IDs: chosen feeds the table of Patchels, listed the bucket
// key and the pair lookup. Without the parameter both stay empty.
void ReportPatchelHistory::TakeChosenPatchels(WebReportsObjectList<VNTPatchelID>& chosen,
                                              std::vector<VNTPatchelID>& listed) {
    if (parameters.HasParameter("PatchelParam")) {
        const URLParameter values = parameters.TakeParameter("PatchelParam");
        for (const std::string& value : values.GetValues()) {
            VNTPatchelID id;
            // Only an unknown site is skipped; any other exception from the parsing goes on to the
            // caller.
            try {
                id = ParsePatchelChoice(dataContext, value);
            } catch (const NoSuchSiteID&) {
                continue;  // a site no database knows: left out like an unknown Patchel
            }
            // Tested before either container is filled, so a Patchel that is not visible reaches
            // neither the table nor the counts.
            if (!dataContext.IsPatchelVisible(id)) continue;
            chosen.Add(id);
            listed.push_back(id);
        }
    }
    chosen.BuildView();
}

void ReportPatchelHistory::WriteHistoryChart(const WebReportsGraphNodeList& totals, bool enlarge) {
    if (user.IsGraphDisabled()) return;
    ChartSizes sizes;
    sizes.height = static_cast<std::uint32_t>(user.GetSmallChartHeight());
    sizes.width = static_cast<std::uint32_t>(user.GetSmallChartWidth());
    sizes.largeHeight = static_cast<std::uint32_t>(user.GetLargeChartHeight());
    sizes.largeWidth = static_cast<std::uint32_t>(user.GetLargeChartWidth());
    WebReportsGraphLine chart = MakeAreaChart(
        writer, totals, sizes, enlarge,
        {{kAffectedKey, ChartColor{233, 26, 27}}, {kRegressedKey, ChartColor{247, 250, 0}}},
        {{kAffectedKey, LocalizeText("Affected Computers")}, {kRegressedKey, LocalizeText("Regressed Computers")}});
    WriteChartWithLegend(writer, dataContext, requestParameters, enlarge, chart, {});
}

void ReportPatchelHistory::WritePeriodChooser(const WebReportsGraphNodeList& grouped, const std::string& startText,
                                              const std::string& endText) {
    // Starts from requestParameters, because the Patchels and the interval have already been taken
    // out of parameters. The two old bounds are removed, as the selects send new ones under the
    // same names.
    URLParameters chooser = requestParameters;
    chooser.Remove("StartTime");
    chooser.Remove("EndTime");
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenRequestParameters(chooser);
    // Other output modes get the form with its hidden inputs but no controls.
    if (writer.IsNormal()) {
        writer.StartTable("");
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText("From")) + Html::Literal(" "), "");
        writer.StartCell("");
        writer.StartSelect("StartTime", 1, false, "", "");
        // Never marked as selected: with no match among the labels a browser shows the first
        // option of a drop-down list, and this is the first. The open end is the last option and
        // so has to be marked itself.
        writer.WriteOption(LocalizeText("Earliest date"), "", false);
        WriteLabelOptions(grouped, startText);
        writer.EndSelect();
        writer.EndCell();
        writer.WriteCell(writer.Escaped(LocalizeText(" to ")), "");
        writer.StartCell("");
        writer.StartSelect("EndTime", 1, false, "", "");
        WriteLabelOptions(grouped, endText);
        writer.WriteOption(LocalizeText("Latest date"), "", endText.empty());
        writer.EndSelect();
        writer.EndCell();
        writer.StartCell("");
        writer.WriteSubmitButton(LocalizeText("Go"));
        writer.EndCell();
        writer.EndRow();
        writer.EndTable();
    }
    writer.EndForm();
}

void ReportPatchelHistory::PrintResult() {
    // Decided before anything is taken, as PrintEditForm takes the Patchels and the interval from
    // parameters itself.
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    WebReportsObjectList<VNTPatchelID> chosen;
    std::vector<VNTPatchelID> listed;
    TakeChosenPatchels(chosen, listed);
    std::string startText = parameters.TakeValueOrEmpty("StartTime");
    std::string endText = parameters.TakeValueOrEmpty("EndTime");
    ZonedTime start = ParseBound(startText);
    ZonedTime end = ParseBound(endText);
    const auto [interval, style] = GroupInterval(parameters.TakeValueOrEmpty("GroupInterval"));
    const bool enlarge = parameters.TakeBoolOrDefault("Enlarge", false);
    parameters.Remove("PatchelSiteFilter");
    const std::shared_ptr<const KeptHistoryBuckets> buckets = HistoryBuckets(dataContext, listed, interval, style);

    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    scripts.Include(JavaScriptIncludeList::kSWFObject);
    PrintHeader(LocalizeText("Patchel History"), "", 16,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    // The bounds are the request's texts.
    writer.WriteDateRange(writer.EscapedLine(startText), writer.EscapedLine(endText));
    // Only the end is dropped and the start still applies: 5 March to 1 March becomes everything
    // from 5 March on. Clearing the text as well lets the period chooser mark the latest date.
    // Equal bounds pass.
    if (IsHistoryTimeSet(start) && IsHistoryTimeSet(end) && end.IsBefore(start)) {
        writer.WriteRedText(LocalizeText("Start date must be before the end date."));
        endText.clear();
        end = ZonedTime{};
    }
    if (!buckets->anyChange) {
        writer.WriteRaw(LocalizeHtml("No information for this Patchel."));
        writer.EndReportPage();
        return;
    }
    progress.SetPosition(200);
    WebReportsGraphNodeList grouped;
    // The kept nodes are const and shared between requests, so each request fills a list of its
    // own.
    for (const WebReportsGraphNodeTime& node : buckets->nodes) grouped.AddTimeNode(node);
    grouped.BuildView();
    progress.SetPosition(300);
    WebReportsGraphNodeList totals;
    // Turns changes into levels: buckets of plus 5, plus 2 and minus 3 give 5, 7 and 4. It gets
    // all buckets along with the bounds, because the level at the start of a period depends on the
    // changes before it.
    MakeRunningTotals(grouped, start, end, style, totals);
    progress.SetPosition(400);
    WriteHistoryChart(totals, enlarge);
    progress.SetPosition(500);
    // Gets grouped, not totals, so that dates outside the current period can still be chosen.
    WritePeriodChooser(grouped, startText, endText);
    WriteChosenPatchelTable(chosen);
    if (enlarge) return;

    progress.SetRange(500, 950);
    const GraphNodeTable& nodeTable = GraphNodeColumns();
    ReportColumnList columns;
    nodeTable.Add(columns, ColumnKind::kAffectedHistory, LocalizeText("Affected Computers"));
    nodeTable.Add(columns, ColumnKind::kRegressed, LocalizeText("Regressed Computers"));
    nodeTable.Add(columns, ColumnKind::kNextTimeOrDate);
    const ReportTableContext table{writer, requestParameters, dataContext, parameters.ToQueryString(), columns};
    WriteResultTable(writer,
                     {user, requestParameters, page, "", LocalizeText("data point"), LocalizeText("data points"), true},
                     nodeTable, columns, table, totals, progress);
    writer.EndReportPage();
}
