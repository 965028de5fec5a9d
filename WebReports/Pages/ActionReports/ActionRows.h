#pragma once
// What the action pages share: the action row's derived texts (source type,
// state, status counts), the order of action rows by column, the shared
// action table with its count line, sortable headings and paging, the
// comments of an action, and the two choices of the Action Summary form.
// The single Patchel, single baseline, single operator and single computer
// pages write their action sections through WriteActionList too.
//
// Column kinds of the action table: 24 "Action ID", 0 "Name", 2
// "Database", 28 "Status", 31 "Source Type", 9 "Sitename", 30 "Reported",
// 29 one status count (the status is the column's heading), 25 "Operator",
// 26 "Start Time", 27 the first status of the row.

#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "Database/Queries/Computers/Comments.h"
#include "Sharewell/Time/ZonedTime.h"
#include "WebReports/Data/StoreWalks/PageRows.h"
#include "WebReports/Web/ReportCore/ObjectList.h"
#include "WebReports/Web/ReportCore/ResultTables.h"

class Action;
class ReportProgress;
class ResultPager;
class URLParameters;
class WebReportsDataContext;
class WebReportsHTML;
class WebReportsUser;

// Whether an action shows in the action reports: group starts and ends,
// computer groups and management rights do not.
bool IsReportableAction(const Action& action);

// Where an action was made from.
enum class ActionSourceType : std::int32_t { Unknown = 0, Patchel = 1, Task = 2, Custom = 3, Baseline = 4 };

// The source type, found once per row: Custom without a source Patchel,
// else the kind of the source as the row's database names it (Unknown when
// no database the user sees holds it any more).
ActionSourceType GetActionSourceType(const WebReportsActionWithStatus& row);
// "Patchel", "Task", "Custom", "Baseline", else "Unknown". The action
// tables write and sort by these texts in English whatever the pages'
// language; a page that shows one as a fact translates it.
std::string GetActionSourceTypeName(const WebReportsActionWithStatus& row);
// "Open", "Stopped", "Expired" or "Unknown" (English, as above), the state
// at the time of the first call.
std::string GetActionStateName(const WebReportsActionWithStatus& row);
// The first status of the row's counts ("" without one), the count of one
// status (0 when absent), and one more result of a status.
std::string GetActionFirstStatus(const WebReportsActionWithStatus& row);
std::int32_t GetActionStatusCount(const WebReportsActionWithStatus& row, const std::string& status);
// When the action was issued (its settings' base time).
ZonedTime GetActionStartTime(const Action& action);

// What the cells of an action table are written with.
struct ActionTablePrinter {
    WebReportsHTML& writer;
    const URLParameters& requestParameters;
    WebReportsDataContext& dataContext;
    std::string queryText;  // the report's remaining parameters, carried by every link
    const ReportColumnList& columns;
    const WebReportsUser& user;
};

// The columns of the action tables: 24 "Action ID" (a link to the action,
// "hh-nnnnnn"), 0 "Name" (a link to the source Patchel, task or baseline
// the user can see), 2 "Database", 28 "Status", 31 "Source Type", 9
// "Sitename", 30 "Reported", 29 one count per status (headed by it), 25
// "Operator" (a link, "<No Issuer>" without one), 26 "Start Time", 27
// "Result" (the first status); all sort, any other kind
// UnknownColumnException.
using ActionTable = ColumnTable<WebReportsActionWithStatus, ActionTablePrinter>;
const ActionTable& ActionColumns();
int CompareRowsByColumn(const WebReportsActionWithStatus& a, const WebReportsActionWithStatus& b,
                        const RowSortContext& context, const ReportColumn& column);

// The comment tables' columns are ReportCore's (RowWriters.h).

// The shared action table: "Action ID", "Name", "Database", "Status", with
// sourceColumns "Source Type" and "Sitename", "Reported", one count column
// per "ActionColumn" value of the request parameters, "Operator", "Start
// Time"; the rows sorted by the order, the count line with the words
// "action"/"actions", the rows of the result page asked for and the paging
// controls of the prefix.
struct ActionListRequest {
    WebReportsHTML& writer;
    WebReportsDataContext& dataContext;
    const URLParameters& requestParameters;
    const WebReportsUser& user;
    const URLParameters& reportParameters;
    const ColumnSortOrder& order;
    std::string_view prefix;
    bool sourceColumns = false;
};
void WriteActionList(const ActionListRequest& request, WebReportsObjectList<WebReportsActionWithStatus>& rows,
                     std::int32_t page, ReportProgress& progress);

// The Action Summary form's choices: the multiple select "ActionUser" (its
// first option, the empty value, is "ALL" and stands selected when the
// chosen set is empty or holds ""; operators with an empty name are left
// out), and one "ActionColumn" checkbox per status name.
void WriteOperatorChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                         const std::vector<std::string>& operators);
void WriteStatusColumnChoice(WebReportsHTML& writer, const std::set<std::string>& chosen,
                             const std::set<std::string>& statuses);
