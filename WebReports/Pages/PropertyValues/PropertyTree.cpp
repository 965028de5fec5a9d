/*
 * Sorts computer rows into a tree of groups, one tree level per grouping level. BuildPropertyTree
 * starts each row at the root, and InsertComputerAtLevel and InsertComputerUnderKey then call each
 * other: the first picks the keys for a level, the second finds or makes the child and descends.
 * Counts travel back up as TreeEntries, so each node on the path adds what was entered beneath it.
 * Leaves keep pointers to the rows, so the row vector must outlive the tree and must not
 * reallocate meanwhile.
 */
#include "WebReports/Pages/PropertyValues/PropertyTree.h"

#include <algorithm>

#include "Sharewell/Base/Exceptions.h"
#include "Sharewell/Base/TextCompare.h"
#include "Store/Patchel/ComputerGroupStore.h"
#include "WebReports/Base/ReportProgress/ProgressRegistry.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"

const ResultCell& ComputerPropertyRow::GetCell(std::size_t index) const {
    if (index >= cells.size()) throw ExceptionPL("Index out of bounds");
    return cells[index];
}

// children_ finds a child by key while keys_ holds the order for stepping. Both must contain the
// same keys, because NextChild and PreviousChild look up each entry of keys_ with at(), which
// throws for a missing one.
void WebReportsPropertyTree::AddSubTree(const std::string& key) {
    if (HasSubTree(key)) throw ExceptionPL("Trying to insert a new property sub tree when one already exists...");
    children_.emplace(key, std::make_shared<WebReportsPropertyTree>(key));
    keys_.push_back(key);
}

void WebReportsPropertyTree::RemoveSubTree(const std::string& key) {
    // Returning early for an unknown key also protects the line below: erasing the end iterator
    // that std::find would give is undefined.
    if (children_.erase(key) == 0) return;
    keys_.erase(std::find(keys_.begin(), keys_.end(), key));
}

// The tree keeps ownership; the pointer is good only until the child is removed or the tree is
// destroyed.
WebReportsPropertyTree* WebReportsPropertyTree::GetSubTree(const std::string& key) {
    const auto found = children_.find(key);
    return found == children_.end() ? nullptr : found->second.get();
}

void WebReportsPropertyTree::SortChildrenAscending() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const std::string& a, const std::string& b) { return CompareSortValues(a, b) < 0; });
    forward_ = 0;
}

// The order is ascending here too, and only the stepping runs backwards: keys b, a, c become a, b,
// c, backward_ becomes 3, and PreviousChild gives c, b, a. As backward_ starts at 0, there is
// nothing to step back through until this has been called.
void WebReportsPropertyTree::SortChildrenDescending() {
    std::stable_sort(keys_.begin(), keys_.end(),
                     [](const std::string& a, const std::string& b) { return CompareSortValues(a, b) < 0; });
    backward_ = keys_.size();
}

namespace {

bool IsSkippedWhenHidingUndefined(const std::string& key) {
    return key == "<unknown>" || key == "<undefined>" || key == "<not reporting>" || key == "<n/a>";
}

// The groups of the computer that the store finds in its database and that
// pass the group parts of both filters: their names.
std::vector<std::string> GroupNames(WebReportsDataContext& context, const ComputerPropertyRow& row) {
    std::vector<std::string> names;
    std::vector<VNTPatchelID> groups;
    {
        const WebReportsDataContext::GroupsOfComputerHandle found =
            context.FindGroupsOfComputer(row.computer, row.databaseID);
        if (found.AtEnd()) return names;
        // The IDs are copied out so that the handle is gone before the lookups below use the
        // context again.
        groups.assign(found->second.begin(), found->second.end());
    }
    const std::string databaseName = context.GetDatabaseName(row.databaseID);
    for (const VNTPatchelID& id : groups) {
        const WebReportsDataContext::ComputerGroupHandle group = context.FindComputerGroup(id, row.databaseID);
        if (group.AtEnd()) continue;
        // The text the group filters compare has the form database/site/ID, for example
        // "Main/Berlin/42". The cast makes the ID unsigned, so -1 would read 4294967295.
        const std::string value = databaseName + "/" + context.GetSiteDisplayName(id.Site) + "/" +
                                  std::to_string(static_cast<std::uint32_t>(id.ID));
        if (!context.GetRestrictionFilter().GetComputers().groups.AcceptsGroupValue(value) ||
            !context.GetReportFilter().GetComputers().groups.AcceptsGroupValue(value))
            continue;
        // Names are not made unique: two accepted groups with the same name enter the computer
        // twice under one key.
        names.push_back(group->second.Name);
    }
    return names;
}

}  // namespace

// The result counts leaf entries, not computers: a row with several groups or values counts once
// for each, and one that is left out counts zero.
std::int32_t BuildPropertyTree(WebReportsDataContext& context, const std::vector<ComputerPropertyRow>& rows,
                               const PropertyLevels& levels, WebReportsPropertyTree& root, bool hideUndefined,
                               ReportProgress& progress) {
    progress.StartRange(720, 890, static_cast<std::uint32_t>(rows.size()));
    std::int32_t total = 0;
    for (const ComputerPropertyRow& row : rows) {
        progress.Step();
        total += InsertComputerAtLevel(context, levels, row, root, 0, hideUndefined).entries;
    }
    return total;
}

TreeEntries InsertComputerAtLevel(WebReportsDataContext& context, const PropertyLevels& levels,
                                  const ComputerPropertyRow& row, WebReportsPropertyTree& node, std::size_t level,
                                  bool hideUndefined) {
    // Past the last level the node is a leaf. With no levels at all the root itself takes the
    // computers. Only the leaf's own counts are raised here; InsertComputerUnderKey raises those
    // of its ancestors.
    if (level >= levels.size()) {
        node.AddComputer(row);
        const auto items = static_cast<std::int32_t>(row.patchels.size());
        ++node.entryCount;
        node.itemTotal += items;
        return TreeEntries{1, items};
    }
    const std::string& name = levels[level].name;
    const auto under = [&](const std::string& key) {
        return InsertComputerUnderKey(context, node, key, levels, level + 1, row, hideUndefined);
    };
    if (EqualsIgnoringCase(ConstData(name), ConstData("Database")))
        return under(context.GetDatabaseName(row.databaseID));
    TreeEntries made;
    // Items are counted once per entry: a computer with 3 Patchels in two groups gives 2 entries
    // and 6 items.
    const auto add = [&made](const TreeEntries& entries) {
        made.entries += entries.entries;
        made.items += entries.items;
    };
    if (EqualsIgnoringCase(ConstData(name), ConstData("Group"))) {
        for (const std::string& group : GroupNames(context, row)) add(under(group));
        return made;
    }
    // Cells are indexed by level, and "Database" and "Group" levels use up an index without
    // reading it. A row therefore needs a cell in those places too, or later levels read the wrong
    // one or GetCell throws.
    const ResultCell& cell = row.GetCell(level);
    if (cell.error) return hideUndefined ? made : under("<error>");
    if (cell.values.empty()) return hideUndefined ? made : under("<none>");
    for (const std::string& value : cell.values) {
        // The hiding test below looks at the formatted text, so formatting has to come first.
        const std::string key = FormatPropertyValueText(name, value);
        if (hideUndefined && IsSkippedWhenHidingUndefined(key)) continue;
        add(under(key));
    }
    return made;
}

TreeEntries InsertComputerUnderKey(WebReportsDataContext& context, WebReportsPropertyTree& node, const std::string& key,
                                   const PropertyLevels& levels, std::size_t level, const ComputerPropertyRow& row,
                                   bool hideUndefined) {
    // Remembers whether this call made the child, since only such a child may be taken away again
    // below; an older one holds entries of other rows.
    const bool added = !node.HasSubTree(key);
    if (added) node.AddSubTree(key);
    WebReportsPropertyTree* child = node.GetSubTree(key);
    if (child == nullptr) throw ExceptionPL("did not find property tree to insert values into...");
    const TreeEntries made = InsertComputerAtLevel(context, levels, row, *child, level, hideUndefined);
    // A row that a lower level left out (an undefined result hidden, no
    // group) leaves no empty group behind.
    if (added && made.entries == 0) {
        // With levels "Database" and "Group", a computer in no accepted group makes the database
        // node and then enters nothing, so that node goes again. The test is on entries, not
        // items, so a computer without Patchels stays.
        node.RemoveSubTree(key);
        return made;
    }
    node.entryCount += made.entries;
    node.itemTotal += made.items;
    return made;
}
