#pragma once
// What the single Patchel (or task) page and the single baseline page
// share: their sections of affected and remediated computers (the times
// they last became relevant or not), the actions taken from the object and
// the comments on it, each table with a prefix of its own (RC, FC, Action,
// Comment) for its sort and page parameters.

#include <cstdint>
#include <map>

#include "Database/Objects/StoreIdentities.h"
#include "WebReports/Base/ReportProgress/ColumnSorting.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Pages/ComputerTable/ComputerTable.h"
#include "WebReports/Pages/PatchelTables/PatchelTables.h"

class JavaScriptIncludeList;
class ReportProgress;

struct PatchelSectionOrders {
    ColumnSortOrder relevant, remediated, actions, comments;
    std::int32_t relevantPage = 0, remediatedPage = 0, actionPage = 0, commentPage = 0;
};
// Takes the four tables' sort and page parameters out of the parameters.
PatchelSectionOrders TakePatchelSectionOrders(URLParameters& parameters);

struct PatchelSections {
    VNTPatchelID patchel;
    // The computers with a result, counted; their rows only when gathered
    // with them (else the tables keep their rows between requests).
    std::int32_t relevantCount = 0;
    std::int32_t remediatedCount = 0;
    bool haveComputerRows = false;
    ComputerRowList relevant;
    ComputerRowList remediated;
    WebReportsObjectList<WebReportsActionWithStatus> actions;
    CommentListsByDatabase comments;
    std::int32_t commentCount = 0;
    std::map<std::int32_t, bool> visibility;

    // The remediated computers among all with a result; 0 without any.
    double RemediatedFraction() const;
};
// The object's computer counts (and, when asked, its computer rows),
// actions, comments and (when asked) its visibility per database, the
// progress at 200, 300, 400 and 500.
void GatherPatchelSections(WebReportsDataContext& context, const VNTPatchelID& id, ReportProgress& progress,
                           PatchelSections& sections, bool visibility, bool computerRows);

struct PatchelSectionPage {
    WebReportsHTML& writer;
    const URLParameters& requestParameters;
    const URLParameters& reportParameters;
    const WebReportsUser& user;
    WebReportsDataContext& dataContext;
    const JavaScriptIncludeList& scripts;
    ReportProgress& progress;
};
// "Affected Computers", "Remediated Computers", "Action Results" (with the
// "ActionColumn" values of the request, "Fixed" and "Failed" without) and
// "Comments", the progress over four hundreds from `start`.
void WritePatchelComputerAndActionSections(const PatchelSectionPage& page, PatchelSectionOrders& orders,
                                           PatchelSections& sections, std::uint32_t start);
