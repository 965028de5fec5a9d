/*
 * Builds a web page that shows, for each chosen Patchel, its computers grouped by how long they
 * have been relevant, and the form that asks for the Patchels and the two day bounds. The form
 * posts its fields back as request parameters, which PrintResult reads, checks and turns into
 * microsecond bounds. PairsByName supplies the computers already in name order,
 * BucketPatchelComputers files pointers to them into five groups, and the column tables and
 * writers turn these into nested HTML tables. The pager runs over computers, not Patchels, so
 * hiding the computers also turns paging off. The last function registers this report and three
 * others by class name.
 */
#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Sharewell/Time/Clock.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Text/DateTimeTexts.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"
#include "WebReports/Web/Router/PageTable.h"

namespace {

// 24 * 60 * 60 seconds times 1,000,000. The value does not fit 32 bits, so the day bounds are
// widened to 64 bits before they are multiplied by it.
constexpr std::int64_t kMicrosecondsPerDay = 86400000000LL;
// The share of a Patchel's computers no longer relevant (a kind the Patchel
// lists do not compare).
constexpr std::int32_t kPatchDeploymentColumn = 23;

// The five groups of one Patchel's computers, each in name order (the
// pairs' own).
using ComplianceGroup = std::vector<const WebReportsComputerWithTime*>;
// The groups own nothing: they point into the pairs that a NamedPairOrder holds, so that object
// must outlive them. Each pair lands in exactly one group, so the five sizes add up to the total
// that BucketPatchelComputers returns.
struct ComplianceGroups {
    ComplianceGroup remediated, recent, middle, old, unknown;
};

// Files each pair in its group, in the order given; counts every pair and
// the relevant ones.
std::int32_t BucketPatchelComputers(const Instant& now, std::int64_t primary, std::int64_t secondary,
                                    std::int32_t& relevant, const std::vector<const PatchelComputerPair*>& pairs,
                                    ComplianceGroups& groups) {
    std::int32_t total = 0;
    for (const PatchelComputerPair* pair : pairs) {
        ++total;
        const WebReportsComputerWithTime* computer = &pair->computer;
        // The times are read as unsigned 32-bit seconds, which keeps values past the signed range
        // from turning negative.
        auto t = static_cast<std::uint32_t>(pair->firstBecameRelevant);
        // A first time of zero means that no time is known. This test comes before the relevant
        // flag is read, so such a pair goes to the unknown group whatever the flag says, and it
        // does not raise the relevant count.
        if (t == 0) {
            groups.unknown.push_back(computer);
            continue;
        }
        // The later of the two times starts the count, so a computer that became relevant again is
        // measured from its latest return. A zero last time is ignored and the first time stands.
        const auto last = static_cast<std::uint32_t>(pair->lastBecameRelevant);
        if (last != 0 && t < last) t = last;
        if (!pair->relevant) {
            groups.remediated.push_back(computer);
            continue;
        }
        // Seconds are scaled to microseconds to match the bounds. With bounds of 7 and 30 days, a
        // computer relevant for 10 days gives 864,000,000,000, which is not below 604,800,000,000
        // but is below 2,592,000,000,000, so it goes to the middle group.
        const std::int64_t elapsed = (now.GetSeconds() - static_cast<std::int64_t>(t)) * 1000000LL;
        ++relevant;
        // Both comparisons are strict, so a computer at exactly the primary bound is in the middle
        // group and one at exactly the secondary bound is in the old group. A start time later
        // than now gives a negative span and counts as recent.
        if (elapsed < primary)
            groups.recent.push_back(computer);
        else if (elapsed < secondary)
            groups.middle.push_back(computer);
        else
            groups.old.push_back(computer);
    }
    return total;
}

// Each chosen Patchel's pairs in the groups' order: by computer name, as the
// stable sort of a group by its name column orders it (pairs of one name in
// their own order), so that a group filed from them in this order is sorted
// already. Kept with the pairs for the sessions' state and the collation.
struct NamedPairOrder {
    // Holding the pairs here keeps the pointers in byName valid for as long as this object lives.
    // Moving or copying the object leaves the pairs where they are.
    std::shared_ptr<const WebReportsDataContext::KeptPatchelComputerPairs> pairs;
    std::map<VNTPatchelID, std::vector<const PatchelComputerPair*>> byName;
};

std::shared_ptr<const NamedPairOrder> PairsByName(WebReportsDataContext& context,
                                                  const std::vector<VNTPatchelID>& listed) {
    // The static object is shared by all calls, so whatever the result depends on besides the data
    // itself has to be part of the key.
    static KeptByDataState<NamedPairOrder> kept(3);
    ReportColumnList byName;
    byName.Add(ColumnKind::kComputerName, LocalizeText("Computer Name"), true);
    // The order is built from an empty parameter set, so the request's own sort choice, which
    // applies to the Patchels, does not change the order of the computers.
    const ColumnSortOrder nameOrder = ColumnSortOrder::KeepingParameters(URLParameters(), "");
    const RowSortContext sorting{context, nameOrder, byName};
    // The key joins the sort order's key with the ids in the order given, for example
    // "5/120,5/131," after the colon for two ids of site 5. The separators keep neighbouring
    // numbers from running together, and the same ids in another order make another key.
    std::string key = sorting.OrderKey() + ":";
    for (const VNTPatchelID& id : listed) key += std::to_string(id.Site) + "/" + std::to_string(id.ID) + ",";
    return kept.Get(context, key, [&] {
        NamedPairOrder made;
        // The pairs are stored before any pointer to them is taken, because the vectors below
        // point straight into this shared object.
        made.pairs = context.GetPatchelComputerPairs(listed);
        const ColumnSortComparator<WebReportsComputerWithTime> comparator(sorting);
        for (const auto& [id, pairs] : made.pairs->pairs) {
            std::vector<const PatchelComputerPair*>& order = made.byName[id];
            order.reserve(pairs.size());
            for (const PatchelComputerPair& pair : pairs) order.push_back(&pair);
            // Only the pointers are sorted and the shared pairs stay untouched. A stable sort is
            // needed so that computers with equal names keep the order they had in the pairs.
            std::stable_sort(order.begin(), order.end(),
                             [&](const PatchelComputerPair* a, const PatchelComputerPair* b) {
                                 return comparator.IsBefore(a->computer, b->computer);
                             });
        }
        return made;
    });
}

// Only 1 takes the singular text, so 0 is written with the plural one. The cast to unsigned relies
// on CheckDayBounds having turned negative days away first.
std::string DaysText(const char* one, const char* many, std::int32_t days) {
    return days == 1 ? LocalizeText(one) : LocalizeTextWithNumber(many, static_cast<std::uint32_t>(days));
}

}  // namespace

// The flag set at construction picks the page, but PrintResult can still switch to the form when
// the request carries EditReport.
void ReportIssueCompliance::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

void ReportIssueCompliance::PrintEditForm() {
    std::set<std::string> preselectedSites;
    std::set<std::string> preselectedPatchels;
    bool hide = false;
    std::int32_t firstDay = 7;
    std::int32_t secondDay = 30;
    // Earlier choices are taken over only when an existing report is being edited. Otherwise the
    // form starts with nothing preselected, the computers shown and bounds of 7 and 30 days.
    if (parameters.Remove("EditReport")) {
        TakePatchelChoicePreselection(parameters, preselectedSites, preselectedPatchels);
        hide = parameters.TakeBoolOrDefault("HideComputers", false);
        firstDay = parameters.TakeIntOrDefault("firstDay", 7);
        secondDay = parameters.TakeIntOrDefault("secondDay", 30);
    }
    parameters.Remove("ReportType");
    PatchelChoiceMap choices;
    // The header is printed from a callback because it needs the onLoad script that this call
    // passes to it. A false result ends the method here, before any form is started.
    if (!StartPatchelChoiceForm(
            {writer, scripts, dataContext, progress}, choices, preselectedSites, preselectedPatchels,
            [&](const AttributeScript& onLoad) {
                PrintHeader(LocalizeText("Create Issue Compliance"), onLoad, 0, kActionFilter, true);
            },
            Html::Literal("No Patchels found.")))
        return;
    writer.StartReportsForm("POST", "VC", "", "");
    writer.WriteHiddenInput("page", "VCReport");
    // Parameters still left at this point travel along as hidden inputs. EditReport and ReportType
    // were removed above, so the posted request does not ask for the form again.
    writer.WriteHiddenRequestParameters(parameters);
    WritePatchelChoicePrompts(writer, scripts, choices, "");
    writer.WriteEscapedTextLine(LocalizeText(
        "This report groups computers that have been relevant for the selected Patchels.  The groups are defined by "
        "how long the computers have been relevant.  Please select the number of days you wish to separate the "
        "groups by."));
    writer.StartTable("");
    // The names firstDay and secondDay, like HideComputers below, are the ones PrintResult reads,
    // so they must be changed in both places together.
    for (const auto& [label, name, value] :
         {std::tuple{"Primary:", "firstDay", firstDay}, std::tuple{"Secondary:", "secondDay", secondDay}}) {
        writer.StartRow("");
        writer.WriteCell(writer.Escaped(LocalizeText(label)), "");
        writer.StartCell("");
        writer.WriteTextInput(name, 2, value, name);
        writer.WriteEscapedText(LocalizeText(" days."));
        writer.EndCell();
        writer.EndRow();
    }
    writer.EndTable();
    writer.WriteCheckbox(LocalizeText("Hide individual computers"), "HideComputers", "1", {}, hide);
    writer.WriteLineBreak();
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

namespace {

// Both day bounds usable; else the reason and the page's end.
bool CheckDayBounds(WebReportsHTML& writer, std::int32_t firstDay, std::int32_t secondDay) {
    // The cast folds the negative check into the upper one: -1 becomes 4294967295 and fails. The
    // limit also keeps the later product with the microseconds per day far inside 64 bits.
    if (static_cast<std::uint32_t>(firstDay) > 10000 || static_cast<std::uint32_t>(secondDay) > 10000) {
        writer.WriteRawLine(LocalizeHtml("Both day values must be integers between 0 and 10,000."));
        writer.EndReportPage();
        return false;
    }
    // Equal bounds are refused too, as they would leave the middle group without a span. After
    // this check the secondary bound is at least 1. On false the page has already been ended, so
    // the caller must write nothing more.
    if (firstDay >= secondDay) {
        writer.WriteRawLine(LocalizeHtml("The primary number of days must be less than the secondary number of days."));
        writer.EndReportPage();
        return false;
    }
    return true;
}

// The days the report uses when the request's texts were no plain numbers.
void WriteAmbiguousDays(WebReportsHTML& writer, std::int32_t firstDay, std::int32_t secondDay) {
    writer.WriteErrorBox(
        writer.Escaped(LocalizeText("Ambiguous values for primary and secondary days.  The following values will be "
                                    "used. ")) +
        Html::Literal("<br>&nbsp;&nbsp; ") + writer.Escaped(LocalizeText("Primary day: ")) + Html::Number(firstDay) +
        Html::Literal("<br>&nbsp;&nbsp; ") + writer.Escaped(LocalizeText("Secondary day: ")) + Html::Number(secondDay));
}

// One chosen Patchel's row: its computers and how many are still relevant.
struct CompliancePatchelRow {
    VNTPatchelID id;
    // Stays null until PrintResult has found the Patchel. The column functions dereference it
    // without a check, so it must be set before the row is written.
    const VNTPatchel* patchel = nullptr;
    std::int32_t total = 0;
    std::int32_t relevant = 0;
};

// What the rows of the report are written with.
struct ComplianceCells {
    WebReportsHTML& writer;
    WebReportsDataContext& dataContext;
    const std::string& query;
};

using CompliancePatchelTable = ColumnTable<CompliancePatchelRow, ComplianceCells>;
using ComplianceComputerTable = ColumnTable<const WebReportsComputerWithTime*, ComplianceCells>;

// The Patchels' columns: the name, site, ID (links to it), release date,
// its computers and the share of them no longer relevant. They sort as the
// Patchel lists (SortPatchelList); the last two do not decide.
const CompliancePatchelTable& CompliancePatchelColumns() {
    using Cells = ComplianceCells;
    using Row = CompliancePatchelRow;
    // The column functions capture this lambda by value, because the static table lives on after
    // the local variable is gone.
    const auto link = [](const Cells& c, const Row& row, const std::string& text) {
        return MakePatchelLink(c.writer.GetOutputMode(), c.query, c.dataContext.GetSiteDisplayName(row.id.Site),
                               static_cast<std::uint32_t>(row.id.ID), text);
    };
    static const CompliancePatchelTable columns({
        {ColumnKind::kPatchelName,
         "Patchel Name",
         true,
         [link](const Cells& c, const Row& row) { return link(c, row, row.patchel->GetName()); },
         {}},
        {ColumnKind::kSiteName,
         "Sitename",
         true,
         [](const Cells& c, const Row& row) {
             return c.writer.Escaped(c.dataContext.GetSiteRecordDisplayName(*row.patchel));
         },
         {}},
        {ColumnKind::kPatchelID,
         "Patchel ID",
         true,
         [link](const Cells& c, const Row& row) { return link(c, row, std::to_string(row.id.ID)); },
         {}},
        {ColumnKind::kReleaseDate,
         "Release Date",
         true,
         [](const Cells& c, const Row& row) {
             const std::optional<Date>& date = row.patchel->GetSourceReleaseDate();
             // A Patchel without a release date gets an empty cell.
             return date ? c.writer.Escaped(FormatLocaleDate(*date)) : Html();
         },
         {}},
        {ColumnKind::kAdministrableComputers,
         "Computers",
         true,
         [](const Cells&, const Row& row) { return Html::Number(row.total); },
         {}},
        {kPatchDeploymentColumn,
         "Patch Deployment",
         true,
         [](const Cells&, const Row& row) {
             // With 8 computers of which 3 are relevant, this gives 100.0 * 5 / 8, shown as
             // 62.50%. A total of zero yields -1 instead of a division by zero, and the next line
             // turns that into the text "undefined".
             const double percent = row.total == 0 ? -1.0 : 100.0 * (row.total - row.relevant) / row.total;
             if (percent < 0) return LocalizeHtml("undefined");
             return Html::Fixed(percent, 2) + Html::Literal("%");
         },
         {},
         {},
         {},
         [](const Cells&, const Row&) { return HtmlAttributes("align=\"right\""); }},
    });
    return columns;
}

// The computers of a group: a space, the name and ID (links to the
// computer) and the database.
const ComplianceComputerTable& ComplianceComputerColumns() {
    using Cells = ComplianceCells;
    using Row = const WebReportsComputerWithTime*;
    const auto link = [](const Cells& c, const Row& computer, const std::string& text) {
        return MakeComputerLink(c.writer.GetOutputMode(), c.dataContext.GetDatabaseName(computer->databaseID),
                                computer->computer, c.query, text);
    };
    // The rows come in the order that PairsByName fixed, so these columns offer no sorting, unlike
    // those of the Patchels.
    static const ComplianceComputerTable columns({
        {ColumnKind::kCheckbox, "", false, [](const Cells& c, const Row&) { return c.writer.Spaces(1); }, {}},
        {ColumnKind::kComputerName,
         "Computer Name",
         false,
         [link](const Cells& c, const Row& computer) { return link(c, computer, computer->name); },
         {}},
        {ColumnKind::kComputerID,
         "ID",
         false,
         [link](const Cells& c, const Row& computer) { return link(c, computer, std::to_string(computer->computer)); },
         {}},
        {ColumnKind::kDatabase,
         "Database",
         false,
         [](const Cells& c, const Row& computer) {
             return c.writer.Escaped(c.dataContext.GetDatabaseName(computer->databaseID));
         },
         {}},
    });
    return columns;
}

// The Patchels' sortable headings, the computers' headings under them and
// the count line.
void WriteComplianceHead(WebReportsHTML& writer, const URLParameters& requestParameters, const WebReportsUser& user,
                         const ReportColumnList& columns, const ReportColumnList& computerColumns,
                         const ResultPager& pager, bool hide) {
    // This outer table stays open on return. PrintResult adds the Patchel and group rows to it and
    // ends it after its loop.
    writer.StartTable("width=\"100%\" border=\"0\"");
    writer.StartRow("");
    WriteColumnHeadingRow(writer, requestParameters, user, columns, "", 0, "");
    writer.EndRow();
    writer.StartRow("");
    // The span of 6 equals the number of Patchel columns chosen in PrintResult. It has to follow
    // any change there, as do the same spans in the rows below and in WriteComputerGroups.
    writer.StartCell("colspan=6");
    // The class and the column widths are the same as for the group tables in WriteComputerGroups,
    // so the headings and the computers beneath them share one layout.
    writer.StartTable("width=\"100%\" class=\"wr_fixedTable\"");
    writer.WriteColumnWidths(3);
    writer.StartRow("bgcolor=\"#DDDDDD\"");
    for (std::size_t i = 0; i < computerColumns.Count(); ++i) {
        const std::string& heading = computerColumns.At(i).heading;
        // The checkbox column has an empty heading and gets a space instead.
        writer.WriteCell(heading.empty() ? writer.Spaces(1)
                                         : writer.ApplyFontStyle(writer.Escaped(heading), kStyleBold | kStyleUnderline),
                         "");
    }
    writer.EndRow();
    writer.EndTable();
    writer.EndCell();
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell("colspan=6");
    writer.WriteResultCount(pager, LocalizeText("issue"), LocalizeText("issues"), hide);
    writer.EndCell();
    writer.EndRow();
}

// The headings of the five groups: remediated, the two day bounds' three
// spans, unknown.
std::array<std::string, 5> GroupHeadings(std::int32_t firstDay, std::int32_t secondDay) {
    // Bounds of 7 and 30 give "Less than 7 days relevant", "7 - 30 days relevant" and "Over 30
    // days relevant". The singular middle text is used only for a secondary bound of 1, where the
    // primary one can only be 0.
    return {
        LocalizeText("Remediated"),
        DaysText("Less than 1 day relevant", "Less than {x} days relevant", firstDay),
        secondDay == 1 ? LocalizeTextWithNumber("{x} - 1 day relevant", static_cast<std::uint32_t>(firstDay))
                       : LocalizeTextWithTwoArguments("{x} - {y} days relevant", std::to_string(firstDay),
                                                      std::to_string(secondDay)),
        DaysText("Over 1 day relevant", "Over {x} days relevant", secondDay),
        LocalizeText("Unknown"),
    };
}

using ComplianceComputerWriter = ResultTableWriter<const WebReportsComputerWithTime*, ComplianceCells>;

// The Patchel's computers in their groups, each group a table of its own
// under its heading (the count only when the computers are hidden); the
// writer's pager counts on across the groups.
void WriteComputerGroups(WebReportsHTML& writer, ComplianceComputerWriter& computers, const ComplianceCells& cells,
                         const std::array<std::string, 5>& headings, const ComplianceGroups& groups, bool hide) {
    // The order must match that of GroupHeadings, because one index picks both the list and its
    // heading.
    const ComplianceGroup* lists[] = {&groups.remediated, &groups.recent, &groups.middle, &groups.old, &groups.unknown};
    for (std::size_t g = 0; g < 5; ++g) {
        const ComplianceGroup& list = *lists[g];
        // Empty groups are left out with their heading and are never offered to the pager.
        if (list.empty()) continue;
        const auto n = static_cast<std::int32_t>(list.size());
        // If the pager does not take the group, its heading and count are skipped along with its
        // rows. With hidden computers the pager is not asked, so every group that is not empty
        // shows its heading and count.
        if (!hide && !computers.TakeGroup(n)) continue;
        writer.StartRow("");
        writer.StartCell("colspan=6");
        writer.StartTable("width=\"100%\" class=\"wr_fixedTable\" border=\"0\" bgcolor=\"#DDDDDD\"");
        writer.WriteColumnWidths(3);
        writer.StartRow("");
        writer.WriteCell(writer.Spaces(1), "");
        writer.WriteCell(writer.ApplyFontStyle(writer.Escaped(headings[g]), kStyleUnderline), "");
        writer.EndRow();
        // When the computers are hidden the count is all a group has to show, so it is written in
        // every output mode. Otherwise it appears in normal mode only.
        if (hide || writer.IsNormal())
            computers.Groups().WriteCountRow(
                writer, {n, LocalizeText("computer"), LocalizeText("computers"), {}, true, false, "", "colspan=3"},
                [&] { writer.WriteCell(writer.Spaces(1), ""); });
        if (!hide) computers.WriteGroupRows(list, cells);
        writer.EndTable();
        writer.EndCell();
        writer.EndRow();
    }
}

}  // namespace

void ReportIssueCompliance::PrintResult() {
    // This is tested before any parameter is taken, so the form still finds the earlier choices to
    // preselect.
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    URLParameter chosen("PatchelParam");
    if (parameters.HasParameter("PatchelParam")) chosen = parameters.TakeParameter("PatchelParam");
    // The raw texts are read before the numbers are taken, for the comparison further down that
    // decides on the notice about ambiguous days.
    const std::string firstText = parameters.GetValueOrEmpty("firstDay");
    const std::string secondText = parameters.GetValueOrEmpty("secondDay");
    const std::int32_t firstDay = parameters.TakeIntOrDefault("firstDay", 7);
    const std::int32_t secondDay = parameters.TakeIntOrDefault("secondDay", 30);
    const bool hide = parameters.TakeBoolOrDefault("HideComputers", false);
    const ColumnSortOrder order(parameters, "");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Issue Compliance"), "", 15,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    // The header is already out at this point, because a failed check writes its message into the
    // page body and ends the page itself.
    if (!CheckDayBounds(writer, firstDay, secondDay)) return;

    WebReportsObjectList<VNTPatchelID> patchels;
    // Both lists receive the same ids. This one keeps the order of the request and is used to
    // fetch the pairs, while the other is sorted for display.
    std::vector<VNTPatchelID> listed;
    for (const std::string& value : chosen.GetValues()) {
        const VNTPatchelID id = ParsePatchelChoice(dataContext, value);
        // Ids that fail the visibility test are dropped before their computers are fetched, so
        // they add nothing to the rows or to the pager's count. If none remain, the message below
        // is shown instead of a table.
        if (!dataContext.IsPatchelVisible(id)) continue;
        patchels.Add(id);
        listed.push_back(id);
    }
    // This pointer is held to the end of the method, because the groups and rows below point into
    // the pairs it keeps alive.
    const std::shared_ptr<const NamedPairOrder> named = PairsByName(dataContext, listed);
    // The days in use are compared with what atoi makes of the raw texts. A missing firstDay reads
    // as 0 there while its default is 7, so the notice appears in that case as well.
    if (writer.IsNormal() && (firstDay != std::atoi(firstText.c_str()) || secondDay != std::atoi(secondText.c_str())))
        WriteAmbiguousDays(writer, firstDay, secondDay);
    if (patchels.IsEmpty()) {
        writer.WriteRawLine(
            LocalizeHtml("No Patchels found.  Patchels were not selected, have been deleted, or are filtered out."));
        writer.EndReportPage();
        return;
    }

    const CompliancePatchelTable& patchelTable = CompliancePatchelColumns();
    const ReportColumnList columns =
        patchelTable.Choose({ColumnKind::kPatchelName, ColumnKind::kSiteName, ColumnKind::kPatchelID,
                             ColumnKind::kReleaseDate, ColumnKind::kAdministrableComputers, kPatchDeploymentColumn});
    const ComplianceComputerTable& computerTable = ComplianceComputerColumns();
    const ReportColumnList computerColumns = computerTable.Choose(
        {ColumnKind::kCheckbox, ColumnKind::kComputerName, ColumnKind::kComputerID, ColumnKind::kDatabase});
    ResultTableOptions options{user, requestParameters, page, "", LocalizeText("computer"), LocalizeText("computers")};
    options.plainRows = true;
    // The pager's total is the number of computer pairs over all listed Patchels, so one page can
    // hold parts of several Patchels.
    ComplianceComputerWriter computers(writer, options, computerTable, computerColumns, named->pairs->count);
    WriteComplianceHead(writer, requestParameters, user, columns, computerColumns, computers.Pager(), hide);
    // Sorting has to come before the loop, since the pager takes the Patchels' computers in
    // exactly the order in which the loop visits them.
    SortPatchelList(dataContext, patchels, order, columns);
    // The time is read once, so all Patchels are measured against the same instant.
    const Instant now = CurrentReportsInstant();
    const std::int64_t primary = static_cast<std::int64_t>(firstDay) * kMicrosecondsPerDay;
    const std::int64_t secondary = static_cast<std::int64_t>(secondDay) * kMicrosecondsPerDay;
    // Built after the parameters above were taken, so the links carry only what is left of them.
    const std::string query = parameters.ToQueryString();
    const std::array<std::string, 5> headings = GroupHeadings(firstDay, secondDay);
    const ComplianceCells cells{writer, dataContext, query};
    for (std::size_t index = 0; index < patchels.Size(); ++index) {
        const VNTPatchelID& id = patchels.At(index);
        ComplianceGroups groups;
        CompliancePatchelRow row{id, nullptr, 0, 0};
        const auto found = named->byName.find(id);
        // A Patchel without any pairs keeps a total of 0, and its deployment cell then reads
        // "undefined".
        if (found != named->byName.end())
            row.total = BucketPatchelComputers(now, primary, secondary, row.relevant, found->second, groups);
        // A Patchel whose computers the pager does not take is left out with its own row. With
        // hidden computers there is no paging and this test is skipped. The total has to be known
        // first, which is why the grouping is done even for Patchels that are then passed over.
        if (!hide && !computers.TakeGroup(row.total)) continue;
        const WebReportsDataContext::PatchelHandle patchel = dataContext.FindPatchel(id);
        // An id that no longer leads to a Patchel gets no row. The row's pointer below refers to
        // what this handle found, so the handle must live until the row is written.
        if (patchel.AtEnd()) continue;
        row.patchel = &*patchel;
        WriteResultRow(writer, patchelTable, columns, cells, row, true);
        WriteComputerGroups(writer, computers, cells, headings, groups, hide);
    }
    writer.EndTable();
    if (!hide) {
        computers.WritePaging();
        writer.WriteLineBreak();
    }
    writer.EndReportPage();
}

// Each factory turns the integer editForm into the bool its report class is constructed with. For
// ReportIssueCompliance, PrintReport uses that flag to choose between the form and the result. The
// caller owns the report that is returned.
void InstallIssueReports() {
    InstallReportClass("ReportIssueAssessment", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportIssueAssessment>(context, editForm != 0);
    });
    InstallReportClass("ReportIssueCompliance", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportIssueCompliance>(context, editForm != 0);
    });
    InstallReportClass("ReportPatchelCountHistory",
                       [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
                           return std::make_unique<ReportPatchelCountHistory>(context, editForm != 0);
                       });
    InstallReportClass("ReportPatchelHistory", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportPatchelHistory>(context, editForm != 0);
    });
}
