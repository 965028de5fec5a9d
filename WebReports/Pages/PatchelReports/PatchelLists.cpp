#include <map>
#include <memory>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/AnalysisReports/AnalysisRows.h"
#include "WebReports/Pages/PatchelReports/PatchelReports.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/ErrorPages.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ToggleHeadings.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultGroups.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

constexpr std::int32_t kListMenu = kActionFilter | kActionStore | kActionCSV | kActionPrintable | kActionEmail;

// The list a "ReportType" code asks for.
struct PatchelListKind {
    const char* code;
    PatchelKind kind;
    std::int32_t listKind;
    const char* title;
    const char* singular;
    const char* plural;
    const char* searchLabel;
};

constexpr PatchelListKind kListKinds[] = {
    {"tf", PatchelKind::Patchel, kPatchelListKindPatchel, "All Patchels", "Patchel", "Patchels",
     "Find Patchels that start with: "},
    {"rf", PatchelKind::Patchel, kPatchelListKindPatchel, "Relevant Patchels", "Patchel", "Patchels",
     "Find Patchels that start with: "},
    {"tl", PatchelKind::Task, kPatchelListKindTask, "All Tasks", "Task", "Tasks", "Find Tasks that start with: "},
    {"bl", PatchelKind::Baseline, kPatchelListKindBaseline, "All Baselines", "Baseline", "Baselines",
     "Find Baselines that start with: "},
};

// Leading white space removed and A to Z lower-cased; nothing else changes.
std::string CleanNamePrefix(const std::string& text) {
    std::size_t start = 0;
    while (start < text.size() && std::isspace(static_cast<unsigned char>(text[start])) != 0) ++start;
    std::string prefix = text.substr(start);
    for (char& c : prefix) c = AsciiLower(c);
    return prefix;
}

// Whether the order sorts by one of the list's count columns.
bool SortsByCounts(const ColumnSortOrder& order, const ReportColumnList& columns) {
    std::vector<ColumnSortKey> keys;
    order.BuildKeyList(keys);
    for (const ColumnSortKey& key : keys) {
        ReportColumn column;
        if (!columns.GetSortableColumn(key.column, column)) continue;
        if (column.kind == ColumnKind::kAffected || column.kind == ColumnKind::kRemediated ||
            column.kind == ColumnKind::kDeployedActions)
            return true;
    }
    return false;
}

// One table of Patchels of a kind on a page: the Patchels, their order and
// the page of them asked for, the prefix of its sort and paging parameters,
// the words that count its rows; the counts (shared by a page's sections)
// and the report's progress.
struct PatchelSection {
    const VNTPatchelIDSet& patchels;
    const ColumnSortOrder& order;
    std::int32_t listKind;
    std::int32_t page;
    std::string prefix;
    std::string singular;
    std::string plural;
    PatchelCountMaps& counts;
    // The counts are made here (else the page made them).
    bool countRows;
    ReportProgress& progress;
};

// One table of Patchels of a kind: its count line and headings of the
// prefix, the rows of its page, its paging controls. With countRows the
// counts are made here: only for the rows of the page when the order does
// not sort by a count (a list over many computers spent nearly all its time
// counting the results of Patchels it did not show), else for every row.
void WritePatchelSection(const PatchelPageTable& pageTable, const PatchelSection& section) {
    WebReportsHTML& writer = pageTable.writer;
    WebReportsDataContext& context = pageTable.dataContext;
    const WebReportsUser& user = pageTable.user;
    const VNTPatchelIDSet& patchels = section.patchels;
    const ColumnSortOrder& order = section.order;
    PatchelCountMaps& counts = section.counts;
    const std::int32_t listKind = section.listKind;
    const std::int32_t page = section.page;
    WebReportsObjectList<VNTPatchelID> list;
    ReportColumnList columns;
    PreparePatchelList(context, patchels, user, order, counts, list, columns, listKind);
    if (section.countRows) {
        const bool byCounts = SortsByCounts(order, columns);
        VNTPatchelIDSet counted;
        if (byCounts) {
            counted = patchels;
        } else {
            // The rows the table shows.
            ResultGroups rows(writer, user, static_cast<std::int32_t>(list.Size()), page);
            for (std::size_t i = 0; i < list.Size(); ++i)
                if (rows.TakeRow()) counted.insert(list.At(i));
        }
        ReportProgress quiet;
        context.GetPatchelComputerCounts(counted, counts.affected, counts.remediated, quiet);
        context.CountPatchelActions(counted, counts.deployedActions);
        if (byCounts) {
            // Sorted again, now with the counts it sorts by.
            list = WebReportsObjectList<VNTPatchelID>();
            columns = ReportColumnList();
            PreparePatchelList(context, patchels, user, order, counts, list, columns, listKind);
        }
    }
    URLParameters links = pageTable.reportParameters;
    links.RemoveLoginParameters();
    const PatchelRowContext rows{
        ReportTableContext{writer, pageTable.requestParameters, context, links.ToQueryString(), columns}, user, counts};
    WritePatchelListTable(rows, page, list, section.progress, section.prefix, section.singular, section.plural);
}

}  // namespace

void ReportPatchelList::PrintReport() {
    const ColumnSortOrder order(parameters, "");
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::string code = parameters.TakeValue("ReportType");
    const std::string prefix = CleanNamePrefix(parameters.TakeValueOrEmpty("PatchelNameBegins"));
    PatchelListKind chosen{"",        PatchelKind::Patchel, kPatchelListKindPatchel,          "",
                           "Patchel", "Patchels",           "Find Patchels that start with: "};
    for (const PatchelListKind& kind : kListKinds)
        if (code == kind.code) chosen = kind;
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(chosen.title[0] == '\0' ? std::string() : LocalizeText(chosen.title), "", 0, kListMenu, true);
    WriteSearchBox(writer, requestParameters, "PatchelNameBegins", writer.Escaped(LocalizeText(chosen.searchLabel)),
                   prefix);

    progress.SetRange(10, 400);
    VNTPatchelIDSet patchels;
    dataContext.ListVisiblePatchels(patchels, chosen.kind, prefix, progress);
    progress.SetPosition(400);
    PatchelCountMaps counts;
    // Relevant Patchels are chosen by their counts; the other lists count
    // the rows they show.
    const bool relevantOnly = code == "rf";
    if (relevantOnly) {
        progress.SetRange(400, 500);
        dataContext.GetPatchelComputerCounts(patchels, counts.affected, counts.remediated, progress);
        MakePatchelSetFromCounts(patchels, counts.affected);
        progress.SetPosition(500);
        progress.SetRange(500, 600);
        dataContext.CountPatchelActions(patchels, counts.deployedActions);
    }
    progress.SetPosition(600);
    progress.SetRange(700, 950);
    WritePatchelSection(PatchelPageTable{writer, requestParameters, parameters, user, dataContext},
                        {patchels, order, chosen.listKind, page, "", LocalizeText(chosen.singular),
                         LocalizeText(chosen.plural), counts, !relevantOnly, progress});
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void ReportHiddenItem::PrintReport() {
    const ColumnSortOrder patchelOrder(parameters, "");
    const ColumnSortOrder taskOrder(parameters, "Task");
    const ColumnSortOrder baselineOrder(parameters, "Baseline");
    const ColumnSortOrder analysisOrder(parameters, "Analysis");
    const std::int32_t patchelPage = parameters.TakeIntOrDefault("ResultPage", 0);
    const std::int32_t taskPage = parameters.TakeIntOrDefault("TaskResultPage", 0);
    const std::int32_t baselinePage = parameters.TakeIntOrDefault("BaselineResultPage", 0);
    const std::int32_t analysisPage = parameters.TakeIntOrDefault("AnalysisResultPage", 0);
    parameters.TakeValue("ReportType");
    if (!user.IsAdmin()) {
        WriteErrorOnlyPage(writer, LocalizeText("You do not have permission to view the Hidden Items report."));
        return;
    }
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Hidden Items"), "", 0, kListMenu, true);

    // The objects their database hides, by kind.
    LogDebugLine("Getting a list of all hidden patchels...");
    VNTPatchelIDSet hiddenPatchels, hiddenTasks, hiddenBaselines, all;
    std::map<std::int32_t, VNTPatchelIDSet> hiddenAnalyses;
    for (auto patchel = dataContext.BeginPatchels(); !patchel.AtEnd(); ++patchel) {
        if (patchel.GetCursor().CurrentFlags()) continue;
        const VNTPatchelID id = patchel->GetPatchelID();
        switch (patchel->GetKind()) {
            case PatchelKind::Patchel: hiddenPatchels.insert(id); break;
            case PatchelKind::Task: hiddenTasks.insert(id); break;
            case PatchelKind::Baseline: hiddenBaselines.insert(id); break;
            case PatchelKind::Analysis: hiddenAnalyses[patchel.GetDatabaseID()].insert(id); continue;
            default: continue;
        }
        all.insert(id);
    }
    progress.SetPosition(200);
    progress.SetRange(200, 300);
    PatchelCountMaps counts;
    dataContext.GetPatchelComputerCounts(all, counts.affected, counts.remediated, progress);
    progress.SetPosition(300);
    dataContext.CountPatchelActions(all, counts.deployedActions);
    progress.SetPosition(400);

    const struct {
        const char* title;
        const char* image;
        const char* division;
        const VNTPatchelIDSet& patchels;
        const ColumnSortOrder& order;
        std::int32_t listKind;
        std::int32_t page;
        const char* prefix;
        const char* singular;
        const char* plural;
    } sections[] = {
        {"Hidden Patchels", "HFImg", "HFDiv", hiddenPatchels, patchelOrder, kPatchelListKindPatchel, patchelPage, "",
         "Patchel", "Patchels"},
        {"Hidden Tasks", "HTImg", "HTDiv", hiddenTasks, taskOrder, kPatchelListKindTask, taskPage, "Task", "Task",
         "Tasks"},
        {"Hidden Baselines", "HBImg", "HBDiv", hiddenBaselines, baselineOrder, kPatchelListKindBaseline, baselinePage,
         "Baseline", "Baseline", "Baselines"},
    };
    std::uint32_t low = 400;
    for (const auto& section : sections) {
        progress.SetRange(low, low + 100);
        low += 100;
        WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText(section.title)), section.division,
                            section.image);
        writer.StartDiv(HtmlAttributes::Value("id", section.division));
        WritePatchelSection(PatchelPageTable{writer, requestParameters, parameters, user, dataContext},
                            {section.patchels, section.order, section.listKind, section.page, section.prefix,
                             LocalizeText(section.singular), LocalizeText(section.plural), counts, false, progress});
        writer.EndDiv();
    }

    progress.SetRange(700, 800);
    WriteToggleHeading3(writer, scripts, user, writer.Escaped(LocalizeText("Hidden Analyses")), "HADiv", "HAImg");
    writer.StartDiv("id=\"HADiv\"");
    WebReportsObjectList<WebReportsAnalysis> analyses;
    GatherAnalysisRows(dataContext, hiddenAnalyses, "", analyses);
    const ReportColumnList columns = AnalysisListColumns();
    AnalysisColumns().Sort(analyses, RowSortContext{dataContext, analysisOrder, columns});
    const ReportTableContext cells{writer, requestParameters, dataContext, parameters.ToQueryString(), columns};
    WriteResultTable(
        writer, {user, requestParameters, analysisPage, "Analysis", LocalizeText("analysis"), LocalizeText("analyses")},
        AnalysisColumns(), columns, cells, analyses, progress);
    writer.EndDiv();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

void InstallPatchelReports() {
    InstallReportClass("ReportPatchelList", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportPatchelList>(context);
    });
    InstallReportClass("ReportHiddenItem", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportHiddenItem>(context);
    });
    InstallReportClass("ReportSinglePatchel", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSinglePatchel>(context);
    });
    InstallReportClass("ReportSinglePatchelActions", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSinglePatchelActions>(context);
    });
    InstallReportClass("ReportSingleBaseline", [](PageContext& context, int) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportSingleBaseline>(context);
    });
    InstallReportClass("ReportPatchelProgress", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportPatchelProgress>(context, editForm != 0);
    });
}
