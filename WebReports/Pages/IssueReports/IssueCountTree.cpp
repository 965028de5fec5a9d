/*
 * Counts affected and remediated results in a tree with one branch per Patchel and one level below
 * it per grouping item. Each result becomes a row of property cells that walks down from its
 * Patchel's node, splitting wherever a level gives it several children. The number of newly
 * reached leaves travels back up as return values and becomes the row count of each node on the
 * way. Finished trees are held in one shared store under a key made from the Patchels, the levels
 * and the accepted groups, and are handed out read-only.
 */
#include "WebReports/Pages/IssueReports/IssueCountTreeInternal.h"

#include "Sharewell/Base/Exceptions.h"
#include "Store/Patchel/VNTPatchel.h"
#include "WebReports/Base/Request/ObjectIdentifiers.h"
#include "WebReports/Data/Context/WebReportsDataContext.h"
#include "WebReports/Data/StoreWalks/KeptByDataState.h"
#include "WebReports/Data/StoreWalks/RecordCursors.h"
#include "WebReports/Data/StoreWalks/StoreCursors.h"
#include "WebReports/Pages/PropertyValues/PropertyTree.h"
#include "WebReports/Pages/PropertyValues/PropertyValues.h"

namespace {

// The function-local static is created on first use, so that the lookup and the counters below
// work on the same store.
KeptByDataState<WebReportsPatchelTree>& KeptIssueCountTrees() {
    static KeptByDataState<WebReportsPatchelTree> kept(16);
    return kept;
}

// One result's row: its computer with a cell per property level.
ComputerPropertyRow MakeResultRow(WebReportsDataContext& context, const std::vector<IssueGroupingItem>& items,
                                  std::int32_t databaseID, ComputerID computer) {
    // The counts go by computer, never by name.
    ComputerPropertyRow row(std::string(), computer, databaseID);
    // Database and group levels need no cell, since InsertCounts looks them up from the row's
    // database and computer.
    for (const IssueGroupingItem& item : items) {
        if (item.kind != IssueGroupingItem::Property) continue;
        ResultCell cell;
        if (IsPropertyResultCounted(context, item.property, databaseID, computer)) {
            const WebReportsDataContext::PropertyResultHandle found =
                context.FindPropertyResult(property_result_lookup_key{item.property, computer, kPagePropertyFetch},
                                           databaseID, computer, kPagePropertyFetch);
            if (!found.AtEnd() && found->second)
                cell =
                    ExpandClientAdministrators(context, databaseID, item.property.name, MakeResultCell(*found->second));
        }
        // The cell is added even when no result was found, so a missing value does not shift the
        // cells of later properties.
        row.AddCell(cell);
    }
    return row;
}

// Only the Patchel nodes go through InsertCounts. The root therefore gets its row count set by
// hand, as the sum over its children, and its affected and remediated counts are not raised here.
WebReportsPatchelTree MakeIssueCountTree(WebReportsDataContext& context, const VNTPatchelIDSet& chosen,
                                         const std::vector<IssueGroupingItem>& items) {
    WebReportsPatchelTree root;
    std::int32_t rows = 0;
    for (const VNTPatchelID& id : chosen) {
        const WebReportsDataContext::PatchelHandle patchel = context.FindPatchel(id);
        // Chosen IDs that are not found, or that are of another kind, get no node. A Patchel
        // without results still gets one, with no counts and no rows.
        if (patchel.AtEnd() || patchel->GetKind() != PatchelKind::Patchel) continue;
        WebReportsPatchelTree& node = root.AddPatchelChild(
            id, MakeObjectIdentifier(context.GetSiteDisplayName(id.Site), static_cast<std::uint32_t>(id.ID)));
        for (auto result = context.BeginPatchelResults(id); !result.AtEnd(); ++result) {
            // The walk starts at level 0 below the Patchel's node, and the return value is the
            // number of leaves this result reached first.
            const ComputerPropertyRow row = MakeResultRow(context, items, result.GetDatabaseID(), result->first);
            rows += node.InsertCounts(context, row, result->second.IsRelevant != 0, items, 0);
        }
    }
    root.SetRowCount(rows);
    return root;
}

// What the tree depends on beyond the sessions' state: the Patchels, the
// levels and, with groups, which groups both filters accept.
std::string IssueCountTreeKey(WebReportsDataContext& context, const VNTPatchelIDSet& chosen,
                              const std::vector<IssueGroupingItem>& items) {
    std::string key;
    for (const VNTPatchelID& id : chosen) key += std::to_string(id.Site) + "/" + std::to_string(id.ID) + ",";
    for (const IssueGroupingItem& item : items) {
        key += "|";
        switch (item.kind) {
            case IssueGroupingItem::Property: key += "P" + GetPropertySelectorKey(context, item.property); break;
            case IssueGroupingItem::Database: key += "D"; break;
            case IssueGroupingItem::Group:
                key += "G";
                // One digit per group in walking order, so "G101" means that the second of three
                // groups is rejected. InsertCounts leaves rejected groups out, so two sessions may
                // share a tree only if these digits agree.
                for (auto group = context.BeginComputerGroups(); !group.AtEnd(); ++group)
                    key += context.AcceptsComputerGroup(group.GetDatabaseID(), group->first.Site, group->first.ID)
                               ? '1'
                               : '0';
                break;
        }
    }
    return key;
}

}  // namespace

// Children are keyed by name. If the name is already there, the existing node is returned and
// keeps the Patchel ID it was made with.
WebReportsPatchelTree& WebReportsPatchelTree::AddPatchelChild(const VNTPatchelID& patchel, const std::string& name) {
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
    // Callers must be sure that the node stands for a Patchel; on any other node this throws
    // instead of returning an unset ID.
    if (!isPatchel_) throw ExceptionPL("Cannot retrieve patchel, not a patchel tree...");
    return patchel_;
}

// Makes the child on first use and continues one level deeper. The child's count of new rows is
// returned unchanged, so that the caller can add it to its own.
std::int32_t WebReportsPatchelTree::InsertCountsIntoChild(WebReportsDataContext& context,
                                                          const ComputerPropertyRow& row, bool relevant,
                                                          const std::vector<IssueGroupingItem>& items,
                                                          std::size_t level, const std::string& childName) {
    if (children_.count(childName) == 0) AddChild(childName);
    const auto child = children_.find(childName);
    if (child == children_.end()) throw ExceptionPL("did not find tree to insert counts into...");
    return child->second->InsertCounts(context, row, relevant, items, level + 1);
}

// Recursive: one call counts the result at this node, then passes it to the matching children of
// the next level. A computer in two accepted groups counts once here and once in each group's
// node, so the children's counts can add up to more than their parent's.
std::int32_t WebReportsPatchelTree::InsertCounts(WebReportsDataContext& context, const ComputerPropertyRow& row,
                                                 bool relevant, const std::vector<IssueGroupingItem>& items,
                                                 std::size_t level) {
    ++(relevant ? affected_ : remediated_);
    // Past the last level this node is a leaf and makes up one row, however many results end here.
    // The first result returns 1 and later ones return 0, so the ancestors count distinct leaves.
    // With no grouping items the Patchel's node is itself the leaf.
    if (level == items.size()) {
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
            // A computer without groups adds no child and no row, but it was already counted at
            // this node.
            if (groups.AtEnd()) break;
            for (const VNTPatchelID& group : groups->second) {
                const WebReportsDataContext::ComputerGroupHandle found =
                    context.FindComputerGroup(group, row.databaseID);
                // A group must both exist in the row's database and pass the filters. These are
                // the same filter answers that the key records as digits.
                if (found.AtEnd() || !context.AcceptsComputerGroup(row.databaseID, group.Site, group.ID)) continue;
                added += InsertCountsIntoChild(context, row, relevant, items, level, found->second.Name);
            }
            break;
        }
        case IssueGroupingItem::Property: {
            const ResultCell& result = row.GetCell(level);
            // Errors and missing values get children of their own, so such a computer still
            // appears below this level. A property with several values puts the computer under
            // each of them.
            if (result.error) {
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
    // Only leaves that are new in this call are added. If the first computer reaches groups A and
    // B the count goes to 2, and a second computer in B and C adds just 1, giving 3.
    rowCount_ += added;
    return added;
}

// Database "North", site "Ops" and group 7 give "North/Ops/7".
std::string MakeComputerGroupFilterValue(const std::string& databaseName, const std::string& siteName,
                                         std::uint32_t groupID) {
    return databaseName + "/" + siteName + "/" + std::to_string(groupID);
}

// Anything that MakeIssueCountTree comes to depend on beyond the data state must also go into the
// key, or a kept tree could be returned for a request it does not fit. The maker captures the
// arguments by reference, so it is valid only during this call.
std::shared_ptr<const WebReportsPatchelTree> GetIssueCountTree(WebReportsDataContext& context,
                                                               const VNTPatchelIDSet& chosen,
                                                               const std::vector<IssueGroupingItem>& items) {
    return KeptIssueCountTrees().Get(context, IssueCountTreeKey(context, chosen, items),
                                     [&] { return MakeIssueCountTree(context, chosen, items); });
}

IssueCountTreeCounts GetIssueCountTreeCounts() {
    return {KeptIssueCountTrees().CountMade(), KeptIssueCountTrees().CountServed()};
}
