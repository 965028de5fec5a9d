/*
 * Prints how many computers are affected by, or remediated for, each chosen Patchel, as a paged
 * table nested by up to five grouping levels, or the form that asks for these choices. The
 * request's parameters become a list of grouping items, which fixes both the table's columns and
 * the depth of the count tree. WriteTreeRows and WriteChildRows then call each other down that
 * tree. The IssueTableState they pass on is copied for each set of children but refers to a single
 * row writer, so paging runs across the whole tree. Grouping parameters are taken before the link
 * queries are built, as the links carry what remains.
 */
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>

#include "Sharewell/Format/LocalizedTexts.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/ComputerLookups.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Data/Users/WebReportsUser.h"
#include "WebReports/Pages/IssueReports/IssueCountTree.h"
#include "WebReports/Pages/IssueReports/IssueReports.h"
#include "WebReports/Pages/PatchelReports/PatchelChoices.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"
#include "WebReports/Pages/PropertyValues/PropertyPickers.h"
#include "WebReports/Pages/PropertyValues/PropertyTree.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"
#include "WebReports/Web/Frame/PageBoxes.h"
#include "WebReports/Web/Frame/PageFrame.h"
#include "WebReports/Web/Html/PagingControls.h"
#include "WebReports/Web/Html/ReportLinks.h"
#include "WebReports/Web/Html/ResultPager.h"
#include "WebReports/Web/Html/WebReportsHTML.h"
#include "WebReports/Web/ReportCore/ResultTables.h"
#include "WebReports/Web/ReportCore/RowWriters.h"

// One counted row of the assessment: a Patchel with no grouping values
// under it, or a grouping value of the deepest level.
struct IssueTreeRow {
    // Points into the count tree without owning the node, so the tree has to outlive the row.
    const WebReportsPatchelTree* node = nullptr;
    bool patchel = false;
    std::vector<std::string> path;  // the grouping values down to a value's row
    std::string query;              // the count links' parameters
};

// Declared ahead because the two types need each other: the cells refer to the state, and the
// state refers to a row writer whose type is built from the cells.
struct IssueTableState;
struct IssueTreeCells {
    WebReportsHTML& writer;
    const IssueTableState& state;
};
using IssueTreeTable = ColumnTable<IssueTreeRow, IssueTreeCells>;
using IssueTreeWriter = ResultTableWriter<IssueTreeRow, IssueTreeCells>;

// What writing the assessment's rows needs.
struct IssueTableState {
    const ReportColumnList& columns;
    // The entry path[i] is always a value of items[i]; the filters of the count links rely on this
    // pairing.
    const std::vector<IssueGroupingItem>& items;
    const ColumnSortOrder& order;
    IssueTreeWriter& rows;  // its pager counts the counted rows across the tree
    bool showTotals = false;
    std::string patchelQuery;       // the Patchel links' (BuildURLQuery of the remaining parameters)
    URLParameters linkParameters;   // the count links' base
    std::vector<std::string> path;  // the grouping values down to the node written
    // Holds -1 until WriteTreeRows reaches a level 1 node, which fills in this field and the two
    // names below it for the rows underneath.
    VNTPatchelID patchel{-1, -1};   // of the Patchel being written
    std::string patchelName;
    std::string siteName;
    // One name can belong to groups of several databases or sites, so each name keeps a set of
    // values and a link can filter by all of them.
    std::map<std::string, std::set<std::string>> groupValues;  // group name -> filter values
};

namespace {

// The order is the nesting order, primary outermost. PrintEditForm indexes this array in step with
// its own array of three sets, so both need the same length and order. The array width has to hold
// the longest name and its terminating null.
constexpr char kPropertyLevels[][32] = {"PrimaryRetrievedProperties", "SecondaryRetrievedProperties",
                                        "TertiaryRetrievedProperties"};

HtmlAttributes ColumnSpan(std::size_t count) {
    return HtmlAttributes::Number("colspan", static_cast<long long>(count));
}

// Replaces a parameter by one value.
void SetParameter(URLParameters& parameters, const std::string& name, const std::string& value) {
    // AddValue alone would put the new value beside those already there, which is how the
    // GroupFilter values are collected further down.
    parameters.Remove(name);
    parameters.AddValue(name, value);
}

// The grouping columns' kinds, one per grouping level from here on, after
// every ColumnKind number.
constexpr std::int32_t kFirstGroupingColumn = 1000;

// Two children's order by a column kind (the grouping columns the values,
// 8 the Patchel names, 10 and 11 the counts); other kinds equal.
int CompareTreeNodes(WebReportsDataContext& context, const WebReportsPatchelTree& a, const WebReportsPatchelTree& b,
                     std::int32_t kind) {
    // Tested before the switch, since these kinds are numbered by position: 1002 is the third
    // grouping column. All of them compare the node's own name, which is enough because only
    // children of one node are compared.
    if (kind >= kFirstGroupingColumn) return CompareSortValues(a.GetName(), b.GetName());
    switch (kind) {
        case ColumnKind::kPatchelName:
            // Only Patchel nodes have an ID to look a name up by, so other pairs count as equal
            // and the next sort key decides.
            if (!a.IsPatchel() || !b.IsPatchel()) return 0;
            return CompareSortValues(context.GetPatchelName(a.GetPatchelID()),
                                     context.GetPatchelName(b.GetPatchelID()));
        case ColumnKind::kAffected:
            return a.GetCounts().first < b.GetCounts().first ? -1 : (b.GetCounts().first < a.GetCounts().first ? 1 : 0);
        case ColumnKind::kRemediated:
            return a.GetCounts().second < b.GetCounts().second ? -1
                                                               : (b.GetCounts().second < a.GetCounts().second ? 1 : 0);
        default: return 0;
    }
}

Html TotalText(std::pair<std::int32_t, std::int32_t> counts) { return Html::Number(counts.first + counts.second); }

// The division drops the fraction, so 1 affected and 2 remediated give 200 / 3, shown as 66%. With
// 1 affected and 199 remediated it is 99%, so 100% appears only when no affected computer is left.
// The zero test keeps a node without computers from dividing by zero.
Html PercentText(std::pair<std::int32_t, std::int32_t> counts) {
    const std::int32_t total = counts.first + counts.second;
    return total == 0 ? Html::Literal("0%") : Html::Number(counts.second * 100 / total) + Html::Literal("%");
}

// Shares the number formatting with the counted rows' columns, so that heading rows and counted
// rows show totals and shares alike.
void WriteTotalAndPercentCells(WebReportsHTML& writer, std::pair<std::int32_t, std::int32_t> counts,
                               const HtmlAttributes& attributes) {
    writer.WriteCell(TotalText(counts), attributes);
    writer.WriteCell(PercentText(counts), attributes);
}

// A heading row's counts when every subtotal is shown: the affected and
// remediated computers (links to them), their total and the remediated share.
void WriteCountCells(WebReportsHTML& writer, const std::string& query, const std::string& siteName,
                     std::uint32_t number, std::pair<std::int32_t, std::int32_t> counts) {
    const HTMLOutputMode mode = writer.GetOutputMode();
    // These four cells are written by hand, not through the column table, so their order has to
    // follow the order in which PrintResult adds the count columns: affected, remediated, total,
    // percent.
    writer.WriteCell(MakeRelevantComputersLink(mode, query, siteName, number, static_cast<std::uint32_t>(counts.first)),
                     "");
    writer.WriteCell(
        MakeRemediatedComputersLink(mode, query, siteName, number, static_cast<std::uint32_t>(counts.second)), "");
    WriteTotalAndPercentCells(writer, counts, "");
}

// Reads the Patchel from the state, so it gives the right link only after WriteTreeRows has set
// the ID and names at level 1.
Html PatchelLinkOf(const IssueTreeCells& c) {
    return MakePatchelLink(c.writer.GetOutputMode(), c.state.patchelQuery, c.state.siteName,
                           static_cast<std::uint32_t>(c.state.patchel.ID), c.state.patchelName);
}

// The counted rows' columns: the Patchel (its link on a Patchel's row, its
// name on a value's row outside the normal output), one per grouping level
// (blank on a Patchel's row; the values down to a value's row), the
// affected and remediated counts (links to the computers), their total and
// the remediated share. In the normal output a value's row begins with one
// blank cell across the levels above it; outside the CSV output a
// Patchel's row with its link across the grouping columns.
IssueTreeTable MakeIssueTreeTable(std::size_t levels) {
    using Cells = IssueTreeCells;
    using Row = IssueTreeRow;
    // Builds the cell function for both count columns. The member pointer picks the affected
    // (first) or remediated (second) half of the pair, and the link function passed with it has to
    // be the one for the same half.
    const auto countLink = [](auto link, std::int32_t std::pair<std::int32_t, std::int32_t>::*member) {
        return [link, member](const Cells& c, const Row& row) {
            return link(c.writer.GetOutputMode(), row.query, c.state.siteName,
                        static_cast<std::uint32_t>(c.state.patchel.ID),
                        static_cast<std::uint32_t>(row.node->GetCounts().*member));
        };
    };
    // A value's row has its value and counts in summary cells.
    const auto summary = [](const Cells&, const Row& row) {
        return row.patchel ? HtmlAttributes() : HtmlAttributes("class=wr_retrievedPropertySummarizeCell");
    };
    std::vector<IssueTreeTable::Column> columns;
    columns.push_back({ColumnKind::kPatchelName,
                       "Patchel Name",
                       true,
                       [](const Cells& c, const Row& row) {
                           return row.patchel ? PatchelLinkOf(c) : c.writer.Escaped(c.state.patchelName);
                       },
                       {}});
    // The titles stay empty here because they depend on the request; PrintResult passes them when
    // it adds the columns. The lambdas capture the level by value, as they run long after the loop
    // has ended.
    for (std::size_t level = 0; level < levels; ++level)
        columns.push_back({kFirstGroupingColumn + static_cast<std::int32_t>(level),
                           "",
                           true,
                           [level](const Cells& c, const Row& row) {
                               if (row.patchel) return Html::Literal(" ");
                               // A value row's path holds only the values above it. With three
                               // levels the path has two entries, so levels 0 and 1 come from the
                               // path and level 2 from the node's own name.
                               return c.writer.Escaped(level < row.path.size() ? row.path[level] : row.node->GetName());
                           },
                           {},
                           {},
                           {},
                           [level, levels, summary](const Cells& c, const Row& row) {
                               // Only the deepest grouping column holds the row's own value, so
                               // only that one gets the summary cell; the columns before it repeat
                               // the values above.
                               return level + 1 == levels ? summary(c, row) : HtmlAttributes();
                           }});
    columns.push_back({ColumnKind::kAffected,
                       "Affected Count",
                       true,
                       countLink(&MakeRelevantComputersLink, &std::pair<std::int32_t, std::int32_t>::first),
                       {},
                       {},
                       {},
                       summary});
    columns.push_back({ColumnKind::kRemediated,
                       "Remediated Count",
                       true,
                       countLink(&MakeRemediatedComputersLink, &std::pair<std::int32_t, std::int32_t>::second),
                       {},
                       {},
                       {},
                       summary});
    columns.push_back({ColumnKind::kCount,
                       "Total Count",
                       true,
                       [](const Cells&, const Row& row) { return TotalText(row.node->GetCounts()); },
                       {},
                       {},
                       {},
                       summary});
    columns.push_back({ColumnKind::kPercentageOrProperty,
                       "Percent",
                       true,
                       [](const Cells&, const Row& row) { return PercentText(row.node->GetCounts()); },
                       {},
                       {},
                       {},
                       summary});
    // The last argument decides how many leading columns one cell replaces. With three levels a
    // Patchel's row spans 4 columns, its name and all groupings. A value's row spans 3, the name
    // and the two upper groupings, so that its own value lands in the fourth column.
    return IssueTreeTable(
        std::move(columns), IssueTreeTable::UnknownKind::kEqual, {}, {}, [levels](const Cells& c, const Row& row) {
            if (row.patchel)
                return c.writer.IsCSV() ? IssueTreeTable::Span() : IssueTreeTable::Span{levels + 1, PatchelLinkOf(c)};
            return c.writer.IsNormal() ? IssueTreeTable::Span{levels, Html::Literal(" ")} : IssueTreeTable::Span();
        });
}

}  // namespace

// The edit form can also be reached through PrintResult, when the request carries EditReport.
void ReportIssueAssessment::PrintReport() {
    if (editForm_)
        PrintEditForm();
    else
        PrintResult();
}

// Writes the form that chooses Patchels and groupings. Choices start empty unless the request asks
// to edit an existing report, in which case they are taken from its parameters. Whatever is still
// in the parameters afterwards travels on as hidden inputs.
void ReportIssueAssessment::PrintEditForm() {
    std::set<std::string> preselectedSites;
    std::set<std::string> preselectedPatchels;
    PropertyGroupingChoices choices{"PrimaryRetrievedProperties",
                                    "SecondaryRetrievedProperties",
                                    "TertiaryRetrievedProperties",
                                    "IncludeDB",
                                    "IncludeGroup",
                                    {},
                                    {},
                                    {},
                                    false,
                                    false};
    bool showTotals = false;
    // Removing the parameter also tells whether it was there, and keeps it out of the hidden
    // inputs, so that submitting the form does not lead back to the form.
    if (parameters.Remove("EditReport")) {
        TakePatchelChoicePreselection(parameters, preselectedSites, preselectedPatchels);
        choices.groupByDatabase = parameters.TakeBoolOrDefault("IncludeDB", false);
        choices.groupByGroups = parameters.TakeBoolOrDefault("IncludeGroup", false);
        showTotals = parameters.TakeBoolOrDefault("ShowTotalCounts", false);
        // Points at the three sets in the order of kPropertyLevels, so one index serves both. A
        // level without a value leaves its set empty.
        PropertySelectorSet* levels[] = {&choices.primary, &choices.secondary, &choices.tertiary};
        for (int level = 0; level < 3; ++level) {
            const std::string text = parameters.TakeValueOrEmpty(kPropertyLevels[level]);
            if (!text.empty()) levels[level]->insert(ParsePropertySelectorKey(dataContext, text));
        }
    }
    // Done outside the block above, so that the hidden inputs leave it out for a new report as
    // well as for an edited one.
    parameters.Remove("ReportType");

    PatchelChoiceMap choiceMap;
    if (!StartPatchelChoiceForm(
            {writer, scripts, dataContext, progress}, choiceMap, preselectedSites, preselectedPatchels,
            [&](const AttributeScript& onLoad) {
                // The header is written from a callback because it needs the onLoad script, which
                // is handed over only while the choice form is being started.
                PrintHeader(LocalizeText("Create Issue Assessment"), onLoad, 13, kActionFilter, true);
            },
            writer.Escaped(LocalizeText("No relevant Patchels found."))))
        return;
    PropertySelectorSet properties;
    GetDistinctProperties(dataContext, properties);
    PropertySelectorList propertyList;
    SortPropertySelectorsByName(properties, propertyList);
    writer.StartReportsForm("POST", "VA", "", "");
    writer.WriteHiddenInput("page", "VAReport");
    writer.WriteHiddenRequestParameters(parameters);
    // Without any retrieved property neither the pickers nor the checkbox for subtotals is
    // written, only a note, and the Patchel choice follows directly.
    if (!propertyList.empty()) {
        writer.WriteEscapedTextLine(LocalizeText("Select retrieved properties to group computers by:"));
        WritePropertyGroupingPickers(writer, dataContext, propertyList, choices);
        writer.WriteLineBreak();
        writer.WriteCheckbox(LocalizeText("Show all subtotal and total counts"), "ShowTotalCounts", "1", {},
                             showTotals);
    } else {
        writer.WriteEscapedText(LocalizeText("No retrieved properties to group computers by."));
        writer.WriteLineBreak();
    }
    WritePatchelChoicePrompts(writer, scripts, choiceMap, "");
    writer.WriteLineBreak();
    writer.WriteSubmitButton(LocalizeText("Next"));
    writer.EndForm();
    writer.EndReportPage();
}

// Works in a fixed order: take the parameters, lay out the columns, print the header, get the
// count tree, then write the rows. An EditReport request is turned over to the edit form before
// anything is taken, so the form still finds all its values.
void ReportIssueAssessment::PrintResult() {
    if (requestParameters.HasParameter("EditReport")) {
        PrintEditForm();
        return;
    }
    const std::int32_t page = parameters.TakeIntOrDefault("ResultPage", 0);
    std::vector<IssueGroupingItem> items;
    // The order of the items is the nesting order: properties first, then database, then group.
    // Empty levels are skipped and the rest close up. A secondary property with IncludeGroup, for
    // example, gives two items and a table of 1 + 2 + 4 = 7 columns.
    for (const char* level : kPropertyLevels) {
        const std::string text = parameters.TakeValueOrEmpty(level);
        if (!text.empty()) items.push_back({IssueGroupingItem::Property, ParsePropertySelectorKey(dataContext, text)});
    }
    if (parameters.TakeBoolOrDefault("IncludeDB", false)) items.push_back({IssueGroupingItem::Database, {}});
    if (parameters.TakeBoolOrDefault("IncludeGroup", false)) items.push_back({IssueGroupingItem::Group, {}});
    const bool showTotals = parameters.TakeBoolOrDefault("ShowTotalCounts", false);
    const ColumnSortOrder order(parameters, "");

    const IssueTreeTable table = MakeIssueTreeTable(items.size());
    ReportColumnList columns;
    // The order of these calls sets the column positions. The Patchel comes first and the
    // groupings follow in item order, so the children of a node at level n show their names in
    // column n. WriteChildRows uses its level as a column position because of this.
    table.Add(columns, ColumnKind::kPatchelName);
    for (std::size_t level = 0; level < items.size(); ++level) {
        const IssueGroupingItem& item = items[level];
        const std::string title = item.kind == IssueGroupingItem::Database ? LocalizeText("Database")
                                  : item.kind == IssueGroupingItem::Group  ? LocalizeText("Group")
                                                                           : item.property.name;
        table.Add(columns, kFirstGroupingColumn + static_cast<std::int32_t>(level), title);
    }
    for (const std::int32_t kind :
         {ColumnKind::kAffected, ColumnKind::kRemediated, ColumnKind::kCount, ColumnKind::kPercentageOrProperty})
        table.Add(columns, kind);
    scripts.Include(JavaScriptIncludeList::kToggleDisplay);

    // Collected in a set, so a Patchel chosen twice is counted once.
    VNTPatchelIDSet chosen;
    if (parameters.HasParameter("PatchelParam")) {
        const URLParameter values = parameters.TakeParameter("PatchelParam");
        for (const std::string& value : values.GetValues()) chosen.insert(ParsePatchelChoice(dataContext, value));
    }
    // Comes before the test for an empty choice, so that the message below also appears on a page
    // with its header.
    PrintHeader(LocalizeText("Issue Assessment"), "", 14,
                kActionFilter | kActionConfigure | kActionStore | kActionCSV | kActionPrintable | kActionEmail, true);
    if (chosen.empty()) {
        writer.WriteRaw(Html::Literal("No Patchels selected or the Patchels no longer exist."));
        writer.WriteLineBreak();
        writer.EndReportPage();
        return;
    }

    // The counts of each chosen Patchel that a database holds.
    const std::shared_ptr<const WebReportsPatchelTree> tree = GetIssueCountTree(dataContext, chosen, items);
    // The rows point at nodes of this tree, so the shared pointer above has to stay in scope until
    // the last row is written.
    const WebReportsPatchelTree& root = *tree;
    progress.SetPosition(500);

    writer.StartTable("width=\"100%\" border=0");
    writer.StartRow("");
    WriteColumnHeadingRow(writer, requestParameters, user, columns, "", 0, "");
    writer.EndRow();
    // Gets the row count of the whole tree, since one pager serves all Patchels together. It is
    // made before the state, which keeps a reference to it.
    IssueTreeWriter counted(writer, {user, requestParameters, page, "", "", "", false, false, false, {}, true}, table,
                            columns, root.GetRowCount());
    IssueTableState state{columns,    items, order,    counted, showTotals, BuildURLQuery(parameters, dataContext),
                          parameters, {},    {-1, -1}, {},      {},         {}};
    // Gathers the filter values of all computer groups by name. The tree knows a group only by its
    // name, while the count links need values made from database, site and ID.
    for (auto group = dataContext.BeginComputerGroups(); !group.AtEnd(); ++group)
        state.groupValues[group->second.Name].insert(MakeComputerGroupFilterValue(
            dataContext.GetDatabaseName(group.GetDatabaseID()), dataContext.GetSiteDisplayName(group->first.Site),
            static_cast<std::uint32_t>(group->first.ID)));
    // The root at level 0 has no row of its own; its children are the Patchels.
    WriteTreeRows(root, 0, state);
    writer.EndTable();
    counted.WritePaging();
    writer.WriteLineBreak();
    writer.EndReportPage();
}

// Sorts a node's children and writes those that the pager accepts. Each level takes its own column
// out of a copy of the sort order, so the levels below see only what is left. With two groupings,
// Patchels sort by column 0, the first values by column 1, and the second values by column 2 and
// the count columns.
void ReportIssueAssessment::WriteChildRows(const WebReportsPatchelTree& node, std::int32_t level,
                                           IssueTableState& state) {
    // The children of a level above the deepest sort by that level's column
    // alone; the deepest by every column left.
    ColumnSortOrder order = state.order;
    std::vector<std::pair<std::int32_t, SortOrder>> kinds;
    // Sort keys name column positions while the comparison works on kinds. A position that cannot
    // be sorted gives -1, which compares as equal and so has no effect.
    const auto kindOf = [&](std::int32_t position) {
        ReportColumn column;
        return state.columns.GetSortableColumn(position, column) ? column.kind : -1;
    };
    // The Patchel level plus one for each grouping item, so with no groupings the Patchels
    // themselves are the deepest level and sort by every key.
    const std::int32_t levels = 1 + static_cast<std::int32_t>(state.items.size());
    if (level + 1 < levels) {
        ColumnSortKey key;
        if (order.RemoveColumn(level, key)) kinds.emplace_back(kindOf(level), key.direction);
    } else {
        std::vector<ColumnSortKey> keys;
        order.BuildKeyList(keys);
        for (const ColumnSortKey& key : keys) kinds.emplace_back(kindOf(key.column), key.direction);
    }
    std::vector<const WebReportsPatchelTree*> children;
    for (const auto& [name, child] : node.GetChildren()) children.push_back(child.get());
    // The stable sort leaves children that tie on all keys in the order the tree holds them;
    // without any sort key that order is kept as a whole.
    std::stable_sort(children.begin(), children.end(),
                     [&](const WebReportsPatchelTree* a, const WebReportsPatchelTree* b) {
                         // The first key on which the two differ decides. Returning false for a
                         // full tie is required, as std::stable_sort needs a strict ordering.
                         for (const auto& [kind, direction] : kinds) {
                             const int result = CompareTreeNodes(dataContext, *a, *b, kind);
                             if (result == 0) continue;
                             if (direction == kSortAscending) return result < 0;
                             if (direction == kSortDescending) return result > 0;
                         }
                         return false;
                     });
    // The child state refers to the local sort order, which therefore has to live until the loop
    // below is done. The row writer is shared by reference, while the path and the Patchel fields
    // are copies, so changes made further down do not reach the caller's state.
    IssueTableState childState{state.columns,      state.items,          order,      state.rows,    state.showTotals,
                               state.patchelQuery, state.linkParameters, state.path, state.patchel, state.patchelName,
                               state.siteName,     state.groupValues};
    // The question is put with the child's whole row count before entering it. A child turned down
    // is skipped with everything under it, heading rows included.
    for (const WebReportsPatchelTree* child : children)
        if (state.rows.TakeGroup(child->GetRowCount())) WriteTreeRows(*child, level + 1, childState);
}

// Writes one node by its level: 0 is the root, 1 a Patchel, 2 and up a grouping value. A node at
// the end of its branch becomes a counted row through the row writer; other nodes write a heading
// row and hand their children to WriteChildRows.
void ReportIssueAssessment::WriteTreeRows(const WebReportsPatchelTree& node, std::int32_t level,
                                          IssueTableState& state) {
    if (level == 0) {
        WriteChildRows(node, 0, state);
        return;
    }
    const std::size_t columns = state.columns.Count();
    const HTMLOutputMode mode = writer.GetOutputMode();
    // Made before the Patchel fields are set below, which works because it holds a reference to
    // the state, not a copy.
    const IssueTreeCells cells{writer, state};
    if (level == 1) {
        state.patchel = node.GetPatchelID();
        state.patchelName = dataContext.GetPatchelName(state.patchel);
        state.siteName = dataContext.GetSiteDisplayName(state.patchel.Site);
        // A Patchel without grouping values under it is a counted row.
        if (node.IsLeaf()) {
            // Uses the base parameters unchanged, as there is no grouping value to filter by.
            const std::vector<IssueTreeRow> row{{&node, true, {}, state.linkParameters.ToQueryString()}};
            state.rows.WriteGroupRows(row, cells);
            return;
        }
        // Else its row heads its values' rows, with the counts when every
        // subtotal is shown, and the count line of its rows under it.
        if (writer.IsNormal() || state.showTotals) {
            writer.StartRow("");
            writer.WriteCell(MakePatchelLink(mode, state.patchelQuery, state.siteName,
                                             static_cast<std::uint32_t>(state.patchel.ID), state.patchelName),
                             ColumnSpan(columns - 4));
            // Blank cells stand in for the span, so that the counts stay under their headings.
            // With three groupings there are 8 columns: the link, three blanks for i = 5 to 7, and
            // four counts.
            if (writer.IsCSV())
                for (std::size_t i = 5; i < columns; ++i) writer.WriteCell(Html::Literal(" "), "");
            if (state.showTotals)
                WriteCountCells(writer, state.linkParameters.ToQueryString(), state.siteName,
                                static_cast<std::uint32_t>(state.patchel.ID), node.GetCounts());
            writer.EndRow();
        }
        // The count line tells the range of the page shown, across the
        // Patchels, not the range within this Patchel's rows.
        if (writer.IsNormal()) {
            const ResultPager& pager = state.rows.Pager();
            state.rows.Groups().WriteCountRow(writer, {node.GetRowCount(),
                                                       LocalizeText("result"),
                                                       LocalizeText("results"),
                                                       {pager.GetFirstIndex(), pager.GetEndIndex()},
                                                       false,
                                                       pager.IsShowAll(),
                                                       "",
                                                       ColumnSpan(columns)});
        }
        WriteChildRows(node, 1, state);
        return;
    }

    // A grouping value at level n (2 and more): its count links filter the
    // computer lists to the values down to it.
    const std::size_t n = static_cast<std::size_t>(level);
    // A fresh copy for each node, so one value's filters do not leak into the links of its
    // siblings.
    URLParameters filtered = state.linkParameters;
    state.path.push_back(node.GetName());
    if (writer.IsNormal()) {
        // Walks the whole path, not just the last value, since the copy starts without any
        // grouping filter. At level 3 the path has two values, for items 0 and 1.
        for (std::size_t i = 0; i < state.path.size(); ++i) {
            const IssueGroupingItem& item = state.items[i];
            if (item.kind == IssueGroupingItem::Property) {
                // Added, not replaced, so that several property levels filter together. A property
                // Region with the value North gives PropertyFilter=Region, RegionValues=North and
                // RegionType=Include.
                filtered.AddValue("PropertyFilter", item.property.name);
                SetParameter(filtered, item.property.name + "Values", state.path[i]);
                SetParameter(filtered, item.property.name + "Type", "Include");
            } else if (item.kind == IssueGroupingItem::Database) {
                SetParameter(filtered, "Database", state.path[i]);
            } else {
                // Cleared once before the loop, so that only the groups of this name remain while
                // all of them are kept.
                filtered.Remove("GroupFilter");
                for (const std::string& value : state.groupValues[state.path[i]])
                    filtered.AddValue("GroupFilter", value);
                SetParameter(filtered, "GroupFilterType", "Include");
            }
        }
    }
    const std::string query = filtered.ToQueryString();
    // Taken off again before the row is built, because a counted row's path must end above its own
    // value; the deepest column gets that from the node.
    state.path.pop_back();
    // A value of the deepest level is a counted row.
    if (n == state.items.size() + 1) {
        const std::vector<IssueTreeRow> row{{&node, false, state.path, query}};
        state.rows.WriteGroupRows(row, cells);
        return;
    }
    if (writer.IsNormal()) {
        writer.StartRow("");
        // The blank cell covers the columns of the levels above, and the name runs up to the count
        // columns. With 8 columns, level 2 spans 1 and 3, level 3 spans 2 and 2, so the four
        // counts always start at the fifth column.
        writer.WriteCell(Html::Literal(" "), ColumnSpan(n - 1));
        writer.WriteCell(writer.Escaped(node.GetName()), ColumnSpan(columns - n - 3));
        if (state.showTotals)
            WriteCountCells(writer, query, state.siteName, static_cast<std::uint32_t>(state.patchel.ID),
                            node.GetCounts());
        writer.EndRow();
    }
    // The children copy the path from this state, so the value has to be on it during the call. It
    // comes off afterwards, or the next sibling would be filtered by this value too.
    state.path.push_back(node.GetName());
    WriteChildRows(node, level, state);
    state.path.pop_back();
}
