#pragma once
// How one scheduled activity is described on the single-activity page: its
// summary table, its triggers, the report it runs (with a link to it) and its
// outputs; and the activity list with its sort by the list page's columns.

#include <cstdint>
#include <string>

#include "Sharewell/Base/Exceptions.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Web/ReportCore/ObjectList.h"

class ColumnSortOrder;
class ReportColumnList;
class WebReportsDataContext;
class WebReportsGlobalState;
class WebReportsHTML;
class WebReportsUser;

// Number, creator, start, expiry ("None") and, for a repeating activity with
// a next attempt, the next scheduled time.
void WriteActivitySummaryTable(WebReportsHTML& writer, const ScheduledActivity& activity);
// "Activity Trigger:" and the list of what makes it run.
void WriteActivityTrigger(WebReportsHTML& writer, const ScheduledActivity& activity);
// The report and its format with a link to the report's page; nothing for an
// alert. NoSuchReportID for a saved report identifier that names nothing.
void WriteActivityReportLink(WebReportsHTML& writer, WebReportsDataContext& context, const WebReportsUser& user,
                             const ScheduledActivity& activity);
// The e-mail, archive and custom-program sections of the activity's outputs.
void WriteActivityOptions(WebReportsHTML& writer, const WebReportsUser& user, const ScheduledActivity& activity);
// A box that says why no scheduled activity runs now and what sets them
// going again (WebReportsGlobalState::DescribeActivityHold); nothing while
// they run.
void WriteActivityHold(WebReportsHTML& writer, WebReportsGlobalState& global);

// The sort of the activity list needs a user to name the activities by.
class NullUser : public DebuggableException {};

struct ActivitySortContext {
    WebReportsDataContext& dataContext;
    const ColumnSortOrder& order;
    const ReportColumnList& columns;
    const WebReportsUser* user = nullptr;
    // NullUser when there is none.
    const WebReportsUser& GetUser() const;
};

// The comparison the row list's own Sort uses: the list's column table
// (ScheduledActivityColumns), the names given for the data context's user.
int CompareRowsByColumn(const ScheduledActivity& a, const ScheduledActivity& b, const RowSortContext& request,
                        const ReportColumn& column);

// The rows of the activity list page.
class ScheduledActivityList : public WebReportsObjectList<ScheduledActivity> {
public:
    // Stable, by the keys of the context's order, each compared by its
    // column of the list's column table (a key that names no sortable column
    // decides nothing).
    void SortActivities(const ActivitySortContext& context);
};
