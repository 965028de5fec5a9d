#include "WebReports/Pages/ActivityRuns/ActivityReports.h"

#include "Sharewell/Format/LocalizedTexts.h"
#include "WebReports/Data/ReportLookup/ReportIdentifiers.h"
#include "WebReports/Data/ScheduledActivities/ScheduledActivity.h"
#include "WebReports/Data/Users/WebReportsUser.h"

ActivityReportAccess FindActivityReport(WebReportsDataContext& context, const WebReportsUser& user,
                                        std::string_view identifier, std::optional<ActivityReport>& found) {
    found.reset();
    ActivityReport named;
    try {
        named.id = ResolveReportIdentifier(context, user, identifier);
    } catch (const DebuggableException&) {
        // A name or site that names nothing the user sees, or a number part
        // that is no number.
        return ActivityReportAccess::kMissing;
    }
    if (!FindWebReport(context, named.id, named.report)) return ActivityReportAccess::kMissing;
    if (!IsReportOpenToUser(named.report, user)) return ActivityReportAccess::kNotOpen;
    found = std::move(named);
    return ActivityReportAccess::kOpen;
}

std::string ActivityReportRefusal(WebReportsDataContext& context, const WebReportsUser& user,
                                  const ScheduledActivity& activity) {
    if (activity.GetType() != ScheduledActivity::kStoredReport) return std::string();
    std::optional<ActivityReport> found;
    if (FindActivityReport(context, user, activity.GetTypeParameters(), found) == ActivityReportAccess::kOpen)
        return std::string();
    // One sentence for a report that is gone and one that is not the user's:
    // the activity's page tells its creator nothing of another user's reports.
    return LocalizeTextWithTwoArguments(
        "The report identified by \"{id}\" does not exist or is not open to {user} (it was deleted or made private): "
        "nothing was archived, mailed or run.",
        activity.GetTypeParameters(), user.GetName());
}
