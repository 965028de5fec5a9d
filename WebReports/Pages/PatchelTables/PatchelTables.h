#pragma once
// The other shared tables of the Patchel pages: a Baseline's components
// with their applicable-computer counts, the comments on a Patchel grouped
// by database, a Patchel's visibility per database; and the operations on
// sets of Patchel identities the pages share.

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Database/Queries/Computers/Comments.h"
#include "WebReports/Pages/PatchelTables/PatchelList.h"

class ReportProgress;
class ResultPager;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// Ascending by a column kind: 46 the numbers, 0 the names (sort texts), 10
// the applicable counts; any other kind UnknownColumnException.
int CompareRowsByColumn(const ComponentRow& a, const ComponentRow& b, const RowSortContext& context,
                        const ReportColumn& column);

// What the component and comment tables are written from.
struct PatchelPageTable {
    WebReportsHTML& writer;
    const URLParameters& requestParameters;  // heading and paging links
    const URLParameters& reportParameters;   // the rows' links carry them
    const WebReportsUser& user;
    WebReportsDataContext& dataContext;
};

// The components of one component group: columns 46 "Number", 0 "Component
// Name", 10 "Applicable Computer Count", sorted, with the group's prefix on
// their sort and page parameters, then the paging controls.
void PrintComponentApplicabilityTable(const PatchelPageTable& table, const ColumnSortOrder& order,
                                      WebReportsObjectList<ComponentRow>& list, std::int32_t page,
                                      ReportProgress& progress, std::string_view prefix);

// The comments of each database (in database order) under a "Database: "
// row, each database's sorted, paged across the databases ("Comment" is
// the prefix of its parameters); columns 0 "Operator", 36 "Time", 3
// "Comment".
using CommentListsByDatabase = std::map<std::int32_t, WebReportsObjectList<Comment>>;
void PrintCommentTable(const PatchelPageTable& table, std::int32_t totalComments, std::int32_t requestedPage,
                       const ColumnSortOrder& order, CommentListsByDatabase& comments);

// "visible" or "not visible" per database, in database order.
void PrintPatchelVisibilityTable(WebReportsHTML& writer, WebReportsDataContext& context,
                                 const std::map<std::int32_t, bool>& visibility);

// Patchels to choose grouped under their site names: per group name the
// (object identifier, name) pairs in the order added.
class PatchelChoiceMap {
public:
    void Add(const std::string& siteName, std::string objectIdentifier, std::string name) {
        groups_[siteName].emplace_back(std::move(objectIdentifier), std::move(name));
    }
    const std::map<std::string, std::vector<std::pair<std::string, std::string>>>& GetGroups() const { return groups_; }

private:
    std::map<std::string, std::vector<std::pair<std::string, std::string>>> groups_;
};
// Each identity of the set under its own site name (a custom site's) or its
// site's, with its object identifier and its name ("" when no database has
// it).
void GroupPatchelsBySite(const VNTPatchelIDSet& patchels, WebReportsDataContext& context, PatchelChoiceMap& choices);
// Keeps the identities that are keys of either map.
void KeepPatchelsInEitherMap(VNTPatchelIDSet& patchels, const PatchelCountMap& first, const PatchelCountMap& second);
// The identities whose count is above 0.
void MakePatchelSetFromCounts(VNTPatchelIDSet& patchels, const PatchelCountMap& counts);
