#pragma once
// The tree in which the Issue Assessment counts, per chosen Patchel, the
// computers on which the Patchel is still relevant (affected) and those on
// which it no longer is (remediated), broken down by up to three retrieved
// properties' values, then by database, then by computer group. Each node
// counts every computer result that reached it once; the children of a
// node may count one computer several times (two values of a property, or
// three groups). Each node also knows how many distinct leaf rows lie
// below it, which the report pages by.

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "Database/Objects/StoreIdentities.h"
#include "Store/Patchel/PatchelIDs.h"
#include "WebReports/Data/StoreWalks/RetrievedPropertySelector.h"

class ComputerPropertyRow;
class WebReportsDataContext;

// A level of the breakdown: a retrieved property (hasKind of its selector
// set, or any named property), or the pseudo items "Database" and "Group".
struct IssueGroupingItem {
    enum Kind { Property, Database, Group };
    Kind kind = Property;
    RetrievedPropertySelector property;
};

class WebReportsPatchelTree {
public:
    // The root.
    WebReportsPatchelTree() = default;
    // A Patchel node.
    explicit WebReportsPatchelTree(const VNTPatchelID& patchel) : isPatchel_(true), patchel_(patchel) {}
    // A node of a grouping value.
    explicit WebReportsPatchelTree(std::string name) : name_(std::move(name)) {}

    // The child under the name, made for the Patchel unless one is there.
    WebReportsPatchelTree& AddPatchelChild(const VNTPatchelID& patchel, const std::string& name);
    WebReportsPatchelTree& AddChild(const std::string& name);

    // Counts one computer's result at this node and below; the grouping
    // items are the levels, the row holds one result cell per property
    // level in their order. Returns the leaf rows the call made.
    std::int32_t InsertCounts(WebReportsDataContext& context, const ComputerPropertyRow& row, bool relevant,
                              const std::vector<IssueGroupingItem>& items, std::size_t level);
    std::int32_t InsertCountsIntoChild(WebReportsDataContext& context, const ComputerPropertyRow& row, bool relevant,
                                       const std::vector<IssueGroupingItem>& items, std::size_t level,
                                       const std::string& childName);

    // (affected, remediated).
    std::pair<std::int32_t, std::int32_t> GetCounts() const { return {affected_, remediated_}; }
    // ExceptionPL "Cannot retrieve patchel, not a patchel tree..." on a node
    // that is no Patchel node.
    const VNTPatchelID& GetPatchelID() const;
    const std::string& GetName() const { return name_; }
    bool IsPatchel() const { return isPatchel_; }
    bool IsLeaf() const { return children_.empty(); }
    std::int32_t GetRowCount() const { return rowCount_; }
    void SetRowCount(std::int32_t count) { rowCount_ = count; }

    // The children in name order (byte by byte).
    const std::map<std::string, std::shared_ptr<WebReportsPatchelTree>>& GetChildren() const { return children_; }

private:
    bool isPatchel_ = false;
    VNTPatchelID patchel_{-1, -1};
    std::string name_;
    std::int32_t rowCount_ = 0;
    bool counted_ = false;
    std::map<std::string, std::shared_ptr<WebReportsPatchelTree>> children_;
    std::int32_t affected_ = 0;
    std::int32_t remediated_ = 0;
};

// The tree of the chosen Patchels (those of kind Patchel the user may see),
// each of their results the user may see counted under the grouping items;
// the root's row count is the leaf rows of all. Kept for the sessions'
// state, the Patchels and the items (WebReports/Data/StoreWalks/KeptByDataState.h), so
// the assessment asked again while nothing changed walks no result.
std::shared_ptr<const WebReportsPatchelTree> GetIssueCountTree(WebReportsDataContext& context,
                                                               const VNTPatchelIDSet& chosen,
                                                               const std::vector<IssueGroupingItem>& items);

// The computer group filter value of a group ("<database>/<site display
// name>/<group ID>", as the report filter reads it; the groups the tree
// reaches are those both filters accept, WebReportsDataContext::
// AcceptsComputerGroup).
std::string MakeComputerGroupFilterValue(const std::string& databaseName, const std::string& siteName,
                                         std::uint32_t groupID);
