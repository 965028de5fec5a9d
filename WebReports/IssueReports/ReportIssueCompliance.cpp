/*
 * Writes the Issue Compliance page and its form, and installs report classes in the factory. For a
 * result, the chosen Patchels' pairs with computers come in name order from a store that outlives
 * the request; they are then filed anew into five groups by the clock and the two day bounds, and
 * written Patchel by Patchel in the requested order. One pager runs through the computer rows of
 * the whole page, so skipped groups must still be counted on it, or later rows would land on the
 * wrong page. When computers are hidden, the pager does not choose what is written.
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
#include "WebReports/ComputerReports/ComputerTable.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/KeptByDataState.h"
#include "WebReports/Data/StoreCursors.h"
#include "WebReports/Frame/PageFrame.h"
#include "WebReports/Html/PagingControls.h"
#include "WebReports/Html/ReportLinks.h"
#include "WebReports/Html/ResultPager.h"
#include "WebReports/Html/WebReportsHTML.h"
#include "WebReports/IssueReports/IssueReports.h"
#include "WebReports/PatchelReports/PatchelChoices.h"
#include "WebReports/PatchelTables/PatchelList.h"
#include "WebReports/PatchelTables/PatchelTables.h"
#include "WebReports/ReportCore/ResultTables.h"
#include "WebReports/ReportCore/RowWriters.h"
#include "WebReports/Router/PageTable.h"
#include "WebReports/Text/DateTimeTexts.h"
#include "WebReports/Users/WebReportsUser.h"

namespace {

// Ages and bounds are compared in microseconds. The largest bound, 10,000 days, is
// 864,000,000,000,000, which needs 64 bits.
constexpr std::int64_t kMicrosecondsPerDay = 86400000000LL;

// The five groups of one Patchel's computers, each in name order (the
// pairs' own).
using ComplianceGroup = std::vector<const WebReportsComputerWithTime*>;
// The groups hold pointers into the pairs a NamedPairOrder keeps, so they may be used only while
// it is held; PrintResult holds it until it returns.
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
        // Unknown and remediated pairs count here but not in relevant, so both raise the
        // deployment share.
        ++total;
        const WebReportsComputerWithTime* computer = &pair->computer;
        // No first start means unknown, whether the computer is relevant or not. This test must
        // stay ahead of the one for relevance, or a relevant computer would be aged from 0 and
        // land in the oldest group.
        auto t = static_cast<std::uint32_t>(pair->firstBecameRelevant);
        if (t == 0) {
            groups.unknown.push_back(computer);
            continue;
        }
        const auto last = static_cast<std::uint32_t>(pair->lastBecameRelevant);
        // The age runs from the later of the two starts: first 1000 and last 5000 gives 5000. A
        // last start of 0 means there is none and leaves the first.
        if (last != 0 && t < last) t = last;
        if (!pair->relevant) {
            groups.remediated.push_back(computer);
            continue;
        }
        // Signed 64-bit arithmetic, so a start later than now gives a negative age, which falls in
        // the recent group instead of wrapping to a huge one.
        const std::int64_t elapsed = (now.GetSeconds() - static_cast<std::int64_t>(t)) * 1000000LL;
        ++relevant;
        // Both tests are strict, so an age equal to a bound belongs to the older group: with 7 and
        // 30 days, one second under 7 days is recent, exactly 7 is middle and exactly 30 is old.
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
    // Shares ownership of the pairs that byName points into; without it the pointers could outlast
    // their objects.
    std::shared_ptr<const WebReportsDataContext::KeptPatchelComputerPairs> pairs;
    std::map<VNTPatchelID, std::vector<const PatchelComputerPair*>> byName;
};

std::shared_ptr<const NamedPairOrder> PairsByName(WebReportsDataContext& context,
                                                  const std::vector<VNTPatchelID>& listed) {
    // Static, so an order made for one request can serve a later one. That works because nothing
    // kept here depends on the clock, the day bounds or the Patchels' sort order.
    static KeptByDataState<NamedPairOrder> kept(3);
    ReportColumnList byName;
    byName.Add(ColumnKind::kComputerName, LocalizeText("Computer Name"), true);
    // Built from empty parameters, so the sort the request asks for applies to the Patchels only
    // and the computers stay in name order.
    const ColumnSortOrder nameOrder = ColumnSortOrder::KeepingParameters(URLParameters(), "");
    const RowSortContext sorting{context, nameOrder, byName};
    // After the order come the Patchels as site/ID and a comma, such as "2/1,2/2,"; the separators
    // keep different lists from giving the same text. The same Patchels chosen in another order
    // make another key.
    std::string key = sorting.OrderKey() + ":";
    for (const VNTPatchelID& id : listed) key += std::to_string(id.Site) + "/" + std::to_string(id.ID) + ",";
    return kept.Get(context, key, [&] {
        NamedPairOrder made;
        made.pairs = context.GetPatchelComputerPairs(listed);
        const ColumnSortComparator<WebReportsComputerWithTime> comparator(sorting);
        // The loops must bind references: the addresses stored below have to be those of the kept
        // pairs, not of copies that end with each turn.
        for (const auto& [id, pairs] : made.pairs->pairs) {
            std::vector<const PatchelComputerPair*>& order = made.byName[id];
            order.reserve(pairs.size());
            for (const PatchelComputerPair& pair : pairs) order.push_back(&pair);
            // Stability keeps computers of one name in a fixed order, so that they do not change
            // places between one page of the list and the next.
            std::stable_sort(order.begin(), order.end(),
                             [&](const PatchelComputerPair* a, const PatchelComputerPair* b) {
                                 return comparator.IsBefore(a->computer, b->computer);
                             });
        }
        return made;
    });
}

// Only 1 takes the singular text, which has its number written in; 0 takes the plural. The cast
// needs a day that is not negative, which CheckDayBounds makes sure of beforehand.
std::string DaysText(const char* one, const char* many, std::int32_t days) {
    return days == 1 ? LocalizeText(one) : LocalizeTextWithNumber(many, static_cast<std::uint32_t>(days));
}

}  // namespace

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
    // Only a request with EditReport brings earlier choices into the form; otherwise the defaults
    // of 7 and 30 days stand, the same as PrintResult falls back to.
    if (parameters.Remove("EditReport")) {
        TakePatchelChoicePreselection(parameters, preselectedSites, preselectedPatchels);
        hide = parameters.TakeBoolOrDefault("HideComputers", false);
        firstDay = parameters.TakeIntOrDefault("firstDay", 7);
        secondDay = parameters.TakeIntOrDefault("secondDay", 30);
    }
    // The form writes what is left in parameters as hidden inputs, so ReportType is removed here
    // or it would be sent along to the result page.
    parameters.Remove("ReportType");
    PatchelChoiceMap choices;
    if (!StartPatchelChoiceForm(
            {writer, scripts, dataContext, progress}, choices, preselectedSites, preselectedPatchels,
            [&](const std::string& onLoad) {
                PrintHeader(LocalizeText("Create Issue Compliance"), onLoad, 0, kActionFilter, true);
            },
            Html::Literal("No Patchels found.")))
        return;
    writer.StartReportsForm("POST", "VC", "", "");
    writer.WriteHiddenInput("page", "VCReport");
    writer.WriteHiddenRequestParameters(parameters);
    WritePatchelChoicePrompts(writer, scripts, choices, "");
    writer.WriteEscapedTextLine(LocalizeText(
        "This report groups computers that have been relevant for the selected Patchels.  The groups are defined by "
        "how long the computers have been relevant.  Please select the number of days you wish to separate the "
        "groups by."));
    writer.StartTable("");
    for (const auto& [label, name, value] :
         {std::tuple{"Primary:", "firstDay", firstDay}, std::tuple{"Secondary:", "secondDay", secondDay}}) {
        writer.StartRow("");
        writer.WriteCell(writer.EscapeText(LocalizeText(label)), "");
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
    // A negative day turns into a huge unsigned number, -1 into 4294967295, so one comparison per
    // value catches both ends of the range. 0 and 10000 pass.
    if (static_cast<std::uint32_t>(firstDay) > 10000 || static_cast<std::uint32_t>(secondDay) > 10000) {
        // On either refusal the page is ended here, so the caller must return and write nothing
        // more.
        writer.WriteRawLine(LocalizeHtml("Both day values must be integers between 0 and 10,000."));
        writer.EndReportPage();
        return false;
    }
    // Equal days are refused too, since the middle group would then span nothing; 0 and 1 are the
    // smallest pair that passes.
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
        writer.EscapeText(LocalizeText("Ambiguous values for primary and secondary days.  The following values will be "
                                       "used. ")) +
        "<br>&nbsp;&nbsp; " + writer.EscapeText(LocalizeText("Primary day: ")) + std::to_string(firstDay) +
        "<br>&nbsp;&nbsp; " + writer.EscapeText(LocalizeText("Secondary day: ")) + std::to_string(secondDay));
}

// A sort parameter names a column by its position here, and WritePatchelSummaryRow writes its
// cells in this order. Adding a column means adding a cell there and widening the spans of six
// around the nested tables.
ReportColumnList ComplianceColumns() {
    ReportColumnList columns;
    columns.Add(ColumnKind::kPatchelName, LocalizeText("Patchel Name"), true);
    columns.Add(ColumnKind::kSiteName, LocalizeText("Sitename"), true);
    columns.Add(ColumnKind::kPatchelID, LocalizeText("Patchel ID"), true);
    columns.Add(ColumnKind::kReleaseDate, LocalizeText("Release Date"), true);
    columns.Add(ColumnKind::kAdministrableComputers, LocalizeText("Computers"), true);
    columns.Add(23, LocalizeText("Patch Deployment"), true);
    return columns;
}

// The Patchels' sortable headings, the computers' headings under them and
// the count line.
void WriteComplianceHead(WebReportsHTML& writer, const URLParameters& requestParameters, const WebReportsUser& user,
                         const ReportColumnList& columns, const ResultPager& pager, bool hide) {
    // This table stays open for the Patchels' rows; PrintResult ends it after the last one.
    writer.StartTable("width=\"100%\" border=\"0\"");
    writer.StartRow("");
    WriteColumnHeadingRow(writer, requestParameters, user, columns, "", 0, "");
    writer.EndRow();
    writer.StartRow("");
    writer.StartCell("colspan=6");
    writer.StartTable("width=\"100%\" class=\"wr_fixedTable\"");
    writer.WriteColumnWidths(3);
    writer.StartRow("bgcolor=\"#DDDDDD\"");
    writer.WriteCell(writer.MakeSpaces(1), "");
    for (const char* heading : {"Computer Name", "ID", "Database"})
        writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText(LocalizeText(heading)), kStyleBold | kStyleUnderline),
                         "");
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
    // For 7 and 30 days the middle three read "Less than 7 days relevant", "7 - 30 days relevant"
    // and "Over 30 days relevant". WriteComputerGroups matches headings to its lists by position,
    // so both orders must change together. A secondary day of 1 leaves only 0 for the primary.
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

// What the rows of one Patchel are written with.
struct ComplianceTable {
    WebReportsHTML& writer;
    WebReportsDataContext& dataContext;
    const std::string& query;
    const std::array<std::string, 5>& headings;
    ResultPager& pager;
    bool hide = false;
};

// The Patchel's row: its name, site, ID (links to it), release date, its
// computers and the share of them no longer relevant.
void WritePatchelSummaryRow(const ComplianceTable& t, const VNTPatchelID& id, const VNTPatchel& patchel,
                            std::int32_t total, std::int32_t relevant) {
    WebReportsHTML& writer = t.writer;
    const HTMLOutputMode mode = writer.GetOutputMode();
    // Without computers there is no share: -1 marks that and the cell reads "undefined" instead of
    // dividing by zero. Otherwise 3 relevant of 12 gives 100.0 * 9 / 12, shown as 75.00%.
    const double percent = total == 0 ? -1.0 : 100.0 * (total - relevant) / total;
    char percentText[32];
    std::snprintf(percentText, sizeof percentText, "%.02f%%", percent);
    const std::string site = t.dataContext.GetSiteDisplayName(id.Site);
    const auto number = static_cast<std::uint32_t>(id.ID);
    writer.StartRow("");
    writer.WriteCell(MakePatchelLink(mode, t.query, site, number, patchel.GetName()), "");
    writer.WriteCell(writer.EscapeText(t.dataContext.GetSiteRecordDisplayName(patchel)), "");
    writer.WriteCell(MakePatchelLink(mode, t.query, site, number, std::to_string(number)), "");
    writer.WriteCell(
        patchel.GetSourceReleaseDate() ? writer.EscapeText(FormatLocaleDate(*patchel.GetSourceReleaseDate())) : "", "");
    writer.WriteNumberCell(total, "");
    writer.WriteCell(percent < 0 ? LocalizeText("undefined") : std::string(percentText), "align=\"right\"");
    writer.EndRow();
}

// The Patchel's computers in their groups, each group a table of its own
// under its heading (the count only when the computers are hidden).
void WriteComputerGroups(const ComplianceTable& t, const ComplianceGroups& groups) {
    WebReportsHTML& writer = t.writer;
    ResultPager& pager = t.pager;
    const bool hide = t.hide;
    const auto& headings = t.headings;
    const HTMLOutputMode mode = writer.GetOutputMode();
    const std::string& query = t.query;
    WebReportsDataContext& dataContext = t.dataContext;
    // The same order as GroupHeadings, as one index picks both the list and its heading.
    const ComplianceGroup* lists[] = {&groups.remediated, &groups.recent, &groups.middle, &groups.old, &groups.unknown};
    for (std::size_t g = 0; g < 5; ++g) {
        const ComplianceGroup& list = *lists[g];
        if (list.empty()) continue;
        const auto n = static_cast<std::int32_t>(list.size());
        // A group wholly off the page is skipped, but its rows are still counted on the pager.
        // With three rows per page, a first group of five makes the next one begin at row 6, on
        // page 2.
        if (!hide && !pager.IsGroupOnPage(n)) {
            pager.AdvanceRows(n);
            continue;
        }
        writer.StartRow("");
        writer.StartCell("colspan=6");
        writer.StartTable("width=\"100%\" class=\"wr_fixedTable\" border=\"0\" bgcolor=\"#DDDDDD\"");
        writer.WriteColumnWidths(3);
        writer.StartRow("");
        writer.WriteCell(writer.MakeSpaces(1), "");
        writer.WriteCell(writer.ApplyFontStyle(writer.EscapeText(headings[g]), kStyleUnderline), "");
        writer.EndRow();
        // In CSV and printable output the count line is left out when the computers themselves are
        // listed, but with hidden computers it is the group's only content and so is written there
        // too.
        if (hide || writer.IsNormal()) {
            writer.StartRow("");
            writer.WriteCell(writer.MakeSpaces(1), "");
            writer.StartCell("colspan=3");
            writer.WriteResultCountLine(n, LocalizeText("computer"), LocalizeText("computers"), 0, 0, true, false, "");
            writer.EndCell();
            writer.EndRow();
        }
        if (!hide) {
            for (std::size_t row = 0; row < list.size(); ++row) {
                if (pager.IsCurrentRowOnPage()) {
                    const WebReportsComputerWithTime& computer = *list[row];
                    const std::string database = dataContext.GetDatabaseName(computer.databaseID);
                    writer.StartRow("");
                    writer.WriteCell(writer.MakeSpaces(1), "");
                    writer.WriteCell(MakeComputerLink(mode, database, computer.computer, query, computer.name), "");
                    writer.WriteCell(
                        MakeComputerLink(mode, database, computer.computer, query, std::to_string(computer.computer)),
                        "");
                    writer.WriteCell(writer.EscapeText(database), "");
                    writer.EndRow();
                }
                // Stands outside the test above because rows off the page must be counted too;
                // inside it, a page after the first would not get to its own rows.
                pager.NextRow();
            }
        }
        writer.EndTable();
        writer.EndCell();
        writer.EndRow();
    }
}

}  // namespace

void ReportIssueCompliance::PrintResult() {
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    URLParameter chosen("PatchelParam");
    if (parameters.HasParameter("PatchelParam")) chosen = parameters.TakeParameter("PatchelParam");
    const std::string firstText = parameters.GetValueOrEmpty("firstDay");
    const std::string secondText = parameters.GetValueOrEmpty("secondDay");
    const std::int32_t firstDay = parameters.TakeIntOrDefault("firstDay", 7);
    const std::int32_t secondDay = parameters.TakeIntOrDefault("secondDay", 30);
    const bool hide = parameters.TakeBoolOrDefault("HideComputers", false);
    const ColumnSortOrder order(parameters, "");
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    // Printed before the days are checked, as CheckDayBounds writes its message into the started
    // page and ends it.
    PrintHeader(LocalizeText("Issue Compliance"), "", 15,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (!CheckDayBounds(writer, firstDay, secondDay)) return;

    WebReportsObjectList<VNTPatchelID> patchels;
    // Two lists of the same IDs: patchels is sorted as requested, while listed keeps the order
    // chosen and goes into the key of the kept pairs.
    std::vector<VNTPatchelID> listed;
    for (const std::string& value : chosen.GetValues()) {
        const VNTPatchelID id = ParsePatchelChoice(dataContext, value);
        if (!dataContext.IsPatchelVisible(id)) continue;
        patchels.Add(id);
        listed.push_back(id);
    }
    const std::shared_ptr<const NamedPairOrder> named = PairsByName(dataContext, listed);
    // The pager counts computer rows, not Patchels, so one Patchel can stretch over several pages
    // and its summary row is written on each of them.
    ResultPager pager(named->pairs->count, user.GetResultsPerPage(), page, !writer.IsNormal());
    // atoi gives 0 for an empty or wordlike text: a left-out firstDay is 0 here against the
    // default 7, so the box appears. A given 7 matches and brings none.
    if (writer.IsNormal() && (firstDay != std::atoi(firstText.c_str()) || secondDay != std::atoi(secondText.c_str())))
        WriteAmbiguousDays(writer, firstDay, secondDay);
    if (patchels.IsEmpty()) {
        writer.WriteRawLine(
            LocalizeHtml("No Patchels found.  Patchels were not selected, have been deleted, or are filtered out."));
        writer.EndReportPage();
        return;
    }

    const ReportColumnList columns = ComplianceColumns();
    WriteComplianceHead(writer, requestParameters, user, columns, pager, hide);
    SortPatchelList(dataContext, patchels, order, columns);
    // Read once, so that the ages of the whole page are measured from the same moment.
    const Instant now = CurrentReportsInstant();
    const std::int64_t primary = static_cast<std::int64_t>(firstDay) * kMicrosecondsPerDay;
    const std::int64_t secondary = static_cast<std::int64_t>(secondDay) * kMicrosecondsPerDay;
    const std::string query = parameters.ToQueryString();
    const std::array<std::string, 5> headings = GroupHeadings(firstDay, secondDay);
    const ComplianceTable table{writer, dataContext, query, headings, pager, hide};
    for (std::size_t index = 0; index < patchels.Size(); ++index) {
        const VNTPatchelID& id = patchels.At(index);
        ComplianceGroups groups;
        std::int32_t relevant = 0;
        std::int32_t total = 0;
        const auto found = named->byName.find(id);
        if (found != named->byName.end())
            total = BucketPatchelComputers(now, primary, secondary, relevant, found->second, groups);
        if (!hide && !pager.IsGroupOnPage(total)) {
            pager.AdvanceRows(total);
            continue;
        }
        const WebReportsDataContext::PatchelHandle patchel = dataContext.FindPatchel(id);
        if (patchel.AtEnd()) continue;
        WritePatchelSummaryRow(table, id, *patchel, total, relevant);
        WriteComputerGroups(table, groups);
    }
    writer.EndTable();
    // With hidden computers the whole result stands on one page, so there is nothing to page
    // through.
    if (!hide) {
        WritePagingControls(writer, requestParameters, pager, "");
        writer.WriteLineBreak();
    }
    writer.EndReportPage();
}

void InstallIssueReports() {
    InstallReportClass("ReportIssueAssessment", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportIssueAssessment>(context, editForm != 0);
    });
    InstallReportClass("ReportIssueCompliance", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportIssueCompliance>(context, editForm != 0);
    });
    // The two Patchel history reports are installed here as well, so taking out a call of this
    // function can affect more than the issue pages.
    InstallReportClass("ReportPatchelCountHistory",
                       [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
                           return std::make_unique<ReportPatchelCountHistory>(context, editForm != 0);
                       });
    InstallReportClass("ReportPatchelHistory", [](PageContext& context, int editForm) -> std::unique_ptr<ReportBase> {
        return std::make_unique<ReportPatchelHistory>(context, editForm != 0);
    });
}
