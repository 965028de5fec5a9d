/*
 * Groups the visible computers by property values and prints them as nested rows, or prints the
 * form that sets up such a list. PrintResult reads the request, CollectComputers makes one row of
 * cells per computer, and the rows become a tree that PrintPropertyTable walks, passing a node's
 * computers to PrintComputers and their Patchels to PrintPatchelRows. The writers share a Table,
 * which PrintResult fills before the walk starts. Paging rests on counting: ResultGroups is given
 * the total first, and the walk then takes groups and rows from it in print order, so totals,
 * group sizes and rows have to agree.
 */
#include "WebReports/Pages/PropertyReports/ReportPropertyList.h"

#include <algorithm>

#include "Sharewell/Base/TextCompare.h"
#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Text/DebugLog.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PropertyValues/PropertyPickers.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

namespace {

// colspan="<number>".
HtmlAttributes ColumnSpan(std::size_t number) { return HtmlAttributes::Value("colspan", std::to_string(number)); }

// The class text ends in a space because the colspan attribute is appended to it directly.
HtmlAttributes CountAttributes(std::size_t span) {
    return "class=\"wr_retrievedPropertySummarizeCell\" " + ColumnSpan(span);
}

}  // namespace

void ReportPropertyList::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

// Works in two passes: first the property cells of every visible computer, then, with a show flag
// set, the Patchel results for the rows already made. The first pass adds one cell per selector,
// levels before summarised ones, because WriteValueCell looks for a summarised value at position
// levels plus column. With 2 levels and 3 summarised selectors the cells are 0 to 4, and the first
// summarised one is cell 2.
void ReportPropertyList::CollectComputers(const PropertyLevels& levels,
                                          const std::vector<RetrievedPropertySelector>& summarised,
                                          std::vector<ComputerPropertyRow>& rows, bool showRelevant,
                                          bool showRemediated) {
    std::vector<RetrievedPropertySelector> columns = levels;
    columns.insert(columns.end(), summarised.begin(), summarised.end());
    progress.SetPosition(50);
    LogDebugLine("Getting all computers...");
    const bool patchels = showRelevant || showRemediated;
    // The range ends at 400 if the Patchel pass follows and at 710 if it doesn't, so progress
    // reaches the same point either way. One step is taken per computer and column: 200 computers
    // with 5 columns make 1000 steps.
    progress.StartRange(50, patchels ? 400 : 710,
                        static_cast<std::uint32_t>(dataContext.CountVisibleComputers() * columns.size()));
    for (WebReportsDataContext::ComputerHandle computer = dataContext.BeginComputers(); !computer.AtEnd(); ++computer) {
        const std::int32_t databaseID = computer.GetDatabaseID();
        ComputerPropertyRow row(dataContext.GetComputerName(databaseID, *computer), *computer, databaseID);
        for (const RetrievedPropertySelector& selector : columns) {
            progress.Step();
            const bool counted = IsPropertyResultCounted(dataContext, selector, databaseID, *computer);
            std::optional<ResultCell> cell;
            if (counted) {
                const property_result_lookup_key key{selector, 0, kPagePropertyFetch};
                const WebReportsDataContext::PropertyResultHandle result =
                    dataContext.FindPropertyResult(key, databaseID, *computer, kPagePropertyFetch);
                if (!result.AtEnd() && result->second) cell = MakeResultCell(*result->second);
            }
            // An uncounted, missing or null result still adds an empty cell. Leaving it out would
            // shift the later cells of this computer into the wrong columns.
            if (!cell) {
                row.AddCell(ResultCell{});
                continue;
            }
            // The name is compared without regard to case, and only a cell that has values and no
            // error is expanded. Errors and empty cells are stored as they are.
            if (!cell->error && !cell->values.empty() &&
                EqualsIgnoringCase(ConstData(selector.name), ConstData("client administrators")))
                row.AddCell(ExpandClientAdministrators(dataContext, databaseID, selector.name, *cell));
            else
                row.AddCell(std::move(*cell));
        }
        rows.push_back(std::move(row));
    }
    if (patchels) {
        LogDebugLine("Getting all Patchel results for computers...");
        progress.SetPosition(410);
        progress.StartRange(410, 710, static_cast<std::uint32_t>(rows.size() * dataContext.CountVisiblePatchels()));
        for (ComputerPropertyRow& row : rows) {
            for (WebReportsDataContext::PatchelHandle patchel = dataContext.BeginPatchels(); !patchel.AtEnd();
                 ++patchel) {
                progress.Step();
                // A Patchel is matched only with computers of its own database, so a database
                // other than the row's is skipped.
                if (patchel.GetDatabaseID() != row.databaseID) {
                    patchel.SkipDatabase();
                    continue;
                }
                if (patchel->GetKind() != PatchelKind::Patchel || !patchel.GetCursor().CurrentFlags()) continue;
                const WebReportsDataContext::PatchelResultHandle result =
                    dataContext.FindPatchelResults(patchel->GetPatchelID(), row.databaseID, row.computer);
                if (result.AtEnd()) continue;
                // A result that exists but isn't relevant counts as remediated, while a Patchel
                // without a result has been passed over above and counts as neither. With both
                // flags set, every Patchel that gets this far is listed.
                const bool relevant = result->second.IsRelevant != 0;
                if ((showRelevant && relevant) || (showRemediated && !relevant))
                    row.patchels.push_back(patchel->GetPatchelID());
            }
        }
    }
    progress.SetPosition(720);
    LogDebugLine("Done retrieving properties...");
}

void ReportPropertyList::PrintResult() {
    // This is tested before the report's values are read from parameters, because PrintEditForm
    // reads the same values itself to preset its fields.
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const ColumnSortOrder groupOrder(parameters, "");
    const ColumnSortOrder computerOrder(parameters, "Summarize");
    const ColumnSortOrder patchelOrder(parameters, "Patchel");
    const std::string levelKeys[] = {parameters.TakeValue("PrimaryRetrievedProperties"),
                                     parameters.TakeValue("SecondaryRetrievedProperties"),
                                     parameters.TakeValue("TertiaryRetrievedProperties")};
    std::vector<std::string> summaryKeys;
    if (parameters.HasParameter("SummarizeRetrievedProperties"))
        summaryKeys = parameters.TakeParameter("SummarizeRetrievedProperties").GetValues();
    const bool includeDatabase = parameters.TakeBoolOrDefault("IncludeDB", false);
    const bool includeGroup = parameters.TakeBoolOrDefault("IncludeGroup", false);
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    const bool hideComputers = parameters.TakeBoolOrDefault("HideComputers", false);
    const bool filterErrors = parameters.TakeBoolOrDefault("FilterErrors", false);
    const bool showRelevant = parameters.TakeBoolOrDefault("ShowPatchels", false);
    const bool showRemediated = parameters.TakeBoolOrDefault("ShowRemediatedPatchels", false);
    const bool hidePatchels = parameters.TakeBoolOrDefault("HidePatchels", false);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Computer Properties"), "", 0,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);

    PropertyLevels levels;
    std::vector<std::string> levelTitles;
    // An empty level is skipped and the later ones move up, so the tree's depth counts only the
    // filled levels. With the secondary level empty, the primary one is depth 1, the tertiary one
    // depth 2 and the database, if included, depth 3. The titles are added in step with the
    // levels, since the headings stand over the level columns.
    for (const std::string& key : levelKeys) {
        if (key.empty()) continue;
        levels.push_back(ParsePropertySelectorKey(dataContext, key));
        levelTitles.push_back(levels.back().name);
    }
    if (includeDatabase) {
        levels.emplace_back("Database");
        levelTitles.emplace_back("Database");
    }
    if (includeGroup) {
        levels.emplace_back("Group");
        levelTitles.emplace_back("Group");
    }
    Table table;
    const bool showPatchels = showRelevant || showRemediated;
    // The computer's name is put first whatever was chosen, so the summarised columns are never
    // empty and their number includes it. The titles run parallel to the selectors; with hidden
    // computers only the first title changes.
    table.summarised.emplace_back(PropertyKind::Reserved, "Computer Name", "");
    std::vector<std::string> summaryTitles{LocalizeText(hideComputers ? "Number of Computers" : "Computer Name")};
    for (const std::string& key : summaryKeys) {
        if (key.empty()) continue;
        table.summarised.push_back(ParsePropertySelectorKey(dataContext, key));
        summaryTitles.push_back(table.summarised.back().name);
    }
    // For CSV with hidden Patchels, PrintPatchelRows appends the issue count to the computer's own
    // line. The heading line therefore needs one title more than there are summarised columns.
    if (writer.IsCSV() && hidePatchels && showPatchels) summaryTitles.push_back(LocalizeText("Number of Issues"));
    for (const RetrievedPropertySelector& selector : table.summarised) table.summarisedNames.push_back(selector.name);
    table.levels = levels.size();
    // The colspans are worked out from this number by subtracting the depth. One property level
    // plus the group level, with the computer name and two summarised properties, gives 2 + 3 = 5.
    table.columns = levels.size() + table.summarised.size();
    table.groupOrder = &groupOrder;
    table.computerOrder = &computerOrder;
    table.patchelOrder = &patchelOrder;
    table.hideComputers = hideComputers;
    table.showPatchels = showPatchels;
    table.hidePatchels = hidePatchels;
    // The query string for the links is made from a copy, so that the login parameters are left
    // out of the links but stay in parameters.
    URLParameters linkParameters = parameters;
    linkParameters.RemoveLoginParameters();
    table.query = linkParameters.ToQueryString();

    progress.SetPosition(20);
    // The tree's nodes list their computers as pointers to ComputerPropertyRow. The rows are
    // therefore complete before the tree is built, and must neither grow nor go away until the
    // table is printed.
    std::vector<ComputerPropertyRow> rows;
    CollectComputers(levels, table.summarised, rows, showRelevant, showRemediated);
    LogDebugLine("Creating property tree...");
    WebReportsPropertyTree root;
    const std::int32_t entries = BuildPropertyTree(dataContext, rows, levels, root, filterErrors, progress);
    LogDebugLine("Property tree created...");
    progress.SetPosition(900);

    writer.StartTable("width=100% border=\"0\"");
    writer.StartRow("");
    WriteColumnHeadingCells(writer, requestParameters, user, levelTitles, "", 10, "");
    WriteColumnHeadingCells(writer, requestParameters, user, summaryTitles, "Summarize", 0, "");
    writer.EndRow();
    if (!hidePatchels && showPatchels) WritePatchelHeadingRow(table);
    // The total has to follow the same rule as the group sizes in PrintPropertyTable, or the page
    // borders would no longer fit the rows. With 40 entries and 100 Patchel items it is 140, or 40
    // if the Patchels are hidden. It uses the tree's entries and not the size of rows, because the
    // tree decides what the groups hold.
    ResultGroups groups(writer, user, entries + (hidePatchels ? 0 : root.itemTotal), page);
    table.groups = &groups;
    std::vector<Html> groupTexts;
    PrintPropertyTable(table, root, groupTexts, 0);
    writer.EndTable();
    // With the computers hidden the table consists of counts per group, so there are no computer
    // rows to page through.
    if (!hideComputers) groups.WritePaging(writer, requestParameters, "");
    writer.WriteLineBreak();
    writer.EndReportPage();
}

// Fills table.patchelColumns while printing the headings, so it must run before the tree is
// walked: PrintPatchelRows takes its column widths, sorting and cells from that list. With hidden
// Patchels PrintResult doesn't call this, and PrintPatchelRows returns before it needs the list.
void ReportPropertyList::WritePatchelHeadingRow(Table& table) {
    table.patchelColumns.Add(ColumnKind::kPatchelName, LocalizeText("Patchel Name"), true);
    table.patchelColumns.Add(ColumnKind::kSiteName, LocalizeText("Sitename"), true);
    table.patchelColumns.Add(ColumnKind::kPatchelID, LocalizeText("Patchel ID"), true);
    AddPatchelFieldColumns(user, table.patchelColumns);
    writer.StartRow("");
    for (std::size_t i = 0; i < table.levels; ++i) writer.WriteCell(Html(), "");
    writer.StartCell(HtmlAttributes::Number("colspan", static_cast<long long>(table.summarised.size())));
    writer.StartTable("width=\"100%\" class=\"wr_fixedTable\"");
    writer.WriteColumnWidths(static_cast<int>(table.patchelColumns.Count()));
    writer.StartRow("");
    // This blank cell pairs with the one that opens each row in PrintPatchelRows and keeps the
    // headings above their values.
    writer.WriteCell(writer.Spaces(1), "");
    WriteColumnHeadingRow(writer, requestParameters, user, table.patchelColumns, "Patchel", 0,
                          "class=wr_retrievedPropertyPatchelCell");
    writer.EndRow();
    writer.EndTable();
    writer.EndCell();
    writer.EndRow();
}

// A CSV line can't span columns, so a span of 3 becomes three blank cells there and the values
// after it keep their column.
void ReportPropertyList::WriteSpanCell(std::size_t count) {
    if (writer.IsCSV()) {
        for (std::size_t i = 0; i < count; ++i) writer.WriteCell(writer.Spaces(1), "");
        return;
    }
    writer.WriteCell(writer.Spaces(1), ColumnSpan(count));
}

// Normal and printable output leave the group columns blank, because the group's name stands in a
// heading row of its own. The other modes have no such row, so each line repeats the group texts.
// In those modes count is only tested for zero; the number of cells is that of groupTexts.
void ReportPropertyList::WriteIndent(std::size_t count, const std::vector<Html>& groupTexts) {
    if (count == 0) return;
    if (writer.IsNormal() || writer.IsPrintable()) {
        WriteSpanCell(count);
        return;
    }
    for (const Html& text : groupTexts) writer.WriteCell(text, "");
}

void ReportPropertyList::WriteCountRows(const Table& table, std::size_t depth, std::int32_t count, GroupItemRange shown,
                                        bool shortForm, const std::vector<Html>& groupTexts, std::int32_t issueCount) {
    // The count takes the columns to the right of the group levels: with 5 columns at depth 2 it
    // spans 3. The CSV branch below is reached only with hidden computers, since PrintComputers
    // doesn't ask for count rows in CSV.
    const HtmlAttributes attributes = CountAttributes(table.columns - depth);
    if (writer.IsCSV()) {
        // One line: the group's values, its number of computers and of issues.
        writer.StartRow("");
        WriteIndent(depth, groupTexts);
        writer.StartCell(attributes);
        writer.WriteRaw(Html::Number(count));
        writer.EndCell();
        if (table.showPatchels) {
            writer.StartCell(attributes);
            writer.WriteRaw(Html::Number(issueCount));
            writer.EndCell();
        }
        writer.EndRow();
        return;
    }
    const auto indent = [&] { WriteIndent(depth, groupTexts); };
    table.groups->WriteCountRow(
        writer, {count, LocalizeText("computer"), LocalizeText("computers"), shown, shortForm, false, "", attributes},
        indent);
    if (table.showPatchels)
        table.groups->WriteCountRow(
            writer, {issueCount, LocalizeText("issue"), LocalizeText("issues"), {}, true, false, "", attributes},
            indent);
}

// Walks the tree depth first: a node's heading, its own computers, then its children one level
// deeper. Depth 0 is the root, which gets no heading. The size passed to TakeGroup has to cover
// the whole branch, because the early return leaves out the node's descendants too.
void ReportPropertyList::PrintPropertyTable(const Table& table, WebReportsPropertyTree& node,
                                            std::vector<Html>& groupTexts, std::size_t depth) {
    // A branch off the page is counted and passed over.
    if (!table.groups->TakeGroup(node.entryCount + (table.hidePatchels ? 0 : node.itemTotal))) return;
    if (depth > 0) {
        const Html display =
            node.GetName().empty() ? writer.Escaped(LocalizeText("<no value>")) : writer.Escaped(node.GetName());
        if (writer.IsNormal() || writer.IsPrintable()) {
            writer.StartRow("");
            // The blank cell and a named heading fill the row together. With 5 columns, a heading
            // at depth 2 has one blank column before it and spans 5 - 2 + 1 = 4.
            if (depth > 1) WriteSpanCell(depth - 1);
            if (node.GetName().empty())
                writer.WriteCell(writer.ApplyFontStyle(display, kStyleItalic), "");
            else
                writer.WriteCell(display, ColumnSpan(table.columns - depth + 1));
            writer.EndRow();
        } else {
            groupTexts.push_back(display);
        }
    }
    if (!node.GetComputers().empty()) {
        if (table.hideComputers)
            WriteCountRows(table, depth, node.entryCount, {}, true, groupTexts, node.itemTotal);
        else
            PrintComputers(table, node, groupTexts, depth);
    }
    ColumnSortKey key;
    // The key looked up at a node's depth orders its children, so the root's depth 0 stands for
    // the first grouping column. Without a key for that column the children come in ascending
    // order.
    const bool descending =
        table.groupOrder->FindKey(static_cast<std::int32_t>(depth), key) && key.direction == kSortDescending;
    const auto child = [&](WebReportsPropertyTree* next) {
        PrintPropertyTable(table, *next, groupTexts, depth + 1);
        if (!groupTexts.empty() && !(writer.IsNormal() || writer.IsPrintable())) groupTexts.pop_back();
    };
    if (descending) {
        node.SortChildrenDescending();
        while (node.HasPreviousChild()) child(node.PreviousChild());
    } else {
        node.SortChildrenAscending();
        while (node.HasNextChild()) child(node.NextChild());
    }
}

void ReportPropertyList::PrintComputers(const Table& table, WebReportsPropertyTree& node, std::vector<Html>& groupTexts,
                                        std::size_t depth) {
    ResultGroups& groups = *table.groups;
    std::vector<const ComputerPropertyRow*>& computers = node.GetComputers();
    std::vector<ColumnSortKey> keys;
    table.computerOrder->BuildKeyList(keys);
    // The node's own list of pointers is sorted in place, and the rows they point to don't move.
    // The sort is stable, so computers with equal keys keep the order the tree gave them.
    std::stable_sort(computers.begin(), computers.end(),
                     [&](const ComputerPropertyRow* a, const ComputerPropertyRow* b) {
                         return PropertyRowLess(keys, table.summarisedNames, depth, a->cells, b->cells);
                     });
    // A computer's rows: its own and one per Patchel listed under it.
    std::vector<std::int32_t> spans;
    // The spans are worked out after the sort because they share their index with computers. A
    // computer with 3 listed Patchels has a span of 4, or of 1 if the Patchels are hidden.
    for (const ComputerPropertyRow* row : computers)
        spans.push_back(1 + (table.hidePatchels ? 0 : static_cast<std::int32_t>(row->patchels.size())));
    // The range of computers on this page is asked for before the loop below takes the group's
    // rows from groups. CSV goes without this line, so that its computer lines follow each other
    // directly.
    if (!writer.IsCSV())
        WriteCountRows(table, depth, static_cast<std::int32_t>(computers.size()), groups.ItemsOnPage(spans),
                       !writer.IsNormal(), groupTexts, node.itemTotal);
    for (std::size_t i = 0; i < computers.size(); ++i) {
        // A computer whose whole span lies off the page is passed over here. Otherwise TakeRow
        // decides about its own row, and PrintPatchelRows asks again for each Patchel.
        if (!groups.TakeGroup(spans[i])) continue;
        const ComputerPropertyRow* row = computers[i];
        // The computer's own row may be on the page before while its
        // Patchels are on this one.
        if (groups.TakeRow()) {
            writer.StartRow("");
            WriteIndent(depth, groupTexts);
            for (std::size_t j = 0; j < table.summarised.size(); ++j) WriteValueCell(table, *row, j);
            // In this case the row stays open, and PrintPatchelRows adds the count cell and ends
            // the row. The conditions here include those of the call below, so a row left open is
            // also closed; a change to one has to be made in the other.
            const bool issueCountInRow =
                writer.IsCSV() && table.hidePatchels && table.showPatchels && !row->patchels.empty();
            if (!issueCountInRow) writer.EndRow();
        }
        if (table.showPatchels && !row->patchels.empty()) PrintPatchelRows(table, *row, depth);
    }
}

void ReportPropertyList::WriteValueCell(const Table& table, const ComputerPropertyRow& row, std::size_t column) {
    const RetrievedPropertySelector& selector = table.summarised[column];
    const ResultCell& cell = row.GetCell(table.levels + column);
    const std::string key = GetPropertySelectorKey(dataContext, selector);
    const HTMLOutputMode mode = writer.GetOutputMode();
    const bool csv = writer.IsCSV();
    Html text;
    // An error takes precedence over values that may also be there. The special text serves both
    // as the label and as the value the link looks for.
    if (cell.error || cell.values.empty()) {
        const std::string special = cell.error ? "<error>" : "<none>";
        text = MakeComputersByValueLink(mode, special, key, special, table.query);
    } else if (csv && cell.values.size() > 1) {
        // One CSV field holds the values joined.
        std::string joined;
        for (const std::string& value : cell.values) {
            if (!joined.empty()) joined += "; ";
            // The computer name is printed from row.name, not from the cell's value. Two values
            // "a" and "b" of another property, if formatting leaves them unchanged, give the
            // single field "a; b".
            joined += EqualsIgnoringCase(ConstData(selector.name), ConstData("Computer Name"))
                          ? row.name
                          : FormatPropertyValueText(selector.name, value);
        }
        writer.WriteCell(writer.Escaped(joined), "");
        return;
    } else {
        const bool computerName = EqualsIgnoringCase(ConstData(selector.name), ConstData("Computer Name"));
        const std::string database = dataContext.GetDatabaseName(row.databaseID);
        for (const std::string& value : cell.values) {
            if (!text.IsEmpty()) text += Html::Literal("<b>;</b><br />");
            // A computer name links to that computer, which takes the database name as well as the
            // computer's number. Other values link to the computers sharing the value; the link
            // carries the value as stored, while the label shows it formatted.
            text += computerName ? MakeComputerLink(mode, database, row.computer, table.query, row.name)
                                 : MakeComputersByValueLink(mode, FormatPropertyValueText(selector.name, value), key,
                                                            value, table.query);
        }
    }
    writer.WriteCell(text, csv ? HtmlAttributes() : HtmlAttributes("class=wr_retrievedPropertySummarizeCell"));
}

// Expects a row with at least one Patchel, as PrintComputers checks. With hidden Patchels it
// prints their number and takes no row from ResultGroups, matching a span of 1. Otherwise it asks
// for one row per Patchel, which matches the rest of the computer's span.
void ReportPropertyList::PrintPatchelRows(const Table& table, const ComputerPropertyRow& row, std::size_t depth) {
    const bool csv = writer.IsCSV();
    // In CSV with hidden Patchels the computer's row is still open, and starting another would put
    // the count on a line of its own.
    if (!(csv && table.hidePatchels)) writer.StartRow("");
    if (depth > 0 && !csv) writer.WriteCell(writer.Spaces(1), ColumnSpan(depth));
    if (table.hidePatchels) {
        writer.StartCell("class=\"wr_retrievedPropertyPatchelCell\" " + ColumnSpan(table.columns - depth));
        if (csv)
            writer.WriteRaw(Html::Number(static_cast<long long>(row.patchels.size())));
        else
            writer.WriteResultCountLine(static_cast<std::int32_t>(row.patchels.size()), LocalizeText("issue"),
                                        LocalizeText("issues"), 0, 0, true, false, "");
        writer.EndCell();
        writer.EndRow();
        return;
    }
    writer.StartCell(CountAttributes(table.columns - depth));
    writer.StartStripedTable("width=\"100%\" class=\"wr_fixedTable\" border=\"0\"", "wr_retrievedPropertyPatchelCell",
                             "retrievedPropertyPatchelCell");
    writer.WriteColumnWidths(static_cast<int>(table.patchelColumns.Count()));
    WebReportsObjectList<VNTPatchelID> list;
    const PatchelCountMaps counts;
    PatchelListTables tables(counts);
    for (const VNTPatchelID& id : row.patchels) {
        list.Add(id);
        const WebReportsDataContext::PatchelHandle found = dataContext.FindPatchel(id);
        // A Patchel that isn't found stays in the list without an entry and later prints with
        // default fields. Dropping it would leave fewer rows than the span counted in
        // PrintComputers.
        if (!found.AtEnd()) tables.entries.emplace(id, MakePatchelListEntry(dataContext, *found));
    }
    // The entries have to be complete before this call, because the sort is handed the tables
    // along with the columns.
    list.Sort(RowSortContext{dataContext, *table.patchelOrder, table.patchelColumns, &tables});
    const URLParameters none;
    const ReportTableContext cells{writer, none, dataContext, table.query, table.patchelColumns};
    for (std::size_t i = 0; i < list.Size(); ++i) {
        // TakeRow is asked in sorted order for each Patchel, even for those not printed, because
        // that moves the count on to the next row.
        if (table.groups->TakeRow()) {
            writer.StartStripedRow("");
            writer.WriteCell(writer.Spaces(1), "");
            if (csv)
                for (std::size_t d = 0; d < depth; ++d) writer.WriteCell(writer.Spaces(1), "");
            const auto entry = tables.entries.find(list.At(i));
            PatchelListRow patchel;
            if (entry != tables.entries.end()) patchel.fields = entry->second.fields;
            WriteResultCells(writer, PatchelColumns(), table.patchelColumns, cells, patchel);
            writer.EndRow();
        }
    }
    writer.EndTable();
    writer.EndCell();
    writer.EndRow();
}

void ReportPropertyList::PrintEditForm() {
    // Without this parameter the form opens with nothing selected, whatever other values the
    // request holds.
    const bool reopened = parameters.Remove("EditReport");
    bool flags[7] = {};
    const char* const flagNames[] = {"IncludeDB",    "IncludeGroup",           "HideComputers", "ShowPatchels",
                                     "FilterErrors", "ShowRemediatedPatchels", "HidePatchels"};
    PropertyGroupingChoices choices;
    choices.primaryName = "PrimaryRetrievedProperties";
    choices.secondaryName = "SecondaryRetrievedProperties";
    choices.tertiaryName = "TertiaryRetrievedProperties";
    choices.groupByDatabaseName = "IncludeDB";
    choices.groupByGroupsName = "IncludeGroup";
    PropertySelectorSet summary;
    if (reopened) {
        // The index into flags is the index into flagNames, and the code below relies on it: 0 and
        // 1 go to the grouping pickers, 2 to 6 to the checkboxes. A new name in the middle would
        // shift them.
        for (std::size_t i = 0; i < 7; ++i) flags[i] = parameters.TakeBoolOrDefault(flagNames[i], false);
        PropertySelectorSet* const sets[] = {&choices.primary, &choices.secondary, &choices.tertiary};
        const char* const levelNames[] = {"PrimaryRetrievedProperties", "SecondaryRetrievedProperties",
                                          "TertiaryRetrievedProperties"};
        for (std::size_t i = 0; i < 3; ++i) {
            const std::string key = parameters.TakeValueOrEmpty(levelNames[i]);
            if (!key.empty()) sets[i]->insert(ParsePropertySelectorKey(dataContext, key));
        }
        if (parameters.HasParameter("SummarizeRetrievedProperties")) {
            const URLParameter summarized = parameters.TakeParameter("SummarizeRetrievedProperties");
            for (const std::string& key : summarized.GetValues())
                if (!key.empty()) summary.insert(ParsePropertySelectorKey(dataContext, key));
        }
    }
    choices.groupByDatabase = flags[0];
    choices.groupByGroups = flags[1];
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);
    PrintHeader(LocalizeText("Create Computer Properties"), "", 9, kActionFilter, true);
    PropertySelectorSet properties;
    GetDistinctProperties(dataContext, properties);
    if (properties.empty()) {
        writer.WriteEscapedTextLine(LocalizeText("There are no retrieved properties to choose from."));
        writer.EndReportPage();
        return;
    }
    parameters.Remove("ReportType");
    PropertySelectorList list;
    SortPropertySelectorsByName(properties, list);
    writer.StartReportsForm("POST", "", "", "");
    writer.WriteHiddenInput("page", "RetrievedPropertiesList");
    // What is still in parameters goes along as hidden inputs, so the form's own values have to be
    // read from it before this point.
    writer.WriteHiddenRequestParameters(parameters);
    writer.WriteRawLine(writer.Escaped(
        LocalizeText("Please select the properties that you would like to use to organize the results.")));
    WritePropertyGroupingPickers(writer, dataContext, list, choices);
    writer.StartParagraph("");
    writer.WriteEscapedTextLine(LocalizeText("Please select the properties that you wish to have summarized."));
    writer.WriteEscapedTextLine(LocalizeText("Summarize:"), kStyleBold);
    WritePropertySelect(
        writer, dataContext, list,
        {.name = "SummarizeRetrievedProperties", .selected = summary, .multiple = true, .useGroups = true});
    writer.EndParagraph();
    writer.StartParagraph("");
    const std::pair<const char*, std::size_t> boxes[] = {
        {"Include relevant Patchels", 3},
        {"Include remediated Patchels", 5},
        {"Hide individual computers", 2},
        {"Hide individual Patchels", 6},
        {"Hide undefined results (\"<error>\", \"<none>\", \"<not reporting>\", "
         "\"<undefined>\", \"<unknown>\", and \"<n/a>\")",
         4}};
    // The boxes appear in their own order and reach their flag through the second member: the
    // first box has index 3 and so posts "ShowPatchels". A line break follows each box but the
    // last.
    for (std::size_t i = 0; i < 5; ++i) {
        writer.WriteCheckbox(LocalizeText(boxes[i].first), flagNames[boxes[i].second], "1", "", flags[boxes[i].second]);
        if (i + 1 < 5) writer.WriteLineBreak();
    }
    writer.EndParagraph();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}
