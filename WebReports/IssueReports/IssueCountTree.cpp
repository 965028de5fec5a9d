/*
 * Sorts computer rows into a tree whose levels follow the chosen grouping items and counts them on
 * the way. InsertCounts and InsertCountsIntoChild call each other, going down one level per item
 * and branching where a computer has several groups or values. The number of leaves reached for
 * the first time is passed back up, so a node knows how many lie below it.
 */
#include "WebReports/IssueReports/IssueCountTree.h"

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Context/WebReportsDataContext.h"
#include "WebReports/Data/RecordCursors.h"
#include "WebReports/PropertyReports/PropertyTree.h"

WebReportsPatchelTree& WebReportsPatchelTree::AddPatchelChild(const VNTPatchelID& patchel, const std::string& name) {
    // A new name gets an empty pointer here, filled on the next line. The name alone is the key:
    // an existing child is returned even if its patchel differs.
    auto& child = children_[name];
    if (!child) child = std::make_shared<WebReportsPatchelTree>(patchel);
    return *child;
}

WebReportsPatchelTree& WebReportsPatchelTree::AddChild(const std::string& name) {
    auto& child = children_[name];
    if (!child) child = std::make_shared<WebReportsPatchelTree>(name);
    return *child;
}

const VNTPatchelID& WebReportsPatchelTree::GetPatchelID() const {
    if (!isPatchel_) throw ExceptionPL("Cannot retrieve patchel, not a patchel tree...");
    return patchel_;
}

std::int32_t WebReportsPatchelTree::InsertCountsIntoChild(WebReportsDataContext& context,
                                                          const ComputerPropertyRow& row, bool relevant,
                                                          const std::vector<IssueGroupingItem>& items,
                                                          std::size_t level, const std::string& childName) {
    if (children_.count(childName) == 0) AddChild(childName);
    const auto child = children_.find(childName);
    if (child == children_.end()) throw ExceptionPL("did not find tree to insert counts into...");
    return child->second->InsertCounts(context, row, relevant, items, level + 1);
}

std::int32_t WebReportsPatchelTree::InsertCounts(WebReportsDataContext& context, const ComputerPropertyRow& row,
                                                 bool relevant, const std::vector<IssueGroupingItem>& items,
                                                 std::size_t level) {
    // Inner nodes count the row too. A computer in two groups adds 1 here and 1 to each group's
    // child, so the children's counts can add up to more than their parent's.
    ++(relevant ? affected_ : remediated_);
    if (level == items.size()) {
        // Only the first row to reach a leaf returns 1. Ancestors therefore add up distinct
        // leaves, not computers: two leaves under one database give it a rowCount_ of 2, however
        // many rows follow.
        if (counted_) return 0;
        counted_ = true;
        rowCount_ = 1;
        return 1;
    }
    std::int32_t added = 0;
    const IssueGroupingItem& item = items[level];
    switch (item.kind) {
        case IssueGroupingItem::Database:
            added +=
                InsertCountsIntoChild(context, row, relevant, items, level, context.GetDatabaseName(row.databaseID));
            break;
        case IssueGroupingItem::Group: {
            const WebReportsDataContext::GroupsOfComputerHandle groups =
                context.FindGroupsOfComputer(row.computer, row.databaseID);
            // A computer without known groups goes no deeper, though this node has already counted
            // it.
            if (groups.AtEnd()) break;
            for (const VNTPatchelID& group : groups->second) {
                const WebReportsDataContext::ComputerGroupHandle found =
                    context.FindComputerGroup(group, row.databaseID);
                if (found.AtEnd() || !context.AcceptsComputerGroup(row.databaseID, group.Site, group.ID)) continue;
                added += InsertCountsIntoChild(context, row, relevant, items, level, found->second.Name);
            }
            break;
        }
        case IssueGroupingItem::Property: {
            // The cell index is the level itself, so database and group items take up a position
            // too: with Database then Property, the property is read from cell 1.
            const ResultCell& result = row.GetCell(level);
            if (result.error) {
                // Fixed names keep computers with a failed or empty result visible in the tree.
                added += InsertCountsIntoChild(context, row, relevant, items, level, "<error>");
            } else if (result.values.empty()) {
                added += InsertCountsIntoChild(context, row, relevant, items, level, "<none>");
            } else {
                for (const std::string& value : result.values)
                    added += InsertCountsIntoChild(context, row, relevant, items, level, value);
            }
            break;
        }
    }
    rowCount_ += added;
    return added;
}

std::string MakeComputerGroupFilterValue(const std::string& databaseName, const std::string& siteName,
                                         std::uint32_t groupID) {
    // For example, "Main", "Site" and 12 give "Main/Site/12".
    return databaseName + "/" + siteName + "/" + std::to_string(groupID);
}
